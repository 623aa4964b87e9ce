// Effect parameters: the four kinds an effect declares (bool, enum, float,
// string), the value holders one Evaluate call fills for every kind, and how
// each kind reads and writes its script.xml element. A float parameter may be
// bound to a curve, which then supplies its value.
//
// Ownership: parameters belong to their effect (CDemoEffect deletes them). A
// float parameter holds one reference on its bound curve (AddRef/DropRef).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Rtl/Array.h"

class CCurve;
class IXmlNode;

// Kinds, as numbers shared with script.xml and the script interface.
enum EParamKind : int32_t {
    PARAM_BOOL = 0,
    PARAM_ENUM = 1,
    PARAM_FLOAT = 2,
    PARAM_STRING = 3,
};

// ---- value holders: the caller makes the holder of the parameter's kind,
// hands it to Evaluate and reads the payload.
class CParamValue {
public:
    virtual ~CParamValue() = default;
    virtual int32_t GetType() const = 0;
};

class CValueBool final : public CParamValue {
public:
    int32_t GetType() const override { return PARAM_BOOL; }
    bool value = false;
};

class CValueEnum final : public CParamValue {
public:
    int32_t GetType() const override { return PARAM_ENUM; }
    int32_t value = 0;
};

class CValueFloat final : public CParamValue {
public:
    int32_t GetType() const override { return PARAM_FLOAT; }
    float value = 0.0f;
};

class CValueString final : public CParamValue {
public:
    int32_t GetType() const override { return PARAM_STRING; }
    std::string value;
};

// Called after a change of value or curve binding, on the notification object.
using ParamChangeNotification = void (*)(void* object);

class CParam {
public:
    explicit CParam(std::string_view name) : m_name(name) {}
    virtual ~CParam() = default;
    CParam(const CParam&) = delete;
    CParam& operator=(const CParam&) = delete;

    // Writes the value at demo time `time` into a holder of the matching kind
    // (a holder of another kind is left untouched).
    virtual void Evaluate(float time, CParamValue& value) const = 0;
    virtual int32_t GetType() const = 0;
    virtual bool IsConstant() const { return true; }
    // Reads the element's "value" attribute. Always true.
    virtual bool ReadElement(const IXmlNode& element) = 0;
    // Writes "name", then "value" (and "curve" for a bound float parameter).
    virtual void WriteElement(IXmlNode& element) const = 0;
    // String parameters only: copies the text.
    virtual void SetValue(std::string_view) {}

    const std::string& GetName() const { return m_name; }
    void SetNotification(ParamChangeNotification notification, void* object)
    {
        m_notification = notification;
        m_notificationObject = object;
    }
    // Calls the change notification when one is installed.
    void SignalChange() const
    {
        if (m_notification)
            m_notification(m_notificationObject);
    }

private:
    std::string m_name;
    ParamChangeNotification m_notification = nullptr;
    void* m_notificationObject = nullptr;
};

class CParamBool final : public CParam {
public:
    using CParam::CParam;
    void Evaluate(float time, CParamValue& value) const override;
    int32_t GetType() const override { return PARAM_BOOL; }
    bool ReadElement(const IXmlNode& element) override;
    void WriteElement(IXmlNode& element) const override;

    bool value = false;
};

class CParamEnum final : public CParam {
public:
    using CParam::CParam;
    void Evaluate(float time, CParamValue& value) const override;
    int32_t GetType() const override { return PARAM_ENUM; }
    bool ReadElement(const IXmlNode& element) override;
    void WriteElement(IXmlNode& element) const override;
    // Appends copies of the labels in order.
    void AddLabels(const std::vector<std::string>& labels);

    TArray<std::string> labels{64};
    int32_t value = 0;
};

class CParamFloat final : public CParam {
public:
    using CParam::CParam;
    ~CParamFloat() override;
    void Evaluate(float time, CParamValue& value) const override;
    int32_t GetType() const override { return PARAM_FLOAT; }
    bool IsConstant() const override { return m_curve == nullptr; }
    bool ReadElement(const IXmlNode& element) override;
    void WriteElement(IXmlNode& element) const override;

    CCurve* GetCurve() const { return m_curve; }
    // Binds a curve (taking a reference) in place of the current one (whose
    // reference is dropped); true when the binding changed.
    bool BindCurve(CCurve* curve);

    float value = 0.0f;
    float rangeMin = 0.0f;  // kept for tools; reading and writing ignore it
    float rangeMax = 1.0f;

private:
    CCurve* m_curve = nullptr;
};

class CParamString final : public CParam {
public:
    using CParam::CParam;
    void Evaluate(float time, CParamValue& value) const override;
    int32_t GetType() const override { return PARAM_STRING; }
    bool ReadElement(const IXmlNode& element) override;
    void WriteElement(IXmlNode& element) const override;
    void SetValue(std::string_view text) override { value = text; }

    std::string value;
};

// A new parameter of a kind: 1 enum, 2 float, 3 string, anything else bool.
std::unique_ptr<CParam> CreateParam(int32_t kind, std::string_view name);
