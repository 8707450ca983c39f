// Makes chosen system calls fail from now on, the way a file system would make them fail, with
// a seccomp filter: for tests that need a full disk or a file system that keeps no unnamed
// files, neither of which a test can mount. The filter lasts until the process ends and
// cannot be taken back, so call it in a forked child.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvix::testing {

constexpr uint32_t kSmallWrite = 4096;

enum class SyscallFault {
  DiskFull,        // writes of kSmallWrite bytes or more, and flushes of any file, fail with ENOSPC
  NoUnnamedFiles,  // open with O_TMPFILE fails with EOPNOTSUPP
};

// False when the filter could not be installed.
inline bool InjectSyscallFault(SyscallFault fault) {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "argument offsets assume the low word first");

  // One rule: system call nr fails with error when the low word of argument arg passes the test.
  struct Rule {
    long nr;
    unsigned arg;
    uint16_t test;  // BPF_JGE or BPF_JSET
    uint32_t value;
  };
  std::vector<Rule> rules;
  int error = 0;
  if (fault == SyscallFault::DiskFull) {
    error = ENOSPC;
    // Small writes go through: the sanitizers probe memory by writing a few bytes to a pipe.
    for (long nr : {SYS_write, SYS_pwrite64}) rules.push_back({nr, 2, BPF_JGE, kSmallWrite});
    for (long nr : {SYS_fsync, SYS_fdatasync}) rules.push_back({nr, 0, BPF_JGE, 3});
  } else {
    error = EOPNOTSUPP;
    // O_TMPFILE carries O_DIRECTORY too; its own bit is the one that matters.
    constexpr uint32_t kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    rules.push_back({SYS_openat, 2, BPF_JSET, kTmpFileBit});
#ifdef SYS_open
    rules.push_back({SYS_open, 1, BPF_JSET, kTmpFileBit});
#endif
  }

  std::vector<sock_filter> program{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  for (const Rule& rule : rules) {
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(rule.nr), 0, 3));
    const auto arg_offset = static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * rule.arg);
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_offset));
    program.push_back(BPF_JUMP(BPF_JMP | rule.test | BPF_K, rule.value, 0, 1));
    program.push_back(
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));

  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace orvix::testing
