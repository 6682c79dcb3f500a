// One stream as both standard input and output: a socket and a terminal are
// never read back from where they are written, and are converted; a block
// device is guarded as a file is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "child_process.h"
#include "mapping.h"

namespace {

// Runs the program on `program_end` as both its standard input and output,
// while the test writes `input` and then `end_of_input` into `test_end` and
// reads the converted text back from it.
void expect_converted_on_one_stream(int program_end, int test_end, const std::string& input,
                                    const std::function<void()>& end_of_input) {
    std::string output;
    Launch launch;
    launch.in = launch.out = Stream::from(program_end);
    launch.meanwhile = [&](pid_t) {
        ASSERT_EQ(write(test_end, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        end_of_input();
        char buffer[4096];
        // A program that never answers fails the test rather than hanging it.
        pollfd readable{test_end, POLLIN, 0};
        while (output.size() < input.size() && poll(&readable, 1, 10'000) == 1) {
            const ssize_t got = read(test_end, buffer, sizeof buffer);
            if (got <= 0) break;
            output.append(buffer, static_cast<std::size_t>(got));
        }
    };
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(output, uppercased(input));
}

TEST(OneStream, ASocketIsConverted) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    expect_converted_on_one_stream(ends[1], ends[0], "Name: alpha_1\nstream of both\n",
                                   [&] { shutdown(ends[0], SHUT_WR); });
    close(ends[0]);
    close(ends[1]);
}

TEST(OneStream, ATerminalIsConverted) {
    const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(grantpt(controller), 0);
    ASSERT_EQ(unlockpt(controller), 0);
    const int terminal = open(ptsname(controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // Line by line, without echo or newline translation, so that what comes
    // back is the program's output alone; end of input is the EOF character.
    termios mode;
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    mode.c_lflag = ICANON;
    mode.c_oflag = 0;
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
    expect_converted_on_one_stream(terminal, controller, "Name: alpha_1\nterminal of both\n", [&] {
        ASSERT_EQ(write(controller, &mode.c_cc[VEOF], 1), 1);
    });
    close(terminal);
    close(controller);
}

// A loop device over a file of mixed text, which the kernel detaches once its
// last descriptor is closed, so that a failing test leaves none behind.
class BlockDevice : public testing::Test {
protected:
    static constexpr std::size_t size = 1 << 20;
    std::string backing = scratch_parent + "/loop-backing-XXXXXX", device;
    int backing_fd = -1, device_fd = -1;
    const std::string contents = mixed_text(size, 11);

    void SetUp() override {
        backing_fd = mkostemp(backing.data(), O_CLOEXEC);
        ASSERT_GE(backing_fd, 0);
        ASSERT_EQ(pwrite(backing_fd, contents.data(), size, 0), static_cast<ssize_t>(size));
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) GTEST_SKIP() << "no loop devices here: /dev/loop-control: " << std::strerror(errno);
        // Another process may take the free device first: ask again.
        for (int attempt = 0; attempt < 10 && device_fd < 0; ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) break;
            device = "/dev/loop" + std::to_string(number);
            device_fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (device_fd < 0) continue;
            loop_config config{};
            config.fd = static_cast<__u32>(backing_fd);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(device_fd, LOOP_CONFIGURE, &config) != 0) {
                close(device_fd);
                device_fd = -1;
            }
        }
        const int error = errno;
        close(control);
        if (device_fd < 0) GTEST_SKIP() << "cannot set up a loop device: " << std::strerror(error);
    }
    void TearDown() override {
        if (device_fd >= 0) close(device_fd);
        if (backing_fd >= 0) close(backing_fd);
        unlink(backing.c_str());
    }

    int open_device(int flags) {
        const int fd = open(device.c_str(), flags | O_CLOEXEC);
        if (fd < 0) ADD_FAILURE() << "cannot open " << device << ": " << std::strerror(errno);
        return fd;
    }
    std::string device_contents() {
        std::string now(size, '\0');
        if (pread(device_fd, now.data(), size, 0) != static_cast<ssize_t>(size)) ADD_FAILURE() << "short read";
        return now;
    }
    // The program would read back what it writes: it refuses, and the
    // device is as it was.
    void expect_refused(const Outcome& outcome) {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.err, "preprocessore: input file is output file\n");
        EXPECT_TRUE(device_contents() == contents) << "the device changed";
    }
    Outcome run_on(int in, int out) {
        Launch launch;
        launch.in = Stream::from(in);
        launch.out = Stream::from(out);
        const Outcome outcome = run(launch);
        close(in);
        if (out != in) close(out);
        return outcome;
    }
};

TEST_F(BlockDevice, OneOpenDeviceForBothIsRefused) {
    const int both = open_device(O_RDWR);
    expect_refused(run_on(both, both));
}

TEST_F(BlockDevice, WritingAheadOfTheInputIsRefused) {
    const int in = open_device(O_RDONLY), out = open_device(O_WRONLY);
    lseek(out, 4096, SEEK_SET);
    expect_refused(run_on(in, out));
}

TEST_F(BlockDevice, ASecondNodeOfTheDeviceIsTheSameDevice) {
    struct stat device_status;
    ASSERT_EQ(fstat(device_fd, &device_status), 0);
    const std::string alias = backing + ".node";
    if (mknod(alias.c_str(), S_IFBLK | 0600, device_status.st_rdev) != 0)
        GTEST_SKIP() << "cannot make a second node for " << device << ": " << std::strerror(errno);
    const int in = open_device(O_RDONLY), out = open(alias.c_str(), O_WRONLY | O_CLOEXEC);
    unlink(alias.c_str());
    ASSERT_GE(out, 0);
    lseek(out, 4096, SEEK_SET);
    expect_refused(run_on(in, out));
}

TEST_F(BlockDevice, TwoOpensAtOneOffsetConvertInPlace) {
    const Outcome outcome = run_on(open_device(O_RDONLY), open_device(O_WRONLY));
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(device_contents() == uppercased(contents)) << "the device is not converted";
}

}  // namespace
