// The program as a user meets it: bytes in on standard input, bytes out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "child_process.h"
#include "mapping.h"

using namespace std::string_literals;

namespace {

struct Case {
    const char* name;
    std::string input, expected;
};

const Case cases[] = {
    {"empty", "", ""},
    {"line", "abc\n", "ABC\n"},
    {"no_final_newline", "abc", "ABC"},
    {"mixed_line", "Name: alpha_1\n", "NAME: ALPHA_1\n"},
    {"percent_signs_are_plain_bytes", "%s %d %n\n", "%S %D %N\n"},
    {"nul_passes_and_nothing_is_dropped", "ab\0cd\nef\n"s, "AB\0CD\nEF\n"s},
    {"nul_before_a_long_line", "a\0"s + std::string(300, 'b') + "\n",
     "A\0"s + std::string(300, 'B') + "\n"},
    {"line_of_600_letters", std::string(600, 'q') + "\n", std::string(600, 'Q') + "\n"},
    {"line_of_239_bytes", std::string(239, 'z') + "\n", std::string(239, 'Z') + "\n"},
    {"line_of_240_bytes", std::string(240, 'a') + "\n", std::string(240, 'A') + "\n"},
    {"utf8_and_latin1_pass", "caf\xc3\xa9 caf\xe9\n", "CAF\xc3\xa9 CAF\xe9\n"},
    {"every_byte_value", every_byte_value(), uppercased(every_byte_value())},
    {"megabyte_without_newline", std::string(1 << 20, 'x'), std::string(1 << 20, 'X')},
};

// A clean run: status 0, nothing on standard error, the expected bytes out.
void expect_success(const Outcome& outcome, const std::string& expected) {
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out == expected) << "output differs";
}

// Keeps the test names readable: the bytes are in the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Conversion : public testing::TestWithParam<Case> {};

TEST_P(Conversion, ThroughAPipe) {
    Launch r;
    r.input = GetParam().input;
    const Outcome outcome = run(r);
    expect_success(outcome, GetParam().expected);
}

TEST_P(Conversion, FromAFile) {
    char path[] = "/tmp/preprocessore-input-XXXXXX";
    const int fd = mkostemp(path, O_CLOEXEC);
    ASSERT_GE(fd, 0);
    unlink(path);
    const std::string& input = GetParam().input;
    ASSERT_EQ(pwrite(fd, input.data(), input.size(), 0), static_cast<ssize_t>(input.size()));

    Launch r;
    r.in = Stream::from(fd);
    const Outcome outcome = run(r);
    close(fd);
    expect_success(outcome, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Pipeline, LongInputInUnevenPiecesMatchesTheModel) {
    Launch r;
    r.input = mixed_text(6 << 20);
    r.pieces = {1, 7, 238, 239, 240, 4095, 65536, 131071, 131073, 300000};
    const Outcome outcome = run(r);
    expect_success(outcome, uppercased(r.input));
}

TEST(Pipeline, ArgumentsAndLocaleMakeNoDifference) {
    const struct {
        std::vector<std::string> arguments, environment;
    } settings[] = {
        {{"-n", "--help", "a-z", "%s%n"}, {}},
        {{}, {"LC_ALL=tr_TR.UTF-8"}},
        {{}, {"LANG=de_DE.ISO-8859-1", "LC_CTYPE=de_DE.ISO-8859-1"}},
        {{}, {"LANG=en_US.UTF-8", "LC_ALL=C.UTF-8"}},
    };
    for (const auto& [arguments, environment] : settings) {
        Launch r;
        r.command.insert(r.command.end(), arguments.begin(), arguments.end());
        r.environment = environment;
        r.input = every_byte_value() + "istanbul \xc4\xb1\n";
        const Outcome outcome = run(r);
        expect_success(outcome, uppercased(r.input));
    }
}

}  // namespace
