// The scene importer behind "showrunner-tool scene import": reads a glTF 2.0
// or OBJ model through assimp and writes a version-11 scene file with its
// textures and effect files beside it (packages are flat, so every file is
// named by its bare name).
#pragma once

#include <string>

namespace SceneImport {

struct ImportOptions {
    std::string model;   // .gltf, .glb or .obj
    std::string output;  // the .ds2 to write
    std::string effect;  // effect file every material names; empty: our default lit effects
    bool compress = false;
    unsigned prtOrder = 0;  // 0: no transfer data
    unsigned prtBasis = 0;
};

// Imports; false with a one-line message in *error. Warnings go to standard error.
bool ImportScene(const ImportOptions& options, std::string* error);

// The default effects written beside a scene imported without --effect.
extern const char kDefaultEffectFile[];          // textured: diffuse texture x vertex colour
extern const char kDefaultColourEffectFile[];    // untextured: vertex colour
std::string DefaultEffectText(bool textured);
// The transfer effects written for --prt without --effect: weights read from
// texture-coordinate sets 1 and up.
extern const char kPrtEffectFile[];
extern const char kPrtColourEffectFile[];
std::string PrtEffectText(bool textured, unsigned basis);

} // namespace SceneImport
