// The plate-record store against the fake SQL service.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/settings.h"
#include "session/wlist/plate_record.h"
#include "support/fake_sql_service.h"

namespace {

using kxsdk::wlist::CPlateRecordItem;
using kxsdk::wlist::platerecord_interface;
using kxsdk::wlist::ret_t;
using kxtest::FakeSqlService;

const char kAddress[] = "127.0.0.109";

// Each vector gets one entry per delivered row, so an index means the same row in all four.
// Callback appends and nothing here clears, so a test assigns a fresh Rows() before it compares
// the rows of a further query.
struct Rows {
    std::vector<int> ids;
    std::vector<bool> has_id;
    std::vector<std::string> structs;
    std::vector<bool> offline;
    static void Callback(CPlateRecordItem& item, void* user) {
        auto* self = static_cast<Rows*>(user);
        self->ids.push_back(item.GetID());
        self->has_id.push_back(item.HasID());
        self->structs.push_back(item.GetIvsStruct());
        self->offline.push_back(item.GetIvsOffline());
    }
};

// Gives each test its own service, table and open store. The service must be running before
// OpenDb, which needs its port, and the poll time is set before either of them exists.
class PlateRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        common::test_hook::mutable_timings().sql_poll_ms = 250;
        service_.reset(new FakeSqlService(kAddress));
        ASSERT_TRUE(service_->Start());
        ASSERT_TRUE(service_->Exec(
            "create table ivs_result (id integer primary key, ivs_struct text, ivs_path text,"
            " ivs_offline integer, ivs_time integer, ivs_license text);"));
        // Times relative to the service's clock: 1, 2 recent; 3 old; 4..6 recent.
        const char* rows[] = {
            "(1, 'AAAA', '/p/1', 0, strftime('%s','now') - 60, 'A12345')",
            "(2, 'BBBB', '/p/2', 1, strftime('%s','now') - 30, 'B1''2')",
            "(3, 'CCCC', '/p/3', 1, strftime('%s','now') - 40000, 'C100%')",
            "(4, 'DDDD', '', 2, strftime('%s','now'), 'C1x0')",
            "(5, 'EEEE', '', 1, 1704067200, 'E_1')",
            "(6, 'FFFF', '', 0, 1704153600, 'EX1')",
        };
        // Rows 5 and 6 have fixed times, 2024-01-01 and 2024-01-02 at 00:00:00 UTC, so searches
        // between absolute dates find them whatever the clock says. The doubled quote in row 2 is
        // SQL escaping; the stored plate is B1'2. Row 4 has an offline value of 2, which tells
        // "equal to 1" from "not zero".
        for (const char* r : rows)
            ASSERT_TRUE(service_->Exec(std::string("insert into ivs_result values ") + r));
        ASSERT_TRUE(store_.OpenDb(kAddress, service_->port()).ok);
    }
    void TearDown() override {
        // The store is closed while its service still exists. The timings outlive the fixture, so
        // without the reset the 250 would carry over into later tests.
        store_.CloseDb();
        service_.reset();
        common::test_hook::reset_timings();
    }
    // The newest statement the service received. Read it before the next store call; a call that
    // the store refuses leaves the earlier statement in place.
    std::string Last() { return service_->Statements().back(); }

    std::unique_ptr<FakeSqlService> service_;
    platerecord_interface store_;
    Rows rows_;
};

TEST_F(PlateRecordTest, UsesTheAccountSetting) {
    const std::string login =
        "open:" + common::settings().sql_user + "," + common::settings().sql_password;
    EXPECT_EQ(service_->Frames()[0], login);
}

TEST_F(PlateRecordTest, ByIdAndByIds) {
    ASSERT_TRUE(store_.QueryByID(&Rows::Callback, &rows_, 2).ok);
    EXPECT_EQ(Last(), "query:select * from ivs_result where id = 2");
    EXPECT_EQ(rows_.ids, std::vector<int>({2}));
    EXPECT_EQ(rows_.structs[0], "BBBB");
    EXPECT_TRUE(rows_.offline[0]);

    const int ids[] = {5, 6, 7};
    rows_ = Rows();
    ASSERT_TRUE(store_.QueryByIDS(&Rows::Callback, &rows_, ids, 3).ok);
    EXPECT_EQ(Last(), "query:select * from ivs_result where id = 5  or id = 6 or id = 7");
    EXPECT_EQ(rows_.ids, std::vector<int>({5, 6}));
    ASSERT_TRUE(store_.QueryByIDS(&Rows::Callback, &rows_, ids, 1).ok);
    EXPECT_EQ(Last(), "query:select * from ivs_result where id = 5");
    // A count of 0, a null id array and a null callback are refused before anything is sent, which
    // the unchanged statement count proves.
    const size_t sent = service_->Statements().size();
    EXPECT_FALSE(store_.QueryByIDS(&Rows::Callback, &rows_, ids, 0).ok);
    EXPECT_FALSE(store_.QueryByIDS(&Rows::Callback, &rows_, nullptr, 2).ok);
    EXPECT_FALSE(store_.Query("select 1", nullptr, nullptr).ok);
    EXPECT_EQ(service_->Statements().size(), sent);
    // No row: not ok, not lost.
    ret_t r = store_.QueryByID(&Rows::Callback, &rows_, 99);
    // err tells an empty result from a dead connection: both give ok as false, but here err stays
    // 0 instead of kConnectionLost.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, 0);
}

// A row without an id column carries no id: the record's own one counts.
TEST_F(PlateRecordTest, AnIdOnlyFromAnIdColumn) {
    const int ids[] = {2, 5};
    struct Case {
        std::set<std::string> omitted;
        std::vector<int> ids;
        std::vector<bool> has_id;
    } cases[] = {
        {{}, {2, 5}, {true, true}},
        {{"id"}, {0, 0}, {false, false}},
    };
    for (const Case& c : cases) {
        // The omission lasts until the next call, so QueryMaxID after the loop runs with id still
        // left out. Without that column GetID gives 0 and HasID false, while the other fields
        // still match their rows.
        service_->OmitColumns(c.omitted);
        rows_ = Rows();
        ASSERT_TRUE(store_.QueryByIDS(&Rows::Callback, &rows_, ids, 2).ok);
        EXPECT_EQ(rows_.ids, c.ids);
        EXPECT_EQ(rows_.has_id, c.has_id);
        EXPECT_EQ(rows_.structs, (std::vector<std::string>{"BBBB", "EEEE"}));
        EXPECT_EQ(rows_.offline, (std::vector<bool>{true, true}));
    }
    // The max id is its own column.
    EXPECT_EQ(store_.QueryMaxID(), 6);
}

TEST_F(PlateRecordTest, RecentAboveAnIdNewestAndMax) {
    // The window is 29400 seconds, or 8 hours 10 minutes. Row 1 is recent but fails id > 1, row 3
    // is 40000 seconds old and rows 5 and 6 lie at their fixed dates, which leaves 2 and 4.
    ASSERT_TRUE(store_.QueryByStartTimeAndID(&Rows::Callback, &rows_, 29400, 1).ok);
    EXPECT_EQ(Last(),
              "query:select * from ivs_result where ivs_time > ( (select "
              "strftime('%s',datetime()) as time_now) - 29400 ) and id > 1 limit 0, 100");
    EXPECT_EQ(rows_.ids, std::vector<int>({2, 4}));

    rows_ = Rows();
    // Nearest goes by id and not by time: row 6 comes first although row 4 has a later ivs_time.
    ASSERT_TRUE(store_.QueryNearestByCount(&Rows::Callback, &rows_, 2).ok);
    EXPECT_EQ(Last(), "query:select * from ivs_result order by id desc limit 0, 2");
    EXPECT_EQ(rows_.ids, std::vector<int>({6, 5}));

    EXPECT_EQ(store_.QueryMaxID(), 6);
    EXPECT_EQ(Last(), "query:select max(id) as MaxID from ivs_result");
    ASSERT_TRUE(service_->Exec("delete from ivs_result"));
    // Over an empty table max(id) yields NULL, which comes out as 0.
    EXPECT_EQ(store_.QueryMaxID(), 0);
}

TEST_F(PlateRecordTest, SearchByTimeAndPlate) {
    // The same condition text is expected in the row query and in the count. An empty string and a
    // null pointer both leave a bound out. Both ends are inclusive: rows 5 and 6 sit exactly on
    // the limits of the fourth case. Unescaped, "E_" would also match EX1 and "0%" would also
    // match C1x0. In the last case datetime gets text that is no date and yields NULL, and a
    // comparison with NULL selects no row.
    struct Case {
        const char* begin;
        const char* end;
        const char* plate;
        std::string condition;
        std::vector<int> ids;
    } cases[] = {
        {"", "", "", "", {1, 2, 3, 4, 5, 6}},
        {nullptr, nullptr, "B1'2", " where ivs_license like '%B1''2%' escape '\\'", {2}},
        {"",
         "2024-01-01 12:00:00",
         nullptr,
         " where ivs_time <= (select strftime('%s',datetime('2024-01-01 12:00:00')) as time_end)",
         {5}},
        {"2024-01-01 00:00:00",
         "2024-01-02 00:00:00",
         "E",
         " where ivs_time >= (select strftime('%s',datetime('2024-01-01 00:00:00')) as "
         "time_begin) and ivs_time <= (select strftime('%s',datetime('2024-01-02 00:00:00')) as "
         "time_end) and ivs_license like '%E%' escape '\\'",
         {5, 6}},
        // Wildcards of the caller match only themselves.
        {nullptr, nullptr, "E_", " where ivs_license like '%E\\_%' escape '\\'", {5}},
        {nullptr, nullptr, "0%", " where ivs_license like '%0\\%%' escape '\\'", {3}},
        // A quote cannot end the literal.
        {"') or (1",
         nullptr,
         nullptr,
         " where ivs_time >= (select strftime('%s',datetime(''') or (1')) as time_begin)",
         {}},
    };
    for (const Case& c : cases) {
        rows_ = Rows();
        store_.QueryByTimeAndPlate(&Rows::Callback, &rows_, c.begin, c.end, c.plate, 0, 100);
        EXPECT_EQ(Last(), "query:select * from ivs_result" + c.condition + " limit 0, 100");
        EXPECT_EQ(rows_.ids, c.ids) << c.condition;
        EXPECT_EQ(store_.QueryCountByTimeAndPlate(c.begin, c.end, c.plate),
                  static_cast<int>(c.ids.size()));
        EXPECT_EQ(Last(), "query:select count(*) as TotalCount from ivs_result" + c.condition);
    }
    // Paging: from 2, to 4.
    rows_ = Rows();
    // The end is exclusive and is sent as a row count, 4 - 2 = 2, so offsets 2 and 3 give ids 3
    // and 4.
    ASSERT_TRUE(store_.QueryByTimeAndPlate(&Rows::Callback, &rows_, "", "", "", 2, 4).ok);
    EXPECT_EQ(rows_.ids, std::vector<int>({3, 4}));
    EXPECT_EQ(Last(), "query:select * from ivs_result limit 2, 2");
    // A statement past the limit is refused, not cut.
    const size_t sent = service_->Statements().size();
    const std::string huge(10100, 'x');
    EXPECT_FALSE(
        store_.QueryByTimeAndPlate(&Rows::Callback, &rows_, "", "", huge.c_str(), 0, 1).ok);
    // A refused count gives 0, which a caller cannot tell from a search without matches.
    EXPECT_EQ(store_.QueryCountByTimeAndPlate("", "", huge.c_str()), 0);
    EXPECT_EQ(service_->Statements().size(), sent);
}

TEST_F(PlateRecordTest, OfflineRecords) {
    EXPECT_EQ(store_.QueryOfflineCountByTime("", ""), 3);
    EXPECT_EQ(Last(), "query:select count(*) as TotalCount from ivs_result where ivs_offline = 1");
    ASSERT_TRUE(store_.QueryOfflineByTime(&Rows::Callback, &rows_, nullptr, nullptr, 1, 3).ok);
    EXPECT_EQ(Last(), "query:select * from ivs_result where ivs_offline = 1 limit 1, 2");
    EXPECT_EQ(rows_.ids, std::vector<int>({3, 5}));
    EXPECT_EQ(store_.QueryOfflineCountByTime("2023-12-31 00:00:00", ""), 3);
    EXPECT_EQ(Last(),
              "query:select count(*) as TotalCount from ivs_result where ivs_time >= (select "
              "strftime('%s',datetime('2023-12-31 00:00:00')) as time_begin) and ivs_offline = 1");
    // The end equals the time of row 5, which therefore counts; the offline rows 2 and 3 are
    // later.
    EXPECT_EQ(store_.QueryOfflineCountByTime("", "2024-01-01 00:00:00"), 1);
}

TEST_F(PlateRecordTest, LongStructsAreCutAndLostConnectionsReported) {
    ASSERT_TRUE(service_->Exec("update ivs_result set ivs_struct = '" + std::string(600, 'S') +
                               "' where id = 1"));
    ASSERT_TRUE(store_.QueryByID(&Rows::Callback, &rows_, 1).ok);
    EXPECT_EQ(rows_.structs[0], std::string(511, 'S'));

    // Nothing in this test releases the hold, so a check that needs an answer must come before it.
    // The last two calls return a plain int, so a lost connection looks like an empty table there.
    service_->Hold(true);
    ret_t r = store_.QueryByID(&Rows::Callback, &rows_, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kxsdk::wlist::kConnectionLost);
    EXPECT_EQ(store_.QueryMaxID(), 0);
    EXPECT_EQ(store_.QueryOfflineCountByTime("", ""), 0);
}

}  // namespace
