// How the script modules' functions fail: one message shape, "function:
// cause", whatever the exception type, so no failure reaches a script as the
// interpreter's bare "returned NULL without setting an exception".
#include <cstdarg>
#include <cstring>
#include <string>

#include "FX/FxScript.h"

namespace {

PyObject* RaiseV(PyObject* type, const char* function, const char* format, va_list args)
{
    PyObject* message = PyUnicode_FromFormatV(format, args);
    if (!message)
        return nullptr;  // the formatting's own error stays set
    PyErr_Format(type, "%s: %U", function, message);
    Py_DECREF(message);
    return nullptr;
}

// The type an error message quotes for an object.
const char* TypeNameOf(PyObject* object)
{
    return object ? Py_TYPE(object)->tp_name : "NULL";
}

// The pending error again, its message prefixed with "function: " unless it
// already starts with the function's name.
void NameThePendingError(const std::string& function)
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    const char* message = text ? PyUnicode_AsUTF8(text) : nullptr;
    if (!type || !message || std::strncmp(message, function.c_str(), function.size()) == 0) {
        Py_XDECREF(text);
        PyErr_Restore(type, value, traceback);  // named already, or nothing we can read
        return;
    }
    PyErr_Format(type, "%s: %s", function.c_str(), message);
    Py_DECREF(text);
    Py_DECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

} // namespace

PyObject* ScriptRaise(PyObject* type, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseV(type, function, format, args);
    va_end(args);
    return nullptr;
}

PyObject* ScriptFail(const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseV(PyExc_SystemError, function, format, args);
    va_end(args);
    return nullptr;
}

bool ScriptParseArgs(PyObject* args, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    const int parsed = PyArg_VaParse(args, format, list);
    va_end(list);
    if (parsed)
        return true;
    if (const char* name = std::strchr(format, ':'))
        NameThePendingError(name + 1);
    return false;
}

CDemoEffect* ScriptEffectArgument(const char* function, PyObject* object)
{
    if (CDemoEffect* effect = ScriptFindEffect(object))
        return effect;
    if (PyType_Check(object))
        ScriptFail(function, "Expected an effect's self, not the class '%s'",
                   reinterpret_cast<PyTypeObject*>(object)->tp_name);
    else
        ScriptFail(function, "Expected an effect's self; this '%s' object belongs to no live effect",
                   TypeNameOf(object));
    return nullptr;
}
