// CDemoResource and the music resource.
#include "Demo/Resource.h"

#include "Rtl/Package.h"

void CDemoResource::Export(ExportMisses& misses)
{
    // A file that cannot be added is recorded under the demo's name with the reason, and the
    // export goes on.
    std::string problem;
    if (!PackageAddFile(m_fileName, &problem))
        misses.push_back({m_fileName, problem});
}

IResource* CreateMusicResource(std::string_view fileName)
{
    auto* resource = new CMusicResource(fileName);
    resource->SetType("mp3");
    return resource;
}
