// Helpers for the demo-core tests: parsing script.xml text into a demo, and
// a "recorder" effect class whose instances note their commands and draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Demo/Demo.h"
#include "xml/Xml.h"

namespace DemoTest {

// Parses text (must be valid XML) and loads it into demo with the given script directory.
void LoadText(CDemo& demo, const std::string& text, const std::string& scriptDir = "");

// What recorder effects did, in order: "ID:command TEXT" and "ID:render".
std::vector<std::string>& RecorderLog();

// Registers the effect class "recorder" (instances of CDemoEffect that log)
// while alive.
class CRecorderClass {
public:
    CRecorderClass();
    ~CRecorderClass();
};

// A demo without a device, destroyed with the holder.
struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};
using DemoPtr = std::unique_ptr<CDemo, DemoDeleter>;

} // namespace DemoTest
