// Landlock rulesets through the raw system calls (Debian's headers predate the
// newer rights, so the ones used here are spelt out).
#include "Platform/Sandbox/Landlock.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Sandbox {

namespace {

#ifndef __NR_landlock_create_ruleset
constexpr long kCreateRuleset = 444, kAddRule = 445, kRestrictSelf = 446;
#else
constexpr long kCreateRuleset = __NR_landlock_create_ruleset, kAddRule = __NR_landlock_add_rule,
               kRestrictSelf = __NR_landlock_restrict_self;
#endif

// Filesystem rights by the ABI that brought them.
constexpr uint64_t kFsExecute = 1ULL << 0, kFsWriteFile = 1ULL << 1, kFsReadFile = 1ULL << 2,
                   kFsReadDir = 1ULL << 3, kFsRemoveDir = 1ULL << 4, kFsRemoveFile = 1ULL << 5,
                   kFsMakeDir = 1ULL << 7, kFsMakeReg = 1ULL << 8;
// ABI 1's thirteen rights, the making of devices, sockets, pipes and links among them.
constexpr uint64_t kFsAbi1 = (1ULL << 13) - 1;
constexpr uint64_t kFsRefer = 1ULL << 13;     // ABI 2
constexpr uint64_t kFsTruncate = 1ULL << 14;  // ABI 3
constexpr uint64_t kFsIoctlDev = 1ULL << 15;  // ABI 5
// The rights a rule on a single file may carry.
constexpr uint64_t kFsFileRights = kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;

constexpr uint64_t kNetBindTcp = 1ULL << 0, kNetConnectTcp = 1ULL << 1;  // ABI 4
constexpr uint64_t kScopeSignal = 1ULL << 1;                              // ABI 6

constexpr uint32_t kRulePathBeneath = 1;

// The kernel's ruleset attribute as of ABI 6; older kernels take a prefix.
struct SRulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

uint64_t FsRightsOf(int abi)
{
    uint64_t rights = kFsAbi1;
    if (abi >= 2)
        rights |= kFsRefer;
    if (abi >= 3)
        rights |= kFsTruncate;
    if (abi >= 5)
        rights |= kFsIoctlDev;
    return rights;
}

uint64_t RightsFor(EAccess access)
{
    const uint64_t read = kFsReadFile | kFsReadDir;
    switch (access) {
    case EAccess::Read:
        return read;
    case EAccess::Write:
        return read | kFsWriteFile | kFsTruncate | kFsRemoveDir | kFsRemoveFile | kFsMakeDir | kFsMakeReg |
               kFsRefer;
    case EAccess::Device:
        return read | kFsWriteFile | kFsIoctlDev;
    case EAccess::Execute:
        return read | kFsExecute;
    }
    return read;
}

} // namespace

int LandlockAbi()
{
    const long abi = syscall(kCreateRuleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

CLandlockRuleset::CLandlockRuleset() : m_abi(LandlockAbi())
{
    if (m_abi == 0)
        return;
    m_handledFs = FsRightsOf(m_abi);
    SRulesetAttr attr{m_handledFs, kNetBindTcp | kNetConnectTcp, kScopeSignal};
    // Each ABI's attribute is a prefix of the next one's.
    const size_t size = m_abi >= 6 ? sizeof attr : m_abi >= 4 ? 2 * sizeof(uint64_t) : sizeof(uint64_t);
    m_fd = static_cast<int>(syscall(kCreateRuleset, &attr, size, 0));
}

CLandlockRuleset::~CLandlockRuleset()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CLandlockRuleset::Allow(const std::filesystem::path& path, EAccess access, std::string& error)
{
    const int target = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (target < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        error = "cannot open '" + path.string() + "' for the sandbox's rules: " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    uint64_t rights = RightsFor(access) & m_handledFs;
    if (fstat(target, &info) == 0 && !S_ISDIR(info.st_mode))
        rights &= kFsFileRights;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = target;
    const bool added = syscall(kAddRule, m_fd, kRulePathBeneath, &rule, 0) == 0;
    const int cause = errno;
    close(target);
    if (!added)
        error = "the sandbox cannot allow '" + path.string() + "': " + std::strerror(cause);
    return added;
}

bool CLandlockRuleset::Apply(std::string& error)
{
    if (syscall(kRestrictSelf, m_fd, 0) != 0) {
        error = std::string("the kernel refused the Landlock rules: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace Sandbox
