// CDemoResource and the music resource.
#include "Demo/Resource.h"

#include "Rtl/Package.h"

void CDemoResource::Export()
{
    PackageAddFile(m_fileName);
}

IResource* CreateMusicResource(std::string_view fileName)
{
    auto* resource = new CMusicResource(fileName);
    resource->SetType("mp3");
    return resource;
}
