#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "session/lpr_device/white_list/lost_plate_ids.h"

using kxsdk::session::LostPlateIds;

TEST(LostPlateIds, GapsFollowTheLastId) {
    LostPlateIds ids;
    EXPECT_TRUE(ids.QueueGap(50, false));  // last unknown: nothing
    EXPECT_EQ(ids.Last(), -1);
    ids.SetLast(100);
    EXPECT_TRUE(ids.QueueGap(105, false));
    EXPECT_EQ(ids.All(), (std::vector<int>{101, 102, 103, 104}));
    EXPECT_EQ(ids.Last(), 105);
    EXPECT_TRUE(ids.QueueGap(100, false));  // at or below: nothing
    EXPECT_TRUE(ids.QueueGap(108, true));
    EXPECT_EQ(ids.All(), (std::vector<int>{101, 102, 103, 104, 106, 107, 108}));
    EXPECT_EQ(ids.Oldest(2), (std::vector<int>{101, 102}));
    EXPECT_EQ(ids.Oldest(100).size(), 7u);

    const std::set<int> skip = {110, 112};
    EXPECT_TRUE(ids.QueueGap(112, true, &skip));
    EXPECT_EQ(ids.All().back(), 111);
    EXPECT_EQ(ids.Last(), 112);
    ids.RemoveAll({109, 111});
    ids.Remove(7);  // not queued: nothing leaves
    ids.Remove(103);
    ids.RemoveAll({101, 108, 999});
    EXPECT_EQ(ids.All(), (std::vector<int>{102, 104, 106, 107}));
}

TEST(LostPlateIds, AGapTooBigIsNotQueuedButTheLastIdMovesOn) {
    LostPlateIds ids;
    ids.SetLast(0);
    EXPECT_FALSE(ids.QueueGap(static_cast<int>(LostPlateIds::kMaxIds) + 2, false));
    EXPECT_TRUE(ids.All().empty());
    EXPECT_EQ(ids.Last(), static_cast<int>(LostPlateIds::kMaxIds) + 2);
    ids.SetLast(0);
    EXPECT_TRUE(ids.QueueGap(static_cast<int>(LostPlateIds::kMaxIds), true));
    EXPECT_EQ(ids.All().size(), LostPlateIds::kMaxIds);
    EXPECT_FALSE(ids.QueueGap(static_cast<int>(LostPlateIds::kMaxIds) + 2, false));
    // The highest id does not overflow.
    LostPlateIds top;
    top.SetLast(INT_MAX - 2);
    EXPECT_TRUE(top.QueueGap(INT_MAX, true));
    EXPECT_EQ(top.All(), (std::vector<int>{INT_MAX - 1, INT_MAX}));
}

TEST(LostPlateIds, IdsAnAnswerLeftOutGoBehindTheIdsNotYetAsked) {
    LostPlateIds ids;
    ids.SetLast(0);
    ids.QueueGap(7, false);  // 1..6
    ids.Remove(2);           // its record came
    EXPECT_TRUE(ids.LeftOut({1, 2, 3}, {2}).empty());
    EXPECT_EQ(ids.All(), (std::vector<int>{4, 5, 6, 1, 3}));
    // Ids queued while a fetch waited are not yet asked either; an asked id
    // no longer queued (taken by another query) changes nothing.
    ids.QueueGap(9, false);  // 8 (7 was pushed)
    ids.Remove(5);
    EXPECT_TRUE(ids.LeftOut({4, 5}, {}).empty());
    EXPECT_EQ(ids.All(), (std::vector<int>{6, 1, 3, 8, 4}));
    // Nothing left out: nothing moves.
    ids.Remove(6);
    EXPECT_TRUE(ids.LeftOut({6}, {6}).empty());
    EXPECT_EQ(ids.All(), (std::vector<int>{1, 3, 8, 4}));
}

TEST(LostPlateIds, AnIdLeftOutByThreeAnswersLeavesAndOneTakenOutStartsAgain) {
    LostPlateIds ids;
    ids.SetLast(0);
    ids.QueueGap(4, false);  // 1, 2, 3
    EXPECT_TRUE(ids.LeftOut({1, 2, 3}, {}).empty());
    EXPECT_TRUE(ids.LeftOut({1, 2, 3}, {}).empty());
    EXPECT_EQ(ids.All(), (std::vector<int>{1, 2, 3}));
    // 2 is taken out (a caller's query read it) and queued again later: its
    // count starts from nothing.
    ids.Remove(2);
    ids.SetLast(1);
    ids.QueueGap(3, false);
    EXPECT_EQ(ids.All(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(ids.LeftOut({1, 3, 2}, {}), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids.All(), std::vector<int>{2});
    EXPECT_TRUE(ids.LeftOut({2}, {}).empty());
    EXPECT_EQ(ids.LeftOut({2}, {}), std::vector<int>{2});
    EXPECT_TRUE(ids.All().empty());
    EXPECT_EQ(LostPlateIds::kMaxLeftOut, 3);
}
