// The post operations scripts run through the render module (and the post
// tool): each sets the post material's parameters for its source surface and
// runs one technique from source into dest. Sizes sw x sh are the source's
// (quarter size for surfaces 1 and 2). Refused operations draw nothing.
#pragma once

// blurparms = (1/sw, 1/sh, 0, 0), then "copy".
void PostCopy(int source, int dest);
// blurparms = (1/sw, 1/sh, 0, 0), then "downsample" / "idownsample".
void PostDownSample(int source, int dest);
void PostDownSampleIntensity(int source, int dest);
// blurparms = (1/sw, 1/sh, 0, radius), then "blurhorz" / "blurvert".
void PostBlurHorizontal(int source, int dest, float radius);
void PostBlurVertical(int source, int dest, float radius);
// blurparms = (1/sw, 1/sh, 0, amount), then "add" / "addsmooth" / "modx".
void PostAdd(int source, int dest, float amount);
void PostAddSmooth(int source, int dest, float amount);
void PostMod2x(int source, int dest, float amount);
// aft = (amplitude, frequency, time, 0), blurparms = (1/sw, 1/sh, 0, 0), then
// the distortion grid drawn through the post camera with "distort".
void PostDistort(int source, int dest, float amplitude, float frequency, float time);
