// Holds every form of the conversion, and the whole filter loop fed in reads
// of random sizes, against the byte-by-byte reference form.

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "filter.h"
#include "upper_forms.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Each form converts the input at a start offset of the input's choosing and
// touches nothing around it.
void check_forms(const std::string& input, const std::string& expected) {
    constexpr std::size_t guard = 64;
    const std::size_t offset = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 64;
    const std::string around(guard + offset, 'a');
    for (const named_form& form : upper_forms()) {
        if (!form.runs_here()) continue;
        std::string buffer = around + input + around;
        form.convert(buffer.data() + around.size(), input.size());
        require(buffer == around + expected + around);
        buffer = around + input + around;
        const bool changed = form.convert_telling(buffer.data() + around.size(), input.size());
        require(buffer == around + expected + around);
        require(changed == (input != expected));
    }
}

// The filter reads from a socket that delivers each send as one read, in
// sizes taken from the input itself, and writes to a memory file.
void check_loop(const std::string& input, const std::string& expected) {
    int sockets[2];
    require(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) == 0);
    const int out = memfd_create("output", MFD_CLOEXEC);
    require(out >= 0);

    std::thread sender([&] {
        for (std::size_t done = 0, turn = 0; done < input.size(); ++turn) {
            const auto choice = static_cast<unsigned char>(input[turn % input.size()]);
            const std::size_t piece = std::min<std::size_t>(1 + choice * 5u, input.size() - done);
            require(send(sockets[0], input.data() + done, piece, MSG_NOSIGNAL) == static_cast<ssize_t>(piece));
            done += piece;
        }
        shutdown(sockets[0], SHUT_WR);
    });
    const int status = filter(prepare_streams(sockets[1], out, false));
    sender.join();
    require(status == 0);

    std::string output(expected.size() + 1, '\0');
    require(pread(out, output.data(), output.size(), 0) == static_cast<ssize_t>(expected.size()));
    output.resize(expected.size());
    require(output == expected);
    close(sockets[0]);
    close(sockets[1]);
    close(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string expected = input;
    upper_reference(expected.data(), expected.size());
    check_forms(input, expected);
    check_loop(input, expected);
    return 0;
}
