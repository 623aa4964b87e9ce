// What a test program sets up before its tests run, beside the entry point's
// environment (tests/support/TestMain.cpp): the programs that make demos or
// run effects register the effect framework, as the player and the tool do
// (tests/support/FrameworkSetUp.cpp); the others have nothing to set up
// (tests/support/PlainSetUp.cpp). Each test program links one of the two.
#pragma once

void SetUpTestProgram();
