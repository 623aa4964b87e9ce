// The script host's shared ground: the embedded interpreter's life, the host
// state every script module reads (the script resource being run, the frame
// being drawn, the parameter time, the live script effects), and the helpers
// that keep the modules' conventions (names cut to 127 UTF-16 units, errors
// printed without ever stopping the demo).
//
// Life: the first CScriptResource starts the interpreter (ScriptHostAcquire),
// which creates the modules of kScriptModules in order; the last one stops it
// (ScriptHostRelease). Python objects from an earlier interpreter are never
// touched again: holders compare ScriptHostGeneration with the one they saw.
// Main thread only; the interpreter lock is never released.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>

struct FrameInfo;
class CDemoEffect;
class CScriptResource;
class IResource;

// ---- interpreter life
// Counts a script resource in; the first one starts the interpreter.
void ScriptHostAcquire();
// Counts one out; the last one withdraws every script class and stops the interpreter.
void ScriptHostRelease();
bool ScriptHostRunning();
// Changes at every start: Python objects of another generation are gone.
uint32_t ScriptHostGeneration();
// The running interpreter's watchdog (FxScriptWatchdog.h); null when stopped.
class CScriptWatchdog* ScriptWatchdog();
// Behind the sandbox, makes every way of starting a program raise
// PermissionError in the script (FxScriptFence.cpp). Called at each start.
void ScriptInstallFenceHook();

// ---- state the modules read
CScriptResource* ScriptCurrentResource();
void ScriptSetCurrentResource(CScriptResource* resource);
const FrameInfo* ScriptRenderContext();
void ScriptSetRenderContext(const FrameInfo* frame);
float ScriptParamTime();
void ScriptSetParamTime(float time);
// The live script effect whose instance is this very object, or null.
CDemoEffect* ScriptFindEffect(PyObject* instance);

// ---- conventions
// Prints the pending exception with its traceback (standard error), logs
// it as an error in one line, "FILE(LINE): Type: message" (the line that
// raised, or where a syntax error is), and clears it. SystemExit is printed
// too, never obeyed: a script cannot end the demo.
void ScriptPrintError();
// Logs an error at the script line now running: "FILE(LINE): message".
void ScriptLogError(const std::string& message);
// A script string as the engine keeps it: at most 127 UTF-16 units (or maxUnits).
std::string ScriptName(const char* text, size_t maxUnits = 127);
// Engine text for a script: cut to fit a byte buffer of bufferBytes (one for the zero).
std::string ScriptText(std::string_view text, size_t bufferBytes = 128);
// New reference to None.
PyObject* ScriptNone();

// ---- failures (FxScriptErrors.cpp)
// Every failure a module function reports names that function first
// ("getParam: No parameter with name 'x'"), so a script author sees what
// failed without reading our sources. Each returns null for `return`.
// Raises `type` with "function: " and the formatted message (PyUnicode_FromFormat codes).
PyObject* ScriptRaise(PyObject* type, const char* function, const char* format, ...);
// The failures scripts know as the interpreter's SystemError (an object that
// is no effect, a parameter that does not exist, a class that cannot be
// registered): still SystemError, which scripts may catch, but with our message.
PyObject* ScriptFail(const char* function, const char* format, ...);
// Functions and methods without arguments are METH_VARARGS and never look at
// their tuple: extra arguments are ignored, as demo scripts already written
// rely on. Keywords given to a constructor are ignored too.
// PyArg_ParseTuple whose every error names the function of the format's
// ":name" suffix: the parser leaves the name out of its number conversions'
// messages ("must be real number, not str").
bool ScriptParseArgs(PyObject* args, const char* format, ...);
// The live script effect an effect argument ("self") stands for; null with
// SystemError naming the function when the object is none.
CDemoEffect* ScriptEffectArgument(const char* function, PyObject* object);

// ---- wrapping resources for findResource and getResource
// Makes the script object for a resource of a type the scene module handles;
// the scene module installs it when it is created. Null: not handled.
using ScriptResourceWrapper = PyObject* (*)(IResource* resource);
void ScriptSetSceneResourceWrapper(ScriptResourceWrapper wrapper);
ScriptResourceWrapper ScriptSceneResourceWrapper();

// ---- module creation (each returns a new module object or null)
PyObject* ScriptCreateDemoModule();
PyObject* ScriptCreateMathModule();
PyObject* ScriptCreateRenderModule();
