// The distortion grid: a 40 x 40 vertex mesh over the unit square that the
// "distort" technique displaces, drawn through the post camera.
#pragma once

#include "Dx9/GrScene.h"

namespace Gr {
class IDevice;
class IMaterial;
}

constexpr int kGridSide = 40;
constexpr int kGridVertices = kGridSide * kGridSide;                  // 1600
constexpr int kGridIndices = (kGridSide - 1) * (kGridSide - 1) * 6;   // 9126

// A model of one part (the grid with the material); null when the geometry
// cannot be made.
Gr::IModel* CreateDistortionGrid(Gr::IDevice& device, Gr::IMaterial* material);
