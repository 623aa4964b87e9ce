// Precomputed radiance transfer for imported scenes: per vertex, the diffuse
// shadowed transfer of each model (self-shadowing found by casting rays with
// Embree), projected on the spherical-harmonic basis of the player's lights,
// compressed per model by principal components into a mean and P basis
// vectors (the model's transfer record) and P weights per vertex, stored as
// texture-coordinate sets 1 and up (set 0 keeps the first coordinates).
#pragma once

#include <string>

#include "Scene/SceneWriter.h"

namespace SceneImport {

// Sample directions per vertex (a Fibonacci sphere).
constexpr unsigned kPrtSamples = 512;

// Computes transfer for every model node of `scene` (order 2..6, 1..8 basis
// vectors); meshes shared by several models are copied so that each model
// has its own weights. False with a message (a mesh without normals...).
bool ComputeTransfer(NScene::SceneData& scene, unsigned order, unsigned basis, std::string* error);

// The texture-coordinate set where a transfer mesh's weights begin.
constexpr unsigned kPrtWeightSet = 1;

} // namespace SceneImport
