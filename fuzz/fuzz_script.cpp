// Fuzz target: the script.xml loader on arbitrary documents. Whatever the
// document says (huge or negative ids, missing attributes, unknown classes,
// deep nesting), loading must neither crash nor allocate without bound.
// Resources stay plain: a fuzzed document must not run Python files or load
// images and effects from whatever paths it names, so only the music type is
// registered.
#include <cstdint>
#include <cstdlib>

#include "Demo/Demo.h"
#include "Demo/ResourceTypes.h"
#include "FX/FxStartup.h"
#include "xml/Xml.h"

namespace {

CDemo& Demo()
{
    // One demo for the whole run: no device, no sound card needed.
    static CDemo* demo = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        RegisterEffectFramework();  // the built-in effect classes; the types go below
        auto* created = new CDemo();
        NDemo::ClearResourceTypes();
        NDemo::RegisterResourceType("mp3", "*.mp3;*.ogg", CreateMusicResource);
        return created;
    }();
    return *demo;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const XmlNodePtr root = XmlParseBuffer(data, size);
    if (!root)
        return 0;
    CDemo& demo = Demo();
    demo.LoadScriptTree(*root, "");
    // Walk what was stored, as saving and playing would.
    for (uint32_t id = 0; id < demo.GetEffectCount(); ++id)
        if (IEffect* effect = demo.GetEffect(id))
            for (uint32_t i = 0; i < effect->GetParamCount(); ++i)
                if (CParam* param = effect->GetParam(i); param && param->GetType() == PARAM_FLOAT) {
                    CValueFloat value;
                    param->Evaluate(1.5f, value);
                }
    return 0;
}
