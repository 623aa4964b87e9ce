// The commands' option loop.
#include "ToolRunner.h"

namespace {

const SToolOption* Find(const std::vector<SToolOption>& options, const std::string& name)
{
    // Names match exactly, and the first option with that name wins.
    for (const SToolOption& option : options)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

std::string ToolReadOptions(const ToolArgs& args, const std::vector<SToolOption>& options,
                            std::vector<std::string>& positional)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is not dashed, so it is kept as a positional argument.
        const bool dashed = arg.size() > 1 && arg[0] == '-';
        const SToolOption* option = Find(options, arg);
        std::string problem;
        // Flags are tested first, so a flag given last is not told it "needs a value". A known
        // option takes the next argument even if it starts with '-', as in "--x -1". An unknown
        // dashed argument given last is reported as needing a value rather than as unknown.
        if (option && option->flag)
            problem = option->take(std::string());
        else if (dashed && i + 1 >= args.size())
            problem = arg + " needs a value";
        else if (option)
            problem = option->take(args[++i]);
        else if (dashed)
            problem = "unknown option '" + arg + "'";
        else
            positional.push_back(arg);
        // Reading stops at the first problem; later arguments are not looked at.
        if (!problem.empty())
            return problem;
    }
    return {};
}
