// Sampling the animation tracks of scene records: linear interpolation
// between the keys around a time, the last value after the end and the first
// before the start, and the node transform (3 x 4, rows, column vectors) that
// a record's position, rotation and uniform-scale tracks give at a time.
#pragma once

#include "Scene/SceneRecords.h"

namespace NScene {

// Writes `components` floats: the track at time t, or `defaults` for a
// missing track or one without keys. Quaternions interpolate componentwise.
void SampleTrack(const SceneTrack& track, float t, unsigned components, const float* defaults, float* out);

// The three variants the scene uses, with their defaults.
void SamplePosition(const SceneTrack& track, float t, float out[3]);   // (0, 0, 0)
void SampleRotation(const SceneTrack& track, float t, float out[4]);   // (0, 0, 0, 1), not normalised
float SampleScalar(const SceneTrack& track, float t, float fallback);  // scale: 1

// S.[R(q) | p] from the node's tracks at t, q normalised: rows (m00 m01 m02 tx), ...
void SceneNodeTransform(const SceneNode& node, float t, float matrix[12]);

} // namespace NScene
