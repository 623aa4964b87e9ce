// showrunner-tool cpu: the processor scan the launch window's CPU line comes from.
#include <cstdio>

#include "Commands.h"
#include "Platform/Cpu/CpuTopology.h"
#include "Shell/LaunchState.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool cpu\n"
    "\n"
    "Scans the processors this process may run on, as the player does before\n"
    "its launch window, and prints\n"
    "  text: LINE     the launch window's CPU line\n"
    "  cores: N       distinct cores found (0 when the scan failed)\n"
    "  packages: N    distinct processor packages found\n"
    "  status: N      1 when the scan ran, 0 when the affinity is restricted\n";

} // namespace

int CmdCpu(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Help is checked first so a help request is not rejected here: any other argument, even one,
    // prints the usage to standard error and exits with 2.
    if (!args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // One scan feeds both the CPU line and the three counts, so they describe the same result.
    const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(Cpu::SystemCpuProbe());
    std::printf("text: %s\ncores: %u\npackages: %u\nstatus: %u\n", Shell::CpuText(topology).c_str(), topology.cores,
                topology.packages, topology.status);
    return 0;
}
