// The demoMath module: the program's one random generator for scripts.
#include "FX/FxScript.h"
#include "Rtl/Random.h"

namespace {

// The division runs in float, not double, so the result carries only float precision before it is
// widened for Python.
PyObject* RandFloat(PyObject*, PyObject*)
{
    return PyFloat_FromDouble(static_cast<double>(static_cast<float>(RandNext()) / static_cast<float>(kRandMax)));
}

// The generator's raw value is handed back unscaled; any arguments passed are ignored, since
// METH_VARARGS leaves the tuple unchecked.
PyObject* RandInt(PyObject*, PyObject*)
{
    return PyLong_FromLong(RandNext());
}

// The seed is parsed as a signed int and then cast, so randSeed(-1) seeds with 4294967295; a parse
// error arrives named "randSeed: ...".
PyObject* RandSeedFunction(PyObject*, PyObject* args)
{
    int seed = 0;
    if (!ScriptParseArgs(args, "i:randSeed", &seed))
        return nullptr;
    RandSeed(static_cast<uint32_t>(seed));
    return ScriptNone();
}

PyMethodDef g_functions[] = {
    {"randFloat", RandFloat, METH_VARARGS, "randFloat() -> value\n\nReturns random float from 0 to 1."},
    {"randInt", RandInt, METH_VARARGS, "randInt() -> value\n\nReturns random integer."},
    {"randSeed", RandSeedFunction, METH_VARARGS, "randSeed(seed)\n\nSeeds the random number generator."},
    {nullptr, nullptr, 0, nullptr},
};

// A size of -1 gives the module no per-module state; the generator it reaches is the program's
// shared one.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "demoMath", nullptr, -1, g_functions, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyObject* ScriptCreateMathModule()
{
    return PyModule_Create(&g_module);
}
