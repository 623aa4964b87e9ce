// The effect framework's start-up registrations.
#include "FX/FxStartup.h"

#include "Demo/EffectRegistry.h"
#include "Demo/ResourceTypes.h"
#include "FX/FxColorClear.h"
#include "FX/FxImageResource.h"
#include "FX/FxMaterialResource.h"
#include "FX/FxSceneResource.h"
#include "FX/FxScriptResource.h"

void RegisterEffectFramework()
{
    RegisterEffect(&ColorClearName(), EFFECT_KIND_BUILTIN, CreateColorClear, nullptr);
    // Each resource type pairs a name, a semicolon-separated list of file patterns and the factory
    // that creates the resource.
    NDemo::AddStandardResourceType("image", "*.dds;*.jpg;*.png;*.tga", CreateImageResource);
    NDemo::AddStandardResourceType("material", "*.fx", CreateMaterialResource);
    NDemo::AddStandardResourceType("scene", "*.ds2", CreateSceneResource);
    NDemo::AddStandardResourceType("script", "*.py", CreateScriptResource);
}
