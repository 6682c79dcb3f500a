#include "read_back.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The inode of the peer of the Unix socket `inode`, asked of the kernel's
// socket diagnostics; 0 where it has none, is no Unix socket, or the kernel
// cannot say.
std::uint32_t unix_peer(ino_t inode) noexcept {
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return 0;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0U;
    ask.request.udiag_ino = static_cast<std::uint32_t>(inode);
    ask.request.udiag_show = UDIAG_SHOW_PEER;
    ask.request.udiag_cookie[0] = ask.request.udiag_cookie[1] = INET_DIAG_NOCOOKIE;
    alignas(nlmsghdr) char answer[1024];
    const bool asked = send(diag, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask);
    const ssize_t got = asked ? recv(diag, answer, sizeof answer, 0) : -1;
    (void)close(diag);
    if (got < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(unix_diag_msg)))) return 0;
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len > static_cast<std::uint32_t>(got)) return 0;
    // The attributes after the message, each a length, a type and a value.
    const char* at = static_cast<const char*>(NLMSG_DATA(header)) + NLMSG_ALIGN(sizeof(unix_diag_msg));
    const char* const end = answer + header->nlmsg_len;
    while (at + sizeof(rtattr) <= end) {
        rtattr attribute;
        std::memcpy(&attribute, at, sizeof attribute);
        if (attribute.rta_len < sizeof attribute || attribute.rta_len > end - at) break;
        if (attribute.rta_type == UNIX_DIAG_PEER && attribute.rta_len >= RTA_LENGTH(sizeof(std::uint32_t))) {
            std::uint32_t peer;
            std::memcpy(&peer, at + RTA_LENGTH(0), sizeof peer);
            return peer;
        }
        at += RTA_ALIGN(attribute.rta_len);
    }
    return 0;
}

struct address {
    sockaddr_storage bytes;
    socklen_t length = sizeof bytes;
    bool operator==(const address& other) const noexcept {
        return length == other.length && std::memcmp(&bytes, &other.bytes, length) == 0;
    }
};

// An Internet socket's own address and its peer's; false where it has
// either not, or is of another family.
bool addresses(int fd, address& own, address& peer) noexcept {
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&own.bytes), &own.length) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer.bytes), &peer.length) != 0)
        return false;
    const auto family = own.bytes.ss_family;
    return family == AF_INET || family == AF_INET6;
}

bool sockets_read_back(int in, const struct stat& input, int out, const struct stat& output) noexcept {
    if (input.st_dev != output.st_dev) return false;
    const std::uint32_t peer = unix_peer(output.st_ino);
    if (peer != 0) return peer == input.st_ino;
    address in_own, in_peer, out_own, out_peer;
    if (!addresses(in, in_own, in_peer) || !addresses(out, out_own, out_peer)) return false;
    // One socket connected to its own address, or two connected to each
    // other, on this machine.
    return out_peer == in_own && out_own == in_peer;
}

// A pseudo-terminal, named by its slave: which it is, and whether `fd` is
// its master.
struct terminal {
    dev_t devpts, slave;
    bool master;
};

// False where `fd` is no pseudo-terminal, or the kernel cannot say which.
bool which_terminal(int fd, const struct stat& status, terminal& found) noexcept {
    const unsigned number = major(status.st_rdev);
    // Unix 98 slaves have majors 136 to 143.
    if (number >= 136 && number <= 143) {
        found = {status.st_dev, status.st_rdev, false};
        return true;
    }
    // A master opens its slave, where the kernel has TIOCGPTPEER (4.13).
    const int slave = ioctl(fd, TIOCGPTPEER, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    struct stat slave_status;
    const bool known = fstat(slave, &slave_status) == 0;
    (void)close(slave);
    found = {slave_status.st_dev, slave_status.st_rdev, true};
    return known;
}

bool terminals_read_back(int in, const struct stat& input, int out, const struct stat& output) noexcept {
    terminal reading, writing;
    if (!which_terminal(in, input, reading) || !which_terminal(out, output, writing)) return false;
    if (reading.devpts != writing.devpts || reading.slave != writing.slave) return false;
    // Written on one side, read on the other.
    if (reading.master != writing.master) return true;
    if (!writing.master) return false;
    // On the master alone, what the slave echoes comes back; the master's
    // modes are the slave's.
    termios mode;
    return tcgetattr(out, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

}  // namespace

bool reads_back(int in, const struct stat& input, int out, const struct stat& output) noexcept {
    if (S_ISSOCK(input.st_mode) && S_ISSOCK(output.st_mode)) return sockets_read_back(in, input, out, output);
    if (S_ISCHR(input.st_mode) && S_ISCHR(output.st_mode)) return terminals_read_back(in, input, out, output);
    return false;
}
