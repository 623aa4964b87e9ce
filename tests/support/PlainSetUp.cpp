// The set-up of test programs below the effect framework: nothing.
#include "support/TestSetUp.h"

void SetUpTestProgram() {}
