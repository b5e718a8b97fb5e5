// The white-list statement layer against the fake SQL service.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "session/wlist/customer_info_db.h"
#include "session/wlist/white_list_convert.h"
#include "support/fake_sql_schemas.h"
#include "support/fake_sql_service.h"

namespace {

using namespace kxsdk::wlist;
using kxtest::FakeSqlService;

const char kAddress[] = "127.0.0.145";

// The zeroed record leaves its text fields empty, which the statements below write as NULL, and
// keeps the plate terminated, because strncpy stops one byte short of the field. A CustomerID of
// -1 means no owner.
KX_LPR_WLIST_VEHICLE Vehicle(const char* plate) {
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.PlateID, plate, sizeof(v.PlateID) - 1);
    v.CustomerID = -1;
    v.enable = 1;
    return v;
}

// The owner is put into id by hand before the record is converted into the same info.
vehicle_info_t Info(const KX_LPR_WLIST_VEHICLE& v) {
    vehicle_info_t info;
    info.id = v.CustomerID;
    vehicle_info_from_KX_LPR_WLIST_VEHICLE(info, &v);
    return info;
}

search_constraint_t C(const char* key, const char* value) {
    search_constraint_t c;
    c.key = key;
    c.value = value;
    return c;
}

class WhiteListDbTest : public ::testing::Test {
  protected:
    // The order matters: the port is known once the service has started, the tables must exist
    // before the client reads them, and the two cache loads need an open client. The maps passed
    // out here are dropped; the tests use the copies that db_ keeps.
    void SetUp() override {
        // Time zone settings hold for the whole process, and tzset makes the new value take
        // effect.
        setenv("TZ", "UTC", 1);
        tzset();
        // A short poll keeps the test with a silent service brief. The timings are shared by the
        // process, so TearDown puts them back.
        common::test_hook::mutable_timings().sql_poll_ms = 250;
        service_.reset(new FakeSqlService(kAddress));
        ASSERT_TRUE(service_->Start());
        ASSERT_TRUE(service_->Exec(kxtest::kWhiteListSchema));
        ASSERT_TRUE(db_.open(kAddress, service_->port(), "admin", "123456", "wlist").ok);
        std::map<tstring, data_type_info_t> types;
        ASSERT_TRUE(db_.get_data_type_info(types).ok);
        std::map<tstring, std::vector<std::pair<int, tstring>>> texts;
        ASSERT_TRUE(db_.get_common_data_map(texts).ok);
    }
    void TearDown() override {
        // The client closes while its service still exists.
        db_.close();
        service_.reset();
        common::test_hook::reset_timings();
    }
    // At least one statement must have been recorded, since back() on an empty list is undefined.
    std::string Last() { return service_->Statements().back(); }
    // Taken before and after a call, this shows whether a refusal happened before anything went
    // out.
    size_t Sent() { return service_->Statements().size(); }
    // With true the insert first looks the plate up and refuses one that is stored. That makes two
    // requests, a query and then the insert.
    ret_t Insert(const char* plate, int customer = -1) {
        KX_LPR_WLIST_VEHICLE v = Vehicle(plate);
        v.CustomerID = customer;
        vehicle_info_t info = Info(v);
        return db_.insert_vehicleinfo(info, true);
    }
    std::vector<std::string> Plates(const std::vector<vehicle_info_t>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.values.at("PlateID"));
        return out;
    }

    std::unique_ptr<FakeSqlService> service_;
    customer_info_db db_;
};

TEST_F(WhiteListDbTest, SchemaIsCachedAndOnlyIdentifiersKept) {
    // The cache holds every column whose name is an identifier, whatever its category. Names go
    // into statements unquoted, so one that carries SQL is dropped while loading.
    EXPECT_EQ(db_.data_type_map.count("Hidden"), 1u);
    EXPECT_EQ(db_.data_type_map.count("x); drop table tabvehicleinfo; --"), 0u);
    const auto keys = db_.GetVehicleKeys();
    // Just one category, 1, gets an entry; the columns of categories 0 and 2 checked below stay
    // out of it.
    ASSERT_EQ(keys.size(), 1u);
    const std::set<tstring>& names = keys.at(1);
    // Two columns share ShowIndex 11: only the first in name order counts.
    EXPECT_EQ(names.count("AAComment"), 1u);
    EXPECT_EQ(names.count("VehicleComment"), 0u);
    EXPECT_EQ(names.count("Hidden"), 0u);  // category 2
    EXPECT_EQ(names.count("Name"), 0u);    // category 0
    EXPECT_EQ(names.count("CustomerID"), 1u);
    EXPECT_EQ(names.count("keyIndex"), 1u);
    // A list of pairs rather than a map by id, because an id may occur more than once, as 1 does
    // for the colours.
    const auto& colours = db_.common_data_map.at("Color");
    ASSERT_EQ(colours.size(), 4u);  // duplicates stay, in reply order
    EXPECT_EQ(colours[1], std::make_pair(10, tstring("dark red")));
    EXPECT_EQ(db_.common_data_map.at("PlateType")[0].second, "\xCE\xDE");  // GB2312

    // A digit may follow but not lead, and a space or an empty text is refused.
    EXPECT_TRUE(customer_info_db::IsIdentifier("_a1"));
    EXPECT_FALSE(customer_info_db::IsIdentifier("1a"));
    EXPECT_FALSE(customer_info_db::IsIdentifier("a b"));
    EXPECT_FALSE(customer_info_db::IsIdentifier(""));
}

TEST_F(WhiteListDbTest, EmptyCachesStillKnowTheVehicleKeys) {
    customer_info_db fresh;
    // This object was never opened. The owner and the row key are in the set without any schema,
    // so they do not depend on what the service describes.
    EXPECT_EQ(fresh.GetVehicleKeys(),
              (std::map<int, std::set<tstring>>{{1, {"CustomerID", "keyIndex"}}}));
}

TEST_F(WhiteListDbTest, InsertFindLoadAndDeleteOneVehicle) {
    ASSERT_TRUE(Insert("A'1", 7).ok);
    // Columns stand in byte order, capitals before small letters. A quote in a value is doubled,
    // numbers are quoted like texts, and empty texts become NULL. keyIndex is left out, so the
    // database assigns it.
    EXPECT_EQ(Last(),
              "nonquery:insert into tabvehicleinfo (Color, CustomerID, PlateID, PlateType, "
              "VehicleCode, VehicleComment, enable, needAlarm, timeEnable, timeOverdue, timeSeg, "
              "usingTimeSeg) values ('0', '7', 'A''1', '0', NULL, NULL, '1', '0', NULL, NULL, "
              "NULL, '0')");
    int owner = 0;
    ASSERT_TRUE(db_.find_plateID("A'1", owner).ok);
    EXPECT_EQ(Last(), "query:select CustomerID from tabvehicleinfo where PlateID = 'A''1' limit 1");
    EXPECT_EQ(owner, 7);

    // Already stored, and an empty plate.
    ret_t r = Insert("A'1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kPlateAlreadyStored);
    // Unlike the duplicate above, which needs a query to be noticed, an empty plate is refused
    // with nothing sent.
    const size_t sent = Sent();
    EXPECT_FALSE(Insert("").ok);
    EXPECT_EQ(Sent(), sent);

    // Without an owner the vehicle is stored with -1.
    ASSERT_TRUE(Insert("B2").ok);
    vehicle_info_t loaded;
    ASSERT_TRUE(db_.load_vehicle_by_plateID("B2", loaded).ok);
    EXPECT_EQ(Last(), "query:select * from tabvehicleinfo where PlateID = 'B2'");
    EXPECT_EQ(loaded.id, -1);
    EXPECT_EQ(loaded.values.at("CustomerID"), "-1");
    // The database chose this key, so the test reads it back instead of assuming a number.
    const int key = std::atoi(loaded.values.at("keyIndex").c_str());
    vehicle_info_t by_id;
    ASSERT_TRUE(db_.load_vehicle_by_id(key, by_id).ok);
    EXPECT_EQ(Last(),
              "query:select * from tabvehicleinfo where keyIndex = '" + std::to_string(key) + "'");
    EXPECT_EQ(by_id.values.at("PlateID"), "B2");
    vehicle_info_t none;
    // Finding no row counts as a failure of the load.
    EXPECT_FALSE(db_.load_vehicle_by_code("nothing", none).ok);

    ASSERT_TRUE(db_.delete_vehicleinfo_by_id(key).ok);
    // The capital K does no harm, since SQLite compares column names without regard to case.
    EXPECT_EQ(Last(),
              "nonquery:DELETE FROM tabvehicleinfo where KeyIndex = '" + std::to_string(key) + "'");
    ASSERT_TRUE(db_.delete_vehicleinfo_by_plateID("A'1").ok);
    EXPECT_EQ(Last(), "nonquery:delete from tabvehicleinfo where PlateID = 'A''1'");
    EXPECT_EQ(service_->Select("select count(*) from tabvehicleinfo")[0][0], "0");
}

TEST_F(WhiteListDbTest, UpdatesChooseTheirColumns) {
    ASSERT_TRUE(Insert("C3").ok);
    KX_LPR_WLIST_VEHICLE v = Vehicle("C3");
    v.needAlarm = 1;  // read-only for the updates by plate and code
    v.Color = 2;
    std::strcpy(v.VehicleCode, "K'9");
    vehicle_info_t info = Info(v);
    ASSERT_TRUE(db_.update_vehicleinfo_by_plateID(info).ok);
    // PlateID is missing from the set list because it is the condition. needAlarm and CustomerID
    // are missing because this update leaves them alone.
    EXPECT_EQ(Last(),
              "nonquery:update tabvehicleinfo set Color = '2', PlateType = '0', VehicleCode = "
              "'K''9', VehicleComment = NULL, enable = '1', timeEnable = NULL, timeOverdue = NULL, "
              "timeSeg = NULL, usingTimeSeg = '0' where PlateID = 'C3'");
    // needAlarm is still the 0 of the insert, although info carries 1.
    EXPECT_EQ(service_->Select("select Color, needAlarm, VehicleCode from tabvehicleinfo")[0],
              (std::vector<std::string>{"2", "0", "K'9"}));

    info.values["Color"] = "1";
    ASSERT_TRUE(db_.update_vehicleinfo_by_code(info).ok);
    EXPECT_NE(Last().find(" where VehicleCode = 'K''9'"), std::string::npos);
    // In the set list VehicleCode would be followed by a comma, as enable comes after it. The
    // condition ends the statement, so finding no comma proves that the code is used for the
    // condition alone.
    EXPECT_EQ(Last().find("VehicleCode = 'K''9',"), std::string::npos);

    // By id writes read-only columns too.
    vehicle_info_t stored;
    ASSERT_TRUE(db_.load_vehicle_by_plateID("C3", stored).ok);
    // The update by id finds its row by this value, so it is copied over from the stored row.
    info.values["keyIndex"] = stored.values.at("keyIndex");
    ASSERT_TRUE(db_.update_vehicleinfo_by_id(info).ok);
    EXPECT_NE(Last().find("needAlarm = '1'"), std::string::npos);
    EXPECT_EQ(service_->Select("select needAlarm from tabvehicleinfo")[0][0], "1");

    // Nothing to set: nothing sent, success.
    vehicle_info_t bare;
    // Without the condition column and the read-only one no column is left, and an update with an
    // empty set list would not be valid SQL.
    bare.values["PlateID"] = "C3";
    bare.values["needAlarm"] = "1";
    const size_t sent = Sent();
    EXPECT_TRUE(db_.update_vehicleinfo_by_plateID(bare).ok);
    EXPECT_EQ(Sent(), sent);
}

TEST_F(WhiteListDbTest, ClearingReportsBothStatements) {
    ASSERT_TRUE(Insert("D4").ok);
    ASSERT_TRUE(service_->Exec("insert into tabcustomerinfo values (1, 'n', 'c', 'x')"));
    ASSERT_TRUE(db_.delete_all_rows().ok);
    const auto statements = service_->Statements();
    EXPECT_EQ(statements[statements.size() - 2], "nonquery:DELETE FROM tabvehicleinfo");
    EXPECT_EQ(statements.back(), "nonquery:DELETE FROM tabcustomerinfo");
    // A refused first statement is a failure, though the second runs.
    service_->ReplyWith("failed:locked");
    ret_t r = db_.delete_all_rows();
    EXPECT_FALSE(r.ok);
    // A refusal by the service has err 0 and lets the sequence go on. A lost connection has its
    // own code and stops it.
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(Last(), "nonquery:DELETE FROM tabcustomerinfo");
}

// Keys are placed in the condition unquoted, so they must be known columns. Values become quoted
// literals, or are turned into ids for columns with a list of texts. One bad key refuses the whole
// search, even next to a good one.
TEST_F(WhiteListDbTest, SearchConditions) {
    struct Case {
        // 0 finds the value anywhere in a plain column, with % and _ escaped so that they stand
        // for themselves; 1 asks for equality. An enumerated column is compared by id in both
        // cases.
        SEARCH_TYPE type;
        std::vector<search_constraint_t> c;
        bool ok;
        std::string condition;
    } cases[] = {
        {0, {}, true, ""},
        {0, {C("PlateID", "A1")}, true, " where PlateID like '%A1%' escape '\\'"},
        {1,
         {C("PlateID", "A'1"), C("VehicleCode", "k")},
         true,
         " where PlateID = 'A''1' and VehicleCode = 'k'"},
        {0, {C("PlateID", "5%_")}, true, " where PlateID like '%5\\%\\_%' escape '\\'"},
        // Enumerations compare ids whole: "red" is in the texts of 1, 10 and 1.
        {0, {C("Color", "red")}, true, " where (Color = 1 or Color = 10 or Color = 1)"},
        {1, {C("Color", "blue"), C("PlateID", "x")}, true, " where Color = 2 and PlateID = 'x'"},
        // A value in no text drops the constraint.
        {0, {C("Color", "green")}, true, ""},
        {0, {C("PlateID", "') OR (1")}, true, " where PlateID like '%'') OR (1%' escape '\\'"},
        // Unknown or hostile keys refuse.
        {0, {C("Unknown", "x")}, false, ""},
        {0, {C("PlateID) OR (1", "x")}, false, ""},
        {0, {C("keyIndex", "1"), C("1=1 --", "x")}, false, ""},
    };
    for (const Case& c : cases) {
        // The old text shows that the call replaces its output, also when there is no constraint
        // and the result is empty.
        tstring condition = "stale";
        EXPECT_EQ(db_.get_search_constraints(c.type, c.c, condition), c.ok) << c.condition;
        if (c.ok) {
            EXPECT_EQ(condition, c.condition);
        }
    }
}

TEST_F(WhiteListDbTest, CountAndLoadPages) {
    for (int i = 0; i < 30; ++i) {
        KX_LPR_WLIST_VEHICLE v = Vehicle(("P" + std::to_string(i)).c_str());
        // Every third plate, P0, P3 up to P27, gets colour 10, which makes ten of them. The other
        // twenty get colour 2.
        v.Color = i % 3 == 0 ? 10 : 2;
        vehicle_info_t info = Info(v);
        ASSERT_TRUE(db_.insert_vehicleinfo(info, false).ok);
    }
    int count = -1;
    ASSERT_TRUE(db_.get_vehicle_count(count, 0, {}).ok);
    EXPECT_EQ(Last(), "query:select count(*) as num from tabvehicleinfo");
    EXPECT_EQ(count, 30);
    // "dark" occurs only in the text of colour 10, so ten rows match.
    ASSERT_TRUE(db_.get_vehicle_count(count, 0, {C("Color", "dark")}).ok);
    EXPECT_EQ(count, 10);
    // Taken as SQL this would match all 30 rows. As a quoted literal it matches no plate.
    ASSERT_TRUE(db_.get_vehicle_count(count, 0, {C("PlateID", "' or '1'='1")}).ok);
    EXPECT_EQ(count, 0);
    const size_t sent = Sent();
    EXPECT_FALSE(db_.get_vehicle_count(count, 0, {C("no such", "x")}).ok);
    EXPECT_EQ(Sent(), sent);

    std::vector<vehicle_info_t> rows;
    limit_t page;
    // Type 2 uses both numbers: skip 20 rows, then take 5. The keys grow in the order of
    // insertion, so the page is P20 to P24.
    page.type = 2;
    page.start = 20;
    page.count = 5;
    // A sort of 0 with no column falls back to keyIndex ascending, which gives pages a fixed
    // order.
    ASSERT_TRUE(db_.load_vehicle(rows, page, 0, {}, sort_t(0, "")).ok);
    EXPECT_EQ(Last(),
              "query:select AAComment, Color, CustomerID, PlateID, PlateType, VehicleCode, "
              "enable, keyIndex, needAlarm, timeEnable, timeOverdue, timeSeg, usingTimeSeg from "
              "tabvehicleinfo order by keyIndex asc limit 20, 5");
    EXPECT_EQ(Plates(rows), (std::vector<std::string>{"P20", "P21", "P22", "P23", "P24"}));
    EXPECT_EQ(rows[0].id, -1);

    rows.clear();
    limit_t one;
    // Type 0 becomes "limit 1".
    one.type = 0;
    ASSERT_TRUE(db_.load_vehicle(rows, one, 1, {C("Color", "blue")}, sort_t(2, "PlateID")).ok);
    EXPECT_NE(Last().find(" where Color = 2 order by PlateID desc limit 1"), std::string::npos);
    // Plates sort as text, so P9 would come first in descending order, but 9 is divisible by 3 and
    // has colour 10. P8 is the highest blue one.
    EXPECT_EQ(Plates(rows), std::vector<std::string>{"P8"});

    rows.clear();
    // The sort column goes into the statement unquoted too, so a name that is no identifier is
    // refused.
    EXPECT_FALSE(db_.load_vehicle(rows, one, 0, {}, sort_t(1, "PlateID; drop")).ok);
    limit_t broken;
    broken.type = 2;
    broken.valid = false;
    EXPECT_FALSE(db_.load_vehicle(rows, broken, 0, {}, sort_t(0, "")).ok);
    // The two successful loads are the only statements since the count was taken; the refused
    // count and both refused loads sent nothing.
    EXPECT_EQ(Sent(), sent + 2);
    // A limit left at its defaults loads all matching rows.
    limit_t all;
    ASSERT_TRUE(db_.load_vehicle(rows, all, 0, {C("PlateID", "P1")}, sort_t(1, "PlateID")).ok);
    EXPECT_EQ(rows.size(), 11u);  // P1, P10..P19
    // A load that finds nothing is not ok.
    rows.clear();
    // This differs from counting, where no match is a success with 0.
    EXPECT_FALSE(db_.load_vehicle(rows, all, 1, {C("PlateID", "none")}, sort_t(0, "")).ok);
}

TEST_F(WhiteListDbTest, ImportInChunksOfThreeHundred) {
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    // One row more than a chunk holds, so the import needs two statements: I0 to I299, then I300
    // alone.
    for (int i = 0; i < 301; ++i) {
        KX_LPR_WLIST_VEHICLE v = Vehicle(("I" + std::to_string(i)).c_str());
        v.CustomerID = i % 2 == 0 ? 5 : -1;  // owners alternate
        vehicles.push_back(v);
    }
    std::vector<KX_LPR_WLIST_ROW> rows;
    // The rows point into the vector of vehicles, which must not grow from here on. Changes made
    // to a vehicle later are seen through its row.
    for (auto& v : vehicles)
        rows.push_back(KX_LPR_WLIST_ROW{nullptr, &v});
    // The sevens are a mark: they are still there after a successful import, so results are not
    // filled in for rows that went well.
    std::vector<KX_LPR_WLIST_IMPORT_RESULT> results(rows.size(), KX_LPR_WLIST_IMPORT_RESULT{7, 7});
    const size_t before = Sent();
    ASSERT_TRUE(db_.insert_vehicles(301, rows.data(), results.data()).ok);
    const auto statements = service_->Statements();
    ASSERT_EQ(statements.size(), before + 2);
    const std::string& second = statements.back();
    // A chunk travels as one message with its own transaction. 300 is even, so this row has owner
    // 5.
    EXPECT_EQ(second,
              "nonquery:BEGIN TRANSACTION;INSERT OR REPLACE INTO tabvehicleinfo (Color,CustomerID,"
              "PlateID,PlateType,VehicleCode,VehicleComment,enable,needAlarm,timeEnable,"
              "timeOverdue,timeSeg,usingTimeSeg) values ('0','5','I300','0',NULL,NULL,'1','0',NULL,"
              "NULL,NULL,'0');END TRANSACTION");
    EXPECT_EQ(service_->Select("select count(*) from tabvehicleinfo")[0][0], "301");
    // Each row keeps its own owner: nothing carries over from the row before.
    EXPECT_EQ(service_->Select("select CustomerID from tabvehicleinfo where PlateID = 'I1'")[0][0],
              "-1");
    EXPECT_EQ(service_->Select("select CustomerID from tabvehicleinfo where PlateID = 'I2'")[0][0],
              "5");
    EXPECT_EQ(results[0].ok, 7);

    // A row without a plate is refused alone; the others are stored.
    std::memset(vehicles[3].PlateID, 0, sizeof(vehicles[3].PlateID));
    std::strcpy(vehicles[4].PlateID, "Q'4");
    // Ten rows go out as one chunk. The call reports failure for row 3, yet row 4 is stored with
    // its quote intact.
    ret_t r = db_.insert_vehicles(10, rows.data(), results.data());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kImportRowWithoutPlate);
    EXPECT_EQ(service_->Select("select count(*) from tabvehicleinfo where PlateID = 'Q''4'")[0][0],
              "1");

    // A missing vehicle record: that chunk is not sent, the next one is.
    rows[5].vehicle = nullptr;
    const size_t sent = Sent();
    r = db_.insert_vehicles(301, rows.data(), results.data());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Sent(), sent + 1);
    // An import of no rows is reported as a failure and sends nothing.
    EXPECT_FALSE(db_.insert_vehicles(0, rows.data(), results.data()).ok);
    EXPECT_EQ(Sent(), sent + 1);
}

TEST_F(WhiteListDbTest, LostConnectionStopsSequences) {
    const size_t before = service_->Frames().size();
    // From here the service takes requests but does not answer them.
    service_->Hold(true);
    // The lookup of the plate gets no answer, so the insert that should follow is not sent.
    ret_t r = Insert("E5");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kConnectionLost);
    EXPECT_TRUE(customer_info_db::parse_db_ret(r));
    r = db_.delete_all_rows();
    EXPECT_EQ(r.err, kConnectionLost);
    // The stuck socket was replaced; its login got no answer either, so no
    // delete went out. Unanswered, the login may still be on its way to the
    // service when the call gives up.
    ASSERT_TRUE(service_->WaitForFrames(before + 2, std::chrono::milliseconds(5000)));
    EXPECT_EQ(service_->Statements().back(),
              "query:select CustomerID from tabvehicleinfo where PlateID = 'E5' limit 1");
    EXPECT_EQ(service_->Frames().back().substr(0, 5), "open:");
}

}  // namespace
