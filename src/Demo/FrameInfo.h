// FrameInfo: what every effect is told when it draws a frame.
#pragma once

struct FrameInfo {
    float aspectRatio = 4.0f / 3.0f;  // the script's aspect ratio
    float localTime = 0.0f;           // demo time minus the effect's start
    float step = 0.0f;                // smoothed tick x speed; 0 while paused
    float time = 0.0f;                // demo time of the frame
    float viewportX0 = 0.0f, viewportY0 = 0.0f, viewportX1 = 1.0f, viewportY1 = 1.0f;
};
