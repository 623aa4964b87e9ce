// The starter demo that `showrunner-tool new` writes and docs/authoring.md
// walks through ("Your first effect"): a script.xml, a Python effect that
// draws a picture as a textured quad, its effect file and the picture. The
// texts here and the document's are the same (a test compares them).
#pragma once

#include <string>
#include <vector>

struct SStarterFile {
    const char* name;  // file name inside the demo folder
    const char* text;  // contents of a text file
};

// script.xml, first.py and quad.fx, in that order.
const std::vector<SStarterFile>& StarterTextFiles();

// The picture's name ("picture.png") and its colour at (x, y): a 64 x 64
// picture of four squares, orange at the top left and bottom right, yellow
// elsewhere, as 0xAARRGGBB.
extern const char kStarterPictureName[];
constexpr int kStarterPictureSize = 64;
uint32_t StarterPicturePixel(int x, int y);

// Writes the starter demo into folder (which must exist and be empty); an
// error message, or empty on success.
std::string WriteStarterDemo(const std::string& folder);
