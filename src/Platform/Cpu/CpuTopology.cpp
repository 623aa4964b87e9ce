// Topology scan over the processor identification instruction.
#include "Platform/Cpu/CpuTopology.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace Cpu {

namespace {

constexpr uint32_t kHyperThreadingBit = 1u << 28;  // EDX of leaf 1

struct SPerPackage {
    uint32_t logicalPerPackage = 1;
    uint32_t coresPerPackage = 1;
};

// Maximum logical processors and cores per package, as Intel documents them;
// any other vendor (or no hyper-threading bit) counts as 1 and 1.
SPerPackage ReadPerPackage(ICpuProbe& probe)
{
    SPerPackage counts;
    if (!probe.HasCpuid())
        return counts;
    const SCpuidRegs leaf0 = probe.Cpuid(0, 0);
    char vendor[13] = {};
    // The vendor string is the 12 bytes of EBX, EDX and ECX in that order, followed by a
    // terminator.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    const bool intel = std::strcmp(vendor, "GenuineIntel") == 0;
    const SCpuidRegs leaf1 = probe.Cpuid(1, 0);
    const bool hyperThreading = (leaf1.edx & kHyperThreadingBit) != 0;
    if (intel && hyperThreading)
        counts.logicalPerPackage = (leaf1.ebx >> 16) & 0xFF;
    // Leaf 4 is read only when leaf 0 reports it exists; bits 26 to 31 of its EAX hold the core
    // count less one.
    if (intel && hyperThreading && leaf0.eax >= 4)
        counts.coresPerPackage = ((probe.Cpuid(4, 0).eax >> 26) & 0x3F) + 1;
    return counts;
}

} // namespace

uint32_t CountWidth(uint32_t count)
{
    uint32_t width = 0;
    // A count of 6 gives 5, binary 101, width 3; a count of 8 gives 7, also width 3; a count of 1
    // gives 0.
    for (uint32_t value = count > 0 ? count - 1 : 0; value; value >>= 1)
        ++width;
    return width;
}

SCpuTopology ScanCpuTopology(ICpuProbe& probe)
{
    SCpuTopology topology;
    std::vector<int> process, system;
    // When the process may not use every processor of the system, some could not be pinned, so the
    // scan stops with status 0.
    if (!probe.GetAffinity(process, system) || process != system || system.empty())
        return topology;
    const SPerPackage counts = ReadPerPackage(probe);
    // With 16 logical processors and 8 cores per package: 2 per core, coreShift 1, coreBits 3,
    // packageShift 4, packageMask ~0xF; an APIC id of 0x13 then gives package 0x10 and core (0x13
    // >> 1) & 7 = 1, counted as 0x11.
    const uint32_t logicalPerCore = counts.coresPerPackage ? counts.logicalPerPackage / counts.coresPerPackage : 1;
    const uint32_t packageShift = CountWidth(counts.logicalPerPackage);
    const uint32_t coreShift = CountWidth(logicalPerCore), coreBits = CountWidth(counts.coresPerPackage);
    // Shifting a 32-bit value by 32 or more is undefined, so those widths are handled apart.
    const uint32_t packageMask = packageShift >= 32 ? 0 : ~((1u << packageShift) - 1);
    const uint32_t coreMask = coreBits >= 32 ? ~0u : (1u << coreBits) - 1;

    std::set<uint32_t> cores, packages;
    // Every number up to the highest listed is tried; those the probe refuses to pin are skipped
    // and not counted as logical processors.
    for (int cpu = 0; cpu <= system.back(); ++cpu) {
        if (!probe.PinThread(cpu))
            continue;
        // Yielding lets the scheduler move the thread onto the pinned processor before cpuid is
        // read there.
        probe.Yield();
        // The initial APIC id is bits 24 to 31 of EBX in leaf 1.
        const uint32_t apic = probe.HasCpuid() ? probe.Cpuid(1, 0).ebx >> 24 : 0;
        const uint32_t packageId = apic & packageMask;
        const uint32_t coreId = coreShift >= 32 ? 0 : (apic >> coreShift) & coreMask;
        cores.insert(packageId | coreId);
        packages.insert(packageId);
        ++topology.logical;
    }
    // The thread gets back the processors the process reported, then yields so it can leave the
    // last pinned one.
    probe.RestoreThread(process);
    probe.Yield();
    // Status becomes 1 once the loop has run, even if no processor could be pinned.
    topology.status = 1;
    topology.cores = static_cast<uint32_t>(cores.size());
    topology.packages = static_cast<uint32_t>(packages.size());
    return topology;
}

} // namespace Cpu
