// Files whose bytes lie past 4 GiB: what a 32-bit offset cannot reach, and
// what an offset cut to 32 bits would place wrongly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "diagnostics.h"
#include "fixtures.h"
#include "mapping.h"

namespace {

// Widened before the shift: shifting a 32-bit int by 32 is undefined.
constexpr off_t four_gib = off_t{1} << 32;
const std::string text = mixed_text(64 << 10, 23);

enum class Streams {
    pipe_out,     // the file as input, the output a pipe
    into_file,    // a pipe as input, the file as output
    one_file,     // the file opened twice, for each stream
    appending,    // the file, and the file opened O_APPEND
};

enum class Expect { converted, refused };

struct Case {
    const char* name;
    Streams streams;
    // An offset its stream kind has no use for is 0: read_from with a pipe as input, write_at with
    // a pipe or O_APPEND as output.
    off_t read_from, write_at;  // the streams' offsets in the file
    Expect expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// 4 GiB + 1 is 4294967297, which cut to 32 bits is 1. In the first case a reader at offset 1 would
// meet the zeros of the hole, not the text.
const Case cases[] = {
    {"read_from_past_4_gib", Streams::pipe_out, four_gib + 1, 0, Expect::converted},
    {"written_past_4_gib", Streams::into_file, 0, four_gib + 1, Expect::converted},
    {"in_place_past_4_gib", Streams::one_file, four_gib + 1, four_gib + 1, Expect::converted},
    // The guard's answers: offsets cut to 32 bits would give the opposite.
    {"appending_past_4_gib", Streams::appending, four_gib + 1, 0, Expect::refused},
    {"writing_a_byte_ahead_past_4_gib", Streams::one_file, four_gib + 1, four_gib + 2, Expect::refused},
    {"writing_4_gib_ahead", Streams::one_file, 1, four_gib + 1, Expect::refused},
    {"writing_4_gib_behind", Streams::one_file, four_gib + 1, 1, Expect::converted},
};

class LargeFile : public testing::TestWithParam<Case> {
protected:
    // mkostemp replaces the X's in place, so this names the real file only once SetUp has run.
    std::string path = scratch_parent + "/large-XXXXXX";
    int fd = -1;

    void SetUp() override {
        fd = mkostemp(path.data(), O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Sparse: the text where the input is read from, nothing else.
        const Case& c = GetParam();
        // A skip or failed assertion inside place returns from place alone, so this call stays
        // last: any step after it would still run.
        if (c.streams != Streams::into_file) place(text, c.read_from);
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
    void place(const std::string& bytes, off_t at) {
        const ssize_t put = pwrite(fd, bytes.data(), bytes.size(), at);
        if (put < 0 && (errno == EFBIG || errno == EINVAL))
            GTEST_SKIP() << "the file system under " << scratch_parent << " takes no file past 4 GiB";
        ASSERT_EQ(put, static_cast<ssize_t>(bytes.size()));
    }
    // A short read gives a shorter string and an error an empty one, so comparing with the
    // expected text fails in both cases.
    std::string bytes_at(off_t at, std::size_t size) const {
        std::string now(size, '\0');
        const ssize_t got = pread(fd, now.data(), size, at);
        now.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        return now;
    }
    // Each call opens the file anew, so the two streams have independent offsets, which
    // descriptors made by dup would share. It throws because ASSERT macros cannot be used in a
    // function that returns a value.
    int open_at(int flags, off_t at) {
        const int opened = open(path.c_str(), flags | O_CLOEXEC);
        if (opened < 0) throw std::runtime_error("cannot open " + path);
        if (lseek(opened, at, SEEK_SET) != at) throw std::runtime_error("cannot seek in " + path);
        return opened;
    }
};

TEST_P(LargeFile, ReadAndWrittenWhereTheOffsetsSay) {
    const Case& c = GetParam();
    Launch launch;
    int in = -1, out = -1;
    switch (c.streams) {
        case Streams::pipe_out: in = open_at(O_RDONLY, c.read_from); break;
        case Streams::into_file:
            launch.input = text;
            out = open_at(O_WRONLY, c.write_at);
            break;
        case Streams::one_file:
            in = open_at(O_RDONLY, c.read_from);
            out = open_at(O_WRONLY, c.write_at);
            break;
        case Streams::appending:
            in = open_at(O_RDONLY, c.read_from);
            // The position does not matter here: O_APPEND moves each write to the end of the file,
            // just past the text.
            out = open_at(O_WRONLY | O_APPEND, 0);
            break;
    }
    if (in >= 0) launch.in = Stream::from(in);
    if (out >= 0) launch.out = Stream::from(out);
    // Taken after SetUp has placed the text and before the program runs, as the baseline for the
    // size limit and the checks below.
    struct stat before;
    ASSERT_EQ(fstat(fd, &before), 0);
    // A program that reads back what it writes must not fill the disk.
    launch.in_child = [limit = static_cast<rlim_t>(before.st_size) + 2 * text.size() + four_gib] {
        // The limit leaves room for the largest proper output. Written past 4 GiB into an empty
        // file, the text ends at 4 GiB + 65537, under the limit of 4 GiB + 131072.
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        // An ignored signal stays ignored across exec, so a write at the limit fails with EFBIG
        // instead of killing the program.
        std::signal(SIGXFSZ, SIG_IGN);
    };
    const Outcome outcome = run(launch);
    if (in >= 0) close(in);
    if (out >= 0) close(out);

    struct stat after;
    ASSERT_EQ(fstat(fd, &after), 0);
    if (c.expect == Expect::refused) {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.err, input_is_output);
        // The size shows appended or far-off writes that the comparison of the input's own range
        // would miss.
        EXPECT_EQ(after.st_size, before.st_size) << "the file grew";
        EXPECT_TRUE(bytes_at(c.read_from, text.size()) == text) << "the input changed";
        return;
    }
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    const std::string expected = uppercased(text);
    if (c.streams == Streams::pipe_out) {
        EXPECT_TRUE(outcome.out == expected) << "output differs";
        return;
    }
    EXPECT_TRUE(bytes_at(c.write_at, text.size()) == expected) << "not written where standard output was";
    // Only an output ending past the old end makes the file longer: into_file goes from 0 to 4 GiB
    // + 65537, while writing 4 GiB behind ends at 65537 and leaves the size alone.
    const off_t end = std::max(before.st_size, c.write_at + static_cast<off_t>(text.size()));
    EXPECT_EQ(after.st_size, end);
    // With the streams 4 GiB apart, the 64 KiB ranges cannot overlap, so the source text must
    // survive. In place, it has been overwritten by its own conversion.
    if (c.streams == Streams::one_file && c.write_at != c.read_from) {
        EXPECT_TRUE(bytes_at(c.read_from, text.size()) == text) << "the input changed";
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LargeFile, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
