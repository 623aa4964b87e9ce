// Effect-file export. The file is read from disk, never from the package
// being written, and compiled without a device (linking needs none).
#include "FX/FxEffectExport.h"

#include <memory>
#include <string>

#include "Platform/Gpu/Effect/Effect.h"
#include "Rtl/File.h"
#include "Rtl/Package.h"

bool ExportEffectFile(std::string_view path, ExportMisses* misses)
{
    Gpu::SEffectCreateInfo info;
    info.device = nullptr;
    const std::string native = IFile::FullPath(path);
    std::unique_ptr<Gpu::CEffect> effect = native.empty() ? nullptr : Gpu::CEffect::CreateFromFile(native, info);
    if (effect) {
        const std::string compiled = effect->CompiledForm();
        if (PackageWriteFile(PackageStreamName(path), compiled.data(), compiled.size()))
            return true;
    }
    // A name the package refused for the compiled form refuses the source too.
    std::string problem;
    if (!PackageAddFile(path, &problem) && misses)
        misses->push_back({std::string(path), problem});
    return false;
}
