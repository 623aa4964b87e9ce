// showrunner-tool script: checks a script.xml the way the player loads it
// (every problem as "FILE: message"), or loads and saves it again.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolDemo.h"
#include "ToolOptions.h"
#include "Demo/Demo.h"
#include "Demo/EffectRegistry.h"
#include "Demo/ResourceTypes.h"
#include "FX/FxScriptResource.h"
#include "Log/Log.h"
#include "Render/Post.h"
#include "Rtl/File.h"
#include "ToolSandbox.h"
#include "xml/Xml.h"

namespace {

// The help text; TOOL_SANDBOX_USAGE is spliced between literals by adjacent-literal concatenation.
const char kUsage[] =
    "usage: showrunner-tool script check SCRIPT [--no-sandbox]\n"
    "       showrunner-tool script save IN OUT\n"
    "       showrunner-tool script run FILE.py [--demo DEMO] [--size WxH] [--no-sandbox]\n"
    "\n"
    "check: loads the script.xml SCRIPT from its folder as the player does\n"
    "(headless: its Python scripts run, its effects are made, its effect files\n"
    "compile) and prints one line per problem, 'SCRIPT: message'. Errors, after\n"
    "which it exits 1: a file that does not parse, duplicate effect ids, curve\n"
    "numbers that name no curve, refused effect ids, layers and resource\n"
    "positions, Python errors ('FILE.py(LINE): SyntaxError: ...'), effect files\n"
    "that do not compile ('FILE.fx(LINE): ...'), addResource and addParam calls\n"
    "with a type nothing knows, and any other error the loading logs.\n"
    "Warnings (exit 0), marked 'warning:': effect classes and\n"
    "resource types nothing registered, and resource files that do not exist. The\n"
    "last line is 'effects: N, resources: M, curves: K' (effects stored,\n"
    "resources listed, curves in the file).\n"
    "save: loads IN and writes it to OUT as the player saves a script (curves\n"
    "renumbered, resource ids renumbered, file names relative to OUT's folder).\n"
    "run: opens a headless device with its post surfaces (exactly WxH, default\n"
    "1024x768, square pixels)\n"
    "as capture does, loads DEMO first when given (a package or a script.xml),\n"
    "then runs FILE.py as a script resource of that demo. Script output and\n"
    "tracebacks go to standard output and standard error. Exits 1 when the\n"
    "script's module-level code raised, else 0.\n"
    "check and run read the files beside SCRIPT, FILE.py and DEMO and write nothing:\n"
    TOOL_SANDBOX_USAGE
    "Exits 1 when a file cannot be read or written, 2 on wrong arguments.\n";

// Filled by RecordError while a CErrorRecorder lives and read by Check. Nothing clears it, so the
// errors of one check decide the exit code.
std::vector<std::string> g_loggedErrors;

// Only log levels 2 and above are recorded; lower levels are dropped.
void RecordError(int level, const char* message)
{
    if (level >= 2)
        g_loggedErrors.emplace_back(message);
}

// Collects the errors logged while it lives.
class CErrorRecorder {
public:
    // The hook is added on construction and removed on destruction, so recording covers exactly
    // the recorder's lifetime in Check.
    CErrorRecorder() { LogAddHook(RecordError); }
    ~CErrorRecorder() { LogRemoveHook(RecordError); }
};

// Counts only occupied effect ids, which are the "effects stored" the summary reports.
int CountStoredEffects(const CDemo& demo)
{
    int count = 0;
    for (uint32_t id = 0; id < demo.GetEffectCount(); ++id)
        count += demo.GetEffect(id) != nullptr;
    return count;
}

// Counts the children of modifiers/curves, giving 0 when either element is missing.
int CountCurves(IXmlNode& root)
{
    IXmlNode* modifiers = root.FindChild("modifiers");
    IXmlNode* curves = modifiers ? modifiers->FindChild("curves") : nullptr;
    return curves ? curves->GetChildCount() : 0;
}

// Produces three kinds of warnings: effects whose class FindEffect does not know, resources of an
// unregistered type, and resources whose non-empty file name does not resolve through
// IFile::FullPath to a regular file.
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
        // The error_code overload makes a failed lookup count as missing instead of throwing.
        if (!file.empty() && !std::filesystem::is_regular_file(IFile::FullPath(file), code))
            warnings.push_back("warning: resource " + std::to_string(i) + ": missing file '" + file + "'");
    }
    return warnings;
}

// Keeps the trailing separator, so "a/b/script.xml" becomes "a/b/" and a bare name becomes "".
std::string DirectoryPart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Enters the sandbox, switches to headless drivers and starts recording errors before any file is
// touched, so every load problem is caught.
int Check(const std::string& path, bool noSandbox)
{
    if (!ToolEnterSandbox("script", {noSandbox, {path}, {}, {}}))
        return 1;
    ToolUseHeadlessDrivers();
    CErrorRecorder recorder;
    // Loaded from its own folder, as capture and play load it.
    const std::string absolute = ToolEnterDemoFolder(path);
    // An empty absolute path means the folder could not be entered, and it is treated like an
    // unreadable file.
    XmlNodePtr root = absolute.empty() ? nullptr : XmlLoadFile(absolute);
    CDemo* demo = nullptr;
    int curves = 0;
    std::vector<std::string> warnings;
    if (root) {
        demo = new CDemo();
        // A failed 320x240 device is only noted on standard error, and loading goes on without it.
        if (!demo->OpenDevice(320, 240, 4.0f / 3.0f))
            std::fprintf(stderr, "showrunner-tool: script: no graphics device; resources load without one\n");
        demo->LoadScriptTree(*root, DirectoryPart(absolute));
        curves = CountCurves(*root);
        warnings = Warnings(*demo);
    } else if (g_loggedErrors.empty()) {
        g_loggedErrors.push_back("cannot read the file");
    }
    for (const std::string& message : g_loggedErrors)
        std::printf("%s: %s\n", path.c_str(), message.c_str());
    for (const std::string& message : warnings)
        std::printf("%s: %s\n", path.c_str(), message.c_str());
    // The printed order is errors, then warnings, then the summary line. Without a demo, every
    // count is 0.
    std::printf("effects: %d, resources: %u, curves: %d\n", demo ? CountStoredEffects(*demo) : 0,
                demo ? demo->GetResourceCount() : 0u, curves);
    if (demo)
        demo->Destroy();
    // Only recorded errors decide the exit code; warnings never do.
    return g_loggedErrors.empty() ? 0 : 1;
}

// Runs without a sandbox. IN's folder is the base for its relative names, and SaveScript rewrites
// them for OUT.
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

struct SRunOptions {
    std::string file, demo;
    uint32_t width = 1024, height = 768;
    bool noSandbox = false;
};

// Empty on success, else what was wrong.
std::string ParseRun(const ToolArgs& args, SRunOptions& o)
{
    // Starts at 1 to skip "run". A value option used as the last argument fails hasValue and is
    // reported as a missing value.
    for (size_t i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--no-sandbox") {
            o.noSandbox = true;
        } else if (args[i] == "--demo" && hasValue) {
            o.demo = args[++i];
        } else if (args[i] == "--size" && hasValue) {
            if (!ToolParseSize(args[++i], &o.width, &o.height))
                return "--size needs WxH";
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return "unknown option or missing value '" + args[i] + "'";
        } else if (o.file.empty()) {
            o.file = args[i];
        } else {
            return "needs one FILE.py";
        }
    }
    return o.file.empty() ? "needs one FILE.py" : std::string();
}

int Run(const SRunOptions& o)
{
    ToolUseHeadlessDrivers();
    // The script's path as given, before a package's directory becomes the current one.
    const std::filesystem::path script = std::filesystem::absolute(o.file);
    // Only the script and the demo are readable, and nothing is writable.
    if (!ToolEnterSandbox("script", {o.noSandbox, {script, o.demo}, {}, {}}))
        return 1;
    CDemo* demo = nullptr;
    std::string error;
    const float displayAspect = ToolDisplayAspect(0.0f, o.width, o.height);
    if (!o.demo.empty())
        demo = ToolOpenDemo(o.demo, o.width, o.height, displayAspect, true, error);
    else
        demo = ToolOpenDevice(o.width, o.height, displayAspect, error);
    if (!demo)
        return ToolFail("script: " + error);
    uint32_t width = 0, height = 0;
    // The post surfaces are sized to the demo's output size for the requested WxH.
    demo->OutputSize(o.width, o.height, &width, &height);
    PostPrepareSurfaces(width, height);
    std::error_code code;
    // Checked after the device is open, so the demo is destroyed before reporting the failure.
    if (!std::filesystem::is_regular_file(script, code)) {
        demo->Destroy();
        return ToolFail("script: cannot read '" + o.file + "'");
    }
    // By the usage text, the script runs while the resource is created and added. A resource that
    // is not a script resource counts as failure.
    IResource* resource = demo->CreateResource("script", script.string());
    demo->AddResource(resource);
    const auto* run = dynamic_cast<const CScriptResource*>(resource);
    const bool succeeded = run && run->LastRunSucceeded();
    demo->Destroy();
    return succeeded ? 0 : 1;
}

} // namespace

int CmdScript(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // check takes SCRIPT alone, or with --no-sandbox on either side of it.
    if (args.size() == 2 && args[0] == "check")
        return Check(args[1], false);
    if (args.size() == 3 && args[0] == "check" && (args[1] == "--no-sandbox" || args[2] == "--no-sandbox"))
        return Check(args[args[1] == "--no-sandbox" ? 2 : 1], true);
    if (args.size() == 3 && args[0] == "save")
        return Save(args[1], args[2]);
    // A problem in the run arguments prints the usage and exits 2, as other wrong arguments do.
    if (!args.empty() && args[0] == "run") {
        SRunOptions options;
        const std::string problem = ParseRun(args, options);
        if (problem.empty())
            return Run(options);
        std::fputs(kUsage, stderr);
        return ToolFail("script: run " + problem, 2);
    }
    std::fputs(kUsage, stderr);
    return ToolFail("script: needs 'check SCRIPT', 'save IN OUT' or 'run FILE.py'", 2);
}
