// showrunner-tool scene import MODEL OUT.ds2: turns a glTF 2.0 or OBJ model
// into a version-11 scene file with its textures and effects beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SceneCommands.h"
#include "SceneImport.h"

namespace {

// Printed to standard output for --help, and to standard error with exit code 2 for every argument
// error below.
const char kUsage[] =
    "usage: showrunner-tool scene import MODEL OUT.ds2 [--effect FILE.fx] [--compress]\n"
    "                                    [--prt ORDER --basis P]\n"
    "\n"
    "Reads MODEL (glTF 2.0 .gltf/.glb, or .obj) and writes the scene file OUT.ds2,\n"
    "version 11, with every texture and effect it names beside it under their bare\n"
    "file names (packages are flat):\n"
    "  - meshes with the vertex elements their data has (position, normal, colour,\n"
    "    tangent and binormal, up to 8 texture-coordinate sets), 16-bit indices\n"
    "    below 65535 vertices and 32-bit ones from there on; the material's base\n"
    "    colour is carried in the vertex colour;\n"
    "  - one texture record per image the materials use (diffuse; with --effect\n"
    "    also the normal map, in that order), copied or extracted from the model;\n"
    "  - one material per model material, naming the effect and its textures;\n"
    "  - the node tree with its names: cameras (near, far, a field-of-view track\n"
    "    of the vertical angle in radians), models, splines nodes made from line\n"
    "    primitives (glTF LINE_STRIP/LINE_LOOP, OBJ 'l'; a loop is closed), and\n"
    "    plain transforms. Scripts animate nodes directly below their scene's\n"
    "    root, so every node's position, rotation and uniform-scale tracks are\n"
    "    baked in world space (times in seconds). glTF STEP and CUBICSPLINE\n"
    "    samplers are resampled to linear keys. Non-uniform or mirroring scale\n"
    "    is refused. The scene's z is up: the y-up model is turned by +90 degrees\n"
    "    about x.\n"
    "  --effect FILE.fx  every material names this effect (copied beside OUT);\n"
    "                    without it the importer writes and names its default\n"
    "                    lit effects showrunner_lit.fx (textured) and\n"
    "                    showrunner_lit_colour.fx (untextured materials)\n"
    "  --compress        stores the image compressed behind its size\n"
    "  --prt ORDER --basis P\n"
    "                    precomputes diffuse shadowed radiance transfer per vertex\n"
    "                    (spherical-harmonic ORDER 2-6, self-shadowing of each\n"
    "                    model by ray casting, the vertex colour as albedo) and\n"
    "                    compresses it per model into a mean and P (1-8) basis\n"
    "                    vectors: the model's transfer record, and P weights per\n"
    "                    vertex in texture-coordinate sets 1 and up (set 0 keeps\n"
    "                    the first coordinates; further sets are dropped). Without\n"
    "                    --effect the materials name showrunner_prt.fx or\n"
    "                    showrunner_prt_colour.fx, written beside OUT, which light\n"
    "                    each vertex from the constants the model node sets\n"
    "                    (\"prt\", \"prtb\"..\"prtg\") once a script applies light\n"
    "Exits with 1 and one line on standard error when the model cannot be read\n"
    "or the scene cannot carry it; warnings do not stop the import.\n";

} // namespace

// Options and the two paths may be mixed in any order. Any malformed word ends the command with
// code 2 before anything is read from disk.
int CmdSceneImport(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    SceneImport::ImportOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // "--effect" with no value after it is caught by the "--" branch below as an unknown
        // option.
        if (args[i] == "--effect" && i + 1 < args.size()) {
            options.effect = args[++i];
        } else if ((args[i] == "--prt" || args[i] == "--basis") && i + 1 < args.size()) {
            char* end = nullptr;
            // Base 10. The check below requires the whole word to be consumed and the word to be
            // non-empty, so "3x" and "" are refused.
            const unsigned long value = std::strtoul(args[i + 1].c_str(), &end, 10);
            if (!end || *end || args[i + 1].empty()) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            (args[i] == "--prt" ? options.prtOrder : options.prtBasis) = unsigned(std::min(value, 1000ul));
            // Skips the value that was just used.
            ++i;
        } else if (args[i] == "--compress") {
            options.compress = true;
        } else if (args[i].rfind("--", 0) == 0) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // --prt and --basis must both be non-zero or both be zero. "--prt 3" alone fails, while "--prt
    // 0 --basis 0" is the same as giving neither.
    if ((options.prtOrder != 0) != (options.prtBasis != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    options.model = positional[0];
    options.output = positional[1];
    std::string error;
    // ImportScene writes its reason into error, and ToolFail reports it.
    if (!SceneImport::ImportScene(options, &error))
        return ToolFail(error);
    return 0;
}
