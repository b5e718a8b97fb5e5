/*
 * Checks that handles are positive, distinct and held from Acquire until Release. Four threads
 * first draw 1000 handles each and keep them all, then the main thread releases them and finds
 * none held. A second test releases one handle and checks that the next differs.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "session/handle_allocator.h"

namespace {

using kxsdk::session::HandleAllocator;

TEST(HandleAllocator, HandlesAreNonZeroPositiveAndUniqueAcrossThreads) {
    std::mutex m;
    std::set<int> seen;
    std::vector<int> all;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                int h = HandleAllocator::Acquire();
                // Acquire runs before the lock is taken, so the threads do compete inside the
                // allocator; the mutex guards only the two containers.
                std::lock_guard<std::mutex> g(m);
                all.push_back(h);
                seen.insert(h);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // The set drops duplicates and the vector keeps them, so equal sizes mean 4000 different
    // handles.
    EXPECT_EQ(all.size(), seen.size());
    for (int h : all) {
        EXPECT_GT(h, 0);
        EXPECT_LE(h, 0x7FFFFFFF);
        EXPECT_TRUE(HandleAllocator::IsHeld(h));
        // Sign extension to long keeps the value.
        EXPECT_EQ(static_cast<long>(h), static_cast<long>(static_cast<int32_t>(h)));
    }
    for (int h : all)
        HandleAllocator::Release(h);
    for (int h : all)
        EXPECT_FALSE(HandleAllocator::IsHeld(h));
}

TEST(HandleAllocator, ReleasedHandleIsNotHandedOutAgainAtOnce) {
    int a = HandleAllocator::Acquire();
    HandleAllocator::Release(a);
    int b = HandleAllocator::Acquire();
    EXPECT_NE(a, b);
    EXPECT_FALSE(HandleAllocator::IsHeld(a));
    EXPECT_TRUE(HandleAllocator::IsHeld(b));
    // Handles that were never handed out release nothing.
    HandleAllocator::Release(0);
    HandleAllocator::Release(-5);
    EXPECT_TRUE(HandleAllocator::IsHeld(b));
    EXPECT_FALSE(HandleAllocator::IsHeld(0));
    HandleAllocator::Release(b);
    EXPECT_FALSE(HandleAllocator::IsHeld(b));
}

}  // namespace
