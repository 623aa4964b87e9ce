// The program's own log hook: errors and information go to standard error so
// users see why a demo misbehaves; debug messages too when the environment
// variable SHOWRUNNER_LOG is "debug".
#pragma once

// Installs the hook once; later calls do nothing.
void LogInstallConsoleHook();
