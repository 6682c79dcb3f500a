// The program as a user meets it: bytes in on standard input, bytes out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "block_size.h"
#include "child_process.h"
#include "fixtures.h"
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
    // A line of 239 bytes and one of 240, about where a reader of lines in
    // a 240-byte buffer would split them: no split shows.
    {"line_of_239_bytes", std::string(239, 'z') + "\n", std::string(239, 'Z') + "\n"},
    {"line_of_240_bytes", std::string(240, 'a') + "\n", std::string(240, 'A') + "\n"},
    // The program's own: its 128 KiB block, and the 4096 bytes its reads
    // are aligned to.
    {"a_block_less_a_byte", std::string(block_size - 1, 'b'), std::string(block_size - 1, 'B')},
    {"a_block", std::string(block_size, 'c'), std::string(block_size, 'C')},
    {"a_block_and_a_byte", std::string(block_size, 'd') + "e", std::string(block_size, 'D') + "E"},
    {"an_aligned_page_and_a_byte", std::string(direct_io_alignment + 1, 'f'),
     std::string(direct_io_alignment + 1, 'F')},
    {"utf8_and_latin1_pass", "caf\xc3\xa9 caf\xe9\n", "CAF\xc3\xa9 CAF\xe9\n"},
    {"every_byte_value", every_byte_value(), uppercased(every_byte_value())},
    {"megabyte_without_newline", std::string(1 << 20, 'x'), std::string(1 << 20, 'X')},
};

// A clean run: status 0, the expected bytes out, and nothing on standard
// error but `diagnostic`.
void expect_success(const Outcome& outcome, const std::string& expected, const std::string& diagnostic = "") {
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, diagnostic);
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

struct Setting {
    const char* name;
    std::vector<std::string> arguments, environment;
    std::vector<std::string> locales;  // that the environment names
};

// Arguments change neither output nor status; one line says they are ignored.
const std::string arguments_ignored = "preprocessore: version " + project_version +
                                      ": arguments are ignored; it reads standard input only (see preprocessore(1))\n";

void PrintTo(const Setting& setting, std::ostream* os) { *os << setting.name; }

class Settings : public testing::TestWithParam<Setting> {};

// A program that took its locale from the environment would change 'i' under
// Turkish rules and the Latin-1 letters under German ones; with the locale
// missing, the run would prove nothing, so the test says so.
TEST_P(Settings, MakeNoDifference) {
    for (const std::string& name : GetParam().locales) {
        const locale_t present = newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
        if (present == locale_t{}) GTEST_SKIP() << "this machine lacks the locale " << name;
        freelocale(present);
    }
    Launch r;
    r.command.insert(r.command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    r.environment = GetParam().environment;
    r.input = every_byte_value() + "istanbul \xc4\xb1\n";
    const Outcome outcome = run(r);
    expect_success(outcome, uppercased(r.input), GetParam().arguments.empty() ? "" : arguments_ignored);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndLocales, Settings,
    testing::Values(Setting{"arguments", {"-n", "--help", "a-z", "%s%n"}, {}, {}},
                    Setting{"a_file_name", {"schema.txt"}, {}, {}},
                    Setting{"help", {"--help"}, {}, {}},
                    Setting{"version", {"--version"}, {}, {}},
                    Setting{"an_empty_argument", {""}, {}, {}},
                    Setting{"turkish", {}, {"LC_ALL=tr_TR.UTF-8"}, {"tr_TR.UTF-8"}},
                    Setting{"latin1", {}, {"LANG=de_DE.ISO-8859-1", "LC_CTYPE=de_DE.ISO-8859-1"},
                            {"de_DE.ISO-8859-1"}},
                    Setting{"utf8", {}, {"LANG=en_US.UTF-8", "LC_ALL=C.UTF-8"}, {"C.UTF-8"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
