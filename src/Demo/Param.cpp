// Effect parameters: evaluation, script.xml reading and writing per kind.
#include "Demo/Param.h"

#include "Demo/Curve.h"
#include "Demo/ScriptValues.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace {

// The cast is static, so it is only correct when THolder is the holder class whose GetType returns
// kind (CValueBool with PARAM_BOOL and so on); a holder of any other kind yields null, and the
// Evaluate methods then leave it untouched.
template <class THolder>
THolder* HolderOf(CParamValue& value, int32_t kind)
{
    return value.GetType() == kind ? static_cast<THolder*>(&value) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- bool

void CParamBool::Evaluate(float, CParamValue& out) const
{
    if (auto* holder = HolderOf<CValueBool>(out, PARAM_BOOL))
        holder->value = value;
}

bool CParamBool::ReadElement(const IXmlNode& element)
{
    // Only the exact, case-sensitive text "true" gives true; a missing attribute reads as "false",
    // and texts such as "TRUE" or "1" also give false.
    value = std::string_view(element.GetAttribute("value", "false")) == "true";
    return true;
}

void CParamBool::WriteElement(IXmlNode& element) const
{
    element.SetAttribute("name", "%s", GetName().c_str());
    element.SetAttribute("value", "%s", value ? "true" : "false");
}

// ---------------------------------------------------------------- enum

void CParamEnum::Evaluate(float, CParamValue& out) const
{
    if (auto* holder = HolderOf<CValueEnum>(out, PARAM_ENUM))
        holder->value = value;
}

bool CParamEnum::ReadElement(const IXmlNode& element)
{
    // A missing attribute resets the value to the first label's index, 0.
    const char* text = element.GetAttribute("value", nullptr);
    if (!text) {
        value = 0;
        return true;
    }
    // The first label equal to the text, ASCII case ignored, wins; with labels {"Add", "Mul"} the
    // text "mul" gives 1. A text matching no label leaves the previous value in place, and the
    // read still reports success.
    for (size_t i = 0; i < labels.Count(); ++i) {
        if (Str::EqualsNoCase(labels[i], text)) {
            value = static_cast<int32_t>(i);
            break;
        }
    }
    return true;
}

void CParamEnum::WriteElement(IXmlNode& element) const
{
    element.SetAttribute("name", "%s", GetName().c_str());
    // A value outside the label list is written as an empty string, so reading it back resets
    // nothing unless some label is empty.
    const bool inRange = value >= 0 && static_cast<size_t>(value) < labels.Count();
    element.SetAttribute("value", "%s", inRange ? labels[static_cast<size_t>(value)].c_str() : "");
}

void CParamEnum::AddLabels(const std::vector<std::string>& added)
{
    for (const std::string& label : added)
        labels.Add(label);
}

// ---------------------------------------------------------------- float

CParamFloat::~CParamFloat()
{
    if (m_curve)
        m_curve->DropRef();
}

void CParamFloat::Evaluate(float time, CParamValue& out) const
{
    // A bound curve overrides the stored constant; value is still kept, and it is what
    // WriteElement saves and what Evaluate returns once the curve is unbound.
    if (auto* holder = HolderOf<CValueFloat>(out, PARAM_FLOAT))
        holder->value = m_curve ? m_curve->Evaluate(time) : value;
}

bool CParamFloat::ReadElement(const IXmlNode& element)
{
    // Only the constant is read here; the "curve" attribute is bound by the script loader after
    // the curves are read.
    value = AttributeFloat(element, "value", 0.0f);
    return true;
}

void CParamFloat::WriteElement(IXmlNode& element) const
{
    element.SetAttribute("name", "%s", GetName().c_str());
    // "%g" keeps six significant digits, so 0.123456789 is saved as 0.123457.
    element.SetAttribute("value", "%g", static_cast<double>(value));
    if (m_curve)
        element.SetAttribute("curve", "%u", static_cast<unsigned>(m_curve->id));
}

bool CParamFloat::BindCurve(CCurve* curve)
{
    // Binding the curve already bound, including null over null, counts as no change, so callers
    // can skip SignalChange.
    if (curve == m_curve)
        return false;
    // The parameter holds exactly one reference on whatever m_curve points at; it is released here
    // on rebinding or in the destructor.
    if (curve)
        curve->AddRef();
    if (m_curve)
        m_curve->DropRef();
    m_curve = curve;
    return true;
}

// ---------------------------------------------------------------- string

void CParamString::Evaluate(float, CParamValue& out) const
{
    if (auto* holder = HolderOf<CValueString>(out, PARAM_STRING))
        holder->value = value;
}

bool CParamString::ReadElement(const IXmlNode& element)
{
    SetValue(element.GetAttribute("value", ""));
    return true;
}

void CParamString::WriteElement(IXmlNode& element) const
{
    element.SetAttribute("name", "%s", GetName().c_str());
    element.SetAttribute("value", "%s", value.c_str());
}

// ---------------------------------------------------------------- creation

std::unique_ptr<CParam> CreateParam(int32_t kind, std::string_view name)
{
    // Any kind not listed, including negative numbers, falls through to a bool parameter, as does
    // PARAM_BOOL itself.
    switch (kind) {
    case PARAM_ENUM: return std::make_unique<CParamEnum>(name);
    case PARAM_FLOAT: return std::make_unique<CParamFloat>(name);
    case PARAM_STRING: return std::make_unique<CParamString>(name);
    default: return std::make_unique<CParamBool>(name);
    }
}
