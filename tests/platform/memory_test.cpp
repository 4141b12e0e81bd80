// Memory segments: discarding under the budget, least recently used first, and
// bringing discarded segments back.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr ULONG SIZE = 1000;

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { DosSetMemoryBudget(std::uint64_t{1} << 30); }
  void TearDown() override {
    for (SEL s : segments) DosFreeSeg(s);
    DosSetMemoryBudget(std::uint64_t{1} << 30);
  }
  SEL Discardable() {
    SEL sel = 0;
    EXPECT_TRUE(DosAllocSeg(SIZE, &sel, SEG_DISCARDABLE));
    segments.push_back(sel);
    return sel;
  }
  static bool Present(SEL sel) { return MAKEP(sel) != nullptr; }
  std::vector<SEL> segments;
};

TEST_F(MemoryTest, UnlockedSegmentsAreDiscardedLeastRecentlyUsedFirst) {
  std::uint64_t base = DosQueryDiscardableBytes();
  SEL a = Discardable(), b = Discardable(), c = Discardable(), d = Discardable();
  DosUnlockSeg(a);
  DosUnlockSeg(b);
  DosUnlockSeg(c);
  ASSERT_TRUE(DosLockSeg(a));  // a is used again: b is now the oldest candidate
  ASSERT_TRUE(DosUnlockSeg(a));
  DosSetMemoryBudget(base + 3 * SIZE);
  EXPECT_FALSE(Present(b));
  EXPECT_TRUE(Present(c) && Present(a) && Present(d));
  DosSetMemoryBudget(base + SIZE);
  EXPECT_FALSE(Present(c) || Present(a));
  EXPECT_TRUE(Present(d));  // locked: never discarded, whatever the budget
  DosSetMemoryBudget(0);
  EXPECT_TRUE(Present(d));
  EXPECT_EQ(DosQueryDiscardableBytes(), base + SIZE);
}

TEST_F(MemoryTest, LockFailsOnADiscardedSegmentUntilReallocBringsItBack) {
  SEL a = Discardable();
  std::memset(MAKEP(a), 'x', SIZE);
  ASSERT_TRUE(DosLockSeg(a));  // locks are counted: one unlock keeps it
  DosUnlockSeg(a);
  DosSetMemoryBudget(0);
  EXPECT_TRUE(Present(a));
  DosUnlockSeg(a);
  EXPECT_FALSE(Present(a));
  EXPECT_FALSE(DosLockSeg(a));
  ULONG size = 0;
  EXPECT_TRUE(DosSizeSeg(a, &size));
  EXPECT_EQ(size, SIZE);

  ASSERT_TRUE(DosReallocSeg(2 * SIZE, a));  // same selector, locked again
  ASSERT_TRUE(Present(a));
  std::memset(MAKEP(a), 'y', 2 * SIZE);
  EXPECT_TRUE(DosSizeSeg(a, &size));
  EXPECT_EQ(size, 2 * SIZE);
  EXPECT_TRUE(DosUnlockSeg(a));
  EXPECT_FALSE(Present(a));
}

TEST_F(MemoryTest, OtherSegmentsAndSelectors) {
  SEL fixed = 0;
  ASSERT_TRUE(DosAllocSeg(SIZE, &fixed, SEG_NONSHARED));
  DosSetMemoryBudget(0);
  EXPECT_TRUE(DosLockSeg(fixed));
  EXPECT_TRUE(DosUnlockSeg(fixed));
  EXPECT_TRUE(Present(fixed));
  EXPECT_FALSE(DosDiscardSeg(fixed));
  std::memset(MAKEP(fixed), 'k', SIZE);
  ASSERT_TRUE(DosReallocSeg(3 * SIZE, fixed));
  EXPECT_EQ(MAKEP(fixed)[SIZE - 1], 'k');  // growing keeps the content
  EXPECT_TRUE(DosFreeSeg(fixed));
  EXPECT_FALSE(DosFreeSeg(fixed));
  EXPECT_FALSE(DosLockSeg(0));
  EXPECT_EQ(MAKEP(123456789), nullptr);

  SEL locked = Discardable();
  EXPECT_TRUE(DosDiscardSeg(locked));  // even a locked one: its content was wrong
  EXPECT_FALSE(DosLockSeg(locked));
}

// As discarded ones: they take no memory, locking fails, and DosReallocSeg brings
// each in under its selector; the selectors are distinct and freed as any.
TEST_F(MemoryTest, SegmentsMadeDiscardedTakeNoMemoryUntilBroughtIn) {
  std::uint64_t base = DosQueryDiscardableBytes();
  SEL present = Discardable();
  DosFreeSeg(present);  // a free selector to reuse among the new ones
  segments.clear();
  std::vector<SEL> made(1000);
  ASSERT_TRUE(DosAllocDiscardedSegs(static_cast<ULONG>(made.size()), made.data()));
  segments = made;
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
  EXPECT_EQ(DosQueryDiscardableBytes(), base);
  for (SEL s : made) {
    EXPECT_FALSE(Present(s));
    EXPECT_FALSE(DosLockSeg(s));
  }
  ASSERT_TRUE(DosReallocSeg(SIZE, made[7]));
  std::memset(MAKEP(made[7]), 'z', SIZE);
  EXPECT_EQ(DosQueryDiscardableBytes(), base + SIZE);
  EXPECT_TRUE(DosUnlockSeg(made[7]));
  DosSetMemoryBudget(base);
  EXPECT_FALSE(Present(made[7]));
}

// Freed in either order, the table's end is given back: the next selector is
// made afresh near its start, not taken from the end of the freed ones.
TEST_F(MemoryTest, ManySegmentsFreedGiveTheTableBack) {
  for (bool backwards : {false, true}) {
    std::vector<SEL> many(200000);
    for (SEL& s : many) ASSERT_TRUE(DosAllocSeg(16, &s, SEG_DISCARDABLE));
    SEL highest = *std::max_element(many.begin(), many.end());
    if (backwards) std::reverse(many.begin(), many.end());
    for (SEL s : many) EXPECT_TRUE(DosFreeSeg(s));
    SEL next = 0;
    ASSERT_TRUE(DosAllocSeg(16, &next, SEG_NONSHARED));
    EXPECT_LT(next, highest - 190000) << backwards;
    EXPECT_FALSE(MAKEP(highest));
    DosFreeSeg(next);
  }
}

}  // namespace
