// Every push a camera sends for a callback queues in its session's one backlog:
// behind a callback that does not return, the backlog reaches its bound and
// stays there (the session stops reading, the camera's pushes block); once the
// callback returns every push arrives, in order. A callback that asks its own
// session something meanwhile still gets the answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "crypto/base64.h"
#include "session/base_group_net_module.h"
#include "session/base_ttransmission_module.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/lpr_c_whitelist_moudle.h"
#include "session/lpr_device/lpr_face_module.h"
#include "support/fake_camera_wlist.h"

namespace {

using kxsdk::session::lpr_device;
using std::chrono::milliseconds;

constexpr char kAddress[] = "127.0.0.133";
constexpr int kPushes = 1000;
// Big enough that the camera's socket fills after a few hundred pushes.
constexpr size_t kPad = size_t{64} * 1024;

std::string Pad() {
    return std::string(kPad, 'p');
}

std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// A callback held shut until the test opens it; records the number each
// delivery carries. inside runs once, in the first delivery after the gate
// opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::vector<int> seen;
    std::function<void()> inside;

    void Pass(int n) {
        std::function<void()> run;
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [this] { return open; });
            seen.push_back(n);
            run.swap(inside);
        }
        if (run)
            run();
    }
    void Open() {
        std::lock_guard<std::mutex> g(mutex);
        open = true;
        cv.notify_all();
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return seen.size();
    }
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> g(mutex);
        return seen;
    }
};

Gate* GateOf(void* user) {
    return static_cast<Gate*>(user);
}

// One kind of push: how its callback is set (user: the gate) and the push
// carrying the number n, about kPad bytes.
struct Family {
    const char* name;
    bool (*set)(lpr_device& session, Gate* gate);
    std::string (*push)(int n);
};

void PrintTo(const Family& family, std::ostream* os) {
    *os << family.name;
}

const Family kFamilies[] = {
    {"FaceSnapshot",
     [](lpr_device& s, Gate* g) {
         s.GetLprFaceModule()->SetFaceResultCallBack(
             [](long, tagZR_FaceResult* r, void* u) {
                 GateOf(u)->Pass(std::atoi(reinterpret_cast<const char*>(r->snapshot.data)));
             },
             g);
         return true;
     },
     [](int n) {
         const std::string image = std::to_string(n) + " " + Pad();
         return kxtest::FaceSnapshotBody(
             "{\"cmd\":\"face_snapshot\",\"body\":{\"num\":0,\"face\":[],\"picture\":[],"
             "\"snapshot\":{\"type\":\"jpg\",\"length\":" +
                 std::to_string(image.size()) + "}}}",
             image);
     }},
    {"FaceCount",
     [](lpr_device& s, Gate* g) {
         s.GetLprFaceModule()->SetFaceCountStatCallBack(
             [](long, int a, int, void* u) { GateOf(u)->Pass(a); }, g);
         return true;
     },
     [](int n) {
         return "{\"cmd\":\"area_flow_statistic_push\",\"pad\":\"" + Pad() +
                "\",\"body\":{\"area1_num\":" + std::to_string(n) + ",\"area2_num\":0}}";
     }},
    {"AreaCount",
     [](lpr_device& s, Gate* g) {
         s.GetLprFaceModule()->SetFaceAreaCountCallBack(
             [](long, ZR_AreaCountResult* r, void* u) { GateOf(u)->Pass(r->people_num); }, g);
         return true;
     },
     [](int n) {
         return "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":" +
                std::to_string(n) + ",\"content\":\"" + B64(Pad()) + "\"}}";
     }},
    {"GpioInput",
     [](lpr_device& s, Gate* g) {
         return s.GetBaseGpioModule()->SetGPIORecvCallBack(
                    [](long, int, int value, void* u) { GateOf(u)->Pass(value); }, g) == 0;
     },
     [](int n) {
         return "{\"cmd\":\"gpio_trigger\",\"gpio\":1,\"value\":" + std::to_string(n) +
                ",\"pad\":\"" + Pad() + "\"}";
     }},
    {"AlarmPush",
     [](lpr_device& s, Gate* g) {
         s.GetBaseGpioModule()->SetAlarmPushCallBack(
             [](long, int, const char* content, void* u) { GateOf(u)->Pass(std::atoi(content)); },
             g);
         return true;
     },
     [](int n) {
         return "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":1,\"content\":\"" +
                std::to_string(n) + " " + Pad() + "\"}}";
     }},
    {"IoCtrlResult",
     [](lpr_device& s, Gate* g) {
         return s.GetBaseGpioModule()->SetIoCtrlRecvCallBack(
                    [](long, KX_IO_RESULT* r, void* u) { GateOf(u)->Pass(r->plate_id); }, g) == 0;
     },
     [](int n) {
         return "{\"cmd\":\"io_ctrl_result\",\"plate_id\":" + std::to_string(n) + ",\"pad\":\"" +
                Pad() + "\"}";
     }},
    {"SerialData",
     [](lpr_device& s, Gate* g) {
         return s.GetBaseTtransmissionModule()->SerialStart(
                    0, 7,
                    [](int, const char* data, unsigned int, void* u) {
                        GateOf(u)->Pass(std::atoi(data));
                    },
                    g) == 0;
     },
     [](int n) { return kxtest::SerialDataPush(0, std::to_string(n) + " " + Pad()); }},
    {"PushChannel",
     [](lpr_device& s, Gate* g) {
         return s.GetBaseTtransmissionModule()->SetTcpServerRecvCallBack(
                    [](long, const char* data, int, void* u) { GateOf(u)->Pass(std::atoi(data)); },
                    g) == 0;
     },
     [](int n) {
         return kxtest::PushChannelMessage("\"" + std::to_string(n) + " " + Pad() + "\"");
     }},
    {"GroupResult",
     [](lpr_device& s, Gate* g) {
         s.GetBaseGroupNetModule()->SetPlateGroupInfoCallBack(
             [](long, void* u, int, const ZR_PlateResult*, const ZR_PlateResult* input,
                const IVS_DG_DEVICE_INFO*, const IVS_DG_DEVICE_INFO*) {
                 GateOf(u)->Pass(static_cast<int>(input->uId));
                 return 0;
             },
             g);
         return true;
     },
     [](int n) {
         return kxtest::GroupPlatePush(
             "input",
             "{\"ivs_result_param\":{\"id\":" + std::to_string(n) + "},\"pad\":\"" + Pad() + "\"}",
             "");
     }},
    {"EnterLeave",
     [](lpr_device& s, Gate* g) {
         s.GetBasePlateModule()->SetPlateEnterLeaveCallBack(
             [](long, int, const char* plate, void* u) { GateOf(u)->Pass(std::atoi(plate)); }, g);
         return true;
     },
     [](int n) {
         return "{\"cmd\":\"trigger_video_record\",\"pad\":\"" + Pad() +
                "\",\"body\":{\"trigger_state\":1,\"license\":\"" + std::to_string(n) + "\"}}";
     }},
};

class PushBacklogTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        if (HasFatalFailure())
            return;
        // Its pushes block, so the camera answers no heartbeat: only our own
        // frames (and its pushes, once we read again) are heard.
        camera_->framed().SetHeartbeatMode(kxtest::HeartbeatMode::kIgnore);
    }
    void TearDown() override {
        gate_.Open();
        if (pusher_.joinable()) {
            camera_->framed().CloseConnections();  // a blocked push gives up
            pusher_.join();
        }
        IoFixture::TearDown();
    }
    // Pushes count pushes from a thread of its own: they block once the session
    // stops reading.
    void StartPushing(std::string (*push)(int n), int count = kPushes) {
        pusher_ = std::thread([this, push, count] {
            for (int n = 1; n <= count; ++n) {
                if (!camera_->framed().PushFrame(push(n)))
                    break;
                ++pushed_;
            }
        });
    }
    size_t Queued() { return session_->result_backlog()->Results(); }

    // Waits for the bound, then for three heartbeat ticks (more than the two
    // that end a link) with the reading stopped: the backlog stays at its
    // bound and the camera's pushes block.
    void ExpectHeldAtTheBound() {
        ASSERT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                      milliseconds(10000)))
            << Queued() << " queued";
        const size_t ticks = camera_->framed().HeartbeatCount();
        ASSERT_TRUE(camera_->framed().WaitForFrames("heartbeat", ticks + 3, milliseconds(5000)));
        // One read takes at most 2 MiB: that many pushes may follow the bound.
        EXPECT_LE(Queued(), common::Backlog::kMaxResults + 40);
        EXPECT_LT(pushed_.load(), kPushes);
    }

    void ExpectEveryPushInOrder() {
        ASSERT_TRUE(kxtest::WaitUntil([&] { return gate_.Count() == size_t{kPushes}; },
                                      milliseconds(20000)))
            << gate_.Count();
        pusher_.join();
        const std::vector<int> seen = gate_.Seen();
        for (int i = 0; i < kPushes; ++i)
            ASSERT_EQ(seen[i], i + 1) << i;
        EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
        EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
    }

    Gate gate_;
    std::thread pusher_;
    std::atomic<int> pushed_{0};
};

class PushFamilyTest : public PushBacklogTest, public ::testing::WithParamInterface<Family> {};

TEST_P(PushFamilyTest, BoundedBehindAStuckCallbackThenEveryPushInOrder) {
    ASSERT_TRUE(GetParam().set(*session_, &gate_));
    StartPushing(GetParam().push);
    ExpectHeldAtTheBound();
    gate_.Open();
    ExpectEveryPushInOrder();
}

INSTANTIATE_TEST_SUITE_P(Pushes, PushFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

// Closing a session drops its queued pushes at once, on every worker, instead of
// handing them to the callbacks one by one.
TEST_F(PushBacklogTest, CloseDropsTheQueuedPushesAtOnce) {
    const Family& face = kFamilies[0];  // worker 2
    const Family& gpio = kFamilies[3];  // worker 0
    ASSERT_TRUE(face.set(*session_, &gate_));
    ASSERT_TRUE(gpio.set(*session_, &gate_));
    constexpr int kQueued = 120;  // below the bound: all are read
    StartPushing([](int n) { return n % 2 ? kFamilies[3].push(n) : kFamilies[0].push(n); },
                 kQueued);
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return Queued() == size_t{kQueued}; }, milliseconds(10000)));
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    EXPECT_EQ(Queued(), 2u);  // only the two in the callbacks
    gate_.Open();
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
    EXPECT_EQ(gate_.Count(), 2u);
}

// The paused channel would never read the answer: the call would wait out its
// time and fail.
TEST_F(PushBacklogTest, ACallbackAsksItsOwnSessionAtTheBoundAndGetsTheAnswer) {
    camera_->table().SetCommand("get_denoise",
                                "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1,\"strength\":3}}");
    int rc = 1, mode = 0, strength = 0;
    std::atomic<bool> asked{false};
    gate_.inside = [&] {
        rc = KxLPRClient_GetDenoise(handle_, &mode, &strength);
        asked = true;
    };
    ASSERT_TRUE(kFamilies[0].set(*session_, &gate_));
    StartPushing(kFamilies[0].push);
    ExpectHeldAtTheBound();
    gate_.Open();
    ASSERT_TRUE(kxtest::WaitUntil([&] { return asked.load(); }, milliseconds(10000)));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(strength, 3);
    ExpectEveryPushInOrder();
}

// Stored records come in a reply, read by the caller's thread: at the bound
// that thread waits for the backlog to halve; the query ends once all are
// handed over.
TEST_F(PushBacklogTest, StoredRecordsWaitAtTheBoundThenArriveInOrder) {
    constexpr int kRecords = 400;
    kxtest::FakeCameraWhiteList records(camera_->framed());
    for (int id = 1; id <= kRecords; ++id)
        records.AddRecord(id, "A" + std::to_string(id));
    auto module = std::make_shared<kxsdk::session::LprCWhiteListMoudle>(session_);
    ASSERT_EQ(module->SetQueryPlateCallBack(
                  [](long, void* u, const ZR_PlateResult* plate, unsigned int, KX_LPRC_RESULT_TYPE,
                     const KX_LPRC_IMAGE_INFO*, const KX_LPRC_IMAGE_INFO*) {
                      GateOf(u)->Pass(static_cast<int>(plate->uId));
                      return 0;
                  },
                  &gate_),
              0);
    std::atomic<int> rc{1};
    std::thread query([&] {
        rc = module->QueryPageRecordByTimeAndPlate("2020-01-01 00:00:00", "2030-01-01 00:00:00",
                                                   "A", 0, kRecords);
    });
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() >= common::Backlog::kMaxResults; },
                                  milliseconds(10000)))
        << Queued() << " queued";
    // The records' own wait: longer than a reply takes to be handed over.
    EXPECT_FALSE(kxtest::WaitUntil([&] { return rc.load() != 1; }, milliseconds(300)));
    EXPECT_EQ(Queued(), common::Backlog::kMaxResults);
    gate_.Open();
    query.join();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(rc.load(), 0);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return gate_.Count() == size_t{kRecords}; }));
    const std::vector<int> seen = gate_.Seen();
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
    EXPECT_TRUE(kxtest::WaitUntil([&] { return Queued() == 0; }));
}

}  // namespace
