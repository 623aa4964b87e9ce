// The set-up of test programs that make demos or run effects: the effect
// framework's start-up registrations, as the player's and the tool's mains make them.
#include "FX/FxStartup.h"
#include "support/TestSetUp.h"

void SetUpTestProgram()
{
    RegisterEffectFramework();
}
