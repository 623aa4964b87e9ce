// Writing the demo back as script.xml: curves renumbered in the order the
// effects use them, resources renumbered by position, file names relative to
// the saved file's directory.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Demo/Curve.h"
#include "Demo/Demo.h"
#include "Rtl/File.h"
#include "xml/Xml.h"

namespace {

const char* AspectRatioWord(float ratio)
{
    if (ratio == 16.0f / 9.0f)
        return "16:9";
    if (ratio == 1.6f)
        return "16:10";
    return "4:3";
}

// The file name relative to targetDir, Windows-style ("..\gfx\logo.png").
std::string RelativeFileName(const std::string& file, const std::filesystem::path& targetDir)
{
    const std::filesystem::path absolute = IFile::FullPath(file);
    // lexically_relative works on the text alone and gives an empty path when no relative form
    // exists, for example when the roots differ; the absolute name is then written instead.
    // Example: C:/demo/gfx/logo.png against C:/demo gives gfx/logo.png, written as gfx\logo.png.
    std::string relative = absolute.lexically_relative(targetDir).generic_string();
    if (relative.empty())
        relative = absolute.generic_string();
    for (char& c : relative)
        if (c == '/')
            c = '\\';
    // Drops a leading ".\" so a name never starts with that prefix.
    if (relative.rfind(".\\", 0) == 0)
        relative.erase(0, 2);
    return relative;
}

class CScriptSaver {
public:
    CScriptSaver(CDemo& demo, std::string_view path) : m_demo(demo)
    {
        // Relative resource names are computed against the directory of the output file, not
        // against the current directory.
        m_targetDir = std::filesystem::path(IFile::FullPath(path)).parent_path();
    }

    // CollectCurves runs before anything is written, so every curve used by a float parameter has
    // its new id before any element is written. Children are written in the order config,
    // resources, timeline, then modifiers holding commandSets and curves. The result is whatever
    // the XML root's Save returns.
    bool Save(std::string_view path)
    {
        CollectCurves();
        XmlNodePtr root = XmlCreateNode();
        root->SetName("script");
        WriteConfig(*root->AddChild("config", -1));
        WriteResources(*root->AddChild("resources", -1));
        WriteTimeline(*root->AddChild("timeline", -1));
        IXmlNode& modifiers = *root->AddChild("modifiers", -1);
        WriteCommandSets(*modifiers.AddChild("commandSets", -1));
        WriteCurves(*modifiers.AddChild("curves", -1));
        return root->Save(path);
    }

private:
    // Visits effect ids 0 to count - 1 in order and skips ids for which the demo returns null.
    template <class Fn>
    void ForEachEffect(Fn&& fn)
    {
        for (uint32_t id = 0; id < m_demo.GetEffectCount(); ++id)
            if (IEffect* effect = m_demo.GetEffect(id))
                fn(*effect);
    }

    // Gives each distinct curve a number in order of first use and records it in m_curves.
    // Example: effect 0 uses curves A and B, effect 1 uses B and C, so A=0, B=1, C=2; B keeps its
    // first number.
    void CollectCurves()
    {
        ForEachEffect([this](IEffect& effect) {
            for (uint32_t i = 0; i < effect.GetParamCount(); ++i) {
                CParam* param = effect.GetParam(i);
                if (!param || param->GetType() != PARAM_FLOAT)
                    continue;
                // The cast depends on the PARAM_FLOAT check above.
                CCurve* curve = static_cast<CParamFloat*>(param)->GetCurve();
                if (curve && std::find(m_curves.begin(), m_curves.end(), curve) == m_curves.end()) {
                    // This overwrites the curve's own id, so the renumbering stays on the curve
                    // after the save; m_curves[id] is always that curve.
                    curve->id = static_cast<int32_t>(m_curves.size());
                    m_curves.push_back(curve);
                }
            }
        });
    }

    void WriteConfig(IXmlNode& config)
    {
        uint32_t width = 0, height = 0;
        m_demo.GetBaseResolution(&width, &height);
        config.SetAttribute("name", "%s", m_demo.GetName().c_str());
        config.SetAttribute("aspectRatio", "%s", AspectRatioWord(m_demo.GetAspectRatio()));
        // Example: a 1280 by 720 base resolution is written as "1280x720".
        config.SetAttribute("baseResolution", "%ux%u", width, height);
    }

    // A resource's id is its position in the demo's list. Resources that are CDemoResource also
    // get that position stored as their id, so the demo matches the file after saving. The file
    // attribute is written only when the resource has a file name.
    void WriteResources(IXmlNode& resources)
    {
        for (uint32_t i = 0; i < m_demo.GetResourceCount(); ++i) {
            IResource* resource = m_demo.GetResource(i);
            if (auto* base = dynamic_cast<CDemoResource*>(resource))
                base->SetId(static_cast<int32_t>(i));
            IXmlNode& element = *resources.AddChild("resource", -1);
            element.SetAttribute("id", "%u", i);
            element.SetAttribute("name", "%s", resource->GetName().c_str());
            element.SetAttribute("type", "%s", resource->GetType().c_str());
            if (!resource->GetFileName().empty())
                element.SetAttribute("file", "%s", RelativeFileName(resource->GetFileName(), m_targetDir).c_str());
        }
    }

    // Position of a resource in the demo's list (the number effects refer to it by).
    uint32_t PositionOf(const IResource* resource) const
    {
        for (uint32_t i = 0; i < m_demo.GetResourceCount(); ++i)
            if (m_demo.GetResource(i) == resource)
                return i;
        // Not found gives 4294967295, which "%u" writes as that number.
        return static_cast<uint32_t>(-1);
    }

    // A single-slot effect writes its binding as a "resource" attribute on the effect element.
    // Effects with more slots write one "resource" child per bound slot, with the slot name and
    // the resource's position. Zero slots write nothing.
    void WriteTimeline(IXmlNode& timeline)
    {
        ForEachEffect([&](IEffect& effect) {
            IXmlNode& element = *timeline.AddChild("effect", -1);
            element.SetAttribute("id", "%u", effect.GetId());
            element.SetAttribute("type", "%s", effect.GetClassName().c_str());
            element.SetAttribute("name", "%s", effect.GetName().c_str());
            // "%g" keeps six significant digits: 123.4567f is written as "123.457".
            element.SetAttribute("start", "%g", static_cast<double>(effect.GetStart()));
            element.SetAttribute("length", "%g", static_cast<double>(effect.GetLength()));
            element.SetAttribute("layer", "%u", effect.GetLayer());
            const uint32_t slots = effect.GetResourceSlotCount();
            if (slots == 1 && effect.GetResource(0))
                element.SetAttribute("resource", "%u", PositionOf(effect.GetResource(0)));
            for (uint32_t i = 0; i < effect.GetParamCount(); ++i)
                if (CParam* param = effect.GetParam(i))
                    param->WriteElement(*element.AddChild("param", -1));
            // A single slot has already been written as an attribute, so return here to avoid
            // writing it again as a child.
            if (slots == 1)
                return;
            for (uint32_t slot = 0; slot < slots; ++slot) {
                const char* name = nullptr;
                IResource* bound = effect.GetResource(slot);
                // Empty slots, and slots whose declaration cannot be read, are left out.
                if (!bound || !effect.GetResourceSlot(slot, &name, nullptr))
                    continue;
                IXmlNode& binding = *element.AddChild("resource", -1);
                binding.SetAttribute("name", "%s", name);
                binding.SetAttribute("id", "%u", PositionOf(bound));
            }
        });
    }

    // Effects with no commands get no "commands" element. Each set names its effect by id, and its
    // commands are written in the order the effect returns them.
    void WriteCommandSets(IXmlNode& sets)
    {
        ForEachEffect([&](IEffect& effect) {
            if (effect.GetCommandCount() == 0)
                return;
            IXmlNode& set = *sets.AddChild("commands", -1);
            set.SetAttribute("effect", "%u", effect.GetId());
            for (uint32_t i = 0; i < effect.GetCommandCount(); ++i) {
                float time = 0.0f;
                // Starts as an empty string, so a failed GetCommand writes "" rather than reading
                // a null pointer.
                const char* text = "";
                effect.GetCommand(i, &time, &text);
                IXmlNode& command = *set.AddChild("command", -1);
                command.SetAttribute("time", "%g", static_cast<double>(time));
                command.SetAttribute("value", "%s", text);
            }
        });
    }

    // Curves are written in m_curves order, so their ids run 0, 1, 2 and so on. The modifier child
    // appears only when an operation is set.
    void WriteCurves(IXmlNode& curves)
    {
        for (const CCurve* curve : m_curves) {
            IXmlNode& element = *curves.AddChild("curve", -1);
            element.SetAttribute("id", "%u", static_cast<unsigned>(curve->id));
            element.SetAttribute("name", "%s", curve->name.c_str());
            // Each table's size (3, 4, 5) is passed to WordOf, so an out-of-range enum value picks
            // the first word instead of indexing past the table.
            element.SetAttribute("type", "%s", kCurveInterpolationNames[WordOf(curve->interpolation, 3)]);
            element.SetAttribute("min", "%g", static_cast<double>(curve->minimum));
            element.SetAttribute("max", "%g", static_cast<double>(curve->maximum));
            if (curve->modifierOperation != MODIFIER_NONE) {
                IXmlNode& modifier = *element.AddChild("modifier", -1);
                modifier.SetAttribute("op", "%s", kCurveOperationNames[WordOf(curve->modifierOperation, 4)]);
                modifier.SetAttribute("function", "%s", kCurveFunctionNames[WordOf(curve->modifierFunction, 5)]);
                modifier.SetAttribute("min", "%g", static_cast<double>(curve->modifierMin));
                modifier.SetAttribute("max", "%g", static_cast<double>(curve->modifierMax));
                modifier.SetAttribute("frequency", "%g", static_cast<double>(curve->frequency));
                modifier.SetAttribute("fftPos", "%u", static_cast<unsigned>(curve->spectrumBand));
            }
            IXmlNode& keys = *element.AddChild("keys", -1);
            // Keys are paired by index up to the shorter array. Example: 3 times and 2 values give
            // 2 keys.
            for (size_t k = 0; k < curve->keyTimes.Count() && k < curve->keyValues.Count(); ++k) {
                IXmlNode& key = *keys.AddChild("key", -1);
                key.SetAttribute("time", "%g", static_cast<double>(curve->keyTimes[k]));
                key.SetAttribute("value", "%g", static_cast<double>(curve->keyValues[k]));
            }
        }
    }

    // An enumeration value as an index into its word table (out-of-range values give the first word).
    static size_t WordOf(int32_t value, int32_t count) { return value >= 0 && value < count ? static_cast<size_t>(value) : 0; }

    CDemo& m_demo;
    std::filesystem::path m_targetDir;
    // Distinct curves in first-use order; index equals the curve's new id.
    std::vector<CCurve*> m_curves;
};

} // namespace

bool CDemo::SaveScript(std::string_view path)
{
    // The path is used twice: the constructor takes the target directory from it and Save writes
    // to it. The saver is a temporary, but the ids it assigns stay on the demo's curves and
    // resources.
    return CScriptSaver(*this, path).Save(path);
}
