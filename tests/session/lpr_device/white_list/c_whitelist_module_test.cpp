// The camera-side white list and stored records against the fake camera.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/backlog.h"
#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "common/settings.h"
#include "protocol/commond_analysis.h"
#include "rpc/tcp_serialize.h"
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"
#include "session/lpr_device/white_list/unheld_ids.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results_fixture.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fake_camera_wlist.h"
#include "support/fast_timings.h"
#include "support/lock_holding_caller.h"
#include "support/log_folder.h"
#include "support/pool_check.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::LprCWhiteListMoudle;
using kxtest::FakeCamera;
using kxtest::FakeCameraOptions;
using kxtest::FakeCameraWhiteList;
using kxtest::PlateRecorder;
using kxtest::WaitUntil;
using std::chrono::milliseconds;

// The address the fake camera listens on and the session logs in to; the ports are read back from
// the camera after its start.
const char kAddress[] = "127.0.0.106";

// Records the white-list callbacks. The four vectors grow together, so index i in each of them
// belongs to call i. The mutex guards the vectors but not inside, which a test must set before it
// starts a load.
struct VehicleRecorder {
    std::mutex mutex;
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    std::vector<int> types;
    std::vector<bool> had_customer;
    std::vector<std::thread::id> threads;
    // Runs inside the callback (re-entrance tests).
    std::function<void(const KX_LPR_WLIST_VEHICLE&)> inside;

    static void Callback(KXLPRC_WLIST_CB_TYPE type, const KX_LPR_WLIST_VEHICLE* vehicle,
                         const KX_LPR_WLIST_CUSTOMER* customer, void* user) {
        auto* self = static_cast<VehicleRecorder*>(user);
        {
            // The lock ends with this block, before inside runs. A nested load started from inside
            // would come back to this callback and block on the same mutex if it were still held.
            std::lock_guard<std::mutex> g(self->mutex);
            self->vehicles.push_back(*vehicle);
            self->types.push_back(static_cast<int>(type));
            self->had_customer.push_back(customer != nullptr);
            self->threads.push_back(std::this_thread::get_id());
        }
        if (self->inside)
            self->inside(*vehicle);
    }
    // Pairs in callback order, with repeats kept: the tests on ids compare both the order and the
    // duplicates.
    std::vector<std::pair<std::string, unsigned int>> PlatesAndIds() {
        std::lock_guard<std::mutex> g(mutex);
        std::vector<std::pair<std::string, unsigned int>> out;
        for (const auto& v : vehicles)
            out.emplace_back(v.PlateID, v.keyIndex);
        return out;
    }
    // Forgets the recorded calls but leaves inside set. The module's ids are not affected and go
    // on from where they were.
    void Clear() {
        std::lock_guard<std::mutex> g(mutex);
        vehicles.clear();
        types.clear();
        had_customer.clear();
        threads.clear();
    }
};

// A zeroed vehicle with the plate cut to fit, so the text stays terminated. The id defaults to 0,
// which an update by id takes as a new vehicle and not as an unknown one.
KX_LPR_WLIST_VEHICLE Vehicle(const char* plate, unsigned int id = 0) {
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.PlateID, plate, sizeof(v.PlateID) - 1);
    v.keyIndex = id;
    v.enable = 1;
    return v;
}

// A row as the fake camera stores it, for lists that exist before the session loads them.
Json::Value Entry(const std::string& plate) {
    Json::Value e(Json::objectValue);
    e["plate"] = plate;
    e["enable"] = 1;
    e["need_alarm"] = 0;
    e["context"] = "";
    return e;
}

// Long keep-alives and short waits: no keep-alive tick falls into a test, and a held reply costs a
// fraction of a second.
kxtest::FastTimings WhiteListTimings() {
    kxtest::FastTimings t;
    t.keepalive_period_ms = 600000;
    t.http_timeout_ms = 2000;
    t.heartbeat_period_ms = 200;
    t.connect_wait_ms = 1000;
    t.request_second_ms = 50;  // a 10-second request waits 500 ms
    return t;
}

// A logged-in session with the camera-side white-list module, against a fake camera that keeps
// both a vehicle list and stored records. Loads report to vehicles_ on the calling thread, while
// record queries and missed records reach their callbacks through dispatcher workers, so tests
// must wait for those.
class CWhiteListTest : public kxtest::FastTimingsTest {
  protected:
    CWhiteListTest() : FastTimingsTest(WhiteListTimings()) {}
    void SetUp() override {
        // The ten-minute period set after this keeps the timer from emptying the queue of missed
        // ids under tests that inspect it. Tests here that want fetches lower it before they set
        // the offline callback.
        FastTimingsTest::SetUp();
        common::test_hook::mutable_timings().lost_fetch_period_ms =
            600000;  // tests that fetch set their own
        ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
        ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
        FakeCameraOptions options;
        options.address = kAddress;
        // Port 0 lets the system pick a free one. The session is told the result through
        // SetTcpPort, which has to come before Login.
        options.tcp_port = 0;
        options.keeps_white_list = true;
        camera_.reset(new FakeCamera(options));
        ASSERT_TRUE(camera_->Start());
        // The results side answers "get_offline_image" too: the white-list side
        // goes on last and answers it here.
        results_.reset(new kxtest::FakeCameraResults(camera_->framed()));
        wlist_.reset(new FakeCameraWhiteList(camera_->framed()));
        session_ = std::make_shared<kxsdk::session::lpr_device>();
        session_->SetTcpPort(camera_->tcp_port());
        handle_ = session_->Login(kAddress, camera_->http_port(), "admin", "123456");
        ASSERT_NE(handle_, 0);
        // Waits for the framed connection to be up, so that the first request of a test does not
        // race with it.
        ASSERT_TRUE(camera_->framed().WaitForAccepted(1, milliseconds(3000)));
        // The argument picks the kind of modules. With 1 the white-list module must be the
        // camera-side class, which the cast below checks.
        session_->GeneratorModule(1);
        // Needed for the KxLPRClient calls, which find the session by handle, and for queued plate
        // items, which do the same before they deliver.
        ASSERT_TRUE(kxsdk::session::SessionManager::instance()->put_session(handle_, session_));
        module_ =
            std::dynamic_pointer_cast<LprCWhiteListMoudle>(session_->GetBaseWhiteListMoudle());
        ASSERT_NE(module_, nullptr);
        module_->WhiteListSetQueryCallBack(&VehicleRecorder::Callback, &vehicles_);
    }

    // Takes things down from the users to what they use: the callbacks are let go, then the
    // session is closed, then the dispatcher is stopped, and the camera and its fakes go last.
    void TearDown() override {
        // Comes first because a callback still waiting for the application's lock would keep its
        // worker busy, and the dispatcher could not stop.
        app_.Release();
        module_.reset();
        // Null when SetUp stopped early or when the test itself has dropped the session, as
        // SessionMayGoWhileAFetchWaits does.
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
        results_.reset();
        wlist_.reset();
        FastTimingsTest::TearDown();
    }

    // Number of requests of one operator form the fake has received so far. Tests compare it
    // before and after a call to prove that something was or was not sent.
    size_t Sent(const std::string& form) { return wlist_->RequestTexts(form).size(); }
    // The SQL texts of the missed-record fetches, in order.
    std::vector<std::string> AskedTexts() {
        std::vector<std::string> out;
        for (const Json::Value& r : wlist_->Requests("select_by_sql"))
            out.push_back(r["sql_cmd"].asString());
        return out;
    }
    // Missed-record fetches sent with this SQL text.
    size_t Asked(const std::string& sql) {
        // The whole text must match, spaces included, so a fetch for ids 2, 3 and 5 does not count
        // as one for 2 and 5.
        const std::vector<std::string> texts = AskedTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), sql));
    }
    size_t AllWhiteListFrames() { return camera_->framed().CountFrames("white_list_operator"); }
    // Forms of the "white_list_operator" frames, in order.
    std::vector<std::string> Forms() {
        // Each frame of the command adds one entry, so the size of the result can be compared
        // before and after a call, and an earlier size is the index of the next form.
        std::vector<std::string> out;
        for (const auto& f : camera_->framed().Frames()) {
            if (f.cmd != "white_list_operator")
                continue;
            Json::Value root;
            common::JsonParse(f.body, root);
            out.push_back(common::JsonStringOr(root, "operator_type", ""));
        }
        return out;
    }
    // Loads one page without a plate filter. The conditions point to locals, which is enough
    // because the load is synchronous: all the callbacks have run when it returns. A start of 0
    // clears the module's cache, and a later start keeps it.
    int Load(int start, int count) {
        KX_LPR_WLIST_RANGE_LIMIT range{start, count};
        KX_LPR_WLIST_LIMIT limit{2, &range};
        KX_LPR_WLIST_LOAD_CONDITIONS c{nullptr, &limit, nullptr};
        return module_->WhiteListLoadVehicle(&c);
    }

    // Members are destroyed in reverse order, which would end the camera after the two fakes its
    // thread calls into. TearDown therefore resets it by hand before them.
    std::unique_ptr<FakeCamera> camera_;
    std::unique_ptr<FakeCameraWhiteList> wlist_;
    std::unique_ptr<kxtest::FakeCameraResults> results_;
    std::shared_ptr<kxsdk::session::lpr_device> session_;
    std::shared_ptr<LprCWhiteListMoudle> module_;
    VehicleRecorder vehicles_;
    int handle_ = 0;
    // Outlives the dispatcher, which its callbacks run on.
    kxtest::LockHoldingCaller app_;
};

// Checks the plain operations, which need no earlier load, and then the four ways a reply can fail
// an insert.
TEST_F(CWhiteListTest, InsertUpdateDeleteAndClearReachTheCamera) {
    KX_LPR_WLIST_VEHICLE a = Vehicle("A1");
    EXPECT_EQ(module_->WhiteListInsertVehicle(&a), 0);
    KX_LPR_WLIST_VEHICLE b = Vehicle("B2");
    // The camera has no B2 yet, so this update adds it. The update by code that follows finds the
    // same plate and replaces the row, which leaves two vehicles and not three.
    EXPECT_EQ(module_->WhiteListUpdateVehicle(&b), 0);
    EXPECT_EQ(module_->WhiteListUpdateVehicleByCode(&b), 0);
    ASSERT_EQ(wlist_->Vehicles().size(), 2u);
    EXPECT_EQ(wlist_->Vehicles()[1]["plate"].asString(), "B2");

    EXPECT_EQ(module_->WhiteListDeleteVehicle("A1"), 0);
    EXPECT_EQ(wlist_->Vehicles().size(), 1u);
    // The request is compared byte for byte, so the key order, the three-space indent and the
    // closing newline are part of the check.
    EXPECT_EQ(wlist_->RequestTexts("delete").back(),
              "{\n   \"cmd\" : \"white_list_operator\",\n   \"id\" : \"132156\",\n"
              "   \"operator_type\" : \"delete\",\n   \"plate\" : \"A1\"\n}\n");
    EXPECT_EQ(module_->WhiteListClearCustomersAndVehicles(), 0);
    EXPECT_TRUE(wlist_->Vehicles().empty());
    // Clearing is sent as a delete too, but with a "plates" array in place of the single "plate"
    // text.
    EXPECT_TRUE(wlist_->Requests("delete").back()["plates"].isArray());

    // The camera's refusals and silence.
    struct Case {
        const char* raw;  // null: no reply
    } cases[] = {
        {"{\"cmd\":\"white_list_operator\",\"state_code\":500}"},
        {"{\"cmd\":\"ivs_result_operator\",\"state_code\":200}"},
        {"no json"},
        {nullptr},
    };
    for (const Case& c : cases) {
        if (c.raw != nullptr)
            wlist_->SetRaw("update_or_add", c.raw);
        else
            wlist_->Hold("update_or_add");
        // With a held reply the call comes back only after its time limit, so that case is slower
        // than the others.
        EXPECT_EQ(module_->WhiteListInsertVehicle(&a), -1) << (c.raw ? c.raw : "no reply");
        // Brings the normal answers back before the next case sets its own.
        wlist_->Clear("update_or_add");
    }
}

// Refused calls must fail before anything reaches the camera. Besides null pointers the list holds
// a row without a vehicle, an import of zero rows, operations this module answers with -1 even for
// usable arguments, and deletes by ids that the empty cache does not know.
TEST_F(CWhiteListTest, NullArgumentsSendNothing) {
    KX_LPR_WLIST_ROW row{nullptr, nullptr};
    KX_LPR_WLIST_IMPORT_RESULT result{0, 0};
    KX_LPR_WLIST_ENUM_VALUE value;
    int count = 0;
    unsigned int n = 0;
    // A valid condition, so that in the count cases the null pointer under test is the only thing
    // wrong.
    KX_LPR_WLIST_SEARCH_WHERE where{0, 0, nullptr};
    // The calls run while this array is built, in the order written. A failure message below names
    // the position in the list, counted from 0.
    const int results[] = {
        module_->WhiteListInsertVehicle(nullptr),
        module_->WhiteListUpdateVehicle(nullptr),
        module_->WhiteListUpdateVehicleByID(nullptr),
        module_->WhiteListUpdateVehicleByCode(nullptr),
        module_->WhiteListUpdateVehicleByPlateID(nullptr),
        module_->WhiteListDeleteVehicle(nullptr),
        module_->WhiteListDeleteVehicleByPlateID(nullptr),
        module_->WhiteListLoadVehicleByPlateID(nullptr),
        module_->WhiteListLoadVehicle(nullptr),
        module_->WhiteListImportRows(1, nullptr, &result),
        module_->WhiteListImportRows(1, &row, nullptr),
        module_->WhiteListImportRows(1, &row, &result),  // a row without a vehicle
        module_->WhiteListImportRows(0, &row, &result),
        module_->WhiteListGetVehicleCount(nullptr, &where),
        module_->WhiteListGetVehicleCount(&n, nullptr),
        module_->WhiteListGetEnumStrings(nullptr, &value, &count),
        module_->WhiteListGetEnumStrings("PlateID", nullptr, &count),
        module_->WhiteListGetEnumStrings("PlateID", &value, nullptr),
        module_->WhiteListLoadVehicleByID(1),
        module_->WhiteListLoadVehicleByCode("c"),
        module_->WhiteListDeleteVehicleByCode("c"),
        module_->WhiteListDeleteVehicleByID(0),
        module_->WhiteListDeleteVehicleByID(5),
    };
    for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); ++i)
        EXPECT_EQ(results[i], -1) << "case " << i;
    // One check covers all the calls, since any frame sent by one of them would raise the count.
    EXPECT_EQ(AllWhiteListFrames(), 0u);
}

TEST_F(CWhiteListTest, EnumStringsAndCount) {
    KX_LPR_WLIST_ENUM_VALUE values[2];
    // Fills both elements with a pattern, so that a write to the second one shows up in the check
    // below.
    std::memset(values, 0x7F, sizeof(values));
    int count = 99;
    EXPECT_EQ(module_->WhiteListGetEnumStrings("anything", values, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0].valueId, 0);
    EXPECT_STREQ(values[0].text, "\xCE\xDE");
    EXPECT_EQ(values[1].valueId, 0x7F7F7F7F);  // only the first element is written

    wlist_->AddVehicle(Entry("A1"));
    wlist_->AddVehicle(Entry("A2"));
    unsigned int n = 0;
    KX_LPR_WLIST_SEARCH_WHERE where{1, 0, nullptr};
    EXPECT_EQ(module_->WhiteListGetVehicleCount(&n, &where), 0);
    EXPECT_EQ(n, 2u);
    // A reply with state 200 but no count is a success with 0 vehicles, and the old value 7 is
    // overwritten.
    wlist_->SetRaw("select_count", "{\"cmd\":\"white_list_operator\",\"state_code\":200}");
    n = 7;
    EXPECT_EQ(module_->WhiteListGetVehicleCount(&n, &where), 0);
    EXPECT_EQ(n, 0u);
    // Any other state fails the call and leaves the caller's value alone. Both odd replies follow
    // real requests, so three have been sent in all.
    wlist_->SetRaw("select_count", "{\"cmd\":\"white_list_operator\",\"state_code\":201}");
    n = 7;
    EXPECT_EQ(module_->WhiteListGetVehicleCount(&n, &where), -1);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(Sent("select_count"), 3u);
}

// Ids are given out by the module and not by the camera. 150 vehicles loaded in two pages get 1 to
// 100 and 101 to 150, and a new load from 0 goes on at 151.
TEST_F(CWhiteListTest, LoadsLendLocalIdsThatPagesContinue) {
    for (int i = 0; i < 150; ++i)
        wlist_->AddVehicle(Entry("P" + std::to_string(i)));
    ASSERT_EQ(Load(0, 100), 0);
    auto got = vehicles_.PlatesAndIds();
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front(), std::make_pair(std::string("P0"), 1u));
    EXPECT_EQ(got.back(), std::make_pair(std::string("P99"), 100u));
    {
        std::lock_guard<std::mutex> g(vehicles_.mutex);
        EXPECT_EQ(vehicles_.types[0], KXLPRC_WLIST_CB_TYPE_VEHICLE);
        EXPECT_FALSE(vehicles_.had_customer[0]);
        // White-list callbacks run on the thread that asked, inside the load call. That is why
        // this test needs no waiting.
        EXPECT_EQ(vehicles_.threads[0], std::this_thread::get_id());
    }
    vehicles_.Clear();
    ASSERT_EQ(Load(100, 100), 0);
    got = vehicles_.PlatesAndIds();
    // The page asks for 100 from position 100, but only P100 to P149 are left.
    ASSERT_EQ(got.size(), 50u);
    EXPECT_EQ(got.front(), std::make_pair(std::string("P100"), 101u));
    const Json::Value second = wlist_->Requests("select_fuzzy").back();
    EXPECT_EQ(second["start_pos"].asInt(), 100);
    EXPECT_EQ(second["select_count"].asInt(), 100);

    // A load from 0 clears the cache, and the ids go on; the plate filter is
    // the first constraint's value.
    vehicles_.Clear();
    // Two constraints, of which just the first one's value reaches the camera. Its key is not
    // looked at, and the second value would have given other plates.
    KX_LPR_WLIST_SEARCH_CONSTRAINT constraints[2];
    std::memset(constraints, 0, sizeof(constraints));
    std::strcpy(constraints[0].key, "Ignored");
    std::strcpy(constraints[0].value, "P14");
    std::strcpy(constraints[1].value, "P2");
    KX_LPR_WLIST_SEARCH_WHERE where{1, 2, constraints};
    // Without a range the request falls back to start 0 and a count of 100, as the last checks
    // show.
    KX_LPR_WLIST_LIMIT first_only{0, nullptr};  // the limit type is not read
    KX_LPR_WLIST_LOAD_CONDITIONS c{&where, &first_only, nullptr};
    ASSERT_EQ(module_->WhiteListLoadVehicle(&c), 0);
    got = vehicles_.PlatesAndIds();
    // The filter matches any plate that contains the text: P14 itself and the ten from P140 to
    // P149. They get the ids 151 to 161.
    ASSERT_EQ(got.size(), 11u);  // P14 and P140..P149
    EXPECT_EQ(got.front(), std::make_pair(std::string("P14"), 151u));
    EXPECT_EQ(got.back(), std::make_pair(std::string("P149"), 161u));
    const Json::Value third = wlist_->Requests("select_fuzzy").back();
    EXPECT_EQ(third["plate"].asString(), "P14");
    EXPECT_EQ(third["start_pos"].asInt(), 0);
    EXPECT_EQ(third["select_count"].asInt(), 100);
}

// A reply may name the same plate in two rows. The callback gets every row, but the second A1
// finds the cache entry made by the first and carries its id again.
TEST_F(CWhiteListTest, OnePlateTwiceGetsOneIdAndOneCacheEntry) {
    wlist_->SetRaw("select_fuzzy",
                   "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\","
                   "\"state_code\":200,\"dldb_rec\":[{\"plate\":\"A1\"},{\"plate\":\"B2\"},"
                   "{\"plate\":\"A1\"}]}");
    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID(""), 0);
    EXPECT_EQ(vehicles_.PlatesAndIds(),
              (std::vector<std::pair<std::string, unsigned int>>{{"A1", 1}, {"B2", 2}, {"A1", 1}}));
    // A successful reply without rows delivers nothing; a load without a
    // callback still asks and then fails.
    wlist_->SetRaw("select_fuzzy",
                   "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\","
                   "\"state_code\":200}");
    vehicles_.Clear();
    EXPECT_EQ(module_->WhiteListLoadVehicleByPlateID("A"), 0);
    EXPECT_TRUE(vehicles_.PlatesAndIds().empty());
    // Taking the callback away shows the order inside the load: the request goes out first, and
    // the missing callback is found only afterwards.
    module_->WhiteListSetQueryCallBack(nullptr, nullptr);
    const size_t before = Sent("select_fuzzy");
    EXPECT_EQ(module_->WhiteListLoadVehicleByPlateID("A"), -1);
    EXPECT_EQ(Sent("select_fuzzy"), before + 1);
}

// Ids and plates are resolved through the cache of the last load. The test reads the forms of the
// frames to see which operations turn into a delete, an add, both or nothing.
TEST_F(CWhiteListTest, UpdatesAndDeletesByIdFollowTheCache) {
    wlist_->AddVehicle(Entry("A1"));
    wlist_->AddVehicle(Entry("B2"));
    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID(""), 0);  // A1 -> 1, B2 -> 2

    // An id the cache does not know sends nothing; id 0 or an unchanged plate
    // only the update_or_add.
    KX_LPR_WLIST_VEHICLE unknown = Vehicle("C3", 9);
    EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&unknown), -1);
    KX_LPR_WLIST_VEHICLE added = Vehicle("C3", 0);
    EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&added), 0);
    KX_LPR_WLIST_VEHICLE same = Vehicle("A1", 1);
    EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&same), 0);
    // One load and two adds. The update with the unknown id 9 came before both of them and left no
    // frame.
    EXPECT_EQ(Forms(),
              (std::vector<std::string>{"select_fuzzy", "update_or_add", "update_or_add"}));

    // A changed plate: the old one is deleted first, and the id is then unknown.
    KX_LPR_WLIST_VEHICLE renamed = Vehicle("Z9", 2);
    // The camera's rows are keyed by plate, so an add alone would leave B2 beside Z9; the delete
    // of B2 has to go first.
    EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&renamed), 0);
    EXPECT_EQ(wlist_->Requests("delete").back()["plate"].asString(), "B2");
    EXPECT_EQ(wlist_->Requests("update_or_add").back()["dldb_rec"][0]["plate"].asString(), "Z9");
    // Taken after the rename, so the failed delete of id 2 must leave it unchanged and the two
    // deletes of id 1 must raise it by one only.
    const size_t frames = AllWhiteListFrames();
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(2), -1);
    EXPECT_EQ(AllWhiteListFrames(), frames);

    // Delete by id, then by the same id again.
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(1), 0);
    EXPECT_EQ(wlist_->Requests("delete").back()["plate"].asString(), "A1");
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(1), -1);
    EXPECT_EQ(AllWhiteListFrames(), frames + 1);

    // After a delete by plate, an update by that plate deletes before it adds.
    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID(""), 0);
    EXPECT_EQ(module_->WhiteListDeleteVehicleByPlateID("C3"), 0);
    const size_t before = Forms().size();
    KX_LPR_WLIST_VEHICLE c3 = Vehicle("C3");
    EXPECT_EQ(module_->WhiteListUpdateVehicleByPlateID(&c3), 0);
    auto forms = Forms();
    // Two frames for the one call: the cache entry for C3 is marked deleted, so the module deletes
    // the plate at the camera before it adds it.
    ASSERT_EQ(forms.size(), before + 2);
    EXPECT_EQ(forms[before], "delete");
    EXPECT_EQ(forms[before + 1], "update_or_add");
    // A plate the cache holds is only updated.
    KX_LPR_WLIST_VEHICLE z9 = Vehicle("Z9");
    EXPECT_EQ(module_->WhiteListUpdateVehicleByPlateID(&z9), 0);
    EXPECT_EQ(Forms().back(), "update_or_add");
    EXPECT_EQ(Forms().size(), before + 3);
}

// Uses fixed replies, so the rows do not depend on what the camera really keeps. What changes
// between the loads is the module's cache alone.
TEST_F(CWhiteListTest, APlateDeletedFromTheCacheGetsANewIdOnALaterPage) {
    // Builds a successful load reply with one row per plate, in the given order and with repeats.
    auto page = [](const std::vector<std::string>& plates) {
        std::string rows;
        for (const std::string& p : plates)
            rows += (rows.empty() ? "" : ",") + std::string("{\"plate\":\"") + p + "\"}";
        return "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\","
               "\"state_code\":200,\"dldb_rec\":[" +
               rows + "]}";
    };
    wlist_->SetRaw("select_fuzzy", page({"A1", "B2", "C3"}));
    // The fixed reply lists three plates, which get the ids 1, 2 and 3. Two of them are then
    // deleted, one by plate and one by id, as both ways must retire the id.
    ASSERT_EQ(Load(0, 3), 0);  // A1 1, B2 2, C3 3
    ASSERT_EQ(module_->WhiteListDeleteVehicleByPlateID("A1"), 0);
    ASSERT_EQ(module_->WhiteListDeleteVehicleByID(2), 0);

    // A later page does not clear the cache: the deleted plates come back
    // under new ids, the kept one under its own, a repeat under the same.
    vehicles_.Clear();
    wlist_->SetRaw("select_fuzzy", page({"A1", "B2", "C3", "A1", "D4"}));
    // The start of 3 makes this a later page. A1 and B2 were deleted and get 4 and 5, C3 keeps 3,
    // the second A1 finds the new entry with 4, and D4 gets 6.
    ASSERT_EQ(Load(3, 5), 0);
    EXPECT_EQ(vehicles_.PlatesAndIds(),
              (std::vector<std::pair<std::string, unsigned int>>{
                  {"A1", 4}, {"B2", 5}, {"C3", 3}, {"A1", 4}, {"D4", 6}}));

    // The old ids are gone; the new ones delete their plates once.
    const size_t frames = AllWhiteListFrames();
    // The retired ids are refused without a frame, although their plates are back in the cache
    // under other ids.
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(1), -1);
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(2), -1);
    EXPECT_EQ(AllWhiteListFrames(), frames);
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(5), 0);
    EXPECT_EQ(wlist_->Requests("delete").back()["plate"].asString(), "B2");
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(5), -1);
    // The delete by plate retires the current id of A1, which is 4 and no longer 1.
    ASSERT_EQ(module_->WhiteListDeleteVehicleByPlateID("A1"), 0);
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(4), -1);
    // An update by id that renames deletes the old plate; the cache keeps
    // the id under the old plate, marked deleted.
    KX_LPR_WLIST_VEHICLE renamed = Vehicle("E5", 3);
    ASSERT_EQ(module_->WhiteListUpdateVehicleByID(&renamed), 0);
    EXPECT_EQ(wlist_->Requests("delete").back()["plate"].asString(), "C3");
    // Id 3 belonged to C3, which the rename to E5 deleted. The id does not move over to the new
    // plate.
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(3), -1);
    // A plate the cache no longer holds is deleted before it is updated.
    const size_t before = Forms().size();
    KX_LPR_WLIST_VEHICLE c3 = Vehicle("C3");
    ASSERT_EQ(module_->WhiteListUpdateVehicleByPlateID(&c3), 0);
    EXPECT_EQ(Forms().size(), before + 2);
    EXPECT_EQ(Forms()[before], "delete");
    KX_LPR_WLIST_VEHICLE d4 = Vehicle("D4");
    ASSERT_EQ(module_->WhiteListUpdateVehicleByPlateID(&d4), 0);
    // C3 took two frames, a delete and an add, and D4, which the cache still holds, took one.
    EXPECT_EQ(Forms().size(), before + 3);

    // A load from 0 clears the cache; the ids go on.
    vehicles_.Clear();
    wlist_->SetRaw("select_fuzzy", page({"D4", "A1"}));
    // Start 0 empties the cache, so even D4, which was still held, gets a new id. The highest id
    // so far was 6, and the counting goes on with 7 and 8.
    ASSERT_EQ(Load(0, 2), 0);
    EXPECT_EQ(vehicles_.PlatesAndIds(),
              (std::vector<std::pair<std::string, unsigned int>>{{"D4", 7}, {"A1", 8}}));
    const size_t cleared = AllWhiteListFrames();
    // Id 6 was D4's before the clear. It is refused though D4 is in the list again under id 7.
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(6), -1);
    EXPECT_EQ(module_->WhiteListDeleteVehicleByID(1), -1);
    EXPECT_EQ(AllWhiteListFrames(), cleared);
}

// An id kept from an earlier load names the vehicle it was given to or none:
// by one the cache no longer holds, a delete or an update gives -1 and sends
// nothing. A reloaded plate gets a new id.
TEST_F(CWhiteListTest, AnIdFromAnEarlierLoadNeverNamesAnotherVehicle) {
    // All the ids given out in this test, in the order of the callbacks. The last check needs them
    // to rise strictly over every load.
    std::vector<unsigned int> handed;
    // Loads a page and returns plate to id. A failed load gives an empty map, which the size
    // checks after each call catch.
    auto load = [&](int start, int count) {
        vehicles_.Clear();
        const int r = Load(start, count);
        std::map<std::string, unsigned int> ids;
        for (const auto& got : vehicles_.PlatesAndIds()) {
            ids[got.first] = got.second;
            handed.push_back(got.second);
        }
        return r == 0 ? ids : std::map<std::string, unsigned int>();
    };
    // The plates the camera really holds, in its own order. The module's return values alone would
    // not show a wrong vehicle deleted.
    auto camera_plates = [&] {
        std::vector<std::string> out;
        for (const Json::Value& v : wlist_->Vehicles())
            out.push_back(v["plate"].asString());
        return out;
    };
    for (int i = 1; i <= 5; ++i)
        wlist_->AddVehicle(Entry("A100" + std::to_string(i)));
    const auto first = load(0, 100);
    ASSERT_EQ(first.size(), 5u);

    // Someone else changes the camera's list; this session loads again from 0.
    ASSERT_EQ(module_->WhiteListDeleteVehicle("A1001"), 0);
    ASSERT_EQ(module_->WhiteListDeleteVehicle("A1003"), 0);
    wlist_->AddVehicle(Entry("A1006"));
    const auto second = load(0, 100);
    ASSERT_EQ(second.size(), 4u);  // A1002, A1004, A1005, A1006
    // The first load gave 1 to 5, so the four plates of the second get 6 to 9. Plates present in
    // both loads must have changed their id.
    for (const auto& kept : second) {
        if (first.count(kept.first) != 0) {
            EXPECT_NE(kept.second, first.at(kept.first)) << kept.first;
        }
    }

    // Every old id names none now, whether its vehicle is gone or reloaded.
    const size_t frames = AllWhiteListFrames();
    // A mix of vehicles that are gone and vehicles that were reloaded. Were ids given out from 1
    // again, the old id of A1001 would now delete A1002.
    for (const char* plate : {"A1001", "A1002", "A1003", "A1005"})
        EXPECT_EQ(module_->WhiteListDeleteVehicleByID(first.at(plate)), -1) << plate;
    struct Update {
        const char* old_plate;  // its id from the first load
        const char* new_plate;
    } updates[] = {
        {"A1001", "B1001"},  // gone from the camera
        {"A1002", "B1002"},  // reloaded, renamed
        {"A1004", "A1004"},  // reloaded, same plate
    };
    for (const Update& u : updates) {
        // Combines the new plate with the id from the first load, as an application would that
        // kept its old list.
        KX_LPR_WLIST_VEHICLE v = Vehicle(u.new_plate, first.at(u.old_plate));
        EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&v), -1) << u.old_plate;
    }
    EXPECT_EQ(AllWhiteListFrames(), frames);
    // The frame count shows that nothing was sent, and the list confirms that no vehicle was lost
    // or renamed.
    EXPECT_EQ(camera_plates(), (std::vector<std::string>{"A1002", "A1004", "A1005", "A1006"}));

    // The ids of the latest load work.
    ASSERT_EQ(module_->WhiteListDeleteVehicleByID(second.at("A1005")), 0);
    EXPECT_EQ(wlist_->Requests("delete").back()["plate"].asString(), "A1005");
    KX_LPR_WLIST_VEHICLE renamed = Vehicle("B1002", second.at("A1002"));
    // The rename is a delete and an add, so B1002 appears at the end of the list and not in the
    // place of A1002.
    ASSERT_EQ(module_->WhiteListUpdateVehicleByID(&renamed), 0);
    EXPECT_EQ(camera_plates(), (std::vector<std::string>{"A1004", "A1006", "B1002"}));
    // Id 0 adds.
    KX_LPR_WLIST_VEHICLE added = Vehicle("C1007", 0);
    ASSERT_EQ(module_->WhiteListUpdateVehicleByID(&added), 0);
    EXPECT_EQ(camera_plates(), (std::vector<std::string>{"A1004", "A1006", "B1002", "C1007"}));

    // A rename whose delete of the old plate fails adds nothing beside it; the
    // id still names the vehicle, so the rename may be tried again.
    wlist_->Hold("delete");
    const size_t adds = Sent("update_or_add");
    KX_LPR_WLIST_VEHICLE moved = Vehicle("D1006", second.at("A1006"));
    EXPECT_EQ(module_->WhiteListUpdateVehicleByID(&moved), -1);
    // The add must wait for a successful delete. Sent anyway, it would leave the vehicle in the
    // list under both plates.
    EXPECT_EQ(Sent("update_or_add"), adds);
    wlist_->Clear("delete");
    EXPECT_EQ(camera_plates(), (std::vector<std::string>{"A1004", "A1006", "B1002", "C1007"}));
    // The same vehicle and id work again, which shows that the failed try did not mark the cache
    // entry as deleted.
    ASSERT_EQ(module_->WhiteListUpdateVehicleByID(&moved), 0);
    EXPECT_EQ(camera_plates(), (std::vector<std::string>{"A1004", "B1002", "C1007", "D1006"}));

    // Ids never repeat across clears, by plate loads too.
    ASSERT_EQ(load(0, 100).size(), 4u);
    vehicles_.Clear();
    // All four plates contain "1", so this load adds four ids. Repeated cached ids would break the
    // rising order, so a load by plate has to give new ones as well.
    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID("1"), 0);
    for (const auto& got : vehicles_.PlatesAndIds())
        handed.push_back(got.second);
    ASSERT_EQ(load(0, 2).size(), 2u);
    // Loads of 5, 4, 4, 4 and 2 vehicles, 19 ids in all. A missing callback would otherwise go
    // unnoticed in the order check.
    ASSERT_EQ(handed.size(), 5u + 4 + 4 + 4 + 2);
    for (size_t i = 1; i < handed.size(); ++i)
        EXPECT_GT(handed[i], handed[i - 1]) << i;
}

// The callback deletes the vehicle it is just being told about. This works only if the module has
// cached the id before the call and holds no lock that the delete needs.
TEST_F(CWhiteListTest, CallbackMayCallTheModuleAgain) {
    wlist_->AddVehicle(Entry("A1"));
    // Neither 0 nor -1, so a callback that never ran is told apart from a delete that failed.
    int inner = 99;
    vehicles_.inside = [&](const KX_LPR_WLIST_VEHICLE& v) {
        if (std::string(v.PlateID) == "A1")
            inner = module_->WhiteListDeleteVehicleByID(v.keyIndex);
    };
    // Callbacks run inside this call, so inner is set when it returns.
    ASSERT_EQ(module_->WhiteListLoadVehicleByPlateID(""), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(wlist_->Vehicles().empty());
}

// An import is cut into as many requests as the frame limit needs. The rows must keep their order
// and each must travel once.
TEST_F(CWhiteListTest, ImportSplitsRowsIntoFramesInRowOrder) {
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    for (int i = 0; i < 300; ++i) {
        KX_LPR_WLIST_VEHICLE v = Vehicle(("R" + std::to_string(i)).c_str());
        // Long comments make the rows big enough that 300 of them do not fit into one frame.
        std::memset(v.VehicleComment, 'c', 63);
        vehicles.push_back(v);
    }
    std::vector<KX_LPR_WLIST_ROW> rows;
    // The pointers are taken after the vector is complete, since growing it would move the
    // vehicles and leave earlier pointers dangling.
    for (auto& v : vehicles)
        rows.push_back(KX_LPR_WLIST_ROW{nullptr, &v});
    // Filled with 7 to show that the import does not write the results, although it insists on a
    // pointer to them.
    std::vector<KX_LPR_WLIST_IMPORT_RESULT> results(rows.size(), KX_LPR_WLIST_IMPORT_RESULT{7, 7});

    ASSERT_EQ(module_->WhiteListImportRows(3, rows.data(), results.data()), 0);
    ASSERT_EQ(Sent("update_or_add"), 1u);
    EXPECT_EQ(wlist_->Requests("update_or_add")[0]["dldb_rec"].size(), 3u);

    ASSERT_EQ(module_->WhiteListImportRows(300, rows.data(), results.data()), 0);
    const auto texts = wlist_->RequestTexts("update_or_add");
    ASSERT_GT(texts.size(), 2u);
    std::vector<std::string> plates;
    // Starts at 1 because request 0 is the import of three rows above.
    for (size_t i = 1; i < texts.size(); ++i) {
        EXPECT_LE(texts[i].size(), kxsdk::session::TcpSerialize::kMaxSendBody);
        Json::Value root;
        ASSERT_TRUE(common::JsonParse(texts[i], root));
        for (const Json::Value& e : root["dldb_rec"])
            plates.push_back(e["plate"].asString());
    }
    ASSERT_EQ(plates.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(plates[i], "R" + std::to_string(i));
    // 300 and not 303: the first three rows were already there and were updated.
    EXPECT_EQ(wlist_->Vehicles().size(), 300u);
    EXPECT_EQ(results[0].ok, 7);  // never written

    // A refused chunk fails the import; nothing after it is sent.
    const size_t before = Sent("update_or_add");
    wlist_->SetRaw("update_or_add", "{\"cmd\":\"white_list_operator\",\"state_code\":500}");
    // The first chunk is refused, so one more request is sent although the rows need several.
    EXPECT_EQ(module_->WhiteListImportRows(300, rows.data(), results.data()), -1);
    EXPECT_EQ(Sent("update_or_add"), before + 1);
}

// Rows that make a request of exactly the frame limit travel together; one byte
// more and the last of them goes in a request of its own.
TEST_F(CWhiteListTest, ImportSplitsOnlyPastTheFrameLimit) {
    // The largest body one frame may carry. The test fills a request to this size and then goes
    // one byte over it.
    constexpr size_t kLimit = kxsdk::session::TcpSerialize::kMaxSendBody;
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    // Measures the request text for the current rows with the command builder itself, so no size
    // has to be worked out by hand. The size of the request sent below confirms that the module
    // builds the same text.
    auto request_size = [&] {
        std::vector<const KX_LPR_WLIST_VEHICLE*> all;
        for (const auto& v : vehicles)
            all.push_back(&v);
        std::string text;
        EXPECT_TRUE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(
            all.data(), static_cast<int>(all.size()), text));
        return text.size();
    };
    // As many rows as fit without comments, then comments that fill the frame to
    // the byte, each short enough to take one byte more.
    for (;;) {
        vehicles.push_back(Vehicle(("F" + std::to_string(vehicles.size())).c_str()));
        // The row that goes over the limit is taken off again, which leaves the largest number of
        // rows that fit without comments.
        if (request_size() > kLimit) {
            vehicles.pop_back();
            break;
        }
    }
    // The bytes still free, fewer than one more row would take. Each comment letter adds one byte
    // to the text, so 90 missing bytes would become comments of 40, 40 and 10.
    size_t missing = kLimit - request_size();
    for (auto& v : vehicles) {
        const size_t n = std::min<size_t>(missing, 40);
        std::memset(v.VehicleComment, 'c', n);
        missing -= n;
    }
    // Everything below rests on this size. If the rows cannot take all the missing bytes, the test
    // stops here.
    ASSERT_EQ(request_size(), kLimit);
    std::vector<KX_LPR_WLIST_ROW> rows;
    for (auto& v : vehicles)
        rows.push_back(KX_LPR_WLIST_ROW{nullptr, &v});
    std::vector<KX_LPR_WLIST_IMPORT_RESULT> results(rows.size());

    ASSERT_EQ(module_->WhiteListImportRows(static_cast<unsigned int>(rows.size()), rows.data(),
                                           results.data()),
              0);
    auto texts = wlist_->RequestTexts("update_or_add");
    // A request of the limit's own size is still allowed, so the rows are not split.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), kLimit);

    // Puts one more letter over the terminator of the first comment. The text stays terminated, as
    // the vehicle was zeroed and the comments were held to 40 letters.
    vehicles[0].VehicleComment[std::strlen(vehicles[0].VehicleComment)] = 'c';
    ASSERT_EQ(module_->WhiteListImportRows(static_cast<unsigned int>(rows.size()), rows.data(),
                                           results.data()),
              0);
    texts = wlist_->RequestTexts("update_or_add");
    // The single request of the first import and two for the second.
    ASSERT_EQ(texts.size(), 3u);
    std::vector<size_t> per_request;
    std::vector<std::string> plates;
    for (size_t i = 1; i < texts.size(); ++i) {
        Json::Value root;
        ASSERT_TRUE(common::JsonParse(texts[i], root));
        per_request.push_back(root["dldb_rec"].size());
        for (const Json::Value& e : root["dldb_rec"])
            plates.push_back(e["plate"].asString());
    }
    // Only the last row moves to the second request, although it was the first row that grew.
    EXPECT_EQ(per_request, std::vector<size_t>({rows.size() - 1, 1}));
    ASSERT_EQ(plates.size(), rows.size());
    for (size_t i = 0; i < plates.size(); ++i)
        EXPECT_EQ(plates[i], "F" + std::to_string(i));
}

// ---- stored records ------------------------------------------------------------

TEST_F(CWhiteListTest, RecordQueriesReachTheQueryCallbackOnWorkerZero) {
    // Gives odd ids plates with ODD and even ids plates with EVEN, so a plate filter picks 15 of
    // the 30 records.
    for (int id = 1; id <= 30; ++id)
        wlist_->AddRecord(id, id % 2 ? "ODD" + std::to_string(id) : "EVEN" + std::to_string(id));
    PlateRecorder plates;
    ASSERT_EQ(module_->SetQueryPlateCallBack(&PlateRecorder::Callback, &plates), 0);

    ASSERT_EQ(module_->QueryPlateRecordByID(7), 0);
    // Queries return before their records are delivered: each record is queued to a worker, so the
    // test has to wait for it.
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 1; }));
    auto calls = plates.Calls();
    EXPECT_EQ(calls[0].record.uId, 7);
    EXPECT_STREQ(calls[0].record.license, "ODD7");
    EXPECT_EQ(calls[0].handle, handle_);
    EXPECT_EQ(calls[0].count, 1u);
    EXPECT_FALSE(calls[0].has_full);
    EXPECT_FALSE(calls[0].has_clip);
    // DrainWorker returns the thread of worker 0, which must be the one that delivered the record.
    EXPECT_EQ(calls[0].thread, kxtest::DrainWorker(0));

    ASSERT_EQ(module_->QueryPageRecordByTimeAndPlate("2024-01-01 00:00:00", "2024-12-31 23:59:59",
                                                     "EVEN", 2, 5),
              0);
    // Positions 2 up to but not including 5 among the EVEN records 2, 4, 6, 8, 10 and so on are 6,
    // 8 and 10. With the one call from before that makes four.
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 4; }));
    calls = plates.Calls();
    EXPECT_EQ(calls[1].record.uId, 6);
    EXPECT_EQ(calls[3].record.uId, 10);
    const Json::Value page = wlist_->Requests("select_by_plate_time").back();
    EXPECT_EQ(page["start_pos"].asInt(), 2);
    // The end position is exclusive and is turned into a count: 5 - 2 = 3.
    EXPECT_EQ(page["select_count"].asInt(), 3);
    EXPECT_EQ(page["start_time"].asString(), "2024-01-01 00:00:00");
    EXPECT_EQ(page["end_time"].asString(), "2024-12-31 23:59:59");
    EXPECT_EQ(page["plate"].asString(), "EVEN");

    // The query without a page asks for 100 records from position 0. The 30 stored ones raise the
    // call count from 4 to 34.
    ASSERT_EQ(module_->QueryRecordByTimeAndPlate("a", "b", ""), 0);
    const Json::Value all = wlist_->Requests("select_by_plate_time").back();
    EXPECT_EQ(all["start_pos"].asInt(), 0);
    EXPECT_EQ(all["select_count"].asInt(), 100);
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 34; }));

    // A count is the return value itself and brings no callback.
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("a", "b", "ODD"), 15);
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("a", "b", "none"), 0);
}

// Refused arguments come first and must send nothing. Bad replies follow, then a reply in which
// one of two rows is unusable.
TEST_F(CWhiteListTest, RecordQueryArgumentsAndFailures) {
    PlateRecorder plates;
    module_->SetQueryPlateCallBack(&PlateRecorder::Callback, &plates);
    // The end must lie beyond the start: 5 to 5 is empty and 5 to 4 runs backwards.
    EXPECT_EQ(module_->QueryPageRecordByTimeAndPlate("a", "b", "p", 5, 5), -1);
    EXPECT_EQ(module_->QueryPageRecordByTimeAndPlate("a", "b", "p", 5, 4), -1);
    // The width of this range does not fit into an int, so subtracting the start from the end
    // unchecked would overflow. The lowest int is written as a difference because its digits alone
    // do not form an int literal.
    EXPECT_EQ(module_->QueryPageRecordByTimeAndPlate("a", "b", "p", -2147483647 - 1, 2147483647),
              -1);
    EXPECT_EQ(module_->QueryPageRecordByTimeAndPlate(nullptr, "b", "p", 0, 1), -1);
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("a", nullptr, "p"), -1);
    // A missing plate gives a count of 0, while a count the camera leaves unanswered gives -1
    // further down.
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("a", "b", nullptr), 0);
    // This call and the two after it end without asking the camera: the offline count gives 0 and
    // the other two give -1.
    EXPECT_EQ(module_->QueryNearestCountRecord(5), -1);
    EXPECT_EQ(module_->QueryOfflineCountByTime("a", "b"), 0);
    EXPECT_EQ(module_->QueryPageOfflineRecordByTime("a", "b", 0, 5), -1);
    EXPECT_EQ(camera_->framed().CountFrames("ivs_result_operator"), 0u);

    // Replies that fail.
    wlist_->Hold("select_by_plate_time");
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("a", "b", ""), -1);
    wlist_->Clear("select_by_plate_time");
    // The reply parses but names another command, so it is not taken as the answer.
    wlist_->SetRaw("select_by_plate_time", "{\"cmd\":\"other\"}");
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("a", "b", ""), -1);
    wlist_->SetRaw("select_by_id", "{\"cmd\":\"ivs_result_operator\",\"state_code\":404}");
    EXPECT_EQ(module_->QueryPlateRecordByID(1), -1);
    wlist_->Hold("select_count_by_pt");
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("a", "b", "p"), -1);
    wlist_->Clear("select_count_by_pt");
    wlist_->SetRaw("select_count_by_pt", "{\"cmd\":\"ivs_result_operator\",\"state_code\":200}");
    // State 200 without a count is a failure here, whereas WhiteListGetVehicleCount takes the like
    // as 0.
    EXPECT_EQ(module_->QueryCountByTimeAndPlate("a", "b", "p"), -1);

    // Rows that are not records are skipped.
    wlist_->SetRaw("select_by_plate_time",
                   "{\"cmd\":\"ivs_result_operator\",\"operator_type\":\"select_by_plate_time\","
                   "\"ivs_result\":[{\"ivs_data\":\"!!\"},{\"ivs_data\":\"" +
                       kxtest::RecordData(kxtest::PlateRecord(3, "X")) + "\"}]}");
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("a", "b", ""), 0);
    ASSERT_TRUE(WaitUntil([&] { return plates.Count() == 1; }));
    // Runs everything still queued on worker 0, so a record wrongly made from the first row would
    // be counted by now.
    kxtest::DrainWorker(0);
    EXPECT_EQ(plates.Count(), 1u);
    EXPECT_EQ(plates.Calls()[0].record.uId, 3);

    // Without either callback the reply is read and the query fails.
    module_->SetQueryPlateCallBack(nullptr, nullptr);
    // The recorder has been taken out, so there is nothing to deliver to. The query reports that
    // as a failure and does not drop the records silently.
    EXPECT_EQ(module_->QueryRecordByTimeAndPlate("a", "b", ""), -1);
}

// An application holds its own lock while it asks for more records than the
// session's backlog holds, and its query callback takes that lock: the queries
// hand them over without waiting for the callbacks, which get every record once
// the lock is let go.
TEST_F(CWhiteListTest, QueriesUnderTheCallersLockReturnAndTheirRecordsFollow) {
    // Together with the static_assert this keeps the test useful: if the backlog's bound grows
    // past 300, the build fails instead of the test passing without reaching the bound.
    constexpr int kRecords = 300;
    static_assert(kRecords > static_cast<int>(common::Backlog::kMaxResults), "past the bound");
    for (int id = 1; id <= kRecords; ++id)
        wlist_->AddRecord(id, "A" + std::to_string(id));
    // -1 marks a query that has not returned, so a call cut short is not mistaken for a success.
    int page = -1, by_id = -1;
    size_t queued = 0;
    ASSERT_EQ(KxLPRClient_SetQueryPlateCallBack(handle_, &kxtest::LockHoldingCaller::PlateCallback,
                                                &app_),
              0);
    // Makes the queries while the application's lock is held, with 5 s for them to come back. A
    // query that waited for room in the backlog would never return, since the callback that makes
    // room needs this lock.
    const bool returned = app_.Call(
        [&] {
            page = KxLPRClient_QueryPageRecordByTimeAndPlate(
                handle_, "2020-01-01 00:00:00", "2030-01-01 00:00:00", "A", 0, kRecords);
            // The backlog is past its bound now.
            by_id = KxLPRClient_QueryPlateRecordByID(handle_, 7);
            // Read while the lock is still held, so no callback can have finished and the count is
            // the full 301.
            queued = session_->result_backlog()->Results();
        },
        milliseconds(5000));
    ASSERT_TRUE(returned) << "the queries waited for their callbacks";
    EXPECT_EQ(page, 0);
    EXPECT_EQ(by_id, 0);
    EXPECT_EQ(queued, size_t{kRecords} + 1);  // counted, though none has run
    // Lets the blocked callback and all those queued behind it run.
    app_.Release();
    ASSERT_TRUE(
        WaitUntil([&] { return app_.Count() == size_t{kRecords} + 1; }, milliseconds(10000)))
        << app_.Count();
    // Gives any surplus record the chance to arrive before the exact list is compared.
    kxtest::DrainWorker(0);
    std::vector<int> expected;
    for (int id = 1; id <= kRecords; ++id)
        expected.push_back(id);
    // Record 7 was queried again after the page, so it comes once in its place and once more at
    // the end.
    expected.push_back(7);
    EXPECT_EQ(app_.Seen(), expected);
    // The count may drop a little after the last callback has returned, so it is waited for and
    // not read at once.
    EXPECT_TRUE(WaitUntil([&] { return session_->result_backlog()->Results() == 0; }));
}

// ---- missed records ------------------------------------------------------------

TEST_F(CWhiteListTest, GapsInPushedIdsAreQueued) {
    // The module remembers the highest record id it has seen, and a pushed id further on queues
    // all those in between as missed. The fetch period is ten minutes here, so the queue stays as
    // the pushes leave it.
    PlateRecorder offline;
    // Without an offline callback nothing is followed.
    module_->AddRecvPlateId(5);
    EXPECT_EQ(module_->LastRecordId(), -1);
    wlist_->SetMaxId(10);
    // Setting the callback asks the camera for its highest id and starts from there: with 10
    // known, records up to 10 do not count as missed.
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    EXPECT_EQ(module_->LastRecordId(), 10);
    EXPECT_EQ(wlist_->RequestTexts("get_max_rec_id").back(),
              "{\n   \"cmd\" : \"get_max_rec_id\",\n   \"id\" : \"123124\"\n}\n");

    // 14 after 10 leaves out 11, 12 and 13. The pushed id itself has arrived and is not queued.
    module_->AddRecvPlateId(14);
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(module_->LastRecordId(), 14);
    // An id below the last known one changes nothing: 12 stays queued and the last id stays 14.
    // The 15 that follows leaves no gap.
    module_->AddRecvPlateId(12);
    module_->AddRecvPlateId(15);
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(module_->LastRecordId(), 15);

    // A pushed plate on the channel is followed the same way.
    kxtest::PlateJson p;
    p.id = 18;
    // The same following, now driven by a plate the camera sends. It is handled on another thread,
    // hence the wait; 18 after 15 adds 16 and 17.
    ASSERT_TRUE(results_->PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p))));
    ASSERT_TRUE(WaitUntil([&] { return module_->LastRecordId() == 18; }));
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{11, 12, 13, 16, 17}));

    // Only the id itself leaves the queue.
    module_->DeleteLostPlateId(99);
    // Id 99 was never queued, so the call before this one had no effect.
    module_->DeleteLostPlateId(16);
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{11, 12, 13, 17}));

    // A camera that does not answer keeps the known id; a huge gap is not queued.
    wlist_->Hold("get_max_rec_id");
    // Without an answer from the camera the last known id, 18, is returned and kept.
    EXPECT_EQ(module_->UpdatePlateId(), 18);
    // The gap has kMaxLostIds ids, which with the 4 already queued is over the bound. None of it
    // is queued, but the last id still moves on, so the same gap is not found again.
    module_->AddRecvPlateId(18 + 1 + static_cast<int>(LprCWhiteListMoudle::kMaxLostIds));
    EXPECT_EQ(module_->LostIds().size(), 4u);
    EXPECT_EQ(module_->LastRecordId(), 18 + 1 + static_cast<int>(LprCWhiteListMoudle::kMaxLostIds));
    const int last = module_->LastRecordId();
    // This gap has kMaxLostIds - 4 ids and fills the queue to the bound, which is still allowed.
    module_->AddRecvPlateId(last + 1 + static_cast<int>(LprCWhiteListMoudle::kMaxLostIds) - 4);
    EXPECT_EQ(module_->LostIds().size(), LprCWhiteListMoudle::kMaxLostIds);

    // A null callback stops the following.
    module_->SetOfflinePlateInfoCallBack(nullptr, nullptr, 0);
    const size_t queued = module_->LostIds().size();
    module_->AddRecvPlateId(module_->LastRecordId() + 5);
    // An id 5 further on would have queued 4 more had the module still been following.
    EXPECT_EQ(module_->LostIds().size(), queued);
}

// Records made while the connection was down were never pushed, so the module has to find them by
// asking for the highest id again after the reconnect.
TEST_F(CWhiteListTest, ReconnectQueuesTheRecordsMadeMeanwhile) {
    PlateRecorder offline;
    wlist_->SetMaxId(14);
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 0), 0);
    wlist_->SetMaxId(20);
    camera_->framed().CloseConnections();
    // The second accepted connection is the session's own reconnect; the first was made at login.
    ASSERT_TRUE(camera_->framed().WaitForAccepted(2, milliseconds(8000)));
    ASSERT_TRUE(WaitUntil([&] { return module_->LastRecordId() == 20; }));
    // Unlike after a push, the highest id 20 is itself missed, so the queue runs from 15 up to and
    // including 20.
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{15, 16, 17, 18, 19, 20}));
    // A camera with nothing new queues nothing.
    module_->LoadLostPlate();
    // The third question: one came from setting the callback, one from the reconnect and one from
    // the call above.
    ASSERT_TRUE(WaitUntil([&] { return Sent("get_max_rec_id") == 3; }));
    // The work goes on after LoadLostPlate has returned. Only when it has ended does an unchanged
    // queue mean that nothing was added.
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }));
    EXPECT_EQ(module_->LostIds().size(), 6u);
}

// 25 missed ids need two fetches, 20 and then 5. The reply is held at first, so the whole queue is
// there before the first answered fetch takes its ids.
TEST_F(CWhiteListTest, TimerFetchesTwentyAtATimeWithImages) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 50;
    for (int id = 1; id <= 40; ++id)
        wlist_->AddRecord(id, "L" + std::to_string(id), "IMG" + std::to_string(id));
    wlist_->SetMaxId(5);
    PlateRecorder offline;
    wlist_->Hold("select_by_sql");  // nothing is fetched until the queue is set
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    module_->AddRecvPlateId(31);  // 6..30 queued: 25 ids
    ASSERT_EQ(module_->LostIds().size(), 25u);
    // Waits until a fetch has gone out and has ended without an answer, so that lifting the hold
    // does not fall into the middle of it.
    ASSERT_TRUE(camera_->framed().WaitForFrames("ivs_result_operator", 1, milliseconds(3000)));
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }));
    // The number of unanswered fetches, and so the index of the first one that is answered.
    const size_t held = Sent("select_by_sql");
    wlist_->Clear("select_by_sql");
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 25; }));
    ASSERT_TRUE(WaitUntil([&] { return module_->LostIds().empty(); }));

    const auto sql = wlist_->Requests("select_by_sql");
    ASSERT_GE(sql.size(), held + 2);
    // The text has a blank after the first id and another before each "or", which gives two blanks
    // after 6 and one after the others.
    std::string first = "select * from ivs_result where id = 6 ";
    for (int id = 7; id <= 25; ++id)
        first += " or id = " + std::to_string(id);
    EXPECT_EQ(sql[held]["sql_cmd"].asString(), first);
    EXPECT_EQ(
        sql[held + 1]["sql_cmd"].asString(),
        "select * from ivs_result where id = 26  or id = 27 or id = 28 or id = 29 or id = 30");
    const auto calls = offline.Calls();
    // Missed records are delivered on worker 2, whereas queried ones come on worker 0.
    std::thread::id worker2 = kxtest::DrainWorker(2);
    for (size_t i = 0; i < calls.size(); ++i) {
        const int id = static_cast<int>(i) + 6;
        // The recorder keeps the order of delivery, so call 0 must be id 6 and call 24 id 30,
        // across both fetches.
        EXPECT_EQ(calls[i].record.uId, id);
        EXPECT_TRUE(calls[i].has_full);
        EXPECT_EQ(calls[i].full_bytes, "IMG" + std::to_string(id));
        EXPECT_EQ(calls[i].thread, worker2);
    }
    // Each record's image is asked for with a request of its own, in the order of the ids.
    EXPECT_EQ(wlist_->Requests("get_offline_image").size(), 25u);
    EXPECT_EQ(wlist_->Requests("get_offline_image")[0]["id"].asInt(), 6);
}

// An id leaves the queue when its record is delivered or when three answers have lacked it. A
// fetch without an answer counts for neither.
TEST_F(CWhiteListTest, IdsTheCameraDoesNotHaveGoAfterThreeAnswersAndARecordMayLackItsImage) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 50;
    wlist_->AddRecord(3, "L3", "");     // no image: delivered without one
    wlist_->AddRecord(4, "L4", "IMG");  // 2 and 5 do not exist
    wlist_->SetMaxId(1);
    PlateRecorder offline;
    wlist_->Hold("select_by_sql");
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    // From 1 to 6 the ids 2, 3, 4 and 5 are missed, of which the camera has records for 3 and 4.
    module_->AddRecvPlateId(6);
    ASSERT_TRUE(camera_->framed().WaitForFrames("ivs_result_operator", 1, milliseconds(3000)));
    // An unanswered fetch keeps every id.
    ASSERT_TRUE(WaitUntil([&] { return !module_->FetchBusy(); }));
    EXPECT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4, 5}));
    wlist_->Clear("select_by_sql");
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    // The ids without a record are asked for again and go with the third
    // answer that lacks them.
    ASSERT_TRUE(WaitUntil([&] { return module_->LostIds().empty(); }));
    // The first answered fetch asked for all four ids. Two more ask for 2 and 5 alone, which makes
    // three answers without them.
    EXPECT_EQ(Asked("select * from ivs_result where id = 2  or id = 5"), 2u);
    // The repeated fetches left out 3 and 4, so these were not delivered twice.
    EXPECT_EQ(offline.Count(), 2u);
    auto calls = offline.Calls();
    EXPECT_EQ(calls[0].record.uId, 3);
    EXPECT_FALSE(calls[0].has_full);
    EXPECT_EQ(calls[1].record.uId, 4);
    EXPECT_EQ(calls[1].full_bytes, "IMG");
    // The image buffer goes back to the pool on the worker, perhaps just after the callback was
    // recorded, so the check waits.
    ASSERT_TRUE(WaitUntil([] { return kxtest::EveryPoolBufferIsFree(); }));
}

// A reply counts against the ids it lacks only if it has state 200 as a number and a record array.
// Anything less says nothing about what the camera holds, so no id may be dropped for it.
TEST_F(CWhiteListTest, OnlyAFullAnswerCountsAgainstTheIdsItLacks) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 50;
    wlist_->AddRecord(2, "L2", "IMG2");
    wlist_->AddRecord(3, "L3", "IMG3");  // 4 does not exist
    wlist_->SetMaxId(1);
    const std::string head =
        "{\"cmd\":\"ivs_result_operator\",\"operator_type\":\"select_by_sql\",";
    const std::string replies[] = {
        "{\"cmd\":\"ivs_result_operator\",\"state_code\":500}",
        head + "\"state_code\":200}",  // no record array
        head + "\"state_code\":500,\"ivs_result\":[]}",
        head + "\"state_code\":\"200\",\"ivs_result\":[]}",
        head + "\"ivs_result\":[]}",
    };
    // Set before the following starts, so that no fetch can get a full answer before the loop
    // begins.
    wlist_->SetRaw("select_by_sql", replies[0]);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    module_->AddRecvPlateId(5);
    for (const std::string& reply : replies) {
        wlist_->SetRaw("select_by_sql", reply);
        // The second fetch from now was surely answered so (an empty queue
        // fetches no more).
        const size_t asked = Sent("select_by_sql");
        ASSERT_TRUE(WaitUntil(
            [&] { return Sent("select_by_sql") >= asked + 2 || module_->LostIds().empty(); }));
        // Five replies with at least two fetches each make ten or more answers, far over the three
        // that would drop an id if they counted.
        ASSERT_EQ(module_->LostIds(), (std::vector<int>{2, 3, 4})) << reply;
    }
    EXPECT_EQ(offline.Count(), 0u);
    // A full answer delivers what the camera has; 4 is asked for again, alone,
    // and goes with the third answer that lacks it.
    wlist_->Clear("select_by_sql");
    ASSERT_TRUE(WaitUntil([&] { return offline.Count() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return module_->LostIds().empty(); }));
    // The first full answer covered 2, 3 and 4; two more fetches asked for 4 alone.
    EXPECT_EQ(Asked("select * from ivs_result where id = 4 "), 2u);
    EXPECT_EQ(offline.Count(), 2u);
    EXPECT_EQ(offline.Calls()[0].record.uId, 2);
    EXPECT_EQ(offline.Calls()[1].full_bytes, "IMG3");
    ASSERT_TRUE(WaitUntil([] { return kxtest::EveryPoolBufferIsFree(); }));
}

// Missed ids the camera does not hold, 20 asked per fetch: they go behind the
// ids not yet asked, so the held records behind them arrive with a later
// fetch, and each leaves the queue after three answers without it.
class CUnheldIdsTest : public CWhiteListTest,
                       public ::testing::WithParamInterface<kxtest::UnheldIdsCase> {
  protected:
    // Dropped after TearDown: nothing logs any more.
    std::unique_ptr<kxtest::LogFolder> logs_;
};

// The camera starts at c.last, and the shared runner then pushes ids and checks the fetches, the
// deliveries and the log. The records are stored beforehand, so each id is held or unheld for the
// whole case.
TEST_P(CUnheldIdsTest, HeldRecordsArriveOnceAndEachUnheldIdGoesAfterThreeAnswers) {
    const kxtest::UnheldIdsCase& c = GetParam();
    logs_.reset(new kxtest::LogFolder);
    ASSERT_TRUE(logs_->ok());
    for (int id : kxtest::HeldIds(c))
        wlist_->AddRecord(id, "U" + std::to_string(id), "IMG" + std::to_string(id));
    wlist_->SetMaxId(c.last);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    // The first missed id is the one after c.last, so the case's ranges are right only if the
    // following starts there.
    ASSERT_EQ(module_->LastRecordId(), c.last);
    kxtest::RunUnheldIdsCase(
        c, *module_, offline, [&] { return AskedTexts(); }, *logs_);
}

// The cases give the last known id, the pushed ids and the ranges the camera holds, both ends
// included. In the first, 31 after 1 leaves out 29 ids: 20 unheld from 2 to 21 and 9 held from 22
// to 30. In the last, 30 after 10 leaves out 19, which fit into one fetch, with held ids between
// the unheld.
INSTANTIATE_TEST_SUITE_P(
    Cases, CUnheldIdsTest,
    ::testing::Values(
        // 20 unheld ids fill the first fetch; the 9 held ones come with the second.
        kxtest::UnheldIdsCase{"AFetchOfUnheldIdsFirst", 1, {31}, {{22, 30}}, 2, 4},
        // 157 missed (152 was pushed): the store lacks 2..121.
        kxtest::UnheldIdsCase{
            "TheOldestHundredAndTwentyUnheld", 1, {152, 160}, {{122, 151}, {153, 159}}, 8, 20},
        kxtest::UnheldIdsCase{"HeldAmongUnheld", 10, {30}, {{12, 13}, {20, 20}, {29, 29}}, 1, 3}),
    kxtest::UnheldIdsCaseName);

// Ids 2, 3 and 4 are queued and the camera has just 3. However many fetches time out, they must
// neither count against 2 and 4 nor lose 3.
TEST_F(CWhiteListTest, AFetchWhoseReplyDoesNotComeChangesNoQueuedId) {
    common::test_hook::mutable_timings().request_second_ms = 20;  // a 10-second wait is 200 ms
    wlist_->AddRecord(3, "S3", "IMG3");                           // 2 and 4 are not there
    wlist_->SetMaxId(1);
    PlateRecorder offline;
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    module_->AddRecvPlateId(5);
    // The two lambdas let the shared check turn the camera's silence on and off between fetches.
    kxtest::ExpectOnlyAnsweredFetchesCount(
        *module_, offline, [&] { wlist_->Hold("select_by_sql"); },
        [&] { wlist_->Hold("select_by_sql", false); }, [&] { return AskedTexts(); });
}

// A fetch may wait for seconds on a slow camera, so it has to run on a thread of its own. The test
// keeps one waiting and shows that timers and worker 0 go on meanwhile.
TEST_F(CWhiteListTest, ALongFetchNeitherHoldsTheTimerThreadNorWorkerZero) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 40;
    common::test_hook::mutable_timings().request_second_ms = 300;  // 10 "seconds" = 3 s
    wlist_->AddRecord(2, "L2", "IMG");
    wlist_->SetMaxId(1);
    PlateRecorder offline;
    wlist_->Hold("select_by_sql");
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    module_->AddRecvPlateId(3);
    ASSERT_TRUE(camera_->framed().WaitForFrames("ivs_result_operator", 1, milliseconds(3000)));
    // Confirms that the fetch is under way before the other threads are tried.
    ASSERT_TRUE(module_->FetchBusy());

    // Other timers still tick and worker 0 still runs while the fetch waits.
    std::atomic<int> ticks{0};
    // A second timer next to the fetch timer. It would stand still if the fetch were waiting on
    // the timer thread.
    const int id = CMultiDispatch::GetInstance()->BindTimerItem(
        10, [](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks);
    ASSERT_TRUE(WaitUntil([&] { return ticks.load() >= 3; }, milliseconds(1000)));
    const auto started = std::chrono::steady_clock::now();
    kxtest::DrainWorker(0);
    // Well below the 3 s of the held request, so a worker blocked behind the fetch would miss this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1000));
    // The fetch is still waiting, so the ticks and the drained worker really happened during it
    // and not afterwards.
    EXPECT_TRUE(module_->FetchBusy());
    // Ticks during the fetch ask for nothing more.
    EXPECT_EQ(Sent("select_by_sql"), 1u);
    // The timer writes to ticks, which lives on this stack, so it has to be unbound before the
    // test returns.
    CMultiDispatch::GetInstance()->UnbindTimerItem(id);
}

// The session is closed while the fetch thread still waits for a reply. That thread must keep the
// module alive until it has finished and must then let it go.
TEST_F(CWhiteListTest, SessionMayGoWhileAFetchWaits) {
    common::test_hook::mutable_timings().lost_fetch_period_ms = 40;
    wlist_->SetMaxId(1);
    PlateRecorder offline;
    wlist_->Hold("select_by_sql");
    ASSERT_EQ(module_->SetOfflinePlateInfoCallBack(&PlateRecorder::Callback, &offline, 1), 0);
    module_->AddRecvPlateId(3);
    ASSERT_TRUE(camera_->framed().WaitForFrames("ivs_result_operator", 1, milliseconds(3000)));
    // Watches the module without keeping it alive. The test's own reference goes next, or the
    // pointer could never expire.
    std::weak_ptr<LprCWhiteListMoudle> weak = module_;
    module_.reset();
    kxsdk::session::SessionManager::instance()->Close(handle_);
    session_->Unlogin();
    // After this the manager, the fixture and the test hold nothing more, and TearDown skips its
    // own closing because session_ is null.
    session_.reset();
    // The fetch thread held the last reference: the module goes with its run.
    ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }, milliseconds(5000)));
}

}  // namespace
