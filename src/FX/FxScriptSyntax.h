// Script files as the host reads them, and whether one compiles: a player
// about to replace a running demo checks its scripts first, so a broken
// edit is reported (file and line) instead of silently dropping effects.
#pragma once

#include <string>
#include <string_view>

// The file's text as a script resource runs it (from the package when one is
// mounted): up to its first zero byte, each carriage return made a space so
// CR LF files compile with their line numbers. False when it cannot be read.
bool ScriptReadText(std::string_view fileName, std::string& text);
// "FILE:LINE: SyntaxError: message" when the file reads but does not
// compile; empty when it compiles, cannot be read (loading skips such a
// file) or no interpreter runs to judge it.
std::string ScriptSyntaxError(std::string_view fileName);
