// Windows-1252 and UTF-8: plain ASCII passes unchanged, every other character is converted,
// and one that the code page cannot hold becomes '?' and is reported.
#include "xbase/cp1252.h"

#include <gtest/gtest.h>

namespace cp1252_test {

TEST(Cp1252, ConvertsBothWays) {
    struct Case {
        const char* utf8;
        const char* cp1252;
        bool lossless;
    } cases[] = {
        {"", "", true},
        {"Titel 01 - ABBA.mp3", "Titel 01 - ABBA.mp3", true},
        {"\x7F~", "\x7F~", true},
        {"Tr\xC3\xA4ume \xC3\x9F", "Tr\xE4ume \xDF", true},
        {"\xE2\x82\xAC 5", "\x80 5", true},
        {"\xC2\x81", "\x81", true},  // an unassigned byte stands for the C1 control
        {"\xD0\x9C\xD0\xB8\xD1\x80", "???", false},
        {"a\xFF"
         "b",
         "a?b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        bool lossless = !c.lossless;
        const std::string bytes = cp1252::fromUtf8(c.utf8, &lossless);
        EXPECT_EQ(bytes, c.cp1252);
        EXPECT_EQ(lossless, c.lossless);
        if (c.lossless) {
            EXPECT_EQ(cp1252::toUtf8(bytes), c.utf8);
        }
    }
}

}  // namespace cp1252_test
