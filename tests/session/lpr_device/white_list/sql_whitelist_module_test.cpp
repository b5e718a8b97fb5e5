// The white list and stored records of a camera with an SQL service: the
// session against the fake camera, its services on free ports of the same
// address (the module is pointed at them in place of 5566 and 5567).
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/backlog.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "crypto/base64.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/white_list/lpr_whitelist_moudle.h"
#include "session/lpr_device/white_list/unheld_ids.h"
#include "session/lpr_device/results_fixture.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fake_camera_wlist.h"
#include "support/fake_sql_schemas.h"
#include "support/fake_sql_service.h"
#include "support/lock_holding_caller.h"
#include "support/log_folder.h"
#include "support/pool_check.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::LprWhiteListMoudle;
using kxtest::FakeSqlService;
using kxtest::PlateRecorder;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

const char kAddress[] = "127.0.0.146";

// Collects what the white-list loads deliver. The mutex guards both vectors, since the callback
// may run on another thread than the one reading them; the cases check that a load calls back on
// its caller's thread.
struct Loaded {
    std::mutex mutex;
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    std::vector<std::thread::id> threads;
    static void Callback(KXLPRC_WLIST_CB_TYPE type, const KX_LPR_WLIST_VEHICLE* v,
                         const KX_LPR_WLIST_CUSTOMER* c, void* user) {
        EXPECT_EQ(type, KXLPRC_WLIST_CB_TYPE_VEHICLE);
        EXPECT_EQ(c, nullptr);
        auto* self = static_cast<Loaded*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        // Stored by value, so the case can still read the vehicle after the callback has returned.
        self->vehicles.push_back(*v);
        self->threads.push_back(std::this_thread::get_id());
    }
    // Hands out the plates gathered since the last call and empties the vehicle list, so each
    // check sees just the loads made after the previous one. The thread ids are kept, which means
    // threads[0] stays the thread of the very first load.
    std::vector<std::string> Plates() {
        std::lock_guard<std::mutex> g(mutex);
        std::vector<std::string> out;
        for (const auto& v : vehicles)
            out.push_back(v.PlateID);
        vehicles.clear();
        return out;
    }
};

// A vehicle with every byte zeroed before the fields are set, so that what a case leaves alone has
// a known value. The copy stops one byte short of the field, which keeps the terminating zero even
// for a plate that is too long.
KX_LPR_WLIST_VEHICLE Vehicle(const char* plate) {
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.PlateID, plate, sizeof(v.PlateID) - 1);
    v.CustomerID = -1;
    v.enable = 1;
    return v;
}

// Encodes by length and not up to a zero byte, because the binary records passed in contain zeros.
// The encoder's buffer belongs to the caller and is released with free once it is copied.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    std::free(t);
    return out;
}

// Each case gets two SQL services, one for the white list and one for the stored records, a camera
// that supplies plate pushes and images, and a logged-in session whose module talks to all three.
// The timings are shortened so that a failed wait costs little.
class SqlWhiteListTest : public ::testing::Test {
  protected:
    // The order matters: the services must be listening before their ports can be handed to the
    // module, and their tables must exist before the session is used.
    void SetUp() override {
        // Pins the process to one time zone, so that time values do not depend on the machine;
        // tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        auto& t = common::test_hook::mutable_timings();
        t.keepalive_period_ms = 600000;
        t.http_timeout_ms = 2000;
        t.heartbeat_period_ms = 200;
        t.connect_wait_ms = 1000;
        t.request_second_ms = 50;
        t.dispatch_delay_second_ms = 60;
        t.sql_poll_ms = 500;  // room for slow (sanitizer) builds; a silent service costs 2 s
        // Ten minutes is longer than a case lasts, so the timer starts no fetch by itself. Cases
        // that want the timer lower this before they set the offline callback; the others call
        // QueryLostPlates and know exactly how many fetches ran.
        t.lost_fetch_period_ms = 600000;
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        wlist_db_.reset(new FakeSqlService(kAddress));
        records_db_.reset(new FakeSqlService(kAddress));
        ASSERT_TRUE(wlist_db_->Start());
        ASSERT_TRUE(records_db_->Start());
        // The services pick free ports, known after Start; they are put in place here, before the
        // session logs in and its module is built.
        common::test_hook::mutable_switches().sql_wlist_port = wlist_db_->port();
        common::test_hook::mutable_switches().sql_record_port = records_db_->port();
        ASSERT_TRUE(wlist_db_->Exec(kxtest::kWhiteListSchema));
        ASSERT_TRUE(records_db_->Exec(kxtest::kRecordSchema));
        kxtest::FakeCameraOptions options;
        options.address = kAddress;
        options.tcp_port = 0;
        camera_.reset(new kxtest::FakeCamera(options));
        ASSERT_TRUE(camera_->Start());
        results_.reset(new kxtest::FakeCameraResults(camera_->framed()));
        images_.reset(new kxtest::FakeCameraWhiteList(camera_->framed()));
        session_ = std::make_shared<kxsdk::session::lpr_device>();
        session_->SetTcpPort(camera_->tcp_port());
        handle_ = session_->Login(kAddress, camera_->http_port(), "admin", "123456");
        ASSERT_NE(handle_, 0);
        ASSERT_TRUE(camera_->framed().WaitForAccepted(1, milliseconds(3000)));
        // With 0 the session builds the module that works over SQL, which the cast below confirms.
        session_->GeneratorModule(0);
        // Registers the session under its handle, so that the KxLPRClient functions, which take
        // the handle, can be used in a case as well.
        ASSERT_TRUE(kxsdk::session::SessionManager::instance()->put_session(handle_, session_));
        module_ = std::dynamic_pointer_cast<LprWhiteListMoudle>(session_->GetBaseWhiteListMoudle());
        ASSERT_NE(module_, nullptr);
        module_->WhiteListSetQueryCallBack(&Loaded::Callback, &loaded_);
    }
    // Takes things down in the reverse of their use: blocked callbacks are freed, the session
    // ends, the dispatcher stops, and the fakes go last. Members a case has already reset are
    // harmless here, since the session is tested for null and resetting an empty pointer does
    // nothing.
    void TearDown() override {
        // A callback still blocked on the application's lock would hold its worker, and stopping
        // the dispatcher could then wait on it; so the lock is let go before anything else.
        app_.Release();
        module_.reset();
        if (session_) {
            kxsdk::session::SessionManager::instance()->Close(handle_);
            session_->Unlogin();
            session_.reset();
        }
        CMultiDispatch::GetInstance()->Stop();
        CMultiDispatch::ClearInstance();
        kxsdk::session::SessionManager::instance()->CleanUp();
        // The camera's thread stops first: its answers call into the fakes below.
        camera_.reset();
        images_.reset();
        results_.reset();
        wlist_db_.reset();
        records_db_.reset();
        // The timings are shared by the whole process, so they are put back for the tests that run
        // after this one.
        common::test_hook::reset_timings();
    }
    // A stored record: ivs_struct is the base64 of a 168-byte record whose own
    // id field is 0 (the row's id is put in on delivery), or the row's id
    // while records_carry_ids_.
    void AddRecord(int id, const std::string& license, int seconds_ago, bool offline = false,
                   const std::string& image = "") {
        // The record is binary and travels as text in the ivs_struct column, hence the base64.
        const std::string data = B64(kxtest::PlateRecord(records_carry_ids_ ? id : 0, license));
        // The columns are the id, the encoded record, an empty text, the offline flag, the time in
        // seconds since the epoch and the plate. The service's own clock supplies the time, so
        // seconds_ago is measured against the same clock as the time window of a query.
        ASSERT_TRUE(records_db_->Exec("insert into ivs_result values (" + std::to_string(id) +
                                      ", '" + data + "', '', " + (offline ? "1" : "0") +
                                      ", strftime('%s','now') - " + std::to_string(seconds_ago) +
                                      ", '" + license + "')"));
        // The image is given to the camera's framed channel and not to the SQL store, because the
        // module fetches the two from different places. Without an image text the record is
        // delivered with no full image.
        if (!image.empty())
            images_->AddRecord(id, license, image);
    }
    // The last statement the white-list service received, with its "query:" prefix. At least one
    // must have been sent, as back() on an empty list is undefined.
    std::string LastWlist() { return wlist_db_->Statements().back(); }

    std::unique_ptr<FakeSqlService> wlist_db_;
    std::unique_ptr<FakeSqlService> records_db_;
    std::unique_ptr<kxtest::FakeCamera> camera_;
    std::unique_ptr<kxtest::FakeCameraResults> results_;
    std::unique_ptr<kxtest::FakeCameraWhiteList> images_;
    std::shared_ptr<kxsdk::session::lpr_device> session_;
    std::shared_ptr<LprWhiteListMoudle> module_;
    Loaded loaded_;
    int handle_ = 0;
    bool records_carry_ids_ = false;
    // Outlives the dispatcher, which its callbacks run on.
    kxtest::LockHoldingCaller app_;
};

// Takes two vehicles through insert, load, update and delete. The calls are synchronous, so each
// result can be checked right after its call, through the module or directly in the service's
// tables.
TEST_F(SqlWhiteListTest, VehiclesEndToEnd) {
    // The quote in the plate shows that values are escaped: unescaped, it would end the SQL text
    // early and the statements using this plate would fail.
    KX_LPR_WLIST_VEHICLE a = Vehicle("A'1");
    // This value does not survive: the insert overwrites it with 0xFFFFFFFF, and the row's real
    // key is learned later by loading the vehicle.
    a.keyIndex = 77;
    a.Color = 10;
    std::strcpy(a.VehicleCode, "CODE1");
    ASSERT_EQ(module_->WhiteListInsertVehicle(&a), 0);
    EXPECT_EQ(a.keyIndex, 0xFFFFFFFFu);  // the insert marks the caller's record
    KX_LPR_WLIST_VEHICLE b = Vehicle("B2");
    ASSERT_EQ(module_->WhiteListInsertVehicle(&b), 0);
    EXPECT_EQ(module_->WhiteListInsertVehicle(&b), -1);  // already stored

    // Each operation connects, logs in and loads the schema first.
    const auto frames = wlist_db_->Frames();
    // One insert sends at least four frames: the login, two schema loads and the statements of the
    // insert itself.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], "open:admin,123456");
    EXPECT_EQ(frames[1], "query:SELECT * FROM tabdatatypeinfo order by ShowIndex");
    EXPECT_EQ(frames[2], "query:SELECT * FROM tabcommondatainfo");
    // Three inserts were tried, the refused one included, and each opened a connection of its own.
    EXPECT_GE(wlist_db_->PeerCount(), 3u);

    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID("A'1"), 0);
    std::vector<KX_LPR_WLIST_VEHICLE> got;
    {
        std::lock_guard<std::mutex> g(loaded_.mutex);
        // Copied before Plates is called below, since that empties the list.
        got = loaded_.vehicles;
        EXPECT_EQ(loaded_.threads[0], std::this_thread::get_id());
    }
    ASSERT_EQ(loaded_.Plates(), std::vector<std::string>{"A'1"});
    EXPECT_EQ(got[0].Color, 10);
    EXPECT_EQ(got[0].CustomerID, -1);
    EXPECT_STREQ(got[0].VehicleCode, "CODE1");
    const unsigned int key = got[0].keyIndex;
    ASSERT_EQ(module_->WhiteListLoadVehicleByID(key), 0);
    ASSERT_EQ(module_->WhiteListLoadVehicleByCode("CODE1"), 0);
    EXPECT_EQ(loaded_.Plates(), (std::vector<std::string>{"A'1", "A'1"}));
    // A load that matches no row reports failure and makes no callback.
    EXPECT_EQ(module_->WhiteListLoadVehicleByCode("none"), -1);
    EXPECT_TRUE(loaded_.Plates().empty());

    unsigned int count = 0;
    // No constraints at all, so every vehicle is counted: two, because the repeated insert of B2
    // stored nothing.
    KX_LPR_WLIST_SEARCH_WHERE all{0, 0, nullptr};
    ASSERT_EQ(module_->WhiteListGetVehicleCount(&count, &all), 0);
    EXPECT_EQ(count, 2u);

    // Updates.
    std::strcpy(b.VehicleComment, "changed");
    // The vehicle is found by its plate. Its keyIndex was overwritten by the insert and could not
    // identify the row.
    ASSERT_EQ(module_->WhiteListUpdateVehicle(&b), 0);
    EXPECT_NE(LastWlist().find("where PlateID = 'B2'"), std::string::npos);
    EXPECT_EQ(
        wlist_db_->Select("select VehicleComment from tabvehicleinfo where PlateID = 'B2'")[0][0],
        "changed");
    got.clear();
    // The key marked by the insert is replaced with the loaded one, otherwise the update by id
    // would have no row to match. The plate can then be changed, since it is not what identifies
    // the row here.
    a.keyIndex = key;
    std::strcpy(a.PlateID, "A'2");
    ASSERT_EQ(module_->WhiteListUpdateVehicleByID(&a), 0);
    EXPECT_EQ(wlist_db_->Select("select PlateID from tabvehicleinfo where keyIndex = " +
                                std::to_string(key))[0][0],
              "A'2");
    a.Color = 2;
    ASSERT_EQ(module_->WhiteListUpdateVehicleByCode(&a), 0);
    // The update by plate finds the row under A'2, the plate stored by the update by id above; the
    // old plate would match nothing.
    ASSERT_EQ(module_->WhiteListUpdateVehicleByPlateID(&a), 0);

    // Deletes and clear.
    ASSERT_EQ(module_->WhiteListDeleteVehicleByCode("CODE1"), 0);
    EXPECT_EQ(wlist_db_->Select("select count(*) from tabvehicleinfo")[0][0], "1");
    ASSERT_EQ(module_->WhiteListDeleteVehicle("B2"), 0);
    // Inserting B2 again succeeds because it was really deleted; were the row still there, the
    // insert would return -1 as it did earlier.
    ASSERT_EQ(module_->WhiteListInsertVehicle(&b), 0);
    // B2 is the one row left, so the first keyIndex selected is its key.
    ASSERT_EQ(module_->WhiteListDeleteVehicleByID(static_cast<unsigned int>(std::atoi(
                  wlist_db_->Select("select keyIndex from tabvehicleinfo")[0][0].c_str()))),
              0);
    ASSERT_EQ(module_->WhiteListInsertVehicle(&b), 0);
    ASSERT_EQ(module_->WhiteListClearCustomersAndVehicles(), 0);
    EXPECT_EQ(wlist_db_->Select("select count(*) from tabvehicleinfo")[0][0], "0");
}

// Works on 301 imported vehicles: filtered counts, a sorted and limited load, refused keys, and
// the texts of enumerated columns.
TEST_F(SqlWhiteListTest, LoadsCountsEnumsAndImport) {
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    for (int i = 0; i < 301; ++i) {
        KX_LPR_WLIST_VEHICLE v = Vehicle(("R" + std::to_string(i)).c_str());
        // The indexes run from 0 to 300, which gives 151 even ones with colour 1 and 150 odd ones
        // with colour 2.
        v.Color = i % 2 == 0 ? 1 : 2;
        vehicles.push_back(v);
    }
    // The rows point into the vector of vehicles, so they are built only once it is complete; a
    // later push_back could move the vehicles and leave the pointers dangling.
    std::vector<KX_LPR_WLIST_ROW> rows;
    for (auto& v : vehicles)
        rows.push_back(KX_LPR_WLIST_ROW{nullptr, &v});
    KX_LPR_WLIST_IMPORT_RESULT results[301];
    ASSERT_EQ(module_->WhiteListImportRows(301, rows.data(), results), 0);
    EXPECT_EQ(wlist_db_->Select("select count(*) from tabvehicleinfo")[0][0], "301");
    // An import of zero rows is refused and not treated as an empty success.
    EXPECT_EQ(module_->WhiteListImportRows(0, rows.data(), results), -1);

    KX_LPR_WLIST_SEARCH_CONSTRAINT c[1];
    std::memset(c, 0, sizeof(c));
    std::strcpy(c[0].key, KXLPRC_WLIST_COL_VEHICLE_COLOR);
    // The constraint carries the display text, and the module turns it into the stored number:
    // blue matches the 150 vehicles with colour 2.
    std::strcpy(c[0].value, "blue");
    KX_LPR_WLIST_SEARCH_WHERE where{1, 1, c};
    unsigned int count = 0;
    ASSERT_EQ(module_->WhiteListGetVehicleCount(&count, &where), 0);
    EXPECT_EQ(count, 150u);

    // Skip 10 rows, then take 3, the same as "limit 10, 3" in the comparison query below.
    KX_LPR_WLIST_RANGE_LIMIT range{10, 3};
    KX_LPR_WLIST_LIMIT limit{2, &range};
    KX_LPR_WLIST_SORT_TYPE sort;
    std::memset(&sort, 0, sizeof(sort));
    std::strcpy(sort.key, "PlateID");
    sort.sortType = 1;
    // The conditions hold pointers, not copies, so the later changes to c and sort reach both this
    // load and the count without building the structures again.
    KX_LPR_WLIST_LOAD_CONDITIONS conditions{&where, &limit, &sort};
    ASSERT_EQ(module_->WhiteListLoadVehicle(&conditions), 0);
    std::vector<std::string> expected;
    // The expected plates come from the service itself, because the plates sort as text: R101
    // stands before R3, so the order cannot be read off the numbers.
    for (const auto& row : wlist_db_->Select(
             "select PlateID from tabvehicleinfo where Color = 2 order by PlateID asc limit 10, 3"))
        expected.push_back(row[0]);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(loaded_.Plates(), expected);

    // A caller's hostile key or sort column sends nothing and fails.
    std::strcpy(c[0].key, "Color) or (1=1");
    // Remembers how many statements were sent, so that the loop below looks only at those caused
    // by the refused calls.
    const size_t sent = wlist_db_->Statements().size();
    EXPECT_EQ(module_->WhiteListGetVehicleCount(&count, &where), -1);
    // The search key is valid again, which leaves the sort column as the one reason for the next
    // call to fail.
    std::strcpy(c[0].key, "PlateID");
    std::strcpy(sort.key, "PlateID; delete from x");
    EXPECT_EQ(module_->WhiteListLoadVehicle(&conditions), -1);
    // Only the login's schema loads went out.
    const auto statements = wlist_db_->Statements();
    for (size_t i = sent; i < statements.size(); ++i)
        EXPECT_TRUE(statements[i] == "query:SELECT * FROM tabdatatypeinfo order by ShowIndex" ||
                    statements[i] == "query:SELECT * FROM tabcommondatainfo")
            << statements[i];
    // A limit of this kind needs its range; with a null range the load fails.
    KX_LPR_WLIST_LIMIT broken{2, nullptr};
    KX_LPR_WLIST_LOAD_CONDITIONS no_range{nullptr, &broken, nullptr};
    EXPECT_EQ(module_->WhiteListLoadVehicle(&no_range), -1);
    EXPECT_EQ(wlist_db_->Select("select count(*) from tabvehicleinfo")[0][0], "301");

    // Enumeration texts from the schema cache.
    KX_LPR_WLIST_ENUM_VALUE values[4];
    // On the way in n is the room in the array, on the way out the number of values written.
    int n = 4;
    ASSERT_EQ(module_->WhiteListGetEnumStrings("Color", values, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(values[1].valueId, 10);
    EXPECT_STREQ(values[1].text, "dark red");
    // Room for three is too little for four values: the call fails, writes no partial count and
    // leaves n at 3.
    n = 3;
    EXPECT_EQ(module_->WhiteListGetEnumStrings("Color", values, &n), -1);
    EXPECT_EQ(n, 3);
    n = 4;
    ASSERT_EQ(module_->WhiteListGetEnumStrings("PlateType", values, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(values[0].text, "\xCE\xDE");
    // PlateID exists as a column but has no enumerated values, so asking for its texts fails.
    EXPECT_EQ(module_->WhiteListGetEnumStrings("PlateID", values, &n), -1);
}

// Covers two failures: a service that answers but has an empty schema table, and services that
// cannot be reached.
TEST_F(SqlWhiteListTest, NoSchemaOrNoServiceFails) {
    ASSERT_TRUE(wlist_db_->Exec("delete from tabcommondatainfo"));
    KX_LPR_WLIST_VEHICLE v = Vehicle("X1");
    EXPECT_EQ(module_->WhiteListInsertVehicle(&v), -1);
    EXPECT_EQ(module_->WhiteListLoadVehicleByPlateID("X1"), -1);
    // Destroying the services closes their ports, so the operations below cannot connect.
    wlist_db_.reset();
    records_db_.reset();
    EXPECT_EQ(module_->WhiteListClearCustomersAndVehicles(), -1);
    EXPECT_EQ(module_->QueryPlateRecordByID(1), -1);
    // The calls that return a count or a flag give 0 on failure, not -1, so a caller cannot tell
    // an unreachable service from an empty result.
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("", "", ""), 0);
    EXPECT_EQ(module_->QueryNearestCountRecord(3), 0);
}

// Runs the record queries against six records. Each query returns once its records are handed over
// and the callbacks follow on a worker, so the checks wait for the running total: 1, then 5, then
// 10.
TEST_F(SqlWhiteListTest, RecordQueriesReachTheQueryCallbackOnWorkerTwo) {
    for (int id = 1; id <= 6; ++id)
        AddRecord(id, "Q" + std::to_string(id), 60, id % 2 == 0);
    PlateRecorder plates;
    module_->SetQueryPlateCallBack(&PlateRecorder::Callback, &plates);
    ASSERT_EQ(module_->QueryPlateRecordByID(4), 0);
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 1; }));
    auto calls = plates.Calls();
    EXPECT_EQ(calls[0].record.uId, 4);
    EXPECT_STREQ(calls[0].record.license, "Q4");
    EXPECT_FALSE(calls[0].has_full);
    // DrainWorker gives the id of worker 2 after its queued work is done, and the callback must
    // have run on that same thread.
    EXPECT_EQ(calls[0].thread, kxtest::DrainWorker(2));
    EXPECT_EQ(module_->QueryPlateRecordByID(99), -1);

    // The range is given as start and end, but SQL wants an offset and a count: 1 to 4 becomes
    // "limit 1, 3". Three null filters mean no condition here.
    ASSERT_EQ(module_->QueryPageRecordByTimeAndPlate(nullptr, nullptr, nullptr, 1, 4), 0);
    EXPECT_EQ(records_db_->Statements().back(), "query:select * from ivs_result limit 1, 3");
    // Empty times set no bound, and the plate text selects the one record Q5. That makes five
    // callbacks: one by id, three from the page and this one.
    ASSERT_EQ(module_->QueryRecordByTimeAndPlate("", "", "Q5"), 0);
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 5; }));
    EXPECT_EQ(plates.Calls()[4].record.uId, 5);

    // The plate is matched in part, so Q finds all six records.
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("", "", "Q"), 6);
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("", nullptr, "Q"), 0);
    // The offline records are those with even ids: 2, 4 and 6.
    EXPECT_EQ(module_->QueryOfflineCountByTime("", ""), 3);
    // The frame count is kept to show that the three calls with a null argument are refused before
    // any connection is made. In these calls an empty text means no condition, while null is an
    // error.
    const size_t sent = records_db_->Frames().size();
    EXPECT_EQ(module_->QueryOfflineCountByTime(nullptr, ""), 0);
    EXPECT_EQ(module_->QueryPageOfflineRecordByTime("", nullptr, 0, 5), -1);
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("", "", nullptr), -1);
    EXPECT_EQ(records_db_->Frames().size(), sent);
    ASSERT_EQ(module_->QueryPageOfflineRecordByTime("", "", 0, 5), 0);
    EXPECT_EQ(module_->QueryNearestCountRecord(2), 1);
    // Three offline records and the two newest ones come on top of the five before: ten in all.
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 10; }));
    calls = plates.Calls();
    EXPECT_EQ(calls[8].record.uId, 6);  // newest first
    EXPECT_EQ(calls[9].record.uId, 5);
    ASSERT_TRUE(records_db_->Exec("delete from ivs_result"));
    // The result is 1 when records were found and 0 when there are none, whatever number was asked
    // for.
    EXPECT_EQ(module_->QueryNearestCountRecord(2), 0);
}

// An application holds its own lock while it asks for more records than the
// session's backlog holds, and its query callback takes that lock: every query
// hands them over without waiting for the callbacks, which get every record
// once the lock is let go.
TEST_F(SqlWhiteListTest, QueriesUnderTheCallersLockReturnAndTheirRecordsFollow) {
    constexpr int kRecords = 300;
    // Fails the build if the backlog's bound grows past the record count, since the queries would
    // then no longer cross it.
    static_assert(kRecords > static_cast<int>(common::Backlog::kMaxResults), "past the bound");
    for (int id = 1; id <= kRecords; ++id)
        AddRecord(id, "Q" + std::to_string(id), 60, id % 100 == 0);
    std::vector<int> rcs;
    size_t queued = 0;
    ASSERT_EQ(KxLPRClient_SetQueryPlateCallBack(handle_, &kxtest::LockHoldingCaller::PlateCallback,
                                                &app_),
              0);
    // Runs the queries while the application's lock is held and gives up after 8 s. If a query
    // waited for a callback, and the callback for the lock, neither could go on and this would
    // return false.
    const bool returned = app_.Call(
        [&] {
            rcs.push_back(
                KxLPRClient_QueryPageRecordByTimeAndPlate(handle_, "", "", "", 0, kRecords));
            // The backlog is past its bound from here on.
            rcs.push_back(KxLPRClient_QueryPlateRecordByID(handle_, 7));
            rcs.push_back(KxLPRClient_QueryPageOfflineRecordByTime(handle_, "", "", 0, 5));
            rcs.push_back(KxLPRClient_QueryNearestCountRecord(handle_, 2));
            // Read while the lock is still held, so no callback can have finished and the figure
            // includes every record handed over.
            queued = session_->result_backlog()->Results();
        },
        milliseconds(8000));
    ASSERT_TRUE(returned) << "the queries waited for their callbacks";
    // The first three calls report success with 0, the last one with 1.
    EXPECT_EQ(rcs, (std::vector<int>{0, 0, 0, 1}));
    std::vector<int> expected;
    for (int id = 1; id <= kRecords; ++id)
        expected.push_back(id);
    // After the page of 300 come record 7 by id, the offline records 100, 200 and 300, and the two
    // newest, 300 before 299: 306 in all.
    for (int id : {7, 100, 200, 300, 300, 299})
        expected.push_back(id);
    EXPECT_EQ(queued, expected.size());  // counted, though none has run
    app_.Release();
    ASSERT_TRUE(WaitUntil([&] { return app_.Count() == expected.size(); }, milliseconds(10000)))
        << app_.Count();
    // Lets worker 2 finish what is queued, so that a callback too many would show up in the
    // comparison.
    kxtest::DrainWorker(2);
    EXPECT_EQ(app_.Seen(), expected);
    // Waited for separately, because a record may leave the backlog's count only after its
    // callback has returned.
    EXPECT_TRUE(WaitUntil([&] { return session_->result_backlog()->Results() == 0; }));
}

TEST_F(SqlWhiteListTest, MissedRecordsAreFetchedWithTheirImages) {
    // Lowered before the callback is set below, which is the order the cases with a fetch timer
    // keep.
    common::test_hook::mutable_timings().lost_fetch_period_ms = 50;
    for (int id = 1; id <= 5; ++id)
        AddRecord(id, "L" + std::to_string(id), 60);
    PlateRecorder offline;
    // A held service accepts requests but does not answer, so the query for the highest id gives
    // up and the last id stays unknown at -1.
    records_db_->Hold(true);  // nothing fetched until the gap is set
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    EXPECT_EQ(module_->LastRecordId(), -1);  // the max-id query got no answer
    records_db_->Hold(false);
    // Asks again now that the service answers; ids up to 5 count as known and the gap starts at 6.
    ASSERT_EQ(module_->UpdatePlateId(), 5);
    for (int id = 6; id <= 9; ++id)
        AddRecord(id, "L" + std::to_string(id), 30, false,
                  id == 8 ? "" : "IMG" + std::to_string(id));
    // The timer may fetch at once: held, the service answers no fetch while
    // the queue is read.
    records_db_->Hold(true);
    module_->AddRecvPlateId(11);  // 6..10 missed; 10 does not exist
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{6, 7, 8, 9, 10}));
    records_db_->Hold(false);
    // A fetch that began while held gives up first: a silent service costs 2 s.
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 4; }, milliseconds(10000)));
    // The id without a record is asked for again, alone, and goes with the
    // third answer that lacks it.
    ASSERT_TRUE(WaitUntil([&] { return module_->LostIds().empty(); }));
    // Three answers lacked id 10: the one to the fetch of 6..10 and two to fetches that asked for
    // 10 alone.
    EXPECT_EQ(kxtest::AskCounts(records_db_->Statements())[10], 3);
    size_t alone = 0;
    for (const std::string& s : records_db_->Statements())
        alone += s == "query:select * from ivs_result where id = 10" ? 1 : 0;
    EXPECT_EQ(alone, 2u);
    EXPECT_EQ(offline.Count(), 4u);
    const auto calls = offline.Calls();
    EXPECT_EQ(calls[0].record.uId, 6);
    EXPECT_EQ(calls[0].full_bytes, "IMG6");
    EXPECT_FALSE(calls[2].has_full);  // 8 has no image
    EXPECT_EQ(calls[3].full_bytes, "IMG9");
    EXPECT_EQ(calls[0].thread, kxtest::DrainWorker(2));
    bool asked = false;
    // The text is compared whole, including the two spaces after the first id, which are part of
    // what the module sends.
    for (const std::string& s : records_db_->Statements())
        asked |= s ==
                 "query:select * from ivs_result where id = 6  or id = 7 or id = 8 or id = 9 "
                 "or id = 10";
    EXPECT_TRUE(asked);
    // The images travel in pooled buffers; after the last callback each must have been given back.
    ASSERT_TRUE(WaitUntil([] { return kxtest::EveryPoolBufferIsFree(); }));
}

// Missed records are fetched by a thread, not read from the channel: at the
// session's bound (256 records, or 64 MiB with their images) that thread waits
// until the backlog has halved, so a callback that does not return holds the
// fetch; once it returns every record arrives, in order.
struct MissedCase {
    const char* name;
    int missed;
    size_t image_bytes;  // each record's
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// message instead of the structure's raw bytes.
void PrintTo(const MissedCase& c, std::ostream* os) {
    *os << c.name;
}

// Records queued when the backlog reaches its bound, each of bytes.
size_t RecordsAtTheBound(size_t bytes) {
    // Counts up to the first number of records that meets either limit. A record of 168 bytes with
    // a 16-byte image makes 184, so 256 records take just 47104 bytes and the count decides; with
    // large images the bytes decide first.
    size_t records = 0;
    while (records < common::Backlog::kMaxResults && records * bytes < common::Backlog::kMaxBytes)
        ++records;
    return records;
}

class SqlMissedBoundTest : public SqlWhiteListTest,
                           public ::testing::WithParamInterface<MissedCase> {
  protected:
    // Opened before the session goes, on every way out of a case.
    void TearDown() override {
        gate_.Open();
        SqlWhiteListTest::TearDown();
    }
    // Holds the offline callback until it is opened, which keeps records in the backlog for as
    // long as a case needs.
    kxtest::CallbackGate gate_;
};

TEST_P(SqlMissedBoundTest, MissedRecordsWaitAtTheBacklogBoundThenArriveInOrder) {
    const MissedCase& c = GetParam();
    common::test_hook::mutable_timings().lost_fetch_period_ms = 30;
    common::test_hook::mutable_timings().request_second_ms = 500;  // an image waits 2 s
    AddRecord(1, "M1", 60);
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&kxtest::GatedPlateCallback, &gate_, 1), 0);
    // Record 1 must be known as the last id before the others are stored, otherwise they would not
    // count as missed.
    ASSERT_EQ(module_->LastRecordId(), 1);
    for (int id = 2; id <= c.missed + 1; ++id)
        AddRecord(id, "M" + std::to_string(id), 30, false, std::string(c.image_bytes, 'i'));
    const size_t each = kxtest::PlateRecord(0, "").size() + c.image_bytes;
    // The number of records at which the fetch should stop; it must lie below the number missed,
    // or the case would never reach the wait.
    const size_t at_bound = RecordsAtTheBound(each);
    ASSERT_LT(at_bound, static_cast<size_t>(c.missed));
    // The pushed id lies one past the last stored record, so exactly the stored ones are missed:
    // with 400, a push of 402 queues 2..401.
    module_->AddRecvPlateId(c.missed + 2);
    auto queued = [&] { return session_->result_backlog()->Results(); };
    // The result is kept and asserted further down, after the gate has been opened.
    const bool bound = WaitUntil([&] { return queued() >= at_bound; }, milliseconds(10000));
    // The fetch waits there: nothing more is queued meanwhile.
    EXPECT_FALSE(WaitUntil([&] { return queued() > at_bound; }, milliseconds(300)));
    EXPECT_EQ(queued(), at_bound);
    EXPECT_EQ(session_->result_backlog()->Bytes(), at_bound * each);  // images too
    gate_.Open();
    ASSERT_TRUE(bound) << queued() << " queued";
    ASSERT_TRUE(WaitUntil([&] { return gate_.Count() == size_t(c.missed); }, milliseconds(20000)))
        << gate_.Count();
    const std::vector<int> seen = gate_.Seen();
    // The first missed id is 2, so position i must hold id i + 2; a lost, repeated or swapped
    // record breaks the run.
    for (int i = 0; i < c.missed; ++i)
        ASSERT_EQ(seen[i], i + 2) << i;
    // The queue must be empty and the fetch over, so that the session does not end under a running
    // fetch.
    ASSERT_TRUE(WaitUntil([&] { return module_->LostIds().empty() && !module_->FetchBusy(); }));
    EXPECT_TRUE(WaitUntil([&] { return queued() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Images, SqlMissedBoundTest,
                         ::testing::Values(MissedCase{"Small", 400, 16},
                                           // About 43 records fill 64 MiB: the images count.
                                           MissedCase{"OfOneAndAHalfMegabytes", 60,
                                                      LprWhiteListMoudle::kImageBufferSize}),
                         [](const ::testing::TestParamInfo<MissedCase>& info) {
                             return std::string(info.param.name);
                         });

// Tells an answer that lacks an id from a reply that is no result. Each direct fetch runs on the
// test's thread, so the queue can be read as soon as it returns.
TEST_F(SqlWhiteListTest, OnlyAResultCountsAgainstTheIdsItLacks) {
    AddRecord(1, "E1", 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 0), 0);
    AddRecord(2, "E2", 30);
    AddRecord(3, "E3", 30);  // 4 does not exist
    module_->AddRecvPlateId(5);
    // None of these is a result table. If even one counted against the ids, id 4 would be dropped
    // a fetch too early in the second half.
    const std::string replies[] = {"failed:busy", "error:no such table", "whatever", "success:"};
    for (const std::string& reply : replies) {
        // Canned replies are used up in order: the first answers the login, the second the query.
        records_db_->ReplyWith("success");  // the login
        records_db_->ReplyWith(reply);
        module_->QueryLostPlates();
        EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4})) << reply;
    }
    // A result without rows is an answer: it lacked all three.
    records_db_->ReplyWith("success");
    // A header row alone is a real result with no records, so ids 2, 3 and 4 each have one answer
    // against them.
    records_db_->ReplyWith("success:" + FakeSqlService::Row({"id"}));
    module_->QueryLostPlates();
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4}));
    // The service now answers from its table: 2 and 3 are delivered and leave the queue, and 4 has
    // its second answer against it.
    module_->QueryLostPlates();
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    EXPECT_EQ(module_->LostIds(), std::vector<int>{4});
    // 4 is not there: asked for alone, it goes with the third answer that lacks it.
    module_->QueryLostPlates();
    EXPECT_EQ(records_db_->Statements().back(), "query:select * from ivs_result where id = 4");
    EXPECT_TRUE(module_->LostIds().empty());
    EXPECT_EQ(offline.Count(), 2u);
}

// Missed ids the store does not hold, 100 asked per fetch: they go behind the
// ids not yet asked, so the held records behind them arrive with the next
// fetch, and each leaves the queue after three answers without it.
class SqlUnheldIdsTest : public SqlWhiteListTest,
                         public ::testing::WithParamInterface<kxtest::UnheldIdsCase> {
  protected:
    // Dropped after TearDown: nothing logs any more.
    std::unique_ptr<kxtest::LogFolder> logs_;
};

TEST_P(SqlUnheldIdsTest, HeldRecordsArriveOnceAndEachUnheldIdGoesAfterThreeAnswers) {
    const kxtest::UnheldIdsCase& c = GetParam();
    // Created before the records and the fetches, so that what the fetches log lands in this
    // folder for the checks.
    logs_.reset(new kxtest::LogFolder);
    ASSERT_TRUE(logs_->ok());
    // Stored alone first, so the module takes it as the last id. The held records are added after
    // that and count as missed once a later id is pushed.
    AddRecord(c.last, "U" + std::to_string(c.last), 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    ASSERT_EQ(module_->LastRecordId(), c.last);
    for (int id : kxtest::HeldIds(c))
        AddRecord(id, "U" + std::to_string(id), 30, false, "IMG" + std::to_string(id));
    kxtest::RunUnheldIdsCase(
        c, *module_, offline, [&] { return records_db_->Statements(); }, *logs_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlUnheldIdsTest,
    ::testing::Values(
        // 100 unheld ids fill the first fetch; the 19 held ones come with the second.
        kxtest::UnheldIdsCase{"AFetchOfUnheldIdsFirst", 1, {121}, {{102, 120}}, 2, 4},
        // 157 missed (152 was pushed): the store lacks 2..121.
        kxtest::UnheldIdsCase{
            "TheOldestHundredAndTwentyUnheld", 1, {152, 160}, {{122, 151}, {153, 159}}, 2, 4},
        kxtest::UnheldIdsCase{"HeldAmongUnheld", 10, {30}, {{12, 13}, {20, 20}, {29, 29}}, 1, 3}),
    kxtest::UnheldIdsCaseName);

// A fetch that gets no reply must neither move ids in the queue nor count against them; only
// fetches with an answer may.
TEST_F(SqlWhiteListTest, AFetchWhoseReplyDoesNotComeChangesNoQueuedId) {
    AddRecord(1, "S1", 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 0), 0);
    AddRecord(3, "S3", 30);  // 2 and 4 are not there
    // The last id was 1, so 2, 3 and 4 are queued, and of these only 3 has a record.
    module_->AddRecvPlateId(5);
    kxtest::ExpectOnlyAnsweredFetchesCount(
        *module_, offline,
        [&] {
            common::test_hook::mutable_timings().sql_poll_ms = 50;  // silence costs 200 ms
            // Only frames starting with "query:" are held; the login is still answered, so the
            // fetch gets as far as its query and then waits in vain.
            records_db_->Hold(true, "query:");
        },
        [&] {
            records_db_->Hold(false);
            // The longer poll returns together with the answers, so that a slow build does not
            // mistake a late reply for silence.
            common::test_hook::mutable_timings().sql_poll_ms = 500;
        },
        [&] { return records_db_->Statements(); });
}

// After a reconnect the module reads the records newer than its last id and within a time window.
// Any id in that span it did not receive goes to the queue.
TEST_F(SqlWhiteListTest, ReconnectDeliversRecentRecordsAndQueuesTheRest) {
    for (int id = 1; id <= 3; ++id)
        AddRecord(id, "C" + std::to_string(id), 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 0), 0);
    ASSERT_EQ(module_->LastRecordId(), 3);
    AddRecord(4, "C4", 30);
    // The window is 29400 s, a little over eight hours; at 40000 s this record falls outside it,
    // while 4 and 6 fall inside.
    AddRecord(5, "C5", 40000);  // older than the window: queued, fetched by id later
    AddRecord(6, "C6", 10);
    module_->LoadLostPlate();
    ASSERT_TRUE(WaitUntil([&] { return module_->LastRecordId() == 6; }));
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    // The queue is read once the fetch is over, since until then it may still change.
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }));
    EXPECT_EQ(module_->LostIds(), std::vector<int>{5});
    bool asked = false;
    // The query carries both conditions: the time window, and "id > 3" from the last id known
    // before the reconnect.
    for (const std::string& s : records_db_->Statements())
        asked |= s ==
                 "query:select * from ivs_result where ivs_time > ( (select "
                 "strftime('%s',datetime()) as time_now) - 29400 ) and id > 3 limit 0, 100";
    EXPECT_TRUE(asked);
}

// Records that carry their own ids, from a service that answers with an id
// column (true) or without one (false).
class SqlRecordIdTest : public SqlWhiteListTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        SqlWhiteListTest::SetUp();
        records_carry_ids_ = true;
        // Without the id column the module can learn an id only from the record itself, which is
        // why these records carry their own. The base set-up must have run, as it creates the
        // service.
        if (!GetParam())
            records_db_->OmitColumns({"id"});
    }
    // The delivered ids in the order of the callbacks.
    std::vector<int> Ids(PlateRecorder& recorder) {
        std::vector<int> out;
        for (const auto& call : recorder.Calls())
            out.push_back(call.record.uId);
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(IdColumn, SqlRecordIdTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithIdColumn" : "WithoutIdColumn";
                         });

// Runs three fetches by hand over the gap 2..5, in which 3 and 4 are stored from the start, 5
// appears later and 2 never does.
TEST_P(SqlRecordIdTest, MissedRecordsKeepTheirIdsAndTheOthersAreAskedAgain) {
    AddRecord(1, "L1", 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    ASSERT_EQ(module_->LastRecordId(), 1);
    AddRecord(3, "L3", 30, false, "IMG3");
    AddRecord(4, "L4", 30, false, "IMG4");  // 2 and 5 are not there yet
    module_->AddRecvPlateId(6);
    ASSERT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4, 5}));

    // The first answer brings 3 and 4 and counts once against 2 and 5.
    module_->QueryLostPlates();
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    EXPECT_EQ(Ids(offline), (std::vector<int>{3, 4}));
    EXPECT_EQ(offline.Calls()[0].full_bytes, "IMG3");  // the image of its own id
    EXPECT_EQ(offline.Calls()[1].full_bytes, "IMG4");
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 5}));

    module_->QueryLostPlates();
    // Ids already delivered are not asked for again, and the rest keep their order.
    EXPECT_EQ(records_db_->Statements().back(),
              "query:select * from ivs_result where id = 2  or id = 5");
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 5}));

    // Stored just before the third fetch, so 5 is delivered by the very answer that would
    // otherwise have dropped it.
    AddRecord(5, "L5", 10, false, "IMG5");
    module_->QueryLostPlates();
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 3; }));
    EXPECT_EQ(Ids(offline).back(), 5);
    EXPECT_EQ(offline.Calls().back().full_bytes, "IMG5");
    EXPECT_TRUE(module_->LostIds().empty());  // three answers lacked 2
    ASSERT_TRUE(WaitUntil([] { return kxtest::EveryPoolBufferIsFree(); }));
}

TEST_P(SqlRecordIdTest, QueriedAndReloadedRecordsKeepTheirIds) {
    AddRecord(1, "Q1", 60);
    PlateRecorder queried;
    PlateRecorder offline;
    module_->SetQueryPlateCallBack(&PlateRecorder::Callback, &queried);
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 0), 0);
    ASSERT_EQ(module_->LastRecordId(), 1);
    for (int id = 2; id <= 4; ++id)
        AddRecord(id, "Q" + std::to_string(id), 60);
    module_->AddRecvPlateId(5);
    ASSERT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4}));

    // A record queried by id takes its own id out of the queue.
    ASSERT_EQ(module_->QueryPlateRecordByID(3), 0);
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 4}));
    // The range 0 to 10 covers records 1 to 4; together with the query by id and the two newest
    // that makes seven callbacks.
    ASSERT_EQ(module_->QueryPageRecordByTimeAndPlate(nullptr, nullptr, nullptr, 0, 10), 0);
    ASSERT_EQ(module_->QueryNearestCountRecord(2), 1);
    ASSERT_TRUE(WaitUntil([&] { return queried.Count() == 7; }));
    EXPECT_EQ(Ids(queried), (std::vector<int>{3, 1, 2, 3, 4, 4, 3}));
    EXPECT_STREQ(queried.Calls()[0].record.license, "Q3");
    // Records delivered by a query count as received, so no fetch has to ask for them again.
    EXPECT_TRUE(module_->LostIds().empty());  // the page delivered 2 and 4

    // A reconnect delivers the recent records under their ids and queues only
    // the one it did not deliver.
    AddRecord(6, "Q6", 30);
    AddRecord(7, "Q7", 40000);  // older than the window
    AddRecord(8, "Q8", 10);
    // The last id is 5 from the push, so the reload covers 6, 7 and 8 and leaves 7 to the queue
    // because of its age.
    module_->LoadLostPlate();
    ASSERT_TRUE(WaitUntil([&] { return module_->LastRecordId() == 8; }));
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }));
    EXPECT_EQ(Ids(offline), (std::vector<int>{6, 8}));
    EXPECT_EQ(module_->LostIds(), std::vector<int>{7});
}

// A fetch waiting for a silent service must not stop the module from following pushed plates.
TEST_F(SqlWhiteListTest, PushesContinueWhileAFetchWaits) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 30;
    common::test_hook::mutable_timings().sql_poll_ms = 500;  // a held fetch waits 2 s
    AddRecord(1, "P1", 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    records_db_->Hold(true);
    module_->AddRecvPlateId(4);  // 2, 3 missed
    // The pushes start only once a fetch is known to be waiting, otherwise they could slip in
    // before it and prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return module_->FetchBusy(); }));
    // Pushed plates are followed on the event loop while the fetch holds the module.
    for (int id = 5; id <= 20; id += 5) {
        kxtest::PlateJson p;
        p.id = id;
        // Sent by the camera over its channel, unlike AddRecvPlateId, which would run on the
        // test's thread.
        ASSERT_TRUE(results_->PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p))));
    }
    // One second is shorter than the 2 s the held fetch waits, so the last id can reach 20 in time
    // only if pushes do not wait for the fetch.
    ASSERT_TRUE(WaitUntil([&] { return module_->LastRecordId() == 20; }, milliseconds(1000)));
    EXPECT_TRUE(module_->FetchBusy());
    // The push of 5 follows 4 directly and leaves no gap; 10, 15 and 20 leave four ids each, which
    // with 2 and 3 makes 14.
    EXPECT_EQ(module_->LostIds().size(), 2u + 4 + 4 + 4);  // 2-3, 6-9, 11-14, 16-19
    records_db_->Hold(false);
    // The fetch ends before the session does: it must not be the one to end it.
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }, milliseconds(10000)));
}

// Ends the session while a fetch still waits for its reply, and checks that the module is freed
// afterwards and not kept by the fetch.
TEST_F(SqlWhiteListTest, SessionMayGoWhileAFetchWaits) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 30;
    AddRecord(1, "P1", 60);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    records_db_->Hold(true);
    module_->AddRecvPlateId(4);
    ASSERT_TRUE(WaitUntil([&] { return module_->FetchBusy(); }));
    // Watches the module without owning it, so that its end can be seen once the references below
    // are gone.
    std::weak_ptr<LprWhiteListMoudle> weak = module_;
    module_.reset();
    kxsdk::session::SessionManager::instance()->Close(handle_);
    session_->Unlogin();
    // Leaves the pointer null, so TearDown does not close and log out the same session again.
    session_.reset();
    // The running fetch may hold the module until it gives up on the silent service after about 2
    // s, so 5 s leaves room for that.
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }, milliseconds(5000)));
}

}  // namespace
