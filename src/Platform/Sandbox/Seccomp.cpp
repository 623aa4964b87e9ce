// The seccomp filter as a classic BPF program: check the architecture, then
// the system call number, then (for socket) the address family and type.
#include "Platform/Sandbox/Seccomp.h"

#include <linux/audit.h>
#include <linux/sched.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Sandbox {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "the sandbox's seccomp filter knows x86-64 and AArch64 only"
#endif

constexpr uint32_t kDeny = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr uint32_t kDenySocket = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);

// Administration a demo never does; most need privileges, and root plays too.
const long kAlwaysDenied[] = {
    SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot, SYS_swapon, SYS_swapoff, SYS_reboot,
    SYS_kexec_load, SYS_init_module, SYS_finit_module, SYS_delete_module, SYS_acct,
    SYS_bpf, SYS_userfaultfd, SYS_keyctl, SYS_add_key, SYS_request_key,
    SYS_unshare, SYS_setns, SYS_process_vm_readv, SYS_process_vm_writev,
    SYS_open_by_handle_at, SYS_name_to_handle_at, SYS_perf_event_open, SYS_quotactl,
    SYS_settimeofday, SYS_clock_settime, SYS_adjtimex, SYS_sethostname, SYS_setdomainname, SYS_syslog,
    SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
#ifdef SYS_kexec_file_load
    SYS_kexec_file_load,
#endif
#ifdef SYS_iopl
    SYS_iopl, SYS_ioperm,
#endif
};

class CProgram {
public:
    void Statement(uint16_t code, uint32_t k) { m_code.push_back(BPF_STMT(code, k)); }
    // Jumps over `skip` instructions when the accumulator differs from value.
    void SkipUnlessEqual(uint32_t value, size_t skip) { Jump(BPF_JEQ, value, 0, skip); }
    // Jumps over `skip` instructions when the accumulator equals value.
    void SkipIfEqual(uint32_t value, size_t skip) { Jump(BPF_JEQ, value, skip, 0); }
    // Jumps over `skip` instructions when the accumulator is below value.
    void SkipIfBelow(uint32_t value, size_t skip) { Jump(BPF_JGE, value, 0, skip); }
    void LoadNumber() { Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
    void LoadArgLow(int index) { Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 8 * index); }
    void Return(uint32_t action) { Statement(BPF_RET | BPF_K, action); }
    // Refuses the call numbered nr with action.
    void Refuse(long nr, uint32_t action)
    {
        SkipUnlessEqual(static_cast<uint32_t>(nr), 1);
        Return(action);
    }
    void Append(const CProgram& block) { m_code.insert(m_code.end(), block.m_code.begin(), block.m_code.end()); }
    size_t Size() const { return m_code.size(); }
    sock_fprog Program() { return {static_cast<unsigned short>(m_code.size()), m_code.data()}; }

private:
    void Jump(uint16_t test, uint32_t value, size_t ifTrue, size_t ifFalse)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | test | BPF_K, value, static_cast<uint8_t>(ifTrue),
                                  static_cast<uint8_t>(ifFalse)));
    }
    std::vector<sock_filter> m_code;
};

// socket(family, type, ...): refused for the families and types a demo must not use.
void AddSocketRules(CProgram& p, const SSeccompRules& rules)
{
    CProgram block;  // entered with the family loaded
    block.LoadArgLow(0);
    block.SkipUnlessEqual(AF_PACKET, 1);
    block.Return(kDenySocket);
    for (const uint32_t family : {uint32_t(AF_INET), uint32_t(AF_INET6)}) {
        if (!rules.allowTcpSockets) {
            block.SkipUnlessEqual(family, 1);
            block.Return(kDenySocket);
            continue;
        }
        block.SkipUnlessEqual(family, 4);
        block.LoadArgLow(1);
        block.Statement(BPF_ALU | BPF_AND | BPF_K, 0xF);  // the type without SOCK_NONBLOCK and SOCK_CLOEXEC
        block.SkipIfEqual(SOCK_STREAM, 1);                // stream sockets are left to Landlock's TCP rules
        block.Return(kDenySocket);
        block.LoadArgLow(0);
    }
    block.LoadNumber();
    p.SkipUnlessEqual(SYS_socket, block.Size());
    p.Append(block);
}

// clone(flags, ...): threads only (CLONE_THREAD set); a new process is refused.
void AddCloneRule(CProgram& p)
{
    CProgram block;
    block.LoadArgLow(0);
    block.Statement(BPF_ALU | BPF_AND | BPF_K, CLONE_THREAD);
    block.SkipUnlessEqual(0, 1);
    block.Return(kDeny);
    block.LoadNumber();
    p.SkipUnlessEqual(SYS_clone, block.Size());
    p.Append(block);
}

} // namespace

bool ApplySeccomp(const SSeccompRules& rules, std::string& error)
{
    CProgram p;
    p.Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    p.SkipIfEqual(kArch, 1);
    p.Return(kDeny);  // another architecture's calling convention: nothing of it is allowed
    p.LoadNumber();
#if defined(__x86_64__)
    // The x32 calls share the architecture: numbers from 0x40000000 on.
    p.SkipIfBelow(0x40000000, 1);
    p.Return(kDeny);
#endif
    for (const long nr : kAlwaysDenied)
        p.Refuse(nr, kDeny);
    // clone3 passes its flags in memory the filter cannot read: "not here"
    // makes the C library fall back to clone.
    p.Refuse(SYS_clone3, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA));
    if (!rules.allowExec) {
        p.Refuse(SYS_execve, kDeny);
        p.Refuse(SYS_execveat, kDeny);
#ifdef SYS_fork
        p.Refuse(SYS_fork, kDeny);
        p.Refuse(SYS_vfork, kDeny);
#endif
        if (!rules.allowLeakChecker)
            AddCloneRule(p);
    }
    if (!rules.allowLeakChecker)
        p.Refuse(SYS_ptrace, kDeny);
    AddSocketRules(p, rules);
    p.Return(SECCOMP_RET_ALLOW);
    sock_fprog program = p.Program();
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        error = std::string("the kernel refused the seccomp filter: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace Sandbox
