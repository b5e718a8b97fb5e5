/*
 * Checks that a PoolBuffer is the sole owner of its loan and gives it back once, whether by
 * destruction, move, Reset or assignment. The fixture clears the allocator before and after each
 * test, so that loans of one test do not affect the count in the next.
 */
#include "common/pool_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "common/buffer_pool.h"
#include "support/pool_check.h"

namespace {

class PoolBufferTest : public ::testing::Test {
  protected:
    void SetUp() override { BufferMemAllocator::ClearInstance(); }
    void TearDown() override { BufferMemAllocator::ClearInstance(); }
};

TEST_F(PoolBufferTest, GoesBackOnceWhateverPathItTakes) {
    {
        PoolBuffer held(16);
        ASSERT_FALSE(held.empty());
        EXPECT_EQ(held.size(), 16u);
        EXPECT_FALSE(kxtest::EveryPoolBufferIsFree());
    }
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());

    PoolBuffer first(8);
    uint8_t* lent = first.data();
    PoolBuffer moved(std::move(first));
    EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): what is checked
    EXPECT_EQ(moved.data(), lent);
    // The second Reset must do nothing: returning the buffer twice could let a and b below receive
    // the same memory.
    moved.Reset();
    moved.Reset();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.size(), 0u);
    // Given back once: the next two loans get two different buffers.
    PoolBuffer a(8), b(8);
    EXPECT_NE(a.data(), b.data());
    a = std::move(b);  // a's own buffer goes back here
    // a now holds b's former buffer, still on loan, so c must get a different one.
    PoolBuffer c(8);
    EXPECT_NE(c.data(), a.data());
}

TEST_F(PoolBufferTest, CopyOfCopiesOrStaysEmpty) {
    const char text[] = "abcdef";
    PoolBuffer copy = PoolBuffer::CopyOf(text, 6);
    ASSERT_EQ(copy.size(), 6u);
    EXPECT_EQ(std::memcmp(copy.data(), text, 6), 0);
    // Null input or a zero size gives an empty object instead of a loan.
    EXPECT_TRUE(PoolBuffer::CopyOf(nullptr, 6).empty());
    EXPECT_TRUE(PoolBuffer::CopyOf(text, 0).empty());
    EXPECT_TRUE(PoolBuffer(0).empty());
    copy.Reset();
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
}

}  // namespace
