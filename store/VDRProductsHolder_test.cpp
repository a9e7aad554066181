/*
 * Checks the table through its public methods: replacement, records that are not stored, and
 * indexes past both ends.
 */
#include "store/VDRProductsHolder.h"

#include <gtest/gtest.h>

#include "store/VDRProduct.h"
#include "tests/store/StoreTestSupport.h"

using tests::product;

TEST(VDRProductsHolderTest, KeepsOneRecordPerIdAndAnswersNilOutsideTheTable) {
    VDRProductsHolder table;
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.productAtIndex(0), nullptr);

    // first and second share an id but are separate objects, so comparing pointers shows which one
    // the table kept.
    auto first = product("a"), second = product("a"), other = product("b");
    table.addProduct(first);
    table.addProduct(second);
    table.addProduct(other);
    table.addProduct(std::make_shared<VDRProduct>());  // no id: not stored
    // Four adds leave two records: second replaced first, and the one without an id was ignored.
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.getProductById(std::string("a")), second);
    EXPECT_EQ(table.getProductById(std::string("zz")), nullptr);
    EXPECT_EQ(table.getProductById(std::nullopt), nullptr);

    // Every record once through the indexes, the same order each time.
    auto p0 = table.productAtIndex(0), p1 = table.productAtIndex(1);
    // Either order passes, so the test does not depend on how the table sorts its keys.
    EXPECT_TRUE((p0 == second && p1 == other) || (p0 == other && p1 == second));
    EXPECT_EQ(table.productAtIndex(0), p0);
    EXPECT_EQ(table.productAtIndex(2), nullptr);
    EXPECT_EQ(table.productAtIndex(-1), nullptr);
}
