/*
 * Checks both forms of strtoupper, the one that stops at a nul and the one given a length, by
 * converting writable buffers in place and comparing the bytes afterwards. One conversion runs
 * during static initialization and is only compared later, once the tests run.
 */
#include "strtoupper.h"

#include <gtest/gtest.h>

#include <string>

#include "mapping.h"

using namespace std::string_literals;

namespace {

// Converted by a static constructor, which runs before main and perhaps
// before anything the conversion itself sets up.
std::string converted_before_main = [] {
    std::string text = "Name: alpha_1";
    strtoupper(text.data(), text.size());
    return text;
}();

TEST(Strtoupper, WorksFromAStaticConstructor) { EXPECT_EQ(converted_before_main, "NAME: ALPHA_1"); }

TEST(Strtoupper, MapsEveryByteValueAsDocumented) {
    const std::string all = every_byte_value();
    std::string block = all;
    strtoupper(block.data(), block.size());
    for (unsigned value = 0; value < 256; ++value) {
        const char expected = documented_upper(all[value]);
        EXPECT_EQ(block[value], expected) << "byte " << value;

        // For the nul byte this is an empty string, so the form without a length has nothing to
        // convert.
        char text[] = {all[value], '\0'};
        strtoupper(text);
        EXPECT_EQ(text[0], expected) << "byte " << value;
    }
}

TEST(Strtoupper, ConvertsInPlaceUpToTheFirstNulAndReturnsItsArgument) {
    // The s suffix keeps the bytes after the nul in the string, so the comparison can show that
    // "abc" stayed lowercase.
    std::string buffer = "Hello, World 123!\n\0abc"s;
    EXPECT_EQ(strtoupper(buffer.data()), buffer.data());
    EXPECT_EQ(buffer, "HELLO, WORLD 123!\n\0abc"s);

    std::string empty = "\0abc"s;
    EXPECT_EQ(strtoupper(empty.data()), empty.data());
    EXPECT_EQ(empty, "\0abc"s);
}

TEST(Strtoupper, ChangesOnlyAsciiLowercaseLetters) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"\n", "\n"},
        {"0123456789 \t!?.,;:%{}[]@`~", "0123456789 \t!?.,;:%{}[]@`~"},
        {"ALREADY UPPER", "ALREADY UPPER"},
        {"Hello, World 123!\n", "HELLO, WORLD 123!\n"},
        {"caf\xc3\xa9 in UTF-8", "CAF\xc3\xa9 IN UTF-8"},
        {"caf\xe9 in Latin-1", "CAF\xe9 IN LATIN-1"},
    };
    for (const auto& [text, expected] : cases) {
        // The conversion writes in place, so it needs a copy of the const case.
        std::string buffer = text;
        strtoupper(buffer.data());
        EXPECT_EQ(buffer, expected);
    }
}

TEST(Strtoupper, SizedFormConvertsAcrossNulAndStopsAtItsLength) {
    std::string buffer = "ab\0cd|ef"s;
    // Six bytes are a, b, nul, c, d and the bar; the e at index 6 must stay lowercase.
    EXPECT_EQ(strtoupper(buffer.data(), 6), buffer.data());
    EXPECT_EQ(buffer, "AB\0CD|ef"s);
}

}  // namespace
