// The processor topology scan on recorded machines (identification results,
// APIC ids and affinity masks replayed through a probe) and on this machine.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Platform/Cpu/CpuTopology.h"
#include "Shell/LaunchState.h"

namespace {

// A recorded machine: what cpuid answers on each processor and the masks.
class CRecordedProbe final : public Cpu::ICpuProbe {
public:
    std::string vendor = "GenuineIntel";
    uint32_t maxLeaf = 10;
    bool hyperThreading = true;
    uint32_t logicalPerPackage = 1;  // EBX bits 16..23 of leaf 1
    uint32_t coresMinusOne = 0;      // EAX bits 26..31 of leaf 4
    std::map<int, uint32_t> apicOf;  // processor -> initial APIC id
    std::vector<int> process, system;
    bool hasCpuid = true;

    int pinned = -1;
    std::vector<int> restored;
    int yields = 0;

    bool HasCpuid() override { return hasCpuid; }
    Cpu::SCpuidRegs Cpuid(uint32_t leaf, uint32_t) override
    {
        Cpu::SCpuidRegs regs;
        if (leaf == 0) {
            regs.eax = maxLeaf;
            std::memcpy(&regs.ebx, vendor.data(), 4);
            std::memcpy(&regs.edx, vendor.data() + 4, 4);
            std::memcpy(&regs.ecx, vendor.data() + 8, 4);
        } else if (leaf == 1) {
            const uint32_t apic = pinned >= 0 && apicOf.count(pinned) ? apicOf[pinned] : 0;
            regs.ebx = apic << 24 | logicalPerPackage << 16 | 0x0800;
            regs.edx = hyperThreading ? 1u << 28 : 0;
        } else if (leaf == 4) {
            regs.eax = coresMinusOne << 26 | 0x121;
        }
        return regs;
    }
    bool GetAffinity(std::vector<int>& processOut, std::vector<int>& systemOut) override
    {
        processOut = process;
        systemOut = system;
        return true;
    }
    bool PinThread(int cpu) override
    {
        if (!apicOf.count(cpu))
            return false;
        pinned = cpu;
        return true;
    }
    void RestoreThread(const std::vector<int>& cpus) override
    {
        restored = cpus;
        pinned = -1;
    }
    void Yield() override { ++yields; }
};

CRecordedProbe Machine(std::vector<uint32_t> apics)
{
    CRecordedProbe probe;
    for (size_t i = 0; i < apics.size(); ++i) {
        probe.apicOf[static_cast<int>(i)] = apics[i];
        probe.process.push_back(static_cast<int>(i));
    }
    probe.system = probe.process;
    return probe;
}

TEST(CpuTopology, RecordedMachines)
{
    struct Case {
        const char* name;
        CRecordedProbe probe;
        uint32_t cores, packages;
        const char* text;
    };
    // One core without hyper-threading (another vendor counts 1 and 1).
    CRecordedProbe single = Machine({0});
    single.vendor = "AuthenticAMD";
    single.hyperThreading = false;
    // A dual core: 2 logical and 2 cores per package.
    CRecordedProbe dual = Machine({0, 1});
    dual.logicalPerPackage = 2;
    dual.coresMinusOne = 1;
    // Four cores with two threads each: 16 logical and 8 cores per package
    // reported, APIC ids 0..7; the core id is bits 1..3.
    CRecordedProbe quad = Machine({0, 1, 2, 3, 4, 5, 6, 7});
    quad.logicalPerPackage = 16;
    quad.coresMinusOne = 7;
    // Two quad-core packages without threads: APIC ids 0..3 and 4..7.
    CRecordedProbe twoPackages = Machine({0, 1, 2, 3, 4, 5, 6, 7});
    twoPackages.logicalPerPackage = 4;
    twoPackages.coresMinusOne = 3;
    // Hyper-threading bit set but a highest leaf below 4: one core per package.
    CRecordedProbe oldHt = Machine({0, 1, 6, 7});
    oldHt.maxLeaf = 2;
    oldHt.logicalPerPackage = 2;
    // Three processors of another vendor: each its own core.
    CRecordedProbe three = Machine({0, 2, 4});
    three.vendor = "AuthenticAMD";
    const Case cases[] = {
        {"single", single, 1, 1, "Detected only 1 CPU core.  Time for an upgrade?  :P"},
        {"dual", dual, 2, 1, "Detected 2 CPU cores!!  :)"},
        {"quad with threads", quad, 4, 1, "Detected 4 CPU cores!!!!  :D"},
        {"two packages", twoPackages, 8, 2, "OMG 8 CPU cores!!!!  You're from the future!  o/"},
        {"threads before leaf 4", oldHt, 2, 2, "Detected 2 CPU cores!!  :)"},
        {"three", three, 3, 3, "Detected 3 CPU cores!!!!  :D"},
    };
    for (const Case& c : cases) {
        CRecordedProbe probe = c.probe;
        const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(probe);
        EXPECT_EQ(topology.status, 1u) << c.name;
        EXPECT_EQ(topology.cores, c.cores) << c.name;
        EXPECT_EQ(topology.packages, c.packages) << c.name;
        EXPECT_EQ(topology.logical, probe.apicOf.size()) << c.name;
        EXPECT_EQ(Shell::CpuText(topology), c.text) << c.name;
        EXPECT_EQ(probe.restored, probe.process) << c.name;       // the thread may run everywhere again
        EXPECT_EQ(probe.yields, static_cast<int>(probe.apicOf.size()) + 1) << c.name;
    }
}

TEST(CpuTopology, RestrictedAffinityFailsTheScan)
{
    CRecordedProbe probe = Machine({0, 1});
    probe.process = {0};
    const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(probe);
    EXPECT_EQ(topology.status, 0u);
    EXPECT_EQ(topology.cores, 0u);
    EXPECT_EQ(probe.pinned, -1);  // nothing was pinned
    EXPECT_EQ(Shell::CpuText(topology), "Unable to determine CPU info.  Assuming 1 CPU.  :(");
}

TEST(CpuTopology, ProcessorsThatRefusePinningAreSkipped)
{
    CRecordedProbe probe = Machine({0, 1});
    probe.apicOf.erase(1);  // a hole in the mask: processor 1 cannot be pinned
    probe.apicOf[2] = 2;
    probe.process = probe.system = {0, 2};
    const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(probe);
    EXPECT_EQ(topology.logical, 2u);
    EXPECT_EQ(topology.cores, 2u);  // one logical processor per package: each id its own package
    EXPECT_EQ(topology.packages, 2u);
}

TEST(CpuTopology, WithoutTheInstructionEveryProcessorLooksAlike)
{
    CRecordedProbe probe = Machine({0, 1});
    probe.hasCpuid = false;
    const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(probe);
    EXPECT_EQ(topology.status, 1u);
    EXPECT_EQ(topology.cores, 1u);
}

TEST(CpuTopology, CountWidth)
{
    const uint32_t expected[] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4};
    for (uint32_t count = 0; count < 10; ++count)
        EXPECT_EQ(Cpu::CountWidth(count), expected[count]) << count;
}

TEST(CpuTopology, ThisMachineScansAndRestoresTheAffinity)
{
    std::vector<int> before, system;
    ASSERT_TRUE(Cpu::SystemCpuProbe().GetAffinity(before, system));
    const Cpu::SCpuTopology topology = Cpu::ScanCpuTopology(Cpu::SystemCpuProbe());
    std::vector<int> after, unused;
    ASSERT_TRUE(Cpu::SystemCpuProbe().GetAffinity(after, unused));
    EXPECT_EQ(after, before);
    if (before != system) {
        EXPECT_EQ(topology.status, 0u);  // run under a restricted affinity
        return;
    }
    EXPECT_EQ(topology.status, 1u);
    EXPECT_EQ(topology.logical, system.size());
    EXPECT_GE(topology.cores, 1u);
    EXPECT_LE(topology.cores, topology.logical);
}

} // namespace
