#include "ads/mediation/Controllers/TXAAdManager.h"

#include <gtest/gtest.h>

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// The anchor's point lies on that part of the container; the superview's
// size plays no part.
TEST(TXAAdManagerPlacement, PutsTheAnchorsPointOnItsPartOfTheContainer) {
    struct Row {
        std::int32_t anchor;
        Point point;
        Size size;
        Rect rect;
    };
    const std::vector<Row> rows = {
        {6, {0, 0}, {320, 48}, {0, 0, 320, 48}},
        {2, {160, 0}, {300, 50}, {10, 0, 300, 50}},
        {2, {160, 0}, {320, 48}, {0, 0, 320, 48}},
        {1, {160, 53}, {320, 48}, {0, 5, 320, 48}},
        {9, {320, 53}, {300, 50}, {20, 3, 300, 50}},
        {0, {160, 26}, {300, 50}, {10, 1, 300, 50}},
        {4, {0, 26}, {300, 50}, {0, 1, 300, 50}},
        {5, {10, 60}, {300, 50}, {10, 10, 300, 50}},
        {8, {320, 26}, {300, 50}, {20, 1, 300, 50}},
        {10, {320, 0}, {300, 50}, {20, 0, 300, 50}},
        // A contradictory pair clears all four bits: centred both ways.
        {3, {160, 26}, {300, 50}, {10, 1, 300, 50}},
        {7, {160, 26}, {300, 50}, {10, 1, 300, 50}},
        {13, {160, 26}, {300, 50}, {10, 1, 300, 50}},
        {15, {160, 26}, {300, 50}, {10, 1, 300, 50}},
        // A zero size sits at the point whatever the anchor.
        {9, {160, 26}, {0, 0}, {160, 26, 0, 0}},
        {0, {160, 26}, {0, 0}, {160, 26, 0, 0}},
        // Outside the superview is allowed.
        {1, {0, 0}, {320, 48}, {-160, -48, 320, 48}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.anchor);
        EXPECT_EQ(TXAAdManager::viewRectFor(row.anchor, row.point, row.size), row.rect);
    }
}

}  // namespace
