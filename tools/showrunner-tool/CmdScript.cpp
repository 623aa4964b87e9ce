// showrunner-tool script: checks a script.xml the way the player loads it
// (every problem as "FILE: message"), or loads and saves it again.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Demo/Demo.h"
#include "Demo/ResourceTypes.h"
#include "FX/Fx.h"
#include "Log/Log.h"
#include "Rtl/File.h"
#include "ToolDemo.h"
#include "xml/Xml.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool script check SCRIPT\n"
    "       showrunner-tool script save IN OUT\n"
    "\n"
    "check: loads the script.xml SCRIPT as the player does (headless) and prints\n"
    "one line per problem, 'SCRIPT: message'. Errors, after which it exits 1: a\n"
    "file that does not parse, duplicate effect ids, curve numbers that name no\n"
    "curve, refused effect ids, layers and resource positions, and any other error\n"
    "the loading logs. Warnings (exit 0), marked 'warning:': effect classes and\n"
    "resource types nothing registered, and resource files that do not exist. The\n"
    "last line is 'effects: N, resources: M, curves: K' (effects stored,\n"
    "resources listed, curves in the file).\n"
    "save: loads IN and writes it to OUT as the player saves a script (curves\n"
    "renumbered, resource ids renumbered, file names relative to OUT's folder).\n"
    "Exits 1 when a file cannot be read or written, 2 on wrong arguments.\n";

std::vector<std::string> g_loggedErrors;

void RecordError(int level, const char* message)
{
    if (level >= 2)
        g_loggedErrors.emplace_back(message);
}

// Collects the errors logged while it lives.
class CErrorRecorder {
public:
    CErrorRecorder() { LogAddHook(RecordError); }
    ~CErrorRecorder() { LogRemoveHook(RecordError); }
};

int CountStoredEffects(const CDemo& demo)
{
    int count = 0;
    for (uint32_t id = 0; id < demo.GetEffectCount(); ++id)
        count += demo.GetEffect(id) != nullptr;
    return count;
}

int CountCurves(IXmlNode& root)
{
    IXmlNode* modifiers = root.FindChild("modifiers");
    IXmlNode* curves = modifiers ? modifiers->FindChild("curves") : nullptr;
    return curves ? curves->GetChildCount() : 0;
}

std::vector<std::string> Warnings(const CDemo& demo)
{
    std::vector<std::string> warnings;
    for (uint32_t id = 0; id < demo.GetEffectCount(); ++id) {
        const IEffect* effect = demo.GetEffect(id);
        if (effect && !FindEffect(effect->GetClassName()))
            warnings.push_back("warning: effect " + std::to_string(id) + ": unknown effect class '" +
                               effect->GetClassName() + "'");
    }
    for (uint32_t i = 0; i < demo.GetResourceCount(); ++i) {
        const IResource* resource = demo.GetResource(i);
        if (!NDemo::FindResourceType(resource->GetType()))
            warnings.push_back("warning: resource " + std::to_string(i) + ": unknown resource type '" +
                               resource->GetType() + "'");
        std::error_code code;
        const std::string& file = resource->GetFileName();
        if (!file.empty() && !std::filesystem::is_regular_file(IFile::FullPath(file), code))
            warnings.push_back("warning: resource " + std::to_string(i) + ": missing file '" + file + "'");
    }
    return warnings;
}

std::string DirectoryPart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Check(const std::string& path)
{
    ToolUseHeadlessDrivers();
    CErrorRecorder recorder;
    XmlNodePtr root = XmlLoadFile(path);
    CDemo* demo = nullptr;
    int curves = 0;
    std::vector<std::string> warnings;
    if (root) {
        demo = new CDemo();
        if (!demo->OpenDevice(320, 240, 4.0f / 3.0f))
            std::fprintf(stderr, "showrunner-tool: script: no graphics device; resources load without one\n");
        demo->LoadScriptTree(*root, DirectoryPart(path));
        curves = CountCurves(*root);
        warnings = Warnings(*demo);
    } else if (g_loggedErrors.empty()) {
        g_loggedErrors.push_back("cannot read the file");
    }
    for (const std::string& message : g_loggedErrors)
        std::printf("%s: %s\n", path.c_str(), message.c_str());
    for (const std::string& message : warnings)
        std::printf("%s: %s\n", path.c_str(), message.c_str());
    std::printf("effects: %d, resources: %u, curves: %d\n", demo ? CountStoredEffects(*demo) : 0,
                demo ? demo->GetResourceCount() : 0u, curves);
    if (demo)
        demo->Destroy();
    return g_loggedErrors.empty() ? 0 : 1;
}

int Save(const std::string& in, const std::string& out)
{
    ToolUseHeadlessDrivers();
    XmlNodePtr root = XmlLoadFile(in);
    if (!root)
        return ToolFail("script: cannot read '" + in + "' as XML");
    CDemo* demo = new CDemo();
    demo->LoadScriptTree(*root, DirectoryPart(in));
    const bool saved = demo->SaveScript(out);
    demo->Destroy();
    return saved ? 0 : ToolFail("script: cannot write '" + out + "'");
}

} // namespace

int CmdScript(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 2 && args[0] == "check")
        return Check(args[1]);
    if (args.size() == 3 && args[0] == "save")
        return Save(args[1], args[2]);
    std::fputs(kUsage, stderr);
    return ToolFail("script: needs 'check SCRIPT' or 'save IN OUT'", 2);
}
