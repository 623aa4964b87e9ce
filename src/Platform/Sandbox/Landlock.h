// Landlock through its system calls: a ruleset of paths (each with what may be
// done beneath it) and of TCP rights, put on the calling process for good.
// Rights the running kernel does not know are dropped, so an older kernel
// gets the strongest fence it can carry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Sandbox {

// What may be done beneath a path.
enum class EAccess : uint8_t {
    Read,     // open files for reading, list folders
    Write,    // Read, plus create, change, rename and remove files and folders
    Device,   // Read, plus open for writing and device ioctls (GPU, sound)
    Execute,  // Read, plus run as a program
};

// The Landlock ABI of the running kernel; 0 when it has none (or it is off).
int LandlockAbi();

class CLandlockRuleset {
public:
    // A ruleset that handles every right the kernel knows: anything not
    // allowed by a rule is refused once it is applied. Check Valid().
    CLandlockRuleset();
    ~CLandlockRuleset();
    CLandlockRuleset(const CLandlockRuleset&) = delete;
    CLandlockRuleset& operator=(const CLandlockRuleset&) = delete;

    bool Valid() const { return m_fd >= 0; }
    // True when the kernel can refuse TCP connect and bind (ABI 4 on).
    bool FencesTcp() const { return m_abi >= 4; }
    // Allows access beneath path (or to that one file). A path that does not
    // exist is skipped (true); false with the reason when the rule is refused.
    bool Allow(const std::filesystem::path& path, EAccess access, std::string& error);
    // Puts the ruleset on this process and every thread and child it makes
    // from now on. Needs no_new_privs set first.
    bool Apply(std::string& error);

private:
    int m_abi = 0;
    int m_fd = -1;
    uint64_t m_handledFs = 0;
};

} // namespace Sandbox
