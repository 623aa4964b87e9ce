// Reading script files and checking that they compile.
#include "FX/FxScriptSyntax.h"

#include "FX/FxScript.h"
#include "Rtl/Package.h"

namespace {

// str() of the object's attribute as UTF-8; empty when it has none.
std::string AttributeText(PyObject* object, const char* name)
{
    // A missing attribute or None gives an empty string. Errors from the lookup, str() or UTF-8
    // conversion are cleared, so no exception is left pending.
    PyObject* value = PyObject_GetAttrString(object, name);
    PyObject* text = value && value != Py_None ? PyObject_Str(value) : nullptr;
    const char* utf8 = text ? PyUnicode_AsUTF8(text) : nullptr;
    std::string result = utf8 ? utf8 : "";
    Py_XDECREF(text);
    Py_XDECREF(value);
    PyErr_Clear();
    return result;
}

// The pending compile error as "FILE:LINE: Type: message"; clears it.
std::string DescribeCompileError(std::string_view fileName)
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // Normalizing makes value an exception instance, so its attributes can be read.
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string where(fileName), message;
    const std::string typeName = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "Error";
    if (value && PyErr_GivenExceptionMatches(value, PyExc_SyntaxError)) {
        // A SyntaxError gives "file.py:12: SyntaxError: invalid syntax". For other errors the
        // str() of args is used and no line number is added.
        const std::string line = AttributeText(value, "lineno");
        if (!line.empty())
            where += ":" + line;
        message = AttributeText(value, "msg");
    } else if (value) {
        message = AttributeText(value, "args");
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_Clear();
    return where + ": " + typeName + ": " + message;
}

} // namespace

bool ScriptReadText(std::string_view fileName, std::string& text)
{
    if (!ReadDemoFile(text, fileName))
        return false;
    // Cuts the text at its first zero byte.
    text.resize(std::char_traits<char>::length(text.c_str()));
    for (char& c : text)
        if (c == '\r')
            c = ' ';
    return true;
}

std::string ScriptSyntaxError(std::string_view fileName)
{
    std::string text;
    if (!ScriptHostRunning() || !ScriptReadText(fileName, text))
        return {};
    const std::string name(fileName);
    // The code is only compiled as a module, never run.
    PyObject* code = Py_CompileString(text.c_str(), name.c_str(), Py_file_input);
    if (code) {
        Py_DECREF(code);
        return {};
    }
    return DescribeCompileError(fileName);
}
