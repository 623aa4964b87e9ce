// The real processor probe: cpuid through <cpuid.h>, affinity through the
// scheduler. The system's processors are the ones online
// (/sys/devices/system/cpu/online), the process's those of its affinity.
#include "Platform/Cpu/CpuTopology.h"

#include <cpuid.h>
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Cpu {

namespace {

// Reads a kernel CPU list such as "0-3,6,8-9".
bool ParseCpuList(const std::string& text, std::vector<int>& cpus)
{
    // Each comma-separated piece is one number or first-last, so "0-3,6,8-9" yields 0, 1, 2, 3, 6,
    // 8 and 9.
    std::stringstream ranges(text);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        int first = 0, last = 0;
        char dash = 0;
        std::istringstream parts(range);
        if (!(parts >> first))
            return false;
        last = first;
        // A character after the first number must be '-' followed by the last number; anything
        // else refuses the whole list.
        if (parts >> dash && (dash != '-' || !(parts >> last)))
            return false;
        // Processors at or above CPU_SETSIZE are dropped, and a range whose last number is below
        // its first adds nothing.
        for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu)
            cpus.push_back(cpu);
    }
    // A list that yields no processor counts as unreadable.
    return !cpus.empty();
}

class CSystemCpuProbe final : public ICpuProbe {
public:
    bool HasCpuid() override { return __get_cpuid_max(0, nullptr) != 0; }

    SCpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override
    {
        SCpuidRegs regs;
        __cpuid_count(leaf, subleaf, regs.eax, regs.ebx, regs.ecx, regs.edx);
        return regs;
    }

    bool GetAffinity(std::vector<int>& process, std::vector<int>& system) override
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        // pid 0 is the calling thread, so this reads that thread's affinity.
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return false;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                process.push_back(cpu);
        std::ifstream online("/sys/devices/system/cpu/online");
        std::string text;
        if (online && std::getline(online, text) && ParseCpuList(text, system))
            return true;
        // A failed parse may already have appended some processors; the fallback starts empty and
        // assumes processors 0 to the online count minus one.
        system.clear();
        const long count = sysconf(_SC_NPROCESSORS_ONLN);
        for (long cpu = 0; cpu < count && cpu < CPU_SETSIZE; ++cpu)
            system.push_back(static_cast<int>(cpu));
        return !system.empty();
    }

    bool PinThread(int cpu) override
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        // pid 0 again: only the calling thread is moved.
        return sched_setaffinity(0, sizeof set, &set) == 0;
    }

    void RestoreThread(const std::vector<int>& cpus) override
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus)
            CPU_SET(cpu, &set);
        // A failure is ignored, since there is no result to report it through.
        sched_setaffinity(0, sizeof set, &set);
    }

    void Yield() override { sched_yield(); }
};

} // namespace

ICpuProbe& SystemCpuProbe()
{
    // One probe, built on first use and shared by every caller.
    static CSystemCpuProbe probe;
    return probe;
}

} // namespace Cpu
