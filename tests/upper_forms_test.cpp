#include "upper_forms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mapping.h"

// Beside named_form, where GoogleTest looks for it: the name, not the bytes.
void PrintTo(const named_form& form, std::ostream* os) { *os << form.name; }

namespace {

// The reference itself, and every form the build holds for this processor
// family.
std::vector<named_form> forms() {
    std::vector<named_form> all = {{"reference", upper_reference, upper_reference_telling, runs_everywhere}};
    for (const named_form& form : upper_forms()) all.push_back(form);
    return all;
}

class Forms : public testing::TestWithParam<named_form> {
protected:
    void SetUp() override {
        if (!GetParam().runs_here()) GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }
};

TEST_P(Forms, MapEveryByteValueAsDocumented) {
    const std::string all = every_byte_value();
    std::string block = all, told = all;
    GetParam().convert(block.data(), block.size());
    EXPECT_EQ(block, uppercased(all));
    EXPECT_TRUE(GetParam().convert_telling(told.data(), told.size()));
    EXPECT_EQ(told, uppercased(all)) << "the kind that tells";
}

// The bytes where a wrong comparison shows: both ends of each range, and the
// high bytes that a signed comparison gets wrong.
const std::string boundary_bytes = std::string("\0@AZ[`az{\x7f\x80\xff", 12);

TEST_P(Forms, MatchTheModelAtEveryStartAndLengthWithoutTouchingTheGuards) {
    constexpr std::size_t guard = 64, most_offset = 63, most_length = 300;
    std::string pattern;
    for (std::size_t i = 0; pattern.size() < guard + most_offset + most_length + guard; ++i) {
        pattern += boundary_bytes[i % boundary_bytes.size()];
        pattern += static_cast<char>(i * 37 % 256);
    }
    // Aligned at 64, so that the offset alone decides the start's alignment.
    alignas(64) char buffer[guard + most_offset + most_length + guard];

    for (std::size_t offset = 0; offset <= most_offset; ++offset) {
        for (std::size_t length = 0; length <= most_length; ++length) {
            const std::size_t start = guard + offset;
            std::string expected = pattern.substr(0, sizeof buffer);
            expected.replace(start, length, uppercased(expected.substr(start, length)));
            pattern.copy(buffer, sizeof buffer);
            GetParam().convert(buffer + start, length);
            ASSERT_EQ(std::string(buffer, sizeof buffer), expected)
                << "start offset " << offset << ", length " << length;
            pattern.copy(buffer, sizeof buffer);
            const bool changed = GetParam().convert_telling(buffer + start, length);
            ASSERT_EQ(std::string(buffer, sizeof buffer), expected)
                << "the kind that tells, start offset " << offset << ", length " << length;
            ASSERT_EQ(changed, expected != pattern.substr(0, sizeof buffer))
                << "start offset " << offset << ", length " << length;
        }
    }
}

// In place, the answer decides whether bytes are written back: one letter
// anywhere among bytes next to the letters' range must say so, from the
// first vector to the tail, and none must not.
TEST_P(Forms, SayWhetherTheyChangedAnyByte) {
    const std::string not_lowercase = "@AZ[`{\x7f\x80\xe1\xfa";
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += not_lowercase[i % not_lowercase.size()];
        std::string converted = text;
        ASSERT_FALSE(GetParam().convert_telling(converted.data(), length)) << "length " << length;
        for (std::size_t letter = 0; letter < length; ++letter) {
            converted = text;
            converted[letter] = letter % 2 == 0 ? 'a' : 'z';
            ASSERT_TRUE(GetParam().convert_telling(converted.data(), length))
                << "length " << length << ", at " << letter;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, Forms, testing::ValuesIn(forms()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
