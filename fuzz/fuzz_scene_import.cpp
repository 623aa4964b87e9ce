// libFuzzer target: the scene importer's whole input path. The bytes are a
// model (glTF JSON, binary glTF or OBJ, told apart by their first bytes) that
// goes through the same ImportScene call as "showrunner-tool scene import":
// assimp's reader, our glTF reader, our checks and the scene writer. Whatever
// the importer accepts must then load in our scene reader. Inputs of odd
// length are written compressed, so the decompressor reads the writer's
// blocks too. Transfer precomputation (--prt) is left out: it casts rays for
// seconds per model and reads nothing of the input the rest does not.
//
// The importer reads and writes by path (the model, files it names, the
// scene and effects beside it), so each input is a file in a folder of this
// process's own, emptied between inputs.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Rtl/File.h"
#include "Scene/SceneFile.h"
#include "SceneImport.h"

namespace fs = std::filesystem;

// assimp 5.2's OBJ reader loses the mesh it was building when a vertex line
// is damaged (corpus/scene_import/obj-damaged-vertex-assimp-leak.obj); that
// leak is inside the library, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libassimp.so\n";
}

namespace {

class CWorkDir {
public:
    CWorkDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/fuzz_scene_import.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~CWorkDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    void Empty() const
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_path, ec))
            fs::remove_all(entry.path(), ec);
    }

private:
    fs::path m_path;
};

const char* ModelExtension(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "glTF", 4) == 0)
        return ".glb";
    size_t at = 0;
    while (at < size && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t'))
        ++at;
    return at < size && data[at] == '{' ? ".gltf" : ".obj";
}

bool WriteModel(const fs::path& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CWorkDir work;
    work.Empty();
    SceneImport::ImportOptions options;
    options.model = (work.Path() / (std::string("model") + ModelExtension(data, size))).string();
    options.output = (work.Path() / "out" / "model.ds2").string();
    options.compress = size % 2 == 1;
    fs::create_directory(work.Path() / "out");
    if (!WriteModel(options.model, data, size))
        std::abort();  // the work folder itself failed: no input can be tried

    std::string error;
    if (!SceneImport::ImportScene(options, &error)) {
        if (error.empty())
            __builtin_trap();  // every refusal says why
        return 0;
    }
    std::vector<uint8_t> stored;
    if (!IFile::ReadWholeFile(options.output, stored))
        __builtin_trap();  // reported written, but is not there
    NScene::CSceneImage image;
    if (!NScene::SceneLoadFile(image, std::move(stored), "model.ds2"))
        __builtin_trap();  // the writer made a file our reader refuses
    return 0;
}
