// A camera pushes large serial data, face snapshots and area counts faster than
// the caller's callback takes them: the session's backlog keeps the process's
// growth bounded (the camera's socket holds the rest) and every push is
// delivered, in order. Real timing: the callback takes 100 ms.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "crypto/base64.h"
#include "session/base_ttransmission_module.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/lpr_face_module.h"

namespace {

using kxsdk::session::lpr_device;
using std::chrono::milliseconds;

constexpr char kAddress[] = "127.0.0.134";
constexpr int kPushes = 400;
constexpr size_t kPayload = size_t{1000} * 1000;  // about 1 MB a push
constexpr long kMaxGrowthKb = 128L * 1024;

// A /proc/self/status value in kB ("VmRSS", "VmHWM").
long StatusKb(const char* name) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

// Sets the peak resident size to the present one; false where the kernel does
// not offer it.
bool ResetPeak() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool done = write(fd, "5", 1) == 1;
    close(fd);
    return done;
}

// The payload of push n: its number, then filler up to kPayload bytes.
std::string Payload(int n) {
    std::string bytes = std::to_string(n) + " ";
    bytes.resize(kPayload, 'd');
    return bytes;
}

std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// The caller's slow work; checks that pushes come in order and whole.
struct SlowCallback {
    std::atomic<int> count{0};
    std::atomic<bool> in_order{true};

    void Take(const char* data, size_t length) {
        std::this_thread::sleep_for(milliseconds(100));
        const int n = ++count;
        if (data == nullptr || length != kPayload || std::atoi(data) != n)
            in_order = false;
    }
};

SlowCallback* Slow(void* user) {
    return static_cast<SlowCallback*>(user);
}

struct Kind {
    const char* name;
    bool (*set)(lpr_device& session, SlowCallback* slow);
    std::string (*push)(int n);
};

void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

const Kind kKinds[] = {
    {"SerialData",
     [](lpr_device& s, SlowCallback* slow) {
         return s.GetBaseTtransmissionModule()->SerialStart(
                    0, 7,
                    [](int, const char* data, unsigned int length, void* u) {
                        Slow(u)->Take(data, length);
                    },
                    slow) == 0;
     },
     [](int n) { return kxtest::SerialDataPush(0, Payload(n)); }},
    {"FaceSnapshot",
     [](lpr_device& s, SlowCallback* slow) {
         s.GetLprFaceModule()->SetFaceResultCallBack(
             [](long, tagZR_FaceResult* r, void* u) {
                 Slow(u)->Take(reinterpret_cast<const char*>(r->snapshot.data), r->snapshot.length);
             },
             slow);
         return true;
     },
     [](int n) {
         return kxtest::FaceSnapshotBody(
             "{\"cmd\":\"face_snapshot\",\"body\":{\"num\":0,\"face\":[],\"picture\":[],"
             "\"snapshot\":{\"type\":\"jpg\",\"length\":" +
                 std::to_string(kPayload) + "}}}",
             Payload(n));
     }},
    {"AreaCount",
     [](lpr_device& s, SlowCallback* slow) {
         s.GetLprFaceModule()->SetFaceAreaCountCallBack(
             [](long, ZR_AreaCountResult* r, void* u) {
                 Slow(u)->Take(reinterpret_cast<const char*>(r->image), r->image_len);
             },
             slow);
         return true;
     },
     [](int n) {
         return "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":1,\"content\":\"" +
                B64(Payload(n)) + "\"}}";
     }},
};

class PushFloodTest : public kxtest::IoFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(PushFloodTest, GrowthStaysBoundedAndEveryPushArrivesInOrder) {
    StartIoCamera(kAddress);
    ASSERT_FALSE(HasFatalFailure());
    SlowCallback slow;
    ASSERT_TRUE(GetParam().set(*session_, &slow));
    // The baseline after one push has gone all the way: the channel's receive
    // buffer and the pool have met a push of this size.
    ASSERT_TRUE(camera_->framed().PushFrame(GetParam().push(1)));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return slow.count.load() == 1; }));
    slow.count = 0;
    const long before_kb = StatusKb("VmRSS");
    ASSERT_GT(before_kb, 0);
    ResetPeak();

    std::thread pusher([&] {
        for (int n = 1; n <= kPushes; ++n) {
            if (!camera_->framed().PushFrame(GetParam().push(n)))
                break;
        }
    });
    const bool all =
        kxtest::WaitUntil([&] { return slow.count.load() == kPushes; }, milliseconds(100000));
    if (!all)
        camera_->framed().CloseConnections();  // a blocked push gives up
    pusher.join();
    EXPECT_TRUE(all) << slow.count.load() << " of " << kPushes;
    EXPECT_TRUE(slow.in_order.load());
    const long growth_kb = StatusKb("VmHWM") - before_kb;
    RecordProperty("resident_growth_kb", static_cast<int>(growth_kb));
    EXPECT_LT(growth_kb, kMaxGrowthKb);
    EXPECT_EQ(camera_->framed().AcceptedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PushFloodTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
