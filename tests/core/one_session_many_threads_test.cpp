// One LPR session driven from eight threads at once through the exports:
// settings and reads over HTTP and over the channel, maintenance reads and the
// white list (kept by the camera, or by its SQL service). Every answer a thread
// gets is one only its own request can have produced, so a reply handed to the
// wrong caller shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "support/bounded_thread.h"
#include "support/config_export_fixture.h"
#include "support/fake_camera_wlist.h"
#include "support/fake_sql_schemas.h"
#include "support/fake_sql_service.h"

namespace {

using kxtest::Answer;
using kxtest::FakeCameraWhiteList;
using kxtest::ReceivedFrame;

const char kCameraAddress[] = "127.0.0.217";
const char kServiceAddress[] = "127.0.0.218";
constexpr int kThreads = 8;
constexpr int kRounds = 10;

// Waits long enough that a loaded machine times nothing out: what is under
// test is who gets which answer, not how soon.
kxtest::FastTimings Patient() {
    kxtest::FastTimings t;
    t.http_timeout_ms = 6000;
    t.heartbeat_period_ms = 5000;
    t.request_second_ms = 1000;
    return t;
}

// Runs body(thread) on kThreads threads released at the same moment. They
// end within the deadline (the bodies take about a second, three under
// ThreadSanitizer; room is left for one reply waited out): replies gone
// astray, each waited out for its call's whole time-out, would take minutes.
void OnThreads(const std::function<void(int)>& body) {
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::vector<std::unique_ptr<kxtest::BoundedThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(std::make_unique<kxtest::BoundedThread>([&, t] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return go; });
            }
            body(t);
        }));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    released.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (auto& thread : threads)
        thread->JoinBy(deadline);
}

// The white-list callback runs on the thread whose load it answers: each
// thread collects its own vehicles; one seen elsewhere is counted.
thread_local std::vector<std::string>* t_loaded = nullptr;
std::atomic<int> g_stray_vehicles{0};

void OnVehicle(KXLPRC_WLIST_CB_TYPE, const KX_LPR_WLIST_VEHICLE* vehicle,
               const KX_LPR_WLIST_CUSTOMER*, void*) {
    if (t_loaded == nullptr || vehicle == nullptr) {
        g_stray_vehicles.fetch_add(1);
        return;
    }
    t_loaded->push_back(common::FieldText(vehicle->PlateID));
}

std::string Plate(char kind, int thread, int round) {
    return std::string(1, kind) + std::to_string(thread) + "-" + std::to_string(round);
}

std::string Prefix(char kind, int thread) {
    return std::string(1, kind) + std::to_string(thread) + "-";
}

// A thread's own vehicles as a plate query of its prefix loads them.
std::vector<std::string> LoadOwn(long handle, const std::string& prefix) {
    std::vector<std::string> loaded;
    t_loaded = &loaded;
    const int rc = KxLPRClient_WhiteListQueryVehicleByPlate(handle, prefix.c_str());
    t_loaded = nullptr;
    if (rc != 0)
        loaded.push_back("<failed>");
    return loaded;
}

// The request frame's JSON (null when it is none).
Json::Value RequestJson(const ReceivedFrame& request) {
    Json::Value root;
    common::JsonParse(request.body, root);
    return root;
}

// Eight value reads of the same form, one per thread, each answered its own value.
struct Read {
    int (*call)(long, int*);
    const char* target;
};
const Read kReads[kThreads] = {
    {KxLPRClient_GetVideoFrameRate, "/vb.htm?paratest=framerate.0"},
    {KxLPRClient_GetVideoCompressMode, "/vb.htm?paratest=ratecontrol.0"},
    {KxLPRClient_GetVideoEncodeType, "/vb.htm?paratest=mainencodetype.0"},
    {KxLPRClient_GetVideoVBR, "/vb.htm?paratest=imagequality.0"},
    {KxLPRClient_GetFrequency, "/vb.htm?paratest=frquency.0"},
    {KxLPRClient_GetShutter, "/vb.htm?paratest=shutter.0"},
    {KxLPRClient_GetFlip, "/vb.htm?paratest=flip.0"},
    {KxLPRClient_GetVideoFrameSizeIndexEx, "/vb.htm?paratest=videosizexy.0"},
};

class OneSessionManyThreads : public kxtest::ConfigExportTest {
  protected:
    OneSessionManyThreads() : ConfigExportTest(Patient()) {}
};

TEST_F(OneSessionManyThreads, SettingsReadsAndTheCameraWhiteListKeepTheirOwnAnswers) {
    OpenCamera(kCameraAddress, true);
    ASSERT_NE(handle_, 0);
    FakeCameraWhiteList wlist(camera_->framed());
    // The camera's thread stops before the white-list side its answers use.
    struct StopFirst {
        kxtest::FakeCamera& camera;
        ~StopFirst() { camera.Stop(); }
    } stop_first{*camera_};
    for (int t = 0; t < kThreads; ++t)
        table().SetCgiRead(kReads[t].target, {std::to_string(100 + t)});
    // A setting is refused when its value is odd, over HTTP and over the channel.
    for (int v = 0; v < kThreads * kRounds; ++v)
        table().SetCgi("/vb.htm?framerate=" + std::to_string(v) + ".0", 200,
                       v % 2 == 0 ? "OK\n" : "ERR\n");
    table().SetCgi("/vb.htm?getdate&gettime", 200, "OK getdate=2024-03-05\nOK gettime=08:00:09\n");
    camera_->framed().SetResponder("set_denoise", [](const ReceivedFrame& request) {
        const Json::Value root = RequestJson(request);
        const Json::Value* body = common::JsonGetObject(root, "body");
        const int strength = body ? common::JsonIntOr(*body, "strength", -1) : -1;
        return Answer::Reply("{\"cmd\":\"set_denoise\",\"state_code\":" +
                             std::string(strength >= 0 && strength % 2 == 0 ? "200" : "500") + "}");
    });
    camera_->framed().SetResponder("get_gpio_value", [](const ReceivedFrame& request) {
        return Answer::Reply(
            "{\"cmd\":\"get_gpio_value\",\"state_code\":200,\"value\":" +
            std::to_string(3 * common::JsonIntOr(RequestJson(request), "gpio", -1) + 1) + "}");
    });
    table().SetCommand("get_denoise",
                       "{\"cmd\":\"get_denoise\",\"state_code\":200,\"body\":{\"mode\":2,"
                       "\"strength\":7}}");
    table().SetCommand("get_hw_board_version",
                       "{\"cmd\":\"get_hw_board_version\",\"state_code\":200,"
                       "\"body\":{\"board_version\":20,\"exdataSize\":4096}}");
    ASSERT_EQ(KxLPRClient_WhiteListSetQueryCallBack(handle_, &OnVehicle, nullptr), 0);
    g_stray_vehicles.store(0);

    OnThreads([&](int t) {
        std::vector<std::string> own;  // this thread's vehicles on the camera
        for (int r = 0; r < kRounds; ++r) {
            const std::string where = "thread " + std::to_string(t) + " round " + std::to_string(r);
            const int unique = t * kRounds + r;

            int value = -1;
            EXPECT_EQ(kReads[t].call(handle_, &value), 0) << where;
            EXPECT_EQ(value, 100 + t) << where;
            EXPECT_EQ(KxLPRClient_SetVideoFrameRate(handle_, unique), unique % 2 == 0 ? 0 : -1)
                << where;
            EXPECT_EQ(KxLPRClient_SetDenoise(handle_, t, unique), unique % 2 == 0 ? 0 : -1)
                << where;
            EXPECT_EQ(KxLPRClient_GetGPIOValue(handle_, unique, &value), 0) << where;
            EXPECT_EQ(value, 3 * unique + 1) << where;
            int mode = -1, strength = -1;
            EXPECT_EQ(KxLPRClient_GetDenoise(handle_, &mode, &strength), 0) << where;
            EXPECT_EQ(mode * 100 + strength, 207) << where;
            KX_DATE_TIME_INFO time;
            std::memset(&time, 0, sizeof(time));
            EXPECT_EQ(KxLPRClient_GetDateTime(handle_, &time), 0) << where;
            EXPECT_EQ(time.year * 10000 + time.month * 100 + time.day, 20240305) << where;
            int board = -1;
            long long extra = -1;
            EXPECT_EQ(KxLPRClient_GetHwBoardVersion(handle_, &board, &extra), 0) << where;
            EXPECT_EQ(board, 20) << where;
            EXPECT_EQ(extra, 4096) << where;

            KX_LPR_WLIST_VEHICLE vehicle;
            std::memset(&vehicle, 0, sizeof(vehicle));
            const std::string plate = Plate('W', t, r);
            std::strcpy(vehicle.PlateID, plate.c_str());
            EXPECT_EQ(KxLPRClient_WhiteListInsertVehicle(handle_, &vehicle), 0) << where;
            own.push_back(plate);
            if (r % 3 == 2) {  // every third round drops the oldest again
                EXPECT_EQ(KxLPRClient_WhiteListDeleteVehicle(handle_, own.front().c_str()), 0)
                    << where;
                own.erase(own.begin());
            }
            EXPECT_EQ(LoadOwn(handle_, Prefix('W', t)), own) << where;
        }
    });
    EXPECT_EQ(g_stray_vehicles.load(), 0);

    // Every setting reached the camera once; the white list holds what the
    // threads left.
    std::multiset<std::string> sent;
    for (const std::string& target : table().Targets())
        if (target.rfind("/vb.htm?framerate=", 0) == 0)
            sent.insert(target);
    std::multiset<std::string> expected;
    for (int v = 0; v < kThreads * kRounds; ++v)
        expected.insert("/vb.htm?framerate=" + std::to_string(v) + ".0");
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(camera_->framed().CountFrames("set_denoise"),
              static_cast<size_t>(kThreads * kRounds));
    unsigned int count = 0;
    KX_LPR_WLIST_SEARCH_WHERE all{0, 0, nullptr};
    ASSERT_EQ(KxLPRClient_WhiteListGetVehicleCount(handle_, &count, &all), 0);
    EXPECT_EQ(count, static_cast<unsigned int>(kThreads * (kRounds - kRounds / 3)));
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    handle_ = 0;
}

TEST_F(OneSessionManyThreads, TheServiceWhiteListKeepsEachThreadsVehicles) {
    kxtest::FakeSqlService service(kServiceAddress);
    ASSERT_TRUE(service.Start());
    common::test_hook::mutable_switches().sql_wlist_port = service.port();
    ASSERT_TRUE(service.Exec(kxtest::kWhiteListSchema));
    OpenCamera(kServiceAddress);
    ASSERT_NE(handle_, 0);
    table().SetCgiRead("/vb.htm?paratest=shutter.0", {"33"});
    ASSERT_EQ(KxLPRClient_WhiteListSetQueryCallBack(handle_, &OnVehicle, nullptr), 0);
    g_stray_vehicles.store(0);

    OnThreads([&](int t) {
        std::vector<std::string> own;
        for (int r = 0; r < kRounds; ++r) {
            const std::string where = "thread " + std::to_string(t) + " round " + std::to_string(r);
            KX_LPR_WLIST_VEHICLE vehicle;
            std::memset(&vehicle, 0, sizeof(vehicle));
            vehicle.CustomerID = -1;
            vehicle.enable = 1;
            const std::string plate = Plate('S', t, r);
            std::strcpy(vehicle.PlateID, plate.c_str());
            EXPECT_EQ(KxLPRClient_WhiteListInsertVehicle(handle_, &vehicle), 0) << where;
            own.push_back(plate);
            if (r % 3 == 2) {
                EXPECT_EQ(KxLPRClient_WhiteListDeleteVehicle(handle_, own.front().c_str()), 0)
                    << where;
                own.erase(own.begin());
            }
            EXPECT_EQ(LoadOwn(handle_, Prefix('S', t)), own) << where;
            int shutter = -1;  // a configuration read beside the service's calls
            EXPECT_EQ(KxLPRClient_GetShutter(handle_, &shutter), 0) << where;
            EXPECT_EQ(shutter, 33) << where;
        }
    });
    EXPECT_EQ(g_stray_vehicles.load(), 0);
    EXPECT_EQ(service.Select("select count(*) from tabvehicleinfo")[0][0],
              std::to_string(kThreads * (kRounds - kRounds / 3)));
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    handle_ = 0;
}

}  // namespace
