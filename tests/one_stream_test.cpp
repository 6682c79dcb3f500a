// One stream as both standard input and output: a socket and a terminal are
// never read back from where they are written, and are converted; a block
// device is guarded as a file is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "child_process.h"
#include "diagnostics.h"
#include "fixtures.h"
#include "loop_device.h"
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

// A loop device over a file of mixed text; a test that maps the file from
// an offset, or adds a partition, says so before SetUp.
class BlockDevice : public testing::Test {
protected:
    static constexpr std::size_t size = 1 << 20;
    std::string backing = scratch_parent + "/loop-backing-XXXXXX", device;
    int backing_fd = -1, device_fd = -1;
    const std::string contents = mixed_text(size, 11);
    off_t offset = 0;
    bool partitions = false;
    bool needs_sysfs = true;
    std::unique_ptr<LoopDevice> loop;

    void SetUp() override {
        backing_fd = mkostemp(backing.data(), O_CLOEXEC);
        ASSERT_GE(backing_fd, 0);
        ASSERT_EQ(pwrite(backing_fd, contents.data(), size, 0), static_cast<ssize_t>(size));
        // Without sysfs the guard refuses every device, as DeviceWithoutSysfs
        // shows.
        if (needs_sysfs && !why_sysfs_is_missing().empty()) GTEST_SKIP() << why_sysfs_is_missing();
        loop = std::make_unique<LoopDevice>(backing_fd, offset, partitions);
        if (!loop->why_not.empty()) GTEST_SKIP() << loop->why_not;
        device = loop->path;
        device_fd = loop->fd;
    }
    void TearDown() override {
        loop.reset();
        if (backing_fd >= 0) close(backing_fd);
        unlink(backing.c_str());
    }

    int open_node(const std::string& node, int flags) {
        const int fd = open(node.c_str(), flags | O_CLOEXEC);
        if (fd < 0) ADD_FAILURE() << "cannot open " << node << ": " << std::strerror(errno);
        return fd;
    }
    int open_device(int flags) { return open_node(device, flags); }
    // What the backing file holds, which every node's writes reach.
    std::string backing_contents() {
        std::string now(size, '\0');
        if (fsync(device_fd) != 0 || pread(backing_fd, now.data(), size, 0) != static_cast<ssize_t>(size))
            ADD_FAILURE() << "cannot read the backing file back";
        return now;
    }
    std::string device_contents() {
        std::string now(size - static_cast<std::size_t>(offset), '\0');
        if (pread(device_fd, now.data(), now.size(), 0) != static_cast<ssize_t>(now.size()))
            ADD_FAILURE() << "short read";
        return now;
    }
    // The program would read back what it writes: it refuses, and the
    // device is as it was.
    void expect_refused(const Outcome& outcome) {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.err, input_is_output);
        EXPECT_TRUE(backing_contents() == contents) << "the device changed";
    }
    // It converts, and exactly `from` to `to` of the backing file changed.
    void expect_converted(const Outcome& outcome, std::size_t from, std::size_t to) {
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.err, "");
        const std::string expected =
            contents.substr(0, from) + uppercased(contents.substr(from, to - from)) + contents.substr(to);
        EXPECT_TRUE(backing_contents() == expected) << "not converted in place";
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
    expect_converted(run_on(open_device(O_RDONLY), open_device(O_WRONLY)), 0, size);
}

// Without sysfs the guard cannot tell whether the device is a partition
// of something else: it refuses.
class DeviceWithoutSysfs : public BlockDevice {
protected:
    DeviceWithoutSysfs() { needs_sysfs = false; }
};

TEST_F(DeviceWithoutSysfs, ItCannotTell) {
    Launch launch;
    launch.in = Stream::from(open_device(O_RDONLY));
    launch.out = Stream::from(open_device(O_WRONLY));
    // An empty /sys, in a mount namespace of the program's own.
    launch.in_child = [] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("empty", "/sys", "tmpfs", 0, nullptr) != 0)
            _exit(125);
    };
    const Outcome outcome = run(launch);
    close(launch.in.fd);
    close(launch.out.fd);
    if (outcome.exit_code == 125) GTEST_SKIP() << "cannot hide /sys from the program here";
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err,
              cannot_tell("No such file or directory"));
    EXPECT_TRUE(backing_contents() == contents) << "the device changed";
}

// Partition 1 of the device, from 256 KiB for 512 KiB.
class PartitionedDevice : public BlockDevice {
public:
    static constexpr off_t start = 256 << 10, length = 512 << 10;

protected:
    std::string partition;

    PartitionedDevice() { partitions = true; }
    void SetUp() override {
        BlockDevice::SetUp();
        if (IsSkipped()) return;
        partition = loop->add_partition(start, length);
        if (partition.empty()) GTEST_SKIP() << loop->why_not;
    }
};

TEST_F(PartitionedDevice, TheWholeDeviceIntoItsPartitionIsRefused) {
    expect_refused(run_on(open_device(O_RDONLY), open_node(partition, O_WRONLY)));
}

// The partition read from `read_from`, the whole disk written from
// `write_at`: where the disk's offsets fall against the partition's.
struct DiskAgainstPartition {
    const char* name;
    off_t read_from, write_at;
    bool refused;
};

void PrintTo(const DiskAgainstPartition& c, std::ostream* os) { *os << c.name; }

class PartitionAndDisk : public PartitionedDevice, public testing::WithParamInterface<DiskAgainstPartition> {};

TEST_P(PartitionAndDisk, AreMappedByThePartitionsPlace) {
    const DiskAgainstPartition& c = GetParam();
    const int in = open_node(partition, O_RDONLY), out = open_device(O_WRONLY);
    lseek(in, c.read_from, SEEK_SET);
    lseek(out, c.write_at, SEEK_SET);
    const Outcome outcome = run_on(in, out);
    if (c.refused) {
        expect_refused(outcome);
        return;
    }
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    const auto from = static_cast<std::size_t>(start + c.read_from), to = static_cast<std::size_t>(start + length);
    const auto at = static_cast<std::size_t>(c.write_at);
    std::string expected = contents;
    expected.replace(at, to - from, uppercased(contents.substr(from, to - from)));
    EXPECT_TRUE(backing_contents() == expected) << "not written where the disk's offset says";
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, PartitionAndDisk,
    testing::Values(
        // A byte ahead of where the partition is read, on the disk.
        DiskAgainstPartition{"the_disk_a_byte_ahead", 0, PartitionedDevice::start + 1, true},
        // Inside the partition, further from the disk's start than the
        // partition is long.
        DiskAgainstPartition{"the_disk_inside_the_partition_past_its_length", 0,
                             PartitionedDevice::start + PartitionedDevice::length - 4096, true},
        // Exactly at the partition's end: nothing of it is overwritten.
        DiskAgainstPartition{"the_disk_at_the_partitions_end", PartitionedDevice::length / 2,
                             PartitionedDevice::start + PartitionedDevice::length, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PartitionedDevice, ThePartitionConvertsInPlaceThroughTheWholeDevice) {
    const int out = open_device(O_WRONLY);
    lseek(out, start, SEEK_SET);
    expect_converted(run_on(open_node(partition, O_RDONLY), out), start, start + length);
}

// The loop device maps the file from 4096 bytes in.
class OffsetDevice : public BlockDevice {
protected:
    OffsetDevice() { offset = 4096; }
};

TEST_F(OffsetDevice, TheFileIntoTheDeviceOverItIsRefused) {
    expect_refused(run_on(open_node(backing, O_RDONLY), open_device(O_WRONLY)));
}

TEST_F(OffsetDevice, TheFileAByteAheadOfTheDeviceIsRefused) {
    const int out = open_node(backing, O_WRONLY);
    lseek(out, offset + 1, SEEK_SET);
    expect_refused(run_on(open_device(O_RDONLY), out));
}

TEST_F(OffsetDevice, TheDeviceConvertsInPlaceThroughTheFile) {
    const int out = open_node(backing, O_WRONLY);
    lseek(out, offset, SEEK_SET);
    expect_converted(run_on(open_device(O_RDONLY), out), 4096, size);
}

// A loop device over the device, from 4096 bytes in: what holds its bytes
// is found through both.
class LoopOverLoop : public BlockDevice {
protected:
    static constexpr off_t upper_offset = 4096;
    std::unique_ptr<LoopDevice> upper;

    void SetUp() override {
        BlockDevice::SetUp();
        if (IsSkipped()) return;
        upper = std::make_unique<LoopDevice>(device_fd, upper_offset);
        if (!upper->why_not.empty()) GTEST_SKIP() << upper->why_not;
    }
    void TearDown() override {
        upper.reset();
        BlockDevice::TearDown();
    }
};

TEST_F(LoopOverLoop, TheLowerIntoTheUpperIsRefused) {
    expect_refused(run_on(open_device(O_RDONLY), open_node(upper->path, O_WRONLY)));
}

TEST_F(LoopOverLoop, TheUpperConvertsInPlaceThroughTheLower) {
    const int out = open_device(O_WRONLY);
    lseek(out, upper_offset, SEEK_SET);
    const int in = open_node(upper->path, O_RDONLY);
    const Outcome outcome = run_on(in, out);
    fsync(upper->fd);
    expect_converted(outcome, upper_offset, size);
}

}  // namespace
