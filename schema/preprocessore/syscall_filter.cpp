#include "syscall_filter.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <span>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr bool big_endian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// The architecture the kernel reports for this build's system calls.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr std::uint32_t this_architecture = big_endian ? AUDIT_ARCH_ARMEB : AUDIT_ARCH_ARM;
#elif defined(__powerpc64__)
constexpr std::uint32_t this_architecture = big_endian ? AUDIT_ARCH_PPC64 : AUDIT_ARCH_PPC64LE;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::uint32_t this_architecture = AUDIT_ARCH_RISCV64;
#elif defined(__s390x__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_S390X;
#elif defined(__mips__) && _MIPS_SIM == _ABI64
constexpr std::uint32_t this_architecture = big_endian ? AUDIT_ARCH_MIPS64 : AUDIT_ARCH_MIPSEL64;
#else
// BUILDING.md says what a new processor needs.
#error "the system-call filter does not know this processor's architecture"
#endif

// Allowed whatever their arguments: the wait and the sleep, as the C library
// makes them in a build with 64-bit time, and the way out.
constexpr int any_arguments[] = {
#ifdef SYS_poll
    SYS_poll,
#else
    SYS_ppoll,  // poll(2), where the processor has no call of its own for it
#endif
#ifdef SYS_clock_nanosleep_time64
    // A 32-bit processor's sleep in 64-bit time; the C library falls back
    // to the 32-bit call only on a kernel without it (before Linux 5.1).
    SYS_clock_nanosleep_time64,
#endif
    SYS_clock_nanosleep,
    SYS_exit_group,
};

// Allowed only where code that is not the program's runs in it (a preloaded
// library's thread or signal handler): a thread's start (glibc aborts where
// rseq is refused) and end, and a handler's return, without which the
// first signal it handled would crash the program. The program itself has
// no handler, and otherwise these stay refused: sigreturn would hand an
// intruder every register at once.
constexpr int hosting_calls[] = {
    SYS_rseq,
    SYS_exit,
    SYS_rt_sigreturn,
#ifdef SYS_sigreturn
    SYS_sigreturn,
#endif
};

// Allowed on the standard streams only, so that a descriptor the program
// inherited beyond them stays out of reach.
struct on_descriptors {
    int call;
    std::initializer_list<std::uint32_t> descriptors;
};
constexpr on_descriptors stream_calls[] = {
    {SYS_read, {STDIN_FILENO}},
    {SYS_write, {STDOUT_FILENO, STDERR_FILENO}},
    {SYS_close, {STDOUT_FILENO}},
};

// In place, standard output is moved past a block that needs no writing:
// forward only, from where it is, so that the bytes before it stay out of
// reach. The argument words that say so: the descriptor, where the call
// gives its whence, and the word whose top bit is the offset's sign.
struct forward_seek {
    int call;
    std::uint32_t whence_argument, sign_argument;
};
#if defined(SYS__llseek)
// 32-bit: _llseek(fd, offset_high, offset_low, result, whence).
constexpr forward_seek seek_call{SYS__llseek, 4, 1};
#else
constexpr forward_seek seek_call{SYS_lseek, 2, 1};
#endif

// ENOSYS, as from a kernel without the call: the C library then falls back
// to an older call where it has one (the 32-bit processors' time64 calls),
// and any other refusal reaches the program's own error path, whose one
// line needs nothing but write. Killing the process instead would end it
// without a word wherever that path met a refused call.
constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | ENOSYS;
constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
// Another architecture's calls (i386's on x86-64) are never the program's
// own: only an intruder makes them. x32's share x86-64's architecture, but
// their numbers, marked by a high bit, match none allowed below.
constexpr std::uint32_t kill = SECCOMP_RET_KILL_PROCESS;

constexpr std::uint32_t architecture_at = offsetof(seccomp_data, arch);
constexpr std::uint32_t number_at = offsetof(seccomp_data, nr);
// The low 32 bits of an argument, all the kernel reads of an int; the high
// ones, of a 64-bit offset.
constexpr std::uint32_t low_word_at(std::uint32_t argument) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args)) + 8 * argument + (big_endian ? 4 : 0);
}
constexpr std::uint32_t sign_word_at(std::uint32_t argument) {
    return sizeof(long) == 8 ? low_word_at(argument) + (big_endian ? -4u : 4u) : low_word_at(argument);
}
constexpr std::uint32_t descriptor_at = low_word_at(0);

constexpr sock_filter load(std::uint32_t at) { return {BPF_LD | BPF_W | BPF_ABS, 0, 0, at}; }
constexpr sock_filter give(std::uint32_t action) { return {BPF_RET | BPF_K, 0, 0, action}; }
// Skips `if_equal` instructions when the loaded word is `value`, else
// `if_not`.
constexpr sock_filter equal(std::uint32_t value, std::uint8_t if_equal, std::uint8_t if_not) {
    return {BPF_JMP | BPF_JEQ | BPF_K, if_equal, if_not, value};
}
// Skips `if_set` instructions when the loaded word has a bit of `bits`.
constexpr sock_filter any_set(std::uint32_t bits, std::uint8_t if_set, std::uint8_t if_clear) {
    return {BPF_JMP | BPF_JSET | BPF_K, if_set, if_clear, bits};
}

constexpr std::size_t seek_block = 9;

constexpr std::size_t program_length(bool in_place, bool hosting) {
    std::size_t length = 5 + 2 * std::size(any_arguments) + (in_place ? seek_block : 0) +
                         (hosting ? 2 * std::size(hosting_calls) : 0);
    for (const on_descriptors& call : stream_calls) length += 4 + call.descriptors.size();
    return length;
}

template <bool in_place, bool hosting>
using program_type = std::array<sock_filter, program_length(in_place, hosting)>;

template <bool in_place, bool hosting>
constexpr program_type<in_place, hosting> build_program() {
    program_type<in_place, hosting> program{};
    std::size_t at = 0;
    const auto put = [&](sock_filter instruction) { program[at++] = instruction; };
    put(load(architecture_at));
    put(equal(this_architecture, 1, 0));
    put(give(kill));
    put(load(number_at));
    const auto allow_each = [&](std::span<const int> calls) {
        for (const int call : calls) {
            put(equal(static_cast<std::uint32_t>(call), 0, 1));
            put(give(allow));
        }
    };
    allow_each(any_arguments);
    if constexpr (hosting) allow_each(hosting_calls);
    // Each block: the call's number, its descriptor loaded and compared
    // with each allowed one, then refuse and allow. Another call skips the
    // block, the number still loaded.
    for (const on_descriptors& call : stream_calls) {
        const auto count = static_cast<std::uint8_t>(call.descriptors.size());
        put(equal(static_cast<std::uint32_t>(call.call), 0, static_cast<std::uint8_t>(count + 3)));
        put(load(descriptor_at));
        std::uint8_t left = count;
        for (const std::uint32_t descriptor : call.descriptors) put(equal(descriptor, left--, 0));
        put(give(refuse));
        put(give(allow));
    }
    if constexpr (in_place) {
        // The seek's number, then each condition, any failure going to
        // refuse: standard output, from where it is, not backwards.
        put(equal(static_cast<std::uint32_t>(seek_call.call), 0, seek_block - 1));
        put(load(descriptor_at));
        put(equal(STDOUT_FILENO, 0, 5));
        put(load(low_word_at(seek_call.whence_argument)));
        put(equal(SEEK_CUR, 0, 3));
        put(load(sign_word_at(seek_call.sign_argument)));
        put(any_set(0x80000000u, 1, 0));
        put(give(allow));
        put(give(refuse));
    }
    put(give(refuse));
    return program;
}

// Not const: the kernel's interface takes a pointer to modifiable
// instructions, though it only copies them.
constinit program_type<false, false> copying = build_program<false, false>();
constinit program_type<true, false> converting_in_place = build_program<true, false>();
constinit program_type<false, true> copying_hosted = build_program<false, true>();
constinit program_type<true, true> converting_in_place_hosted = build_program<true, true>();

// On every thread of the process at once, or, where one cannot take it, on
// none.
template <std::size_t length>
bool install(std::array<sock_filter, length>& program) noexcept {
    sock_fprog filter{static_cast<unsigned short>(length), program.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

}  // namespace

bool filter_system_calls(bool in_place, bool hosting) noexcept {
    if (hosting) return in_place ? install(converting_in_place_hosted) : install(copying_hosted);
    return in_place ? install(converting_in_place) : install(copying);
}
