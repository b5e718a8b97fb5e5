// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/lpr_face_module.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::FaceSnapshotBody;
using kxtest::StateReply;

// Runs the face module against a fake camera on a loopback address and checks both directions of
// its traffic. For commands, a test installs canned replies, calls the module and reads back the
// frames the camera received, so return code, output record and sent JSON are checked together.
// For pushes, the camera sends a frame, the session hands it to a registered callback, and the
// Recorder copies what it got along with the thread it ran on. Callbacks run on other threads, so
// a test has to settle the session and drain the right worker before it reads the Recorder or
// claims that nothing arrived.
constexpr char kAddress[] = "127.0.0.69";

// Clears the whole object bytewise, padding included, so a field the module leaves alone reads as
// 0. T must be a plain C record: memset over a type with constructors or owning members would
// corrupt it.
template <typename T>
T Zeroed() {
    T v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    // Copies up to the terminating NUL, so the encoder's buffer can be freed right after. That
    // buffer belongs to the caller and is released with free, not delete.
    std::string out(t);
    free(t);
    return out;
}

struct Snapshot {
    // A shallow copy: its data pointers still refer to the module's buffer and must not be
    // followed after the callback has returned. The image bytes to compare are in scene and
    // pictures.
    tagZR_FaceResult record;
    std::string scene;
    std::vector<std::string> pictures;  // "<null>" for a null data pointer
    std::thread::id thread;
};

// Collects what the callbacks deliver. The user pointer given at registration must be a Recorder,
// and it has to outlive the callbacks that use it. The vectors are written on the module's
// threads, so they are read through Locked, or copied out through it.
struct Recorder {
    std::mutex mutex;
    std::vector<Snapshot> snapshots;
    std::vector<std::pair<int, int>> counts;
    std::vector<std::pair<ZR_AreaCountResult, std::string>> areas;
    std::vector<tagZR_FaceGuideData> guides;
    // Filled under the same lock as the data, one id per callback, so entry i belongs to entry i
    // of counts, areas or guides.
    std::vector<std::thread::id> count_threads, area_threads, guide_threads;

    static void Face(long, tagZR_FaceResult* r, void* user) {
        auto* self = static_cast<Recorder*>(user);
        Snapshot s;
        s.record = *r;
        // Keeps a null pointer apart from an image of length 0: the first becomes "<null>", the
        // second an empty string. The snapshot test relies on this difference.
        s.scene =
            r->snapshot.data != nullptr
                ? std::string(reinterpret_cast<const char*>(r->snapshot.data), r->snapshot.length)
                : "<null>";
        // num comes from the push and may exceed the pictures it lists, so the loop has a second
        // bound. A push with num 3 and one listed picture still gives three entries here.
        for (int i = 0; i < r->num && i < 108; ++i)
            s.pictures.push_back(
                r->picture[i].data != nullptr
                    ? std::string(reinterpret_cast<const char*>(r->picture[i].data),
                                  r->picture[i].length)
                    : "<null>");
        s.thread = std::this_thread::get_id();
        // The images are copied before the lock is taken, so the lock covers only the append.
        std::lock_guard<std::mutex> g(self->mutex);
        self->snapshots.push_back(s);
    }
    static void Count(long, int a, int b, void* user) {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->counts.emplace_back(a, b);
        self->count_threads.push_back(std::this_thread::get_id());
    }
    static void Area(long, ZR_AreaCountResult* r, void* user) {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        // Copies the image by its explicit length while the callback still runs, since the bytes
        // may hold NULs and the pointer is not kept.
        self->areas.emplace_back(
            *r, std::string(reinterpret_cast<const char*>(r->image), r->image_len));
        self->area_threads.push_back(std::this_thread::get_id());
    }
    static void Guide(long, tagZR_FaceGuideData* d, void* user) {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->guides.push_back(*d);
        self->guide_threads.push_back(std::this_thread::get_id());
    }
    // Runs f under the lock and returns its result by value, so a caller can take a whole vector
    // out and check it unlocked. The mutex is not recursive: f must not call Locked again.
    template <typename F>
    auto Locked(F f) {
        std::lock_guard<std::mutex> g(mutex);
        return f();
    }
};

// Builds the JSON part of a snapshot push. num, the scene length and the picture lengths are
// written as given and not checked against each other or the image bytes, which lets a test
// announce more than it sends.
std::string SnapshotJson(int num, uint32_t scene, const std::vector<uint32_t>& pictures) {
    std::string list = "[";
    for (size_t i = 0; i < pictures.size(); ++i)
        list += std::string(i ? "," : "") +
                "{\"type\":\"jpg\",\"length\":" + std::to_string(pictures[i]) + "}";
    list += "]";
    return "{\"cmd\":\"face_snapshot\",\"body\":{\"num\":" + std::to_string(num) +
           ",\"face\":[{\"face_id\":1}],\"picture\":" + list +
           ",\"snapshot\":{\"type\":\"jpg\",\"length\":" + std::to_string(scene) + "}}}";
}

// Holds the module under test on top of the base fixture's camera and session.
class FaceModuleTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        // A fatal assertion inside StartIoCamera only leaves that function, so without this check
        // session_ would be used although the start had failed.
        if (HasFatalFailure())
            return;
        face_ = session_->GetLprFaceModule();
        ASSERT_NE(face_, nullptr);
    }
    void TearDown() override {
        // Drops this reference before the base tears down its session, so the fixture does not
        // keep the module beyond it.
        face_.reset();
        IoFixture::TearDown();
    }
    // Installs the reply bodies by command name. The setters still succeed after Reads({}), so
    // only commands whose reply content matters need an entry.
    void Reads(const std::vector<std::pair<std::string, std::string>>& bodies) {
        kxtest::InstallCommands(camera_->framed(), kxtest::FaceCommandTable(bodies));
    }
    // Parses the latest message sent for cmd, envelope included, so callers reach "id" as well as
    // "body". With nothing sent it records a failure and returns a null value, on which the
    // caller's lookups fail as ordinary expectations instead of crashing.
    Json::Value Last(const std::string& cmd) {
        Json::Value v;
        const auto bodies = BodiesOf(camera_->framed(), cmd);
        EXPECT_FALSE(bodies.empty()) << cmd;
        if (!bodies.empty()) {
            EXPECT_TRUE(common::JsonParse(bodies.back(), v));
        }
        return v;
    }
    // Waits until the result worker has run everything queued so far.
    void SettleResults() {
        // Order matters: draining covers only what is already queued on worker 2, so the session
        // has to settle first.
        Settle();
        kxtest::DrainWorker(2);
    }

    std::shared_ptr<kxsdk::session::LprFaceModule> face_;
};

// Checks the success path of the plain commands, then the exact envelope each one sent, then the
// failures: refused, unparsable, unanswered and null.
TEST_F(FaceModuleTest, CommandsUseTheirFormsAndChecks) {
    Reads({{"get_ircut_params", "{\"ircut\":1}"},
           {"get_sd_info", "{\"state\":2,\"used\":10,\"total_size\":20}"},
           {"get_video_params", "{\"video_param\":{\"contrast\":40}}"}});
    EXPECT_EQ(face_->ResetCounter(), 0);
    EXPECT_EQ(face_->SetIrcutParams(1), 0);
    int ircut = 0;
    EXPECT_EQ(face_->GetIrcutParams(&ircut), 0);
    EXPECT_EQ(ircut, 1);
    EXPECT_EQ(face_->FormatSd(), 0);
    auto sd = Zeroed<tagZR_FaceSDInfo>();
    EXPECT_EQ(face_->GetSDInfo(&sd), 0);
    EXPECT_EQ(sd.total_size, 20);
    auto video = Zeroed<tagZR_FaceVideoDaynightParam>();
    EXPECT_EQ(face_->GetVideoParam(&video), 0);
    EXPECT_EQ(video.contrast, 40);
    EXPECT_EQ(face_->SetVideoParam(&video), 0);

    // In this table the id goes with the form: "12345" for messages without a body, "132156" for
    // those with one. get_sd_info is a read but takes the second form, because it has to name the
    // device.
    struct Form {
        const char* cmd;
        const char* id;
        bool body;
    } forms[] = {
        {"reset_counter", "12345", false},    {"get_ircut_params", "12345", false},
        {"set_ircut_params", "132156", true}, {"ctrl_format_sd", "132156", true},
        {"get_sd_info", "132156", true},      {"get_video_params", "12345", false},
        {"set_video_params", "132156", true},
    };
    for (const auto& f : forms) {
        const Json::Value v = Last(f.cmd);
        EXPECT_EQ(common::JsonStringOr(v, "id", ""), f.id) << f.cmd;
        EXPECT_EQ(v.isMember("body"), f.body) << f.cmd;
    }
    EXPECT_EQ(Last("get_sd_info")["body"]["dev_name"].asString(), "/dev/mmcblk0");

    // A refused write, an unanswered or unparsable read.
    camera_->framed().SetAnswer("set_ircut_params",
                                Answer::Reply(StateReply("set_ircut_params", 500)));
    EXPECT_EQ(face_->SetIrcutParams(0), -1);
    camera_->framed().SetAnswer("get_ircut_params", Answer::Reply("not json"));
    // A marker that no reply contains: it is still 5 afterwards, so a failed read leaves the
    // caller's value alone.
    ircut = 5;
    EXPECT_EQ(face_->GetIrcutParams(&ircut), -1);
    EXPECT_EQ(ircut, 5);
    camera_->framed().SetAnswer("get_ircut_params", Answer::NoReply());
    EXPECT_EQ(face_->GetIrcutParams(&ircut), -1);

    // Null records send nothing.
    const size_t frames = camera_->framed().Frames().size();
    EXPECT_EQ(face_->GetIrcutParams(nullptr), -1);
    EXPECT_EQ(face_->GetVideoParam(nullptr), -1);
    EXPECT_EQ(face_->SetVideoParam(nullptr), -1);
    EXPECT_EQ(face_->GetSDInfo(nullptr), -1);
    EXPECT_EQ(face_->SetShieldArea(nullptr), -1);
    EXPECT_EQ(face_->GetShieldArea(nullptr), -1);
    EXPECT_EQ(face_->SetRuleArea(nullptr), -1);
    EXPECT_EQ(face_->GetRuleArea(nullptr), -1);
    EXPECT_EQ(face_->SetFlowParams(nullptr), -1);
    EXPECT_EQ(face_->GetFlowParams(nullptr), -1);
    // Compares the total of all frames, so a command of whatever name sent by one of the ten calls
    // above would show.
    EXPECT_EQ(camera_->framed().Frames().size(), frames);
}

// Setters scale points from 0..1000 to 0..16384 on the wire. Scaling the caller's record in place
// would go unnoticed on the first call but send 1000 as 268435 on the second, hence each shape is
// sent twice or checked afterwards.
TEST_F(FaceModuleTest, SettersConvertACopyAndSendTheSameTwice) {
    Reads({});
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    shield.polygon_num = 2;
    for (int i = 0; i < 2; ++i) {
        // Both polygons get the same id on purpose: the module sends the index instead, so 0 and 1
        // are expected below.
        shield.polygon[i].id = 9;
        shield.polygon[i].enable = 1;
        shield.polygon[i].point_num = 4;
        const tagZR_FacePoint square[4] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        std::memcpy(shield.polygon[i].point, square, sizeof(square));
    }
    const auto before = shield;
    ASSERT_EQ(face_->SetShieldArea(&shield), 0);
    ASSERT_EQ(face_->SetShieldArea(&shield), 0);
    EXPECT_EQ(std::memcmp(&shield, &before, sizeof(shield)), 0);
    const auto sent = BodiesOf(camera_->framed(), "set_shield_area");
    ASSERT_EQ(sent.size(), 2u);
    // Compares the complete message texts, so any field that drifted between the two calls would
    // fail, not just the points.
    EXPECT_EQ(sent[0], sent[1]);
    Json::Value v;
    ASSERT_TRUE(common::JsonParse(sent[0], v));
    const Json::Value& polygons = v["body"]["shield_area"]["polygon"];
    EXPECT_EQ(polygons[0]["id"].asInt(), 0);
    EXPECT_EQ(polygons[1]["id"].asInt(), 1);
    EXPECT_EQ(polygons[1]["point"][2]["x"].asInt(), 16384);
    EXPECT_EQ(polygons[1]["point"][0]["x"].asInt(), 0);

    auto rule = Zeroed<tagZR_FaceRuleArea>();
    rule.polygon_num = 1;
    rule.polygon[0].point_num = 2;
    rule.polygon[0].point[0] = {500, 1};
    rule.polygon[0].point[1] = {1, 999};
    ASSERT_EQ(face_->SetRuleArea(&rule), 0);
    ASSERT_EQ(face_->SetRuleArea(&rule), 0);
    EXPECT_EQ(rule.polygon[0].point[0].x, 500);
    const Json::Value r = Last("set_rule_area");
    EXPECT_EQ(r["body"]["rule_area"]["polygon"][0]["point"][0]["x"].asInt(), 8192);
    // The fraction is dropped when sending: 1 * 16384 / 1000 is 16.384 and goes out as 16, 999
    // gives 16367.6 and goes out as 16367.
    EXPECT_EQ(r["body"]["rule_area"]["polygon"][0]["point"][0]["y"].asInt(), 16);
    EXPECT_EQ(r["body"]["rule_area"]["polygon"][0]["point"][1]["y"].asInt(), 16367);

    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    flow.is_open = 1;
    flow.point_num = 2;
    flow.point[0] = {1000, 500};
    flow.point[1] = {250, 0};
    ASSERT_EQ(face_->SetFlowParams(&flow), 0);
    EXPECT_EQ(flow.point[0].x, 1000);
    const Json::Value f = Last("set_area_flow_statistic");
    EXPECT_EQ(f["body"]["point"][0]["x"].asInt(), 16384);
    EXPECT_EQ(f["body"]["point"][1]["x"].asInt(), 4096);
    EXPECT_EQ(f["body"]["point_num"].asInt(), 2);

    camera_->framed().SetAnswer("set_rule_area", Answer::NoReply());
    EXPECT_EQ(face_->SetRuleArea(&rule), -1);
    EXPECT_EQ(rule.polygon[0].point[0].x, 500);  // untouched on failure too
}

// Points that the reply does not carry must keep the caller's values unscaled. Each record is
// therefore seeded with a point the reply omits, and a conversion run over the full array would
// change it.
TEST_F(FaceModuleTest, GettersConvertOnlyThePointsTheyRead) {
    Reads(
        {{"get_shield_area",
          "{\"shield_area\":{\"polygon_num\":2,\"polygon\":[{\"id\":0,\"enable\":true,"
          "\"point_num\":2,\"point\":[{\"x\":16384,\"y\":8},{\"x\":9,\"y\":8192}]},{\"id\":1,"
          "\"enable\":false,\"point_num\":3}]}}"},
         {"get_rule_area", "{\"rule_area\":{\"polygon_num\":2,\"polygon\":[{},{}]}}"},
         {"get_area_flow_statistic", "{\"is_open\":true,\"point\":[{\"x\":16384,\"y\":16384}]}"}});
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    shield.polygon[1].point[0] = {700, 700};  // not in the reply: stays as it was
    ASSERT_EQ(face_->GetShieldArea(&shield), 0);
    EXPECT_EQ(shield.polygon_num, 2);
    EXPECT_EQ(shield.polygon[0].point[0].x, 1000);
    // Reading rounds to the nearest unit, unlike sending: 8 * 1000 / 16384 is 0.49 and becomes 0,
    // while 9 gives 0.55 and becomes 1.
    EXPECT_EQ(shield.polygon[0].point[0].y, 0);
    EXPECT_EQ(shield.polygon[0].point[1].x, 1);
    EXPECT_EQ(shield.polygon[0].point[1].y, 500);
    EXPECT_EQ(shield.polygon[1].point_num, 3);
    // point_num says 3 but the reply has no point list for this polygon, so the count is stored
    // and the points stay. Scaled by mistake, 700 would read 43.
    EXPECT_EQ(shield.polygon[1].point[0].x, 700);

    auto rule = Zeroed<tagZR_FaceRuleArea>();
    rule.polygon[0].point_num = 1;
    rule.polygon[0].point[0] = {300, 400};
    // The call still succeeds and stores the count of 2, but the polygon already in the record
    // keeps its point.
    ASSERT_EQ(face_->GetRuleArea(&rule), 0);  // two polygons: none read
    EXPECT_EQ(rule.polygon_num, 2);
    EXPECT_EQ(rule.polygon[0].point[0].x, 300);

    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    flow.point[1] = {600, 600};
    ASSERT_EQ(face_->GetFlowParams(&flow), 0);
    EXPECT_EQ(flow.is_open, 1);
    // The reply has no point_num: the count comes from the length of the point list.
    EXPECT_EQ(flow.point_num, 1);
    EXPECT_EQ(flow.point[0].x, 1000);
    EXPECT_EQ(flow.point[1].x, 600);
}

// Covers how the image bytes behind the JSON are cut into scene and pictures, including lengths
// that do not fit the body, and that the pool has its buffers back afterwards.
TEST_F(FaceModuleTest, SnapshotImagesComeFromOnePoolBufferReturnedOnce) {
    Recorder rec;
    // Before a callback is set the push is dropped.
    ASSERT_TRUE(camera_->framed().PushFrame(FaceSnapshotBody(SnapshotJson(1, 2, {1}), "SSP")));
    // Must finish before the callback is set. Otherwise the early push could still be under way,
    // reach the new callback and add a snapshot.
    SettleResults();
    face_->SetFaceResultCallBack(Recorder::Face, &rec);
    // Six pushes give five callbacks: the third announces a scene of length 0 and is not
    // delivered. The first needs 5 + 3 + 4 = 12 image bytes and ignores the rest of its body; the
    // fourth announces the same 12 but carries 11.
    const std::string pushes[] = {
        FaceSnapshotBody(SnapshotJson(2, 5, {3, 4}), "SCENEabcdefgTRAILING"),
        FaceSnapshotBody(SnapshotJson(0, 3, {9}), "xyz"),
        FaceSnapshotBody(SnapshotJson(1, 0, {1}), "q"),
        FaceSnapshotBody(SnapshotJson(2, 5, {3, 4}), "SCENEabcdef"),  // one byte short
        FaceSnapshotBody(SnapshotJson(3, 2, {1}), "AAB"),
        SnapshotJson(1, 1, {1}),  // no NUL, no images
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return rec.Locked([&] { return rec.snapshots.size(); }) == 5; }));
    // The wait above ends as soon as five are there; settling again gives an unexpected sixth the
    // time to arrive and fail the size check.
    SettleResults();
    const std::thread::id worker2 = kxtest::DrainWorker(2);
    const auto shots = rec.Locked([&] { return rec.snapshots; });
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[0].scene, "SCENE");
    EXPECT_EQ(shots[0].pictures, std::vector<std::string>({"abc", "defg"}));
    EXPECT_EQ(shots[0].thread, worker2);
    EXPECT_EQ(shots[1].scene, "xyz");  // num 0: the scene only
    EXPECT_TRUE(shots[1].pictures.empty());
    EXPECT_EQ(shots[2].scene, "<null>");  // short body: no images at all
    // One missing byte costs all images, even the scene and "abc", which would have fitted. The
    // callback still runs and still reports two pictures.
    EXPECT_EQ(shots[2].pictures, std::vector<std::string>({"<null>", "<null>"}));
    // num beyond the list: the extra pictures are empty and point at the end.
    EXPECT_EQ(shots[3].scene, "AA");
    EXPECT_EQ(shots[3].pictures, std::vector<std::string>({"B", "", ""}));
    EXPECT_EQ(shots[4].scene, "<null>");
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());

    // Sends the first push again, which was delivered before, so only the cleared callback can
    // explain that the count stays at 5.
    face_->SetFaceResultCallBack(nullptr, nullptr);
    ASSERT_TRUE(camera_->framed().PushFrame(pushes[0]));
    SettleResults();
    EXPECT_EQ(rec.Locked([&] { return rec.snapshots.size(); }), 5u);
}

// Covers the three small pushes, each with a complete body and with parts missing, and the thread
// on which each callback runs.
TEST_F(FaceModuleTest, CountsArriveOnWorkerZeroAndGuideDataOnTheNetworkThread) {
    Recorder rec;
    face_->SetFaceCountStatCallBack(Recorder::Count, &rec);
    face_->SetFaceAreaCountCallBack(Recorder::Area, &rec);
    face_->SetGuideDataCallBack(Recorder::Guide, &rec);
    // Longer than the 20 characters expected back, so the copy into the record has to cut it.
    const std::string long_time(25, 't');
    // Missing parts are treated differently by type. A flow push without a body still reports 0
    // and 0. A people count with empty or absent content is not reported. Guide data with an empty
    // face list is reported with face_num 0, but without the list it is not reported.
    const std::string pushes[] = {
        "{\"cmd\":\"area_flow_statistic_push\",\"body\":{\"area1_num\":3,\"area2_num\":4}}",
        "{\"cmd\":\"area_flow_statistic_push\"}",
        "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":6,\"time\":\"" + long_time +
            "\",\"content\":\"" + B64("IMG") + "\"}}",
        "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":6,\"content\":\"\"}}",
        "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":6}}",
        "{\"cmd\":\"guide_data_push\",\"body\":{\"face_info\":[{\"definition\":80,"
        "\"confidence\":90,\"rect\":{\"left\":1,\"top\":2,\"right\":3,\"bottom\":4}},{}]}}",
        "{\"cmd\":\"guide_data_push\",\"body\":{\"face_info\":[]}}",
        "{\"cmd\":\"guide_data_push\",\"body\":{}}",
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    // Taken after Settle, so the flow and people counts are already queued on worker 0 and have
    // run once the drain returns.
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    rec.Locked([&] {
        EXPECT_EQ(rec.counts, (std::vector<std::pair<int, int>>{{3, 4}, {0, 0}}));
        EXPECT_EQ(rec.areas.size(), 1u);
        // EXPECT_EQ does not stop the test, so the size is tested again before indexing.
        if (!rec.areas.empty()) {
            EXPECT_EQ(rec.areas[0].first.people_num, 6);
            // Builds the string from exactly 20 bytes, so the comparison does not depend on a
            // terminator after the cut text.
            EXPECT_EQ(std::string(rec.areas[0].first.time, 20), long_time.substr(0, 20));
            EXPECT_EQ(rec.areas[0].second, "IMG");
        }
        EXPECT_EQ(rec.guides.size(), 2u);
        if (rec.guides.size() == 2) {
            // face_num counts both list entries, even the empty one, while definition and rect
            // hold the values of the first.
            EXPECT_EQ(rec.guides[0].face_num, 2);
            EXPECT_EQ(rec.guides[0].definition, 80);
            EXPECT_EQ(rec.guides[0].rect.bottom, 4);
            EXPECT_EQ(rec.guides[1].face_num, 0);
            EXPECT_EQ(rec.guides[1].confidence, 0);
        }
        // Counts and areas on worker 0, guide data on neither it nor the caller.
        for (const auto& t : rec.count_threads)
            EXPECT_EQ(t, worker0);
        for (const auto& t : rec.area_threads)
            EXPECT_EQ(t, worker0);
        for (const auto& t : rec.guide_threads) {
            EXPECT_NE(t, worker0);
            EXPECT_NE(t, std::this_thread::get_id());
        }
        return 0;
    });
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
}

}  // namespace
