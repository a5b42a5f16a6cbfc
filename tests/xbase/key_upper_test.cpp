// Upper-cased keys: only a-z change, every other byte (umlauts, signs next to the letters)
// stays, at every place of the key.
#include "xbase/keyexpr.h"
#include "xbase/xbase.h"

#include <gtest/gtest.h>

namespace key_upper_test {

using namespace xbase::detail;

TEST(KeyUpper, OnlyTheLettersAToZChange) {
    std::vector<Field> fields(2);
    fields[0].def = {"NAME", 'C', 254, 0};
    fields[0].offset = 1;
    fields[1].def = {"PFAD", 'C', 13, 0};
    fields[1].offset = 255;
    const KeyExpr k = KeyExpr::parse("upper(name+pfad)", fields);
    ASSERT_TRUE(k.ok());
    ASSERT_EQ(k.length(), 256);
    for (int start : {0, 1, 5, 200}) {
        SCOPED_TRACE(start);
        std::string record(1 + 254 + 13, ' ');
        for (size_t i = 1; i < record.size(); ++i) record[i] = char((start + int(i)) % 256);
        std::string key(256, '\0');
        k.eval(reinterpret_cast<const uint8_t*>(record.data()), fields, reinterpret_cast<uint8_t*>(key.data()));
        EXPECT_EQ(key, xbase::upperAscii(record.substr(1, 256)));
    }
}

}  // namespace key_upper_test
