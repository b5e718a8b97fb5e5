// The exported white-list and record functions over an opened camera that keeps
// its white list itself.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "support/export_fixture.h"
#include "support/fake_camera_wlist.h"
#include "support/fake_sql_schemas.h"
#include "support/fake_sql_service.h"
#include "support/wait_until.h"

namespace {

using kxtest::ExportTest;
using kxtest::FakeCameraWhiteList;

// Loopback address shared by the fake camera and, in the service test, the two SQL services.
const char kAddress[] = "127.0.0.107";

// Receives the vehicles that a query or load reports, one callback per vehicle. plates collects
// them in order until Take; ids remembers the latest key of each plate and is never cleared.
struct Loaded {
    std::mutex mutex;
    std::vector<std::string> plates;
    std::map<std::string, unsigned int> ids;  // the latest of each plate
    static void Callback(KXLPRC_WLIST_CB_TYPE, const KX_LPR_WLIST_VEHICLE* vehicle,
                         const KX_LPR_WLIST_CUSTOMER*, void* user) {
        auto* self = static_cast<Loaded*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->plates.push_back(vehicle->PlateID);
        // A later load overwrites the id, which matters because loading gives the same plate a new
        // one.
        self->ids[vehicle->PlateID] = vehicle->keyIndex;
    }
    // Gives 0 for a plate that has not been reported.
    unsigned int Id(const std::string& plate) {
        std::lock_guard<std::mutex> g(mutex);
        return ids[plate];
    }
    // Hands over the plates and leaves the list empty, so each check covers only the calls since
    // the previous Take.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> g(mutex);
        std::vector<std::string> out;
        out.swap(plates);
        return out;
    }
};

// Receives plate records and keeps their ids in order of arrival. Count lets a test wait for
// records without touching the list itself.
struct Records {
    std::mutex mutex;
    std::vector<int> ids;
    static int Callback(long, void* user, const ZR_PlateResult* plate, unsigned int,
                        KX_LPRC_RESULT_TYPE, const KX_LPRC_IMAGE_INFO*, const KX_LPRC_IMAGE_INFO*) {
        auto* self = static_cast<Records*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->ids.push_back(plate->uId);
        return 0;
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return ids.size();
    }
};

// Tests create the camera themselves, because the place where the white list is kept differs: on
// the camera with true as the last argument of Camera, in SQL services with false.
class WhiteListExportsTest : public ExportTest {};

// The handle names no session, so the calls fail no matter whether their other arguments are
// usable or null.
TEST_F(WhiteListExportsTest, WithoutASessionEveryFunctionFails) {
    const long none = 0x7654321;
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    unsigned int count = 0;
    // A braced list is evaluated from first to last, so the index printed on a failure is the
    // position of the call in this list, counted from 0.
    const int results[] = {
        KxLPRClient_SetQueryPlateCallBack(none, nullptr, nullptr),
        KxLPRClient_SetOfflinePlateInfoCallBack(none, nullptr, nullptr, 1),
        KxLPRClient_QueryPlateRecordByID(none, 1),
        KxLPRClient_QueryRecordByTimeAndPlate(none, "a", "b", "c"),
        KxLPRClient_QueryPageRecordByTimeAndPlate(none, "a", "b", "c", 0, 5),
        KxLPRClient_QueryOfflineCountByTime(none, "a", "b"),
        KxLPRClient_QueryPageOfflineRecordByTime(none, "a", "b", 0, 5),
        KxLPRClient_QueryNearestCountRecord(none, 5),
        KxLPRClient_WhiteListSetQueryCallBack(none, nullptr, nullptr),
        KxLPRClient_WhiteListLoadVehicle(none, nullptr),
        KxLPRClient_WhiteListLoadRow(none, nullptr),
        KxLPRClient_WhiteListQueryVehicleByPlate(none, "A1"),
        KxLPRClient_WhiteListQueryVehicleByPlate(none, nullptr),
        KxLPRClient_WhiteListGetVehicleCount(none, &count, nullptr),
        KxLPRClient_WhiteListLoadVehicleByPlateID(none, "A1"),
        KxLPRClient_WhiteListLoadVehicleByID(none, 1),
        KxLPRClient_WhiteListLoadVehicleByCode(none, "c"),
        KxLPRClient_WhiteListGetEnumStrings(none, "Color", nullptr, nullptr),
        KxLPRClient_WhiteListImportRows(none, 0, nullptr, nullptr),
        KxLPRClient_WhiteListInsertVehicle(none, &v),
        KxLPRClient_WhiteListUpdateVehicle(none, &v),
        KxLPRClient_WhiteListUpdateVehicleByID(none, &v),
        KxLPRClient_WhiteListUpdateVehicleByCode(none, &v),
        KxLPRClient_WhiteListUpdateVehicleByPlateID(none, &v),
        KxLPRClient_WhiteListDeleteVehicle(none, "A1"),
        KxLPRClient_WhiteListDeleteVehicleByPlateID(none, "A1"),
        KxLPRClient_WhiteListDeleteVehicleByCode(none, "c"),
        KxLPRClient_WhiteListDeleteVehicleByID(none, 1),
        KxLPRClient_WhiteListClearCustomersAndVehicles(none),
    };
    for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); ++i)
        EXPECT_EQ(results[i], -1) << "case " << i;
    // The count reads "none" as no records.
    EXPECT_EQ(KxLPRClient_QueryCountByTimeAndPlate(none, "a", "b", "c"), 0);
}

// Runs a white list from insert to clear against the fake camera, checking both what the callback
// receives and what the camera was asked.
TEST_F(WhiteListExportsTest, CameraWhiteListThroughTheExports) {
    auto camera = Camera(kAddress, 13, true);
    ASSERT_NE(camera, nullptr);
    // Attached before the open, so the white-list answers are in place when the session starts.
    FakeCameraWhiteList wlist(camera->framed());
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);

    Loaded loaded;
    ASSERT_EQ(KxLPRClient_WhiteListSetQueryCallBack(handle, &Loaded::Callback, &loaded), 0);
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    std::strcpy(v.PlateID, "A123");
    ASSERT_EQ(KxLPRClient_WhiteListInsertVehicle(handle, &v), 0);
    std::strcpy(v.PlateID, "B456");
    ASSERT_EQ(KxLPRClient_WhiteListInsertVehicle(handle, &v), 0);
    unsigned int count = 0;
    // Without conditions, so the count covers both vehicles.
    KX_LPR_WLIST_SEARCH_WHERE where{0, 0, nullptr};
    ASSERT_EQ(KxLPRClient_WhiteListGetVehicleCount(handle, &count, &where), 0);
    EXPECT_EQ(count, 2u);

    // A part of a plate is enough: "A1" finds A123 and leaves out B456.
    ASSERT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, "A1"), 0);
    EXPECT_EQ(loaded.Take(), std::vector<std::string>({"A123"}));
    // Kept for later, to show that an id from an earlier load no longer works.
    const unsigned int first_id = loaded.Id("A123");
    const Json::Value fuzzy = wlist.Requests("select_fuzzy").back();
    EXPECT_EQ(fuzzy["plate"].asString(), "A1");
    // The export takes no paging arguments; the library itself asks for up to 100 matches from
    // position 0.
    EXPECT_EQ(fuzzy["start_pos"].asInt(), 0);
    EXPECT_EQ(fuzzy["select_count"].asInt(), 100);

    // The load and the row load are one operation.
    KX_LPR_WLIST_LOAD_CONDITIONS all{nullptr, nullptr, nullptr};
    // Three null members mean no filter, sorting or range, so both vehicles are loaded.
    ASSERT_EQ(KxLPRClient_WhiteListLoadVehicle(handle, &all), 0);
    const auto by_vehicle = loaded.Take();
    ASSERT_EQ(KxLPRClient_WhiteListLoadRow(handle, &all), 0);
    EXPECT_EQ(loaded.Take(), by_vehicle);
    EXPECT_EQ(by_vehicle, std::vector<std::string>({"A123", "B456"}));

    // Plate lengths: 127 bytes reach the module, 128 do not; an empty text
    // matches everything.
    const size_t frames = wlist.RequestTexts("select_fuzzy").size();
    EXPECT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, std::string(127, 'x').c_str()), 0);
    // The plate of 127 characters arrives whole, not cut short.
    EXPECT_EQ(wlist.Requests("select_fuzzy").back()["plate"].asString(), std::string(127, 'x'));
    EXPECT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, std::string(128, 'x').c_str()), -1);
    EXPECT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(0, std::string(128, 'x').c_str()), -1);
    EXPECT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, nullptr), -1);
    // Of the four calls above only the one with 127 characters produced a frame; the long plates
    // and the null were refused before sending.
    EXPECT_EQ(wlist.RequestTexts("select_fuzzy").size(), frames + 1);
    ASSERT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, ""), 0);
    EXPECT_EQ(loaded.Take().size(), 2u);

    // Each load cleared the cache: only the latest id names the vehicle.
    EXPECT_EQ(KxLPRClient_WhiteListDeleteVehicleByID(handle, first_id), -1);
    // The delete by the outdated id failed without removing anything.
    EXPECT_EQ(wlist.Vehicles().size(), 2u);
    // The ids were refreshed by the query with the empty text, so this one is current and removes
    // A123 alone.
    ASSERT_EQ(KxLPRClient_WhiteListDeleteVehicleByID(handle, loaded.Id("A123")), 0);
    ASSERT_EQ(wlist.Vehicles().size(), 1u);
    EXPECT_EQ(wlist.Vehicles()[0]["plate"].asString(), "B456");
    ASSERT_EQ(KxLPRClient_WhiteListClearCustomersAndVehicles(handle), 0);
    EXPECT_TRUE(wlist.Vehicles().empty());
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    camera->Stop();  // before the white-list side its answers use
}

// Records are read back by id, by page and by count. The callback delivers the records, while the
// count functions return their number directly.
TEST_F(WhiteListExportsTest, CameraRecordsThroughTheExports) {
    auto camera = Camera(kAddress, 13, true);
    ASSERT_NE(camera, nullptr);
    FakeCameraWhiteList wlist(camera->framed());
    for (int id = 1; id <= 5; ++id)
        wlist.AddRecord(id, "R" + std::to_string(id));
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);
    Records records;
    // Set before the queries, since their records come only through this callback.
    ASSERT_EQ(KxLPRClient_SetQueryPlateCallBack(handle, &Records::Callback, &records), 0);
    ASSERT_EQ(KxLPRClient_QueryPlateRecordByID(handle, 3), 0);
    // The range counts from 0 and leaves out its end: of R1 to R5, positions 1 and 2 are the
    // records 2 and 3.
    ASSERT_EQ(KxLPRClient_QueryPageRecordByTimeAndPlate(handle, "a", "b", "R", 1, 3), 0);
    // One record from the query by id and two from the page.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return records.Count() == 3; }));
    {
        // The callback may run on another thread, so the list is read under its lock.
        std::lock_guard<std::mutex> g(records.mutex);
        EXPECT_EQ(records.ids, std::vector<int>({3, 2, 3}));
    }
    EXPECT_EQ(KxLPRClient_QueryCountByTimeAndPlate(handle, "a", "b", "R"), 5);
    EXPECT_EQ(KxLPRClient_QueryOfflineCountByTime(handle, "a", "b"), 0);
    // Fails on an open session as well, although records exist.
    EXPECT_EQ(KxLPRClient_QueryNearestCountRecord(handle, 2), -1);

    // The offline callback learns the camera's newest record.
    ASSERT_EQ(KxLPRClient_SetOfflinePlateInfoCallBack(handle, &Records::Callback, &records, 1), 0);
    // Setting the callback asks the camera once for its highest record id.
    EXPECT_EQ(wlist.Requests("get_max_rec_id").size(), 1u);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    camera->Stop();  // before the white-list side its answers use
}

// A plain TEST without the fixture, so no camera or session is set up. The calls return fixed
// answers, even for a handle of 1 and null arguments.
TEST(WhiteListExportsConstants, AnswerWithoutLookingAtAnything) {
    // Before any set-up, with any arguments.
    KX_LPR_WLIST_CUSTOMER customer;
    std::memset(&customer, 0, sizeof(customer));
    // A value other than 0, so that a write by one of the count functions would show at the end.
    unsigned int count = 5;
    const int minus_one[] = {
        KxLPRClient_WhiteListGetCustomerCount(1, &count, nullptr),
        KxLPRClient_WhiteListLoadCustomer(1, nullptr),
        KxLPRClient_WhiteListLoadCustomerByID(1, 2),
        KxLPRClient_WhiteListLoadCustomerByCode(1, "c"),
        KxLPRClient_WhiteListLoadCustomersByName(1, nullptr),
        KxLPRClient_WhiteListLoadCustomerVehicles(1, 2),
        KxLPRClient_WhiteListInsertCustomer(1, &customer),
        KxLPRClient_WhiteListUpdateCustomer(1, &customer),
        KxLPRClient_WhiteListUpdateCustomerByID(1, nullptr),
        KxLPRClient_WhiteListUpdateCustomerByCode(1, &customer),
        KxLPRClient_WhiteListDeleteCustomer(1, "c"),
        KxLPRClient_WhiteListDeleteCustomerByID(1, 2),
        KxLPRClient_WhiteListDeleteCustomerByCode(1, nullptr),
        KxLPRClient_WhiteListDeleteCustomerAndVehiclesByCustomerID(1, 2),
        KxLPRClient_WhiteListDeleteVehicleByCustomerID(1, 2),
        KxLPRClient_WhiteListGetRowCount(1, &count, nullptr),
        KxLPRClient_SetDisconnectPlatesCallBack(1, nullptr, nullptr),
        KxLPRClient_LoadDisconnectPlates(1),
        KxLPRClient_OpenAuth("127.0.0.107", 80, "admin", "123456"),
    };
    for (size_t i = 0; i < sizeof(minus_one) / sizeof(minus_one[0]); ++i)
        EXPECT_EQ(minus_one[i], -1) << "case " << i;
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(KxLPRClient_GetUpdateFileVersion(nullptr, nullptr, 0), 0);
}

// The same exports over a camera that does not keep the list itself: vehicles and records live in
// two SQL services. What the exports did can be checked directly in the tables.
TEST_F(WhiteListExportsTest, ServiceWhiteListThroughTheExports) {
    common::test_hook::mutable_timings().sql_poll_ms = 250;
    kxtest::FakeSqlService wlist_db(kAddress);
    kxtest::FakeSqlService records_db(kAddress);
    ASSERT_TRUE(wlist_db.Start());
    ASSERT_TRUE(records_db.Start());
    // Both ports are picked by the services when they start, so they have to be passed on before
    // the session is opened.
    common::test_hook::mutable_switches().sql_wlist_port = wlist_db.port();
    common::test_hook::mutable_switches().sql_record_port = records_db.port();
    // The tables must exist before the first query of the session arrives.
    ASSERT_TRUE(wlist_db.Exec(kxtest::kWhiteListSchema));
    ASSERT_TRUE(records_db.Exec(kxtest::kRecordSchema));
    auto camera = Camera(kAddress, 13, false);
    ASSERT_NE(camera, nullptr);
    const long handle = Open(*camera);
    ASSERT_NE(handle, 0);

    Loaded loaded;
    ASSERT_EQ(KxLPRClient_WhiteListSetQueryCallBack(handle, &Loaded::Callback, &loaded), 0);
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    v.CustomerID = -1;
    v.enable = 1;
    std::strcpy(v.PlateID, "S100");
    ASSERT_EQ(KxLPRClient_WhiteListInsertVehicle(handle, &v), 0);
    std::strcpy(v.PlateID, "T200");
    ASSERT_EQ(KxLPRClient_WhiteListInsertVehicle(handle, &v), 0);
    // The text may match in the middle of a plate: "10" is in S100 but not in T200.
    ASSERT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, "10"), 0);
    EXPECT_EQ(loaded.Take(), std::vector<std::string>({"S100"}));
    KX_LPR_WLIST_LOAD_CONDITIONS all{nullptr, nullptr, nullptr};
    ASSERT_EQ(KxLPRClient_WhiteListLoadRow(handle, &all), 0);
    // Without conditions both vehicles come back, in the order they were inserted.
    EXPECT_EQ(loaded.Take(), std::vector<std::string>({"S100", "T200"}));
    // A plate that would end the literal finds nothing and changes nothing.
    EXPECT_EQ(KxLPRClient_WhiteListQueryVehicleByPlate(handle, "' or '1'='1"), -1);
    // The quote in that plate would close the SQL literal and add a condition that is true for
    // each row. The query fails, no vehicle is reported, and the table still holds its two rows.
    EXPECT_TRUE(loaded.Take().empty());
    EXPECT_EQ(wlist_db.Select("select count(*) from tabvehicleinfo")[0][0], "2");

    EXPECT_EQ(KxLPRClient_QueryCountByTimeAndPlate(handle, "", "", ""), 0);  // no records
    // Written straight into the record table, past the library. The count was 0 just before, so
    // the counts below show that the service is asked anew.
    ASSERT_TRUE(records_db.Exec("insert into ivs_result values (1, '', '', 1, 0, 'S100')"));
    EXPECT_EQ(KxLPRClient_QueryCountByTimeAndPlate(handle, "", "", "S1"), 1);
    // The same row also counts as an offline record, and empty times set no limits.
    EXPECT_EQ(KxLPRClient_QueryOfflineCountByTime(handle, "", ""), 1);
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
}

}  // namespace
