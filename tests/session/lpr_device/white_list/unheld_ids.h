// Missed ids whose records the camera's store does not hold (deleted, or never
// written), in front of or among ids it does hold: the cases both white-list
// modules' missed-record fetches are run against, and how they are run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/lpr_device/results_fixture.h"
#include "support/log_folder.h"
#include "support/pool_check.h"
#include "support/wait_until.h"

namespace kxtest {

struct UnheldIdsCase {
    const char* name;
    int last;                               // the newest record id the session knows
    std::vector<int> pushed;                // ids pushed after it, in order
    std::vector<std::pair<int, int>> held;  // ranges of missed ids the store holds
    int fetches_to_deliver;                 // fetches until every held record was read
    int fetches_to_empty;                   // fetches until no id is queued
};

inline void PrintTo(const UnheldIdsCase& c, std::ostream* os) {
    *os << c.name;
}

// The test name of a case.
inline std::string UnheldIdsCaseName(const ::testing::TestParamInfo<UnheldIdsCase>& info) {
    return info.param.name;
}

inline std::set<int> HeldIds(const UnheldIdsCase& c) {
    std::set<int> ids;
    for (const auto& range : c.held)
        for (int id = range.first; id <= range.second; ++id)
            ids.insert(id);
    return ids;
}

// How often each id was asked for by missed-record texts
// ("select * from ivs_result where id = 5  or id = 6 ..."); other texts count
// for nothing.
inline std::map<int, int> AskCounts(const std::vector<std::string>& texts) {
    static const std::string kHead = "select * from ivs_result where id = ";
    static const std::regex kId("id = (\\d+)");
    std::map<int, int> counts;
    for (const std::string& text : texts) {
        const size_t at = text.find(kHead);
        if (at == std::string::npos)
            continue;
        for (std::sregex_iterator it(text.begin() + static_cast<long>(at), text.end(), kId), end;
             it != end; ++it)
            ++counts[std::stoi((*it)[1].str())];
    }
    return counts;
}

// How many fetches it took until no held id was queued any more (every held
// record read), and until no id was; at most limit of each.
struct FetchCounts {
    int to_deliver = 0;
    int to_empty = 0;
};

template <class Module>
FetchCounts FetchUntilEmpty(Module& module, const std::set<int>& held, int limit) {
    auto holds_held = [&] {
        for (int id : module.LostIds())
            if (held.count(id) != 0)
                return true;
        return false;
    };
    FetchCounts counts;
    for (int runs = 0; holds_held() && runs < limit; ++runs) {
        module.QueryLostPlates();
        ++counts.to_deliver;
    }
    counts.to_empty = counts.to_deliver;
    for (int runs = 0; !module.LostIds().empty() && runs < limit; ++runs) {
        module.QueryLostPlates();
        ++counts.to_empty;
    }
    return counts;
}

// Runs a case on a module whose camera holds the case's records, each with
// the image "IMG" and its id, and whose last id is the case's: pushes its ids
// and fetches until nothing is queued. Every held record must reach offline
// once and be asked for once; every other missed id must be asked for by
// three fetches and its drop logged once. asked: the SQL texts of the
// module's fetches so far.
template <class Module>
void RunUnheldIdsCase(const UnheldIdsCase& c, Module& module, PlateRecorder& offline,
                      const std::function<std::vector<std::string>()>& asked,
                      const LogFolder& log) {
    const std::set<int> held = HeldIds(c);
    for (int id : c.pushed)
        module.AddRecvPlateId(id);
    const std::vector<int> missed = module.LostIds();
    const FetchCounts fetches = FetchUntilEmpty(module, held, c.fetches_to_empty + 5);
    EXPECT_EQ(fetches.to_deliver, c.fetches_to_deliver);
    EXPECT_EQ(fetches.to_empty, c.fetches_to_empty);
    DrainWorker(2);

    std::map<int, int> delivered;
    for (const PlateCall& call : offline.Calls()) {
        const int id = static_cast<int>(call.record.uId);
        ++delivered[id];
        EXPECT_EQ(call.full_bytes, "IMG" + std::to_string(id)) << id;
    }
    const std::map<int, int> asks = AskCounts(asked());
    const std::string text = log.All();
    std::map<int, int> want_delivered;
    std::map<int, int> want_asked;
    std::map<int, int> got_asked;
    std::set<int> want_dropped;
    std::set<int> got_dropped;
    for (int id : missed) {
        const bool is_held = held.count(id) != 0;
        if (is_held)
            want_delivered[id] = 1;
        else
            want_dropped.insert(id);
        want_asked[id] = is_held ? 1 : 3;
        const auto a = asks.find(id);
        got_asked[id] = a == asks.end() ? 0 : a->second;
        const std::string line = "drop lost 车牌id:" + std::to_string(id) + "\n";
        const size_t first = text.find(line);
        if (first != std::string::npos) {
            got_dropped.insert(id);
            EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "dropped twice: " << id;
        }
    }
    EXPECT_EQ(delivered, want_delivered);
    EXPECT_EQ(got_asked, want_asked);
    EXPECT_EQ(got_dropped, want_dropped);
    EXPECT_TRUE(WaitUntil([] { return EveryPoolBufferIsFree(); }));
}

// On a module that has 2, 3 and 4 queued, of which its camera holds only 3:
// fetches whose reply does not come (while hold is in force, until release)
// change nothing, however many; answers count from then on, so 2 and 4 go
// with the third that lacks them.
template <class Module>
void ExpectOnlyAnsweredFetchesCount(Module& module, PlateRecorder& offline,
                                    const std::function<void()>& hold,
                                    const std::function<void()>& release,
                                    const std::function<std::vector<std::string>()>& asked) {
    ASSERT_EQ(module.LostIds(), (std::vector<int>{2, 3, 4}));
    hold();
    for (int i = 0; i < 4; ++i) {
        module.QueryLostPlates();
        EXPECT_EQ(module.LostIds(), (std::vector<int>{2, 3, 4})) << i;
    }
    release();
    EXPECT_EQ(AskCounts(asked())[4], 4);
    module.QueryLostPlates();
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 1; }));
    EXPECT_EQ(module.LostIds(), (std::vector<int>{2, 4}));
    module.QueryLostPlates();
    EXPECT_EQ(module.LostIds(), (std::vector<int>{2, 4}));
    module.QueryLostPlates();
    EXPECT_TRUE(module.LostIds().empty());
    EXPECT_EQ(offline.Count(), 1u);
}

}  // namespace kxtest
