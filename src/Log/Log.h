// The program log: components report messages with a level through LogPrint
// (narrow format) or LogPrintW (wide format). Both take UTF-8 text; "%S" in a
// format is read as a UTF-8 string, exactly like "%s", so message texts can be
// written as the system states them. A message is cut to 1,023 characters
// (bytes for LogPrint, UTF-16 units for LogPrintW) and handed to up to four
// hooks in the order they were added. With no hook nothing is shown.
#pragma once

#include <cstdarg>
#include <string>

enum LogLevel : int {
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_ERROR = 2,
};

using LogHook = void (*)(int level, const char* message);

constexpr int kLogMaxHooks = 4;
constexpr size_t kLogMaxChars = 1023;

// Adds a hook; false when all four places are taken or the hook is already in.
bool LogAddHook(LogHook hook);
// Removes a hook; false when it was not installed.
bool LogRemoveHook(LogHook hook);

void LogPrint(int level, const char* format, ...);
void LogPrintW(int level, const char* format, ...);
void LogPrintV(int level, const char* format, va_list args);
void LogPrintWV(int level, const char* format, va_list args);

// printf-style formatting with "%S" taken as "%s"; no length limit.
std::string LogFormat(const char* format, ...);
std::string LogFormatV(const char* format, va_list args);
