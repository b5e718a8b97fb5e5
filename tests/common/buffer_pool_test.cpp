/*
 * Checks how the process-wide buffer pools lend, reuse and grow memory. Cases borrow with GetBuf,
 * give back with FreeBuf and then read EntryCount on the cache, which tells a reused entry from an
 * added one. The fixture clears the singleton before and after each case, so the counts start from
 * zero. The RGB pool is a separate instance, cleared by the one case that uses it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "common/buffer_pool.h"

namespace {

class BufferPoolTest : public ::testing::Test {
  protected:
    void SetUp() override { BufferMemAllocator::ClearInstance(); }
    void TearDown() override { BufferMemAllocator::ClearInstance(); }
    BufferMemAllocator* pool() { return BufferMemAllocator::Instance(); }
};

TEST_F(BufferPoolTest, ZeroBytesGivesNullAndNoEntry) {
    EXPECT_EQ(nullptr, pool()->GetBuf(0));
    EXPECT_EQ(0u, pool()->cache().EntryCount());
}

TEST_F(BufferPoolTest, ReturnedBufferIsReusedAndConcurrentLoanAddsEntry) {
    void* a = pool()->GetBuf(1000);
    ASSERT_NE(nullptr, a);
    memset(a, 0x5a, 1000);
    pool()->FreeBuf(a);
    void* b = pool()->GetBuf(500);
    EXPECT_EQ(a, b);
    void* c = pool()->GetBuf(2000);
    ASSERT_NE(nullptr, c);
    EXPECT_NE(b, c);
    EXPECT_EQ(2u, pool()->cache().EntryCount());
}

// Either free buffer would hold 10 bytes, so the first request shows the choice: the 3000-byte one
// is lent first, the 1000-byte one only while the larger is out.
TEST_F(BufferPoolTest, LargestFreeBufferServesSmallRequest) {
    void* big = pool()->GetBuf(3000);
    void* small = pool()->GetBuf(1000);
    pool()->FreeBuf(small);
    pool()->FreeBuf(big);
    EXPECT_EQ(big, pool()->GetBuf(10));
    EXPECT_EQ(small, pool()->GetBuf(10));
    EXPECT_EQ(2u, pool()->cache().EntryCount());
}

TEST_F(BufferPoolTest, FreeBufferGrowsForLargerRequest) {
    void* a = pool()->GetBuf(1000);
    pool()->FreeBuf(a);
    // The one free entry was made for 1000 bytes; the count of 1 below means it was enlarged and
    // no second entry added.
    void* b = pool()->GetBuf(4000);
    ASSERT_NE(nullptr, b);
    memset(b, 0, 4000);  // the whole size is usable (checked by ASan)
    EXPECT_EQ(1u, pool()->cache().EntryCount());
    pool()->FreeBuf(b);
    EXPECT_EQ(b, pool()->GetBuf(4000));
}

TEST_F(BufferPoolTest, ForeignOrRepeatedFreeChangesNothing) {
    void* a = pool()->GetBuf(100);
    int local = 0;
    pool()->FreeBuf(&local);
    pool()->FreeBuf(nullptr);
    // Still lent: a new loan needs a new entry.
    void* b = pool()->GetBuf(100);
    EXPECT_NE(a, b);
    pool()->FreeBuf(a);
    // The entry is already free, so this second return must leave it as it is.
    pool()->FreeBuf(a);
    EXPECT_EQ(a, pool()->GetBuf(100));
    EXPECT_EQ(2u, pool()->cache().EntryCount());
}

TEST_F(BufferPoolTest, RgbPoolIsSeparateAndPassesZeroOn) {
    void* a = RGBMemAllocator::Instance()->GetBuf(64);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0u, pool()->cache().EntryCount());
    // A zero request reaches the cache there: it lends no buffer of its own.
    RGBMemAllocator::Instance()->FreeBuf(a);
    EXPECT_EQ(a, RGBMemAllocator::Instance()->GetBuf(0));
    RGBMemAllocator::ClearInstance();
    RGBMemAllocator::ClearInstance();
}

TEST_F(BufferPoolTest, ClearInstanceTwiceAndFreshPoolAfterwards) {
    pool()->GetBuf(10);
    BufferMemAllocator::ClearInstance();
    BufferMemAllocator::ClearInstance();
    EXPECT_EQ(0u, pool()->cache().EntryCount());
}

TEST_F(BufferPoolTest, ConcurrentLoansNeverShareABuffer) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::atomic<bool> clash{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // The threads ask for 256, 272, 288 and 304 bytes, so each buffer holds at least
                // the 256 bytes filled and checked below.
                auto* p = static_cast<unsigned char*>(pool()->GetBuf(256 + 16 * t));
                memset(p, t, 256);
                for (int k = 0; k < 256; ++k)
                    if (p[k] != t)
                        clash = true;
                pool()->FreeBuf(p);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(clash.load());
    // Each thread holds one loan at a time, so four entries are enough for all 2000 loans.
    EXPECT_LE(pool()->cache().EntryCount(), static_cast<size_t>(kThreads));
}

}  // namespace
