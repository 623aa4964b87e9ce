// Reading script.xml into the demo: config, resources, curves, the timeline
// and the command sets. Problems are logged and the element skipped; the load
// itself never fails.
#include <cstring>
#include <string>
#include <vector>

#include "Demo/Curve.h"
#include "Demo/Demo.h"
#include "Demo/ScriptValues.h"
#include "Log/Log.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace {

// Demo names taken from config are cut to at most this many UTF-16 units.
constexpr size_t kMaxNameUnits = 127;

// Index of word in names (ASCII case ignored), or def.
int32_t WordIndex(const char* word, const char* const* names, int32_t count, int32_t def)
{
    // Linear search; with duplicate names the first index wins, and a word matching none gives
    // def.
    for (int32_t i = 0; i < count; ++i)
        if (Str::EqualsNoCase(word, names[i]))
            return i;
    return def;
}

bool IsAbsolutePath(std::string_view path)
{
    // A leading slash or backslash, or ':' as the second character (a drive form such as "C:"),
    // makes a path absolute.
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() > 1 && path[1] == ':');
}

std::string JoinScriptPath(std::string_view scriptDir, std::string_view file)
{
    // Empty and absolute names are kept as written; others go after scriptDir, which is either
    // empty or ends in a separator, so "data/" and "tex.png" give "data/tex.png".
    if (file.empty() || IsAbsolutePath(file))
        return std::string(file);
    return std::string(scriptDir) + std::string(file);
}

// "a:b" as a / b; nullopt unless both numbers read and the ratio is a finite positive number.
std::optional<float> ParseAspectRatio(const char* text)
{
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return std::nullopt;
    // Both sides are read as floats, so "16:9" gives 16 / 9, about 1.778.
    const std::optional<float> a = ScanFloat(text), b = ScanFloat(colon + 1);
    if (!a || !b)
        return std::nullopt;
    const float ratio = *a / *b;
    // The first test rejects zero, negative and NaN ratios (for example "0:0"); the second rejects
    // the infinity that "4:0" gives.
    if (!(ratio > 0.0f) || ratio == __builtin_inff())
        return std::nullopt;
    return ratio;
}

// A "%u" number starting at text (digits only); advances text past it.
std::optional<uint32_t> ScanUnsigned(const char*& text)
{
    uint64_t value = 0;
    const char* p = text;
    // Leading spaces and tabs are skipped.
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* digits = p;
    // The loop stops as soon as the value passes 0xFFFFFFFF, so the 64-bit sum never overflows;
    // "4294967296" ends above the limit and gives nullopt.
    while (*p >= '0' && *p <= '9' && value <= 0xFFFFFFFFu)
        value = value * 10 + static_cast<uint64_t>(*p++ - '0');
    if (p == digits || value > 0xFFFFFFFFu)
        return std::nullopt;
    // text moves only on success; on failure the caller's pointer is unchanged.
    text = p;
    return static_cast<uint32_t>(value);
}

CCurve* ReadCurve(IXmlNode& element, SpectrumFunction spectrum)
{
    auto* curve = new CCurve();
    curve->id = static_cast<int32_t>(AttributeInteger(element, "id", 0));
    // Words that match no name fall back to step interpolation, no modifier operation and the FFT
    // function; name matching ignores ASCII case.
    curve->interpolation = WordIndex(element.GetAttribute("type", "Step"), kCurveInterpolationNames, 3, CURVE_STEP);
    curve->minimum = AttributeFloat(element, "min", 0.0f);
    curve->maximum = AttributeFloat(element, "max", 1.0f);
    curve->SetName(element.GetAttribute("name", ""));
    curve->spectrumFunction = spectrum;
    if (IXmlNode* modifier = element.FindChild("modifier")) {
        curve->modifierOperation = WordIndex(modifier->GetAttribute("op", "None"), kCurveOperationNames, 4, MODIFIER_NONE);
        curve->modifierFunction = WordIndex(modifier->GetAttribute("function", "FFT"), kCurveFunctionNames, 5, MODIFIER_FFT);
        curve->modifierMin = AttributeFloat(*modifier, "min", 0.0f);
        curve->modifierMax = AttributeFloat(*modifier, "max", 1.0f);
        curve->frequency = AttributeFloat(*modifier, "frequency", 1.0f);
        curve->spectrumBand = static_cast<int32_t>(AttributeInteger(*modifier, "fftPos", 0));
    } else {
        // Without a modifier element only the operation is set; the other modifier fields keep the
        // values CCurve starts with.
        curve->modifierOperation = MODIFIER_NONE;
    }
    if (IXmlNode* keys = element.FindChild("keys")) {
        std::vector<float> times, values;
        // Every child of keys counts as a key, whatever its element name; a missing time or value
        // reads as 0. Keys reach SetKeys in file order.
        for (int i = 0; i < keys->GetChildCount(); ++i) {
            IXmlNode* key = keys->GetChild(i);
            times.push_back(AttributeFloat(*key, "time", 0.0f));
            values.push_back(AttributeFloat(*key, "value", 0.0f));
        }
        curve->SetKeys(static_cast<int32_t>(times.size()), times.data(), values.data());
    }
    return curve;
}

class CScriptLoader {
public:
    CScriptLoader(CDemo& demo, std::string_view scriptDir) : m_demo(demo), m_scriptDir(scriptDir) {}
    ~CScriptLoader()
    {
        // The loader's references are dropped once loading ends; from then on, curves are held
        // only through the references BindCurve took.
        for (size_t i = m_curves.size(); i-- > 0;)
            m_curves[i]->DropRef();
    }

    void Load(IXmlNode& root)
    {
        // The order matters: Clear drops the previous script, resources come before effects so
        // bindings can find them by position, curves before the timeline so parameters can bind
        // them, and command sets after the timeline because they look effects up by id.
        m_demo.Clear();
        ReadConfig(root.FindChild("config"));
        if (IXmlNode* resources = root.FindChild("resources"))
            ReadResources(*resources);
        IXmlNode* modifiers = root.FindChild("modifiers");
        if (IXmlNode* curves = modifiers ? modifiers->FindChild("curves") : nullptr)
            ReadCurves(*curves);
        if (IXmlNode* timeline = root.FindChild("timeline"))
            for (int i = 0; i < timeline->GetChildCount(); ++i)
                ReadEffect(*timeline->GetChild(i));
        if (IXmlNode* sets = modifiers ? modifiers->FindChild("commandSets") : nullptr)
            for (int i = 0; i < sets->GetChildCount(); ++i)
                ReadCommandSet(*sets->GetChild(i));
        m_demo.PrepareForPlayback();
    }

private:
    // A missing config, or values that do not read, keep the defaults.
    void ReadConfig(IXmlNode* config)
    {
        // The defaults are set first, so any attribute that is missing or does not read leaves
        // them in place.
        m_demo.SetName("");
        m_demo.SetAspectRatio(4.0f / 3.0f);
        uint32_t width = 1024, height = 768;
        if (config) {
            m_demo.SetName(Str::TruncateUtf16(config->GetAttribute("name", ""), kMaxNameUnits));
            if (std::optional<float> ratio = ParseAspectRatio(config->GetAttribute("aspectRatio", "4:3")))
                m_demo.SetAspectRatio(*ratio);
            const char* text = config->GetAttribute("baseResolution", "1024x768");
            const std::optional<uint32_t> w = ScanUnsigned(text);
            // "1920x1080" gives 1920 by 1080; "1920", "1920x" and "x1080" keep 1024 by 768, since
            // both numbers must read. Only a lowercase 'x' directly after the width is accepted.
            if (w && *text == 'x') {
                ++text;
                if (const std::optional<uint32_t> h = ScanUnsigned(text)) {
                    width = *w;
                    height = *h;
                }
            }
        }
        // Stored directly: a new resolution must not reload resources during a load.
        m_demo.StoreBaseResolution(width, height);
    }

    void ReadResources(IXmlNode& resources)
    {
        const int count = resources.GetChildCount();
        for (int i = 0; i < count; ++i) {
            IXmlNode& element = *resources.GetChild(i);
            const char* type = element.GetAttribute("type", "");
            // Resource files are found relative to the script's directory unless the path is
            // absolute.
            const std::string path = JoinScriptPath(m_scriptDir, element.GetAttribute("file", ""));
            IResource* resource = m_demo.CreateResource(type, path);
            m_demo.AddResource(resource);
            // Only CDemoResource-based resources receive the element's id and its type name, which
            // replaces any type set by the factory.
            if (auto* base = dynamic_cast<CDemoResource*>(resource)) {
                base->SetId(static_cast<int32_t>(AttributeInteger(element, "id", -1)));
                base->SetType(type);
            }
            resource->SetName(element.GetAttribute("name", ""));
            // Progress runs from 0 to 1 over the list: with 5 resources, i = 0 to 4 gives 0, 0.25,
            // 0.5, 0.75 and 1. A list of one avoids the division by zero and draws a full bar.
            m_demo.DrawLoadingScreen(count < 2 ? 1.0f : static_cast<float>(i) / static_cast<float>(count - 1));
        }
    }

    void ReadCurves(IXmlNode& curves)
    {
        for (int i = 0; i < curves.GetChildCount(); ++i) {
            CCurve* curve = ReadCurve(*curves.GetChild(i), m_demo.GetSpectrumFunction());
            // The loader holds a reference on each curve while loading; a curve's index is its
            // position among the children of curves, not its "id" attribute.
            curve->AddRef();
            m_curves.push_back(curve);
        }
    }

    void ReadEffect(IXmlNode& element)
    {
        const char* className = element.GetAttribute("type", "");
        const int64_t id = AttributeInteger(element, "id", 0);
        // An id outside 0 to kMaxEffectId, or one already in use, is logged at level 2, and the
        // whole element is skipped, so the first effect with a given id wins.
        if (id < 0 || id > kMaxEffectId) {
            LogPrint(2, "Effect id %lld out of range (0 to %u)", static_cast<long long>(id), kMaxEffectId);
            return;
        }
        if (m_demo.GetEffect(static_cast<uint32_t>(id))) {
            LogPrint(2, "Multiple effects with id %u", static_cast<unsigned>(id));
            return;
        }
        IEffect* effect = m_demo.CreateEffect(className);
        // The id is set before AddEffect so the demo files the effect under it.
        effect->SetId(static_cast<uint32_t>(id));
        m_demo.AddEffect(effect);
        effect->SetName(element.GetAttribute("name", ""));
        effect->SetStart(AttributeFloat(element, "start", 0.0f));
        effect->SetLength(AttributeFloat(element, "length", 0.0f));
        // An out-of-range layer is logged, and the effect keeps the layer it already had.
        ReadLayer(element, *effect);
        for (int i = 0; i < element.GetChildCount(); ++i) {
            IXmlNode& child = *element.GetChild(i);
            // Only children named "param" are read here; "resource" children are left to
            // ReadBindings.
            if (std::strcmp(child.GetName(), "param") == 0)
                ReadParam(child, *effect);
        }
        if (effect->GetResourceSlotCount() > 0)
            ReadBindings(element, *effect);
    }

    void ReadLayer(IXmlNode& element, IEffect& effect)
    {
        const int64_t layer = AttributeInteger(element, "layer", 0);
        if (layer < 0 || layer > kMaxEffectId) {
            LogPrint(2, "Layer %lld out of range (0 to %u)", static_cast<long long>(layer), kMaxEffectId);
            return;
        }
        effect.SetLayer(static_cast<uint32_t>(layer));
    }

    void ReadParam(IXmlNode& element, IEffect& effect)
    {
        const char* name = element.GetAttribute("name", "");
        CParam* param = FindParam(effect, name);
        // A name the effect does not declare becomes an extra parameter; if the effect refuses
        // one, the element is ignored.
        if (!param)
            param = effect.AddExtraParam(name);
        if (!param)
            return;
        param->ReadElement(element);
        if (param->GetType() != PARAM_FLOAT)
            return;
        // "curve" is an index into m_curves: curve="2" binds the third curve read. A missing
        // attribute, read as -1, means no curve.
        const int64_t index = AttributeInteger(element, "curve", -1);
        if (index == -1)
            return;
        if (index < 0 || static_cast<uint64_t>(index) >= m_curves.size()) {
            LogPrint(2, "Invalid curve id %u.", static_cast<unsigned>(index));
            return;
        }
        // The change is signalled only when the binding really changed.
        if (static_cast<CParamFloat*>(param)->BindCurve(m_curves[static_cast<size_t>(index)]))
            param->SignalChange();
    }

    static CParam* FindParam(IEffect& effect, std::string_view name)
    {
        // Names are compared exactly, case included, and the first match is returned.
        for (uint32_t i = 0; i < effect.GetParamCount(); ++i)
            if (CParam* param = effect.GetParam(i); param && param->GetName() == name)
                return param;
        return nullptr;
    }

    // The resource at a position of the list, logging positions outside it.
    IResource* ResourceAt(int64_t position)
    {
        // Bindings name a position in the demo's resource list, checked here against its current
        // count.
        if (position < 0 || position >= m_demo.GetResourceCount()) {
            LogPrint(2, "Invalid resource id %lld.", static_cast<long long>(position));
            return nullptr;
        }
        return m_demo.GetResource(static_cast<uint32_t>(position));
    }

    void ReadBindings(IXmlNode& element, IEffect& effect)
    {
        // A "resource" attribute on the effect element binds slot 0 only, and any resource
        // children are then ignored.
        const int64_t single = AttributeInteger(element, "resource", -1);
        if (single != -1) {
            if (IResource* resource = ResourceAt(single))
                effect.SetResource(0, resource);
            return;
        }
        for (int i = 0; i < element.GetChildCount(); ++i) {
            IXmlNode& child = *element.GetChild(i);
            if (std::strcmp(child.GetName(), "resource") != 0)
                continue;
            const int64_t position = AttributeInteger(child, "id", -1);
            if (position == -1)
                continue;
            const char* slotName = child.GetAttribute("name", "");
            // A child binds to the first slot whose declared name equals its "name" exactly; a
            // child that matches no slot is ignored, and a bad position is logged and leaves the
            // slot unbound.
            for (uint32_t slot = 0; slot < effect.GetResourceSlotCount(); ++slot) {
                const char* declared = nullptr;
                if (effect.GetResourceSlot(slot, &declared, nullptr) && std::strcmp(declared, slotName) == 0) {
                    if (IResource* resource = ResourceAt(position))
                        effect.SetResource(slot, resource);
                    break;
                }
            }
        }
    }

    void ReadCommandSet(IXmlNode& set)
    {
        const int64_t id = AttributeInteger(set, "effect", -1);
        // An id outside the effect count, or one with no effect, skips the set without logging.
        if (id < 0 || id >= m_demo.GetEffectCount())
            return;
        IEffect* effect = m_demo.GetEffect(static_cast<uint32_t>(id));
        if (!effect)
            return;
        std::vector<std::pair<float, std::string>> commands;
        for (int i = 0; i < set.GetChildCount(); ++i) {
            IXmlNode& command = *set.GetChild(i);
            // Every child counts as a command, whatever its element name; a missing time reads as
            // 0 and a missing value as "".
            commands.emplace_back(AttributeFloat(command, "time", 0.0f), command.GetAttribute("value", ""));
        }
        // CDemoEffect takes the whole set at once; other effects get one AddCommand per entry, in
        // file order.
        if (auto* base = dynamic_cast<CDemoEffect*>(effect))
            base->AddCommands(commands);  // one sort for the whole set
        else
            for (const auto& [time, text] : commands)
                effect->AddCommand(time, text);
    }

    CDemo& m_demo;
    std::string m_scriptDir;
    std::vector<CCurve*> m_curves;  // curve index k of the file is m_curves[k]
};

} // namespace

void CDemo::LoadScriptTree(IXmlNode& root, std::string_view scriptDir)
{
    // The loader is a temporary, so its curve references are dropped right after Load returns.
    CScriptLoader(*this, scriptDir).Load(root);
}

bool CDemo::LoadScript(std::string_view path)
{
    XmlNodePtr root = XmlLoadFile(path);
    // A file that fails to load or parse returns false before anything in the demo is cleared.
    if (!root)
        return false;
    // The directory keeps its trailing separator: "demos/a/script.xml" gives "demos/a/", while a
    // bare "script.xml" gives an empty directory, so file names are used as written.
    const size_t slash = path.find_last_of("\\/");
    LoadScriptTree(*root, slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
    return true;
}
