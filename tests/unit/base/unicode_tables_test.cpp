#include "base/unicode_tables.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The lookups binary-search the generated tables, which silently gives wrong
// answers if a regenerated table is out of order or overlaps itself.
TEST(UnicodeTables, AreSortedAndDisjoint) {
    using namespace base::unicode;
    ASSERT_GT(kPrintRangeCount, 0u);
    for (std::size_t i = 0; i < kPrintRangeCount; ++i) {
        const PrintRange& r = kPrintRanges[i];
        EXPECT_LE(r.lo, r.hi) << i;
        if (i > 0) {
            EXPECT_GT(r.lo, kPrintRanges[i - 1].hi + 1) << i;  // adjacent ones would be one
        }
    }
    ASSERT_GT(kLowerRunCount, 0u);
    for (std::size_t i = 0; i < kLowerRunCount; ++i) {
        const LowerRun& r = kLowerRuns[i];
        EXPECT_LE(r.lo, r.hi) << i;
        EXPECT_TRUE(r.stride == 1 || r.stride == 2) << i;
        EXPECT_EQ((r.hi - r.lo) % r.stride, 0u) << i;
        if (i > 0) {
            EXPECT_GT(r.lo, kLowerRuns[i - 1].hi) << i;
        }
    }
}

}  // namespace
