// The one way a subcommand with options starts: "--help" (or "-h") prints its
// usage on standard output and exits 0; options that do not read print the
// usage and one "showrunner-tool: NAME: problem" line on standard error and
// exit 2; otherwise the command runs and its exit code is the tool's. And
// the one option loop the commands read their arguments with.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Commands.h"

// parse reads args into options and returns what is wrong with them (empty
// when nothing); run does the work with the options it was given.
template <class Options>
int ToolRunSubcommand(const ToolArgs& args, const char* name, const char* usage,
                      std::string (*parse)(const ToolArgs& args, Options& options),
                      int (*run)(const ToolArgs& args, Options& options))
{
    if (ToolWantsHelp(args)) {
        std::fputs(usage, stdout);
        return 0;
    }
    Options options;
    const std::string problem = parse(args, options);
    if (!problem.empty()) {
        std::fputs(usage, stderr);
        return ToolFail(std::string(name) + ": " + problem, 2);
    }
    return run(args, options);
}

// An option of a command: a flag (take gets an empty value) or an option
// with a value, and what taking it does: empty when the value reads, else
// what is wrong with it.
struct SToolOption {
    const char* name;
    bool flag;
    std::function<std::string(const std::string& value)> take;
};

// The problem when ok is false, else none: what an option's take returns.
inline std::string ToolProblemUnless(bool ok, const std::string& problem)
{
    return ok ? std::string() : problem;
}

// Reads args in order: flags; "ARG needs a value" for any other "-ARG" that
// is last; an option with the value after it; "unknown option 'ARG'"; the
// rest into positional. Empty when all read, else the first problem.
std::string ToolReadOptions(const ToolArgs& args, const std::vector<SToolOption>& options,
                            std::vector<std::string>& positional);
