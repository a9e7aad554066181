#include "ads/serving/ZT_KeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keys are hashed and compared a word at a time; every length around the
// word sizes must find exactly its own key.
TEST(ZT_KeyTableTest, FindsEachKeyAndNothingElse) {
    std::vector<std::string> keys;
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string key;
        for (std::size_t i = 0; i < n; ++i) key += static_cast<char>('a' + i % 26);
        keys.push_back(key);
    }
    std::vector<std::string_view> views(keys.begin(), keys.end());
    const ZT_KeyTable table(views);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(table.find(keys[i]), static_cast<std::ptrdiff_t>(i));
        if (keys[i].empty()) continue;
        // The same length, one byte changed at the front, the middle or the end.
        for (std::size_t at : {std::size_t{0}, keys[i].size() / 2, keys[i].size() - 1}) {
            std::string other = keys[i];
            other[at] = '#';
            EXPECT_EQ(table.find(other), -1);
            EXPECT_FALSE(ZT_KeyTable::equal(keys[i], other));
        }
        EXPECT_TRUE(ZT_KeyTable::equal(keys[i], std::string(keys[i])));
    }
    EXPECT_FALSE(ZT_KeyTable::equal("abcd", "abc"));
    EXPECT_EQ(ZT_KeyTable().find("a"), -1);
}

TEST(ZT_KeyTableTest, AKeyListedTwiceKeepsItsFirstPlace) {
    const ZT_KeyTable table({"Id", "type", "Id", "cookie"});
    EXPECT_EQ(table.find("Id"), 0);
    EXPECT_EQ(table.find("type"), 1);
    EXPECT_EQ(table.find("cookie"), 3);
    EXPECT_EQ(table.find("id"), -1);
}
