// Processor topology scan: how many cores and packages the processors this
// process may run on have, from the processor identification instruction
// (cpuid) read on each processor in turn.
//
// The scan fails (status 0) when the process may not run on every processor
// of the system (its affinity is restricted). Every processor operation goes
// through ICpuProbe, so recorded machines can be replayed; SystemCpuProbe()
// is the real one (<cpuid.h>, sched_getaffinity / sched_setaffinity on the
// calling thread).
#pragma once

#include <cstdint>
#include <vector>

namespace Cpu {

struct SCpuidRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class ICpuProbe {
public:
    virtual ~ICpuProbe() = default;
    // Whether the identification instruction exists.
    virtual bool HasCpuid() = 0;
    // One leaf (with sub-leaf) read on the processor the thread runs on now.
    virtual SCpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) = 0;
    // The processors the process may use and the processors of the system,
    // as sorted processor numbers; false when they cannot be read.
    virtual bool GetAffinity(std::vector<int>& process, std::vector<int>& system) = 0;
    // Restricts the calling thread to one processor; false when refused.
    virtual bool PinThread(int cpu) = 0;
    // Lets the calling thread run on the given processors again.
    virtual void RestoreThread(const std::vector<int>& cpus) = 0;
    // Gives up the rest of the time slice (so a pinned thread moves now).
    virtual void Yield() = 0;
};

struct SCpuTopology {
    uint32_t status = 0;    // non-zero when the scan ran
    uint32_t logical = 0;   // processors scanned
    uint32_t cores = 0;     // distinct (package id | core id)
    uint32_t packages = 0;  // distinct package ids
};

// The scan; see the file comment.
SCpuTopology ScanCpuTopology(ICpuProbe& probe);
// The probe of this machine.
ICpuProbe& SystemCpuProbe();
// Number of significant bits of count - 1 (0 for a count of 1 or less).
uint32_t CountWidth(uint32_t count);

} // namespace Cpu
