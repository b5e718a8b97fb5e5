// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/features/lpr_face_module.h"
#include "support/temp_file.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::FaceSnapshotBody;
using kxtest::StateReply;

constexpr char kAddress[] = "127.0.0.69";

// For plain records only, since the bytes are overwritten directly. Members a test does not set
// are then zero.
template <typename T>
T Zeroed() {
    T v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

// The record's bytes as they are, padding included.
template <typename T>
std::string Bytes(const T& record) {
    // Meant for comparing one and the same record before and after a call, where padding bytes
    // cannot differ by chance.
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The encoder's buffer is copied and then freed here. Unlike a null-tolerant helper, this one
// needs a non-null result, because a string cannot be built from null.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// Image bytes are copied into strings during the callback, since the pool buffer behind them goes
// back afterwards. The pointers left inside the copied record must not be followed later.
struct Snapshot {
    tagZR_FaceResult record;
    std::string scene;
    std::vector<std::string> pictures;  // "<null>" for a null data pointer
    std::thread::id thread;
};

// Collects what the callbacks deliver. Its address is passed as the user pointer, and because
// callbacks run on other threads than the test, the mutex guards each list. The object has to
// outlive the last callback that can reach it.
struct Recorder {
    std::mutex mutex;
    std::vector<Snapshot> snapshots;
    std::vector<std::pair<int, int>> counts;
    std::vector<std::pair<ZR_AreaCountResult, std::string>> areas;
    std::vector<tagZR_FaceGuideData> guides;
    std::vector<std::thread::id> count_threads, area_threads, guide_threads;

    static void Face(long, tagZR_FaceResult* r, void* user) {
        auto* self = static_cast<Recorder*>(user);
        Snapshot s;
        s.record = *r;
        s.scene =
            r->snapshot.data != nullptr
                ? std::string(reinterpret_cast<const char*>(r->snapshot.data), r->snapshot.length)
                : "<null>";
        // The loop follows num, not the length of the received list, so surplus entries are
        // recorded too. The second bound stops it at 108 entries.
        for (int i = 0; i < r->num && i < 108; ++i)
            s.pictures.push_back(
                r->picture[i].data != nullptr
                    ? std::string(reinterpret_cast<const char*>(r->picture[i].data),
                                  r->picture[i].length)
                    : "<null>");
        s.thread = std::this_thread::get_id();
        // The images are already copied by now, so the lock is held only for the append.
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
        // The image is raw bytes that may contain zeros, so it is taken by its length.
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
    // The result is returned by value and so copied while the lock is held. The function passed in
    // must not call Locked again, because the mutex is not recursive.
    template <typename F>
    auto Locked(F f) {
        std::lock_guard<std::mutex> g(mutex);
        return f();
    }
};

// The announced number and the list of lengths are independent arguments, so a test can make them
// disagree, such as three pictures announced and one listed.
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

class FaceModuleTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        // A fatal failure inside the helper returns only from the helper, so it has to be asked
        // for before the session is used.
        if (HasFatalFailure())
            return;
        face_ = session_->GetLprFaceModule();
        ASSERT_NE(face_, nullptr);
    }
    void TearDown() override {
        // The module goes before the base class takes down the session it came from.
        face_.reset();
        IoFixture::TearDown();
    }
    // Sets the "body" the camera returns for each command named. Several commands not named, such
    // as "reset_counter", are answered with success anyway, so an empty list is enough for the
    // setter tests.
    void Reads(const std::vector<std::pair<std::string, std::string>>& bodies) {
        kxtest::InstallCommands(camera_->framed(), kxtest::FaceCommandTable(bodies));
    }
    // Gives the newest frame sent for a command. If there is none the test is marked as failed and
    // a null value returned, on which later lookups give defaults instead of crashing.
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
        // The order matters: first everything pushed must have reached the worker's queue, and
        // only then does draining worker 2 cover it.
        Settle();
        kxtest::DrainWorker(2);
    }

    std::shared_ptr<kxsdk::session::LprFaceModule> face_;
};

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

    // Commands differ in the id they carry and in whether they have a "body" member at all. The
    // check is for presence, so an empty object counts as a body.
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
    // This is a read that still sends a body, because it has to name the storage device.
    EXPECT_EQ(Last("get_sd_info")["body"]["dev_name"].asString(), "/dev/mmcblk0");

    // A refused write, an unanswered or unparsable read.
    camera_->framed().SetAnswer("set_ircut_params",
                                Answer::Reply(StateReply("set_ircut_params", 500)));
    EXPECT_EQ(face_->SetIrcutParams(0), -1);
    // The output keeps its earlier 5 when the reply cannot be parsed, so a caller can rely on its
    // value after a failure.
    camera_->framed().SetAnswer("get_ircut_params", Answer::Reply("not json"));
    ircut = 5;
    EXPECT_EQ(face_->GetIrcutParams(&ircut), -1);
    EXPECT_EQ(ircut, 5);
    camera_->framed().SetAnswer("get_ircut_params", Answer::NoReply());
    EXPECT_EQ(face_->GetIrcutParams(&ircut), -1);

    // Null records send nothing.
    const size_t frames = FramesBesideHeartbeats();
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
    EXPECT_EQ(FramesBesideHeartbeats(), frames);
}

TEST_F(FaceModuleTest, SettersConvertACopyAndSendTheSameTwice) {
    Reads({});
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    shield.polygon_num = 2;
    for (int i = 0; i < 2; ++i) {
        shield.polygon[i].id = 9;
        shield.polygon[i].enable = 1;
        shield.polygon[i].point_num = 4;
        // Callers use a scale of 0 to 1000 and the camera one of 0 to 16384, so this square should
        // leave with corners at 0 and 16384.
        const tagZR_FacePoint square[4] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        std::memcpy(shield.polygon[i].point, square, sizeof(square));
    }
    // Sending the same record twice exposes a conversion done in place: the second call would
    // scale 16384 again and the two frames would differ.
    const auto before = shield;
    ASSERT_EQ(face_->SetShieldArea(&shield), 0);
    ASSERT_EQ(face_->SetShieldArea(&shield), 0);
    EXPECT_EQ(std::memcmp(&shield, &before, sizeof(shield)), 0);
    const auto sent = BodiesOf(camera_->framed(), "set_shield_area");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    Json::Value v;
    ASSERT_TRUE(common::JsonParse(sent[0], v));
    const Json::Value& polygons = v["body"]["shield_area"]["polygon"];
    // Both polygons were given id 9, yet 0 and 1 are sent: the id comes from the position in the
    // list.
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
    // Conversion cuts the fraction: 500 * 16384 / 1000 is 8192, 1 gives 16.384 and so 16, and 999
    // gives 16367.6 and so 16367.
    EXPECT_EQ(r["body"]["rule_area"]["polygon"][0]["point"][0]["x"].asInt(), 8192);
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
    // 250 * 16384 / 1000 = 4096 exactly.
    EXPECT_EQ(f["body"]["point"][1]["x"].asInt(), 4096);
    EXPECT_EQ(f["body"]["point_num"].asInt(), 2);

    // Without an answer the call fails, but the conversion has already taken place on the copy by
    // then.
    camera_->framed().SetAnswer("set_rule_area", Answer::NoReply());
    EXPECT_EQ(face_->SetRuleArea(&rule), -1);
    EXPECT_EQ(rule.polygon[0].point[0].x, 500);  // untouched on failure too
}

TEST_F(FaceModuleTest, FlowSettingSendsTheFirstPointsUpToEight) {
    Reads({});
    struct Case {
        int point_num;
        int sent;  // points in "point"; 0: null
    };
    // The list stops at eight points while "point_num" is sent as the caller gave it, so 9 and 255
    // go out beside eight points.
    const Case cases[] = {{0, 0}, {1, 1}, {8, 8}, {9, 8}, {255, 8}};
    for (const Case& c : cases) {
        auto flow = Zeroed<tagZR_FaceFlowStatistic>();
        flow.point_num = static_cast<uint8_t>(c.point_num);
        // Each point gets its own pair, such as 710 and 992 for the last, so swapped axes or a
        // shifted index would show.
        for (int i = 0; i < 8; ++i)
            flow.point[i] = {static_cast<uint16_t>(100 * i + 10), static_cast<uint16_t>(999 - i)};
        ASSERT_EQ(face_->SetFlowParams(&flow), 0) << c.point_num;
        const Json::Value body = Last("set_area_flow_statistic")["body"];
        EXPECT_EQ(body["point_num"].asInt(), c.point_num) << c.point_num;
        const Json::Value& points = body["point"];
        // With no points the member is null, not an empty array.
        if (c.sent == 0) {
            EXPECT_TRUE(points.isNull()) << c.point_num;
            continue;
        }
        ASSERT_TRUE(points.isArray()) << c.point_num;
        ASSERT_EQ(points.size(), static_cast<unsigned>(c.sent)) << c.point_num;
        for (int i = 0; i < c.sent; ++i) {
            // Integer division again cuts: for the last point 710 * 16384 / 1000 is 11632.64, sent
            // as 11632.
            EXPECT_EQ(points[i]["x"].asInt(), (100 * i + 10) * 16384 / 1000) << c.point_num;
            EXPECT_EQ(points[i]["y"].asInt(), (999 - i) * 16384 / 1000) << c.point_num;
        }
    }
}

TEST_F(FaceModuleTest, GettersConvertOnlyThePointsTheyRead) {
    // The second shield polygon announces three points without listing any, and the flow reply
    // lists one point without giving a count. Both must be handled by what is really present.
    Reads(
        {{"get_shield_area",
          "{\"shield_area\":{\"polygon_num\":2,\"polygon\":[{\"id\":0,\"enable\":true,"
          "\"point_num\":2,\"point\":[{\"x\":16384,\"y\":8},{\"x\":9,\"y\":8192}]},{\"id\":1,"
          "\"enable\":false,\"point_num\":3}]}}"},
         {"get_rule_area", "{\"rule_area\":{\"polygon_num\":2,\"polygon\":[{},{}]}}"},
         {"get_area_flow_statistic", "{\"is_open\":true,\"point\":[{\"x\":16384,\"y\":16384}]}"}});
    auto shield = Zeroed<tagZR_FaceShieldArea>();
    // If unread points were converted as well, this 700 would shrink to about 43.
    shield.polygon[1].point[0] = {700, 700};  // not in the reply: stays as it was
    ASSERT_EQ(face_->GetShieldArea(&shield), 0);
    EXPECT_EQ(shield.polygon_num, 2);
    EXPECT_EQ(shield.polygon[0].point[0].x, 1000);
    EXPECT_EQ(shield.polygon[0].point[0].y, 0);
    // Reading rounds to the nearest value where writing cuts: 9 * 1000 / 16384 is 0.55 and becomes
    // 1, while 8 gives 0.49 and becomes 0.
    EXPECT_EQ(shield.polygon[0].point[1].x, 1);
    EXPECT_EQ(shield.polygon[0].point[1].y, 500);
    EXPECT_EQ(shield.polygon[1].point_num, 3);
    EXPECT_EQ(shield.polygon[1].point[0].x, 700);

    auto rule = Zeroed<tagZR_FaceRuleArea>();
    rule.polygon[0].point_num = 1;
    // These values stand in for an earlier read. The reply's polygon count is stored, but the
    // points must be neither replaced nor scaled.
    rule.polygon[0].point[0] = {300, 400};
    ASSERT_EQ(face_->GetRuleArea(&rule), 0);  // two polygons: none read
    EXPECT_EQ(rule.polygon_num, 2);
    EXPECT_EQ(rule.polygon[0].point[0].x, 300);

    auto flow = Zeroed<tagZR_FaceFlowStatistic>();
    flow.point[1] = {600, 600};
    ASSERT_EQ(face_->GetFlowParams(&flow), 0);
    EXPECT_EQ(flow.is_open, 1);
    // The reply has no "point_num", so the count is taken from the length of the list.
    EXPECT_EQ(flow.point_num, 1);
    EXPECT_EQ(flow.point[0].x, 1000);
    EXPECT_EQ(flow.point[1].x, 600);
}

// A polygon holds 1 to 10 points. With 0 or 11 its points are neither converted
// nor sent ("point" null) and the polygon after it goes out as given; 10 points
// go out converted, exactly.
TEST_F(FaceModuleTest, PolygonPointsAreSentOnlyForOneToTenPoints) {
    Reads({});
    // Cuts fractions just as the module does, so the expected values match exactly.
    const auto to_device = [](int c) { return c * 16384 / 1000; };
    const auto fill = [](tagZR_FacePolygon& p, int point_num) {
        p.enable = 1;
        p.point_num = static_cast<uint8_t>(point_num);
        // All ten points are filled even when the count is 0 or 11, so a null "point" can only
        // come from the count.
        for (int j = 0; j < 10; ++j)
            p.point[j] = {static_cast<uint16_t>(100 * j), static_cast<uint16_t>(1000 - 100 * j)};
    };
    // The count itself is sent unchanged in every case; only the points depend on it.
    const auto expect_points = [&](const Json::Value& polygon, int point_num) {
        EXPECT_EQ(polygon["point_num"].asInt(), point_num);
        if (point_num != 10) {
            EXPECT_TRUE(polygon["point"].isNull());
            return;
        }
        ASSERT_EQ(polygon["point"].size(), 10u);
        for (Json::ArrayIndex j = 0; j < 10; ++j) {
            EXPECT_EQ(polygon["point"][j]["x"].asInt(), to_device(100 * static_cast<int>(j)));
            EXPECT_EQ(polygon["point"][j]["y"].asInt(),
                      to_device(1000 - 100 * static_cast<int>(j)));
        }
    };
    for (int n : {0, 10, 11}) {
        // Adds the current count to any failure message from the helpers below.
        SCOPED_TRACE(n);
        auto shield = Zeroed<tagZR_FaceShieldArea>();
        shield.polygon_num = 2;
        fill(shield.polygon[0], n);
        // Id 7, enabled, with two points. It follows the polygon under test to show that skipped
        // points do not shift or suppress what comes after.
        shield.polygon[1] = {7, 1, 2, {{1000, 0}, {500, 500}}};
        const std::string shield_before = Bytes(shield);
        ASSERT_EQ(face_->SetShieldArea(&shield), 0);
        // Compares every byte, so a change to any member of the caller's record would show.
        EXPECT_EQ(Bytes(shield), shield_before);
        const Json::Value area = Last("set_shield_area")["body"]["shield_area"];
        ASSERT_EQ(area["polygon"].size(), 2u);
        expect_points(area["polygon"][0], n);
        const Json::Value& next = area["polygon"][1];
        EXPECT_EQ(next["id"].asInt(), 1);
        EXPECT_TRUE(next["enable"].asBool());
        ASSERT_EQ(next["point_num"].asInt(), 2);
        ASSERT_EQ(next["point"].size(), 2u);
        EXPECT_EQ(next["point"][0]["x"].asInt(), 16384);
        EXPECT_EQ(next["point"][0]["y"].asInt(), 0);
        EXPECT_EQ(next["point"][1]["x"].asInt(), 8192);
        EXPECT_EQ(next["point"][1]["y"].asInt(), 8192);

        // The same limits hold for the rule area, which is tried with a single polygon.
        auto rule = Zeroed<tagZR_FaceRuleArea>();
        rule.polygon_num = 1;
        fill(rule.polygon[0], n);
        const std::string rule_before = Bytes(rule);
        ASSERT_EQ(face_->SetRuleArea(&rule), 0);
        EXPECT_EQ(Bytes(rule), rule_before);
        const Json::Value rule_area = Last("set_rule_area")["body"]["rule_area"];
        ASSERT_EQ(rule_area["polygon"].size(), 1u);
        expect_points(rule_area["polygon"][0], n);
    }
}

TEST_F(FaceModuleTest, SnapshotImagesComeFromOnePoolBufferReturnedOnce) {
    Recorder rec;
    // Before a callback is set the push is dropped.
    ASSERT_TRUE(camera_->framed().PushFrame(FaceSnapshotBody(SnapshotJson(1, 2, {1}), "SSP")));
    // The push has to be finished before the callback is set; otherwise it could still be
    // delivered and spoil the count.
    SettleResults();
    face_->SetFaceResultCallBack(Recorder::Face, &rec);
    // The images follow the JSON text in one run: the scene first, then the pictures in list
    // order. The first push needs 5 + 3 + 4 = 12 bytes, and whatever comes after them is ignored.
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
    // Six pushes give five callbacks: the one whose scene length is 0 is dropped.
    ASSERT_TRUE(
        kxtest::WaitUntil([&] { return rec.Locked([&] { return rec.snapshots.size(); }) == 5; }));
    // Waiting for five would miss a late sixth, so the queue is emptied before the number is
    // checked again.
    SettleResults();
    // Draining also tells which thread the worker is, for comparison with the one recorded in the
    // callback.
    const std::thread::id worker2 = kxtest::DrainWorker(2);
    const auto shots = rec.Locked([&] { return rec.snapshots; });
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[0].scene, "SCENE");
    EXPECT_EQ(shots[0].pictures, std::vector<std::string>({"abc", "defg"}));
    EXPECT_EQ(shots[0].thread, worker2);
    EXPECT_EQ(shots[1].scene, "xyz");  // num 0: the scene only
    EXPECT_TRUE(shots[1].pictures.empty());
    // Eleven bytes arrived where twelve were announced. The callback still runs with both picture
    // entries, but their data pointers are null.
    EXPECT_EQ(shots[2].scene, "<null>");  // short body: no images at all
    EXPECT_EQ(shots[2].pictures, std::vector<std::string>({"<null>", "<null>"}));
    // num beyond the list: the extra pictures are empty and point at the end.
    EXPECT_EQ(shots[3].scene, "AA");
    // Only one picture length was listed, so the third byte is "B" and the other two entries have
    // length 0 with a non-null pointer.
    EXPECT_EQ(shots[3].pictures, std::vector<std::string>({"B", "", ""}));
    EXPECT_EQ(shots[4].scene, "<null>");
    // Covers the short and the image-less pushes too, so no path may keep its buffer.
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());

    // Clearing the callback stops delivery: the same push that worked before must leave the count
    // at five.
    face_->SetFaceResultCallBack(nullptr, nullptr);
    ASSERT_TRUE(camera_->framed().PushFrame(pushes[0]));
    SettleResults();
    EXPECT_EQ(rec.Locked([&] { return rec.snapshots.size(); }), 5u);
}

TEST_F(FaceModuleTest, CountsArriveOnWorkerZeroAndGuideDataOnTheNetworkThread) {
    Recorder rec;
    face_->SetFaceCountStatCallBack(Recorder::Count, &rec);
    face_->SetFaceAreaCountCallBack(Recorder::Area, &rec);
    face_->SetGuideDataCallBack(Recorder::Guide, &rec);
    // Longer than the 20 bytes of the time field, which is then filled without a terminating zero
    // and has to be compared by length.
    const std::string long_time(25, 't');
    // Missing data is treated differently per command. A flow push without a body reports zeros, a
    // people count without image content is dropped, and guide data needs the "face_info" list,
    // though it may be empty.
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
    // Draining worker 0 makes sure its queued callbacks have run before the lists are checked.
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    rec.Locked([&] {
        EXPECT_EQ(rec.counts, (std::vector<std::pair<int, int>>{{3, 4}, {0, 0}}));
        EXPECT_EQ(rec.areas.size(), 1u);
        // A failed size check does not end the test, so this keeps the index from running past an
        // empty list.
        if (!rec.areas.empty()) {
            EXPECT_EQ(rec.areas[0].first.people_num, 6);
            EXPECT_EQ(std::string(rec.areas[0].first.time, 20), long_time.substr(0, 20));
            EXPECT_EQ(rec.areas[0].second, "IMG");
        }
        EXPECT_EQ(rec.guides.size(), 2u);
        if (rec.guides.size() == 2) {
            // Both faces are counted, but the measurements are those of the first one. The empty
            // list that follows reports zeros.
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
            // Guide data does not go through worker 0, so its callback may overlap with the
            // counts, which is one reason the recorder needs its lock.
            EXPECT_NE(t, worker0);
            EXPECT_NE(t, std::this_thread::get_id());
        }
        return 0;
    });
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
}

TEST_F(FaceModuleTest, OutputAudioModeLedAndTripSettings) {
    Reads({{"get_cvbs_state", "{\"cvbs\":1,\"cvbs_signal_sys\":2}"},
           {"get_audio_input", "{\"audio_input\":3}"},
           {"avs_default_prameters", "{\"distance_level\":{\"default\":3}}"},
           {"get_area_trip", "{\"area1_num\":5}"}});
    for (const char* cmd : {"cvbs_ctrl", "audio_ctrl"})
        camera_->framed().SetAnswer(cmd, Answer::Reply(StateReply(cmd)));
    // The refusing state is set on purpose: SetGuideCtrl must succeed with it all the same.
    camera_->framed().SetAnswer("set_guide_ctrl", Answer::Reply(StateReply("set_guide_ctrl", 500)));

    tagZR_FaceCvbsParam cvbs = {2, 7};
    // The switch value 2 is sent as false, while the second member is passed on as it is.
    ASSERT_EQ(face_->CvbsCtrl(&cvbs), 0);
    EXPECT_FALSE(Last("cvbs_ctrl")["body"]["cvbs"].asBool());  // only 1 is on
    EXPECT_EQ(Last("cvbs_ctrl")["body"]["cvbs_signal_sys"].asInt(), 7);
    // Nines mark what the read leaves alone. The reply gives the switch as the integer 1 where a
    // boolean is expected, so the first nine stays and only the second is replaced.
    cvbs = {9, 9};
    ASSERT_EQ(face_->GetCvbsState(&cvbs), 0);
    EXPECT_EQ(cvbs.cvbs, 9);  // an integer is not a switch
    EXPECT_EQ(cvbs.cvbs_signal_sys, 2);
    EXPECT_EQ(common::JsonStringOr(Last("get_cvbs_state"), "id", ""), "132156");

    // The number is not checked against a range, so a negative one reaches the camera.
    ASSERT_EQ(face_->AudioCtrl(-4), 0);
    EXPECT_EQ(Last("audio_ctrl")["body"]["audio_input"].asInt(), -4);
    int audio = 0;
    ASSERT_EQ(face_->GetAudioInputParam(&audio), 0);
    EXPECT_EQ(audio, 3);

    const size_t before = BodiesOf(camera_->framed(), "set_video_params").size();
    // 2 and -1 are refused before sending, as the unchanged frame count shows.
    EXPECT_EQ(face_->SetVideoParams(2), -1);
    EXPECT_EQ(face_->SetVideoParams(-1), -1);
    EXPECT_EQ(BodiesOf(camera_->framed(), "set_video_params").size(), before);
    ASSERT_EQ(face_->SetVideoParams(1), 0);
    EXPECT_EQ(Last("set_video_params")["body"]["daynight_param"]["daynight_mode"].asInt(), 1);

    int def = 0, max = 0;
    // The call fails because "max" is missing, yet the first output has already been written.
    // After a failure the outputs may thus be partly updated.
    EXPECT_EQ(face_->GetLEDLightStatus(&def, &max), -1);  // "default" alone
    EXPECT_EQ(def, 3);
    camera_->framed().SetAnswer(
        "avs_default_prameters",
        Answer::Reply("{\"cmd\":\"avs_default_prameters\",\"body\":{\"distance_level\":"
                      "{\"default\":4,\"max\":8}}}"));
    ASSERT_EQ(face_->GetLEDLightStatus(&def, &max), 0);
    // Puts both outputs into one check: 4 * 10 + 8 = 48.
    EXPECT_EQ(def * 10 + max, 48);

    // Either fixed text; any answer counts.
    ASSERT_EQ(face_->SetGuideCtrl(5), 0);
    EXPECT_EQ(BodiesOf(camera_->framed(), "set_guide_ctrl").back(),
              "{\"cmd\": \"set_guide_ctrl\",\"body\": { \"ctrl\": 0}}");
    ASSERT_EQ(face_->SetGuideCtrl(1), 0);
    EXPECT_EQ(BodiesOf(camera_->framed(), "set_guide_ctrl").back(),
              "{\"cmd\": \"set_guide_ctrl\",\"body\": { \"ctrl\": 1}}");
    camera_->framed().SetAnswer("set_guide_ctrl", Answer::NoReply());
    EXPECT_EQ(face_->SetGuideCtrl(1), -1);

    // The reply lacks the second number. The call succeeds all the same and leaves 6 in place, so
    // success does not mean that both were read.
    int a1 = 0, a2 = 6;
    ASSERT_EQ(face_->GetAreaTrip(&a1, &a2), 0);
    EXPECT_EQ(a1, 5);
    EXPECT_EQ(a2, 6);
    EXPECT_EQ(face_->GetAreaTrip(&a1, nullptr), -1);
}

TEST_F(FaceModuleTest, AreaCountingConvertsACopyAndOnlyThePointsRead) {
    Reads({{"get_area_peple_count",
            "{\"is_open\":1,\"alarm_peple_cnt\":9,\"point_num\":1,"
            "\"point\":[{\"x\":8192,\"y\":16384}]}"}});
    camera_->framed().SetAnswer("set_area_peple_count",
                                Answer::Reply(StateReply("set_area_peple_count")));
    auto param = Zeroed<KX_FACE_AREA_COUNT_PARAM>();
    param.is_osd = 1;
    param.polygon.id = 3;
    param.polygon.enable = 1;
    param.polygon.point_num = 1;
    param.polygon.point[0] = {500, 1000};
    // Called twice with one record, so scaling it in place would make the second frame differ from
    // the first.
    ASSERT_EQ(face_->SetFaceAreaCountParam(&param), 0);
    ASSERT_EQ(face_->SetFaceAreaCountParam(&param), 0);
    EXPECT_EQ(param.polygon.point[0].x, 500);
    const auto sent = BodiesOf(camera_->framed(), "set_area_peple_count");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    const Json::Value body = Last("set_area_peple_count")["body"];
    EXPECT_EQ(body["point"][0]["x"].asInt(), 8192);
    EXPECT_EQ(body["point"][0]["y"].asInt(), 16384);
    EXPECT_EQ(body["is_osd"].asInt(), 1);
    // Both members are set in the record but have no place in this command, which sends the points
    // directly in its body.
    EXPECT_FALSE(body.isMember("id"));
    EXPECT_FALSE(body.isMember("enable"));
    // As with the other areas, no points means a null "point".
    param.polygon.point_num = 0;
    ASSERT_EQ(face_->SetFaceAreaCountParam(&param), 0);
    EXPECT_TRUE(Last("set_area_peple_count")["body"]["point"].isNull());

    auto read = Zeroed<KX_FACE_AREA_COUNT_PARAM>();
    // The reply has one point, so this second one must come through unscaled.
    read.polygon.point[1] = {600, 600};
    ASSERT_EQ(face_->GetFaceAreaCountParam(&read), 0);
    EXPECT_EQ(read.is_open, 1);
    EXPECT_EQ(read.alarm_peple_cnt, 9);
    EXPECT_EQ(read.polygon.point_num, 1);
    // 8192 * 1000 / 16384 = 500, the reverse of the value sent above.
    EXPECT_EQ(read.polygon.point[0].x, 500);
    EXPECT_EQ(read.polygon.point[0].y, 1000);
    EXPECT_EQ(read.polygon.point[1].x, 600);
}

TEST_F(FaceModuleTest, DrawRectangleSupportIsOneCgiJsonValue) {
    // A usable reply has a good HTTP status, begins with "OK" and carries JSON after the equals
    // sign. The name before that sign is not checked, as "x" serves as well.
    struct Case {
        kxtest::HttpReply reply;
        int result;
        int value;
    } cases[] = {
        {[] {
             kxtest::HttpReply r;
             r.body = "OK getlinkagecfg={\"cam_sup_drawrect\":1}";
             return r;
         }(),
         0, 1},
        {[] {
             kxtest::HttpReply r;
             // A missing member is no failure: the call returns 0 and the output keeps its 7.
             r.body = "OK x={}";
             return r;
         }(),
         0, 7},
        {[] {
             kxtest::HttpReply r;
             r.body = "x={\"cam_sup_drawrect\":1}";
             return r;
         }(),
         -1, 7},
        {[] {
             kxtest::HttpReply r;
             // Here "OK" is present but last, which does not count.
             r.body = "={\"cam_sup_drawrect\":1} OK";
             return r;
         }(),
         -1, 7},
        {[] {
             kxtest::HttpReply r;
             r.body = "OK x=not json";
             return r;
         }(),
         -1, 7},
        {[] {
             kxtest::HttpReply r;
             // The body alone would be accepted, so the failure comes from the status.
             r.status = 500;
             r.body = "OK x={\"cam_sup_drawrect\":1}";
             return r;
         }(),
         -1, 7},
    };
    for (const auto& c : cases) {
        camera_->http().SetReply("/vb.htm?getlinkagecfg", c.reply);
        // Reset for each case, so a value from an earlier reply cannot pass for an untouched one.
        int value = 7;
        EXPECT_EQ(face_->GetSupDrawRect(&value), c.result) << c.reply.body;
        EXPECT_EQ(value, c.value) << c.reply.body;
    }
    EXPECT_EQ(face_->GetSupDrawRect(nullptr), -1);
}

kxtest::HttpReply Http(const std::string& body, int status = 200) {
    kxtest::HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

TEST_F(FaceModuleTest, WifiSettingsFollowTheirSuccessRules) {
    const char* page = "/sys_request_message.php";
    // Either a plain "OK" or a "state" of 200 will do, but only under a good HTTP status; JSON
    // without a state is a failure.
    struct Case {
        kxtest::HttpReply reply;
        int result;
    } cfg_cases[] = {
        {Http("OK"), 0},  {Http("{\"state\":200}"), 0}, {Http("{\"state\":500}"), -1},
        {Http("{}"), -1}, {Http("OK", 302), -1},        {Http("OK", 404), -1},
    };
    KX_WIFI_CFG cfg = {2, 1};
    for (const auto& c : cfg_cases) {
        camera_->http().SetReply(page, c.reply);
        EXPECT_EQ(face_->SetWifiCfg(&cfg), c.result) << c.reply.body << c.reply.status;
    }
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(camera_->RequestsTo(page).back().body, sent));
    EXPECT_EQ(sent["type"].asString(), "set_wificfg");
    EXPECT_EQ(sent["body"]["priority"].asInt(), 2);

    // Builds a list of n networks whose name and quality both carry their index, so a misplaced
    // entry can be recognised.
    auto wifis = [](int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i)
            list += std::string(i ? "," : "") + "{\"ssid\":\"net" + std::to_string(i) +
                    "\",\"quality\":" + std::to_string(i) + "}";
        return "{\"state\":200,\"body\":{\"wifis\":" + list + "]}}";
    };
    auto items = std::make_unique<KX_WIFI_SEARCH_ITMES>();
    // The fill pattern shows which entries were written, both after a refusal and behind the last
    // network of a full list.
    std::memset(items.get(), 0x5a, sizeof(*items));
    // A list must hold 1 to 63 networks. 64 is refused as a whole instead of being cut, and an
    // empty one counts as a failure.
    camera_->http().SetReply(page, Http(wifis(64)));
    EXPECT_EQ(face_->GetWifiItems(items.get()), -1);
    camera_->http().SetReply(page, Http(wifis(0)));
    EXPECT_EQ(face_->GetWifiItems(items.get()), -1);
    EXPECT_EQ(items->item[0].quality, 0x5a5a5a5a);  // nothing written
    camera_->http().SetReply(page, Http(wifis(63)));
    ASSERT_EQ(face_->GetWifiItems(items.get()), 0);
    EXPECT_STREQ(items->item[62].ssid, "net62");
    EXPECT_EQ(items->item[62].quality, 62);
    // The entry behind the last network keeps its pattern, so the rest of the record is not
    // cleared and must not be read.
    EXPECT_EQ(items->item[63].quality, 0x5a5a5a5a);
    ASSERT_TRUE(common::JsonParse(camera_->RequestsTo(page).back().body, sent));
    EXPECT_EQ(sent["cmd"].asString(), "search_wifi");
    EXPECT_EQ(sent["id"].asString(), "123");
    const std::string long_ssid(40, 's');
    camera_->http().SetReply(
        page, Http("{\"state\":200,\"body\":{\"wifis\":[{\"ssid\":\"" + long_ssid + "\"}]}}"));
    ASSERT_EQ(face_->GetWifiItems(items.get()), 0);
    // The name fills all 32 bytes and has no terminating zero, so it has to be read by length.
    EXPECT_EQ(std::string(items->item[0].ssid, 32), long_ssid.substr(0, 32));

    // The same record carries the request and receives the answer: status, name and address are
    // overwritten, while the password stays.
    auto link = Zeroed<KX_LINK_WIFI_INFO>();
    std::strcpy(link.ssid, "home");
    std::strcpy(link.pwd, "secret-pass");
    link.mode = 1;
    camera_->http().SetReply(
        page, Http("{\"state\":200,\"body\":{\"status\":3,\"ssid\":\"aG9tZQ==\",\"ip\":"
                   "\"10.0.0.9\"}}"));
    ASSERT_EQ(face_->LinkWifi(&link), 0);
    EXPECT_EQ(link.status, 3);
    EXPECT_STREQ(link.ssid, "aG9tZQ==");  // as received, not decoded
    EXPECT_STREQ(link.ip, "10.0.0.9");
    EXPECT_STREQ(link.pwd, "secret-pass");
    ASSERT_TRUE(common::JsonParse(camera_->RequestsTo(page).back().body, sent));
    EXPECT_EQ(sent["type"].asString(), "link_wifi");
    // The network name is sent Base64-encoded, "home" as "aG9tZQ==", but the password goes as
    // plain text.
    EXPECT_EQ(sent["body"]["ssid"].asString(), "aG9tZQ==");
    EXPECT_EQ(sent["body"]["pwd"].asString(), "secret-pass");
    // Any state but 200 fails here, even 201, and the record then keeps its earlier status of 3.
    camera_->http().SetReply(page, Http("{\"state\":201,\"body\":{\"status\":4}}"));
    EXPECT_EQ(face_->LinkWifi(&link), -1);
    EXPECT_EQ(link.status, 3);

    auto property = Zeroed<KX_WIFI_PROPERTY>();
    std::strcpy(property.ssid, "home");
    // This reply has no state and is accepted, so unlike LinkWifi the property read does not
    // depend on one. The name in its request is not encoded either.
    camera_->http().SetReply(page, Http("{\"body\":{\"wifi_enable\":1,\"apmc\":\"aa:bb\"}}"));
    ASSERT_EQ(face_->GetWifiProperty(&property), 0);
    EXPECT_EQ(property.wifi_enable, 1);
    EXPECT_STREQ(property.apmc, "aa:bb");
    ASSERT_TRUE(common::JsonParse(camera_->RequestsTo(page).back().body, sent));
    EXPECT_EQ(sent["body"]["ssid"].asString(), "home");
    camera_->http().SetReply(page, Http("not json"));
    EXPECT_EQ(face_->GetWifiProperty(&property), -1);
    EXPECT_EQ(face_->LinkWifi(nullptr), -1);
}

TEST_F(FaceModuleTest, LensModeOverTheBoardPage) {
    // An empty object is enough for the setter: the reply only has to parse, and no state is
    // looked for.
    camera_->http().SetReply("/bbjson.php", Http("{}"));
    EXPECT_EQ(face_->SetFaceCameraLens(3), 0);
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(camera_->RequestsTo("/bbjson.php").back().body, sent));
    EXPECT_EQ(sent["type"].asString(), "bs_set_camera_lens");
    EXPECT_EQ(sent["body"]["mode"].asInt(), 3);
    int mode = 9;
    // The getter is stricter than the setter and needs the member it reads.
    EXPECT_EQ(face_->GetFaceCameraLens(&mode), -1);  // no "mode"
    EXPECT_EQ(camera_->RequestsTo("/bbjson.php").back().body, "{\"type\":\"bs_get_camera_lens\"}");
    camera_->http().SetReply("/bbjson.php", Http("{\"body\":{\"mode\":2}}"));
    ASSERT_EQ(face_->GetFaceCameraLens(&mode), 0);
    EXPECT_EQ(mode, 2);
    camera_->http().SetReply("/bbjson.php", Http("not json"));
    EXPECT_EQ(face_->SetFaceCameraLens(3), -1);
    EXPECT_EQ(face_->GetFaceCameraLens(nullptr), -1);
}

TEST_F(FaceModuleTest, SoundFilePlaysWithItsFixedText) {
    camera_->http().SetReply("/avsjson.php", Http("{\"state\":200}"));
    // The quotes in the path must be escaped or they would end the JSON string early. The volume
    // is 100, the highest accepted.
    ASSERT_EQ(face_->PlayWavFile("/mnt/a \"b\".wav", 100), 0);
    EXPECT_EQ(camera_->RequestsTo("/avsjson.php").back().body,
              "{\"type\":\"play_file\",\"body\":{\"path\":\"/mnt/a \\\"b\\\".wav\","
              "\"volumn\":100}}");
    // The state has to be the number 200. The same digits as text fail, and so does the plain "OK"
    // that the wireless settings accept.
    struct Case {
        kxtest::HttpReply reply;
        int result;
    } cases[] = {
        {Http("{\"state\":\"200\"}"), -1}, {Http("OK"), -1}, {Http("{\"state\":200}", 500), -1}};
    for (const auto& c : cases) {
        camera_->http().SetReply("/avsjson.php", c.reply);
        EXPECT_EQ(face_->PlayWavFile("x.wav", 1), c.result) << c.reply.body;
    }
    // A volume outside 1 to 100 and an empty or null path are refused locally, so the number of
    // posts must not change.
    const size_t posts = camera_->RequestsTo("/avsjson.php").size();
    EXPECT_EQ(face_->PlayWavFile("x.wav", 0), -1);
    EXPECT_EQ(face_->PlayWavFile("x.wav", 101), -1);
    EXPECT_EQ(face_->PlayWavFile("", 5), -1);
    EXPECT_EQ(face_->PlayWavFile(nullptr, 5), -1);
    EXPECT_EQ(camera_->RequestsTo("/avsjson.php").size(), posts);
}

TEST_F(FaceModuleTest, WaveUploadEndsFinishedOnlyWhenTheCameraTookTheFile) {
    kxtest::TempFile wave("kx_wave", "RIFFwave");
    ASSERT_TRUE(wave.ok());
    const char* name = wave.path();
    // Before the first upload the state is 0, which the wait below therefore treats as not
    // finished, like 2.
    EXPECT_EQ(face_->GetUpdateLoadWaveState(), 0);
    EXPECT_EQ(face_->UpdateLoadWaveFile(nullptr), -1);
    // Only the success text ends in 1; the format error and any other text, such as "busy", end in
    // -1.
    struct Case {
        const char* reply;
        int final_state;
    } cases[] = {{"All update success", 1}, {"Unkown file format", -1}, {"busy", -1}};
    // The recorded requests add up over the loop, so each round waits for one more than the round
    // before.
    size_t answered = 0;
    for (const auto& c : cases) {
        camera_->http().SetReply("/filepost.php", Http(c.reply));
        // Success here means only that the upload was started; the outcome is available through
        // the state alone.
        ASSERT_EQ(face_->UpdateLoadWaveFile(name), 0) << c.reply;
        // The state gives up after five reads while the body is sent and the
        // answer awaited: read it only once the camera has answered, and not
        // faster than a loaded machine passes that answer on.
        ASSERT_TRUE(camera_->WaitForRequestsTo("/filepost.php", ++answered, 5000)) << c.reply;
        int state = 2;
        ASSERT_TRUE(kxtest::WaitUntil(
            [&] {
                state = face_->GetUpdateLoadWaveState();
                return state != 2 && state != 0;
            },
            std::chrono::milliseconds(5000), std::chrono::milliseconds(100)))
            << c.reply;
        EXPECT_EQ(state, c.final_state) << c.reply;
    }
    // One post per round shows that a failed upload is not repeated.
    const auto posts = camera_->RequestsTo("/filepost.php");
    ASSERT_EQ(posts.size(), 3u);
    ASSERT_EQ(posts[0].parts.size(), 1u);
    EXPECT_EQ(posts[0].parts[0].name, "file");
    EXPECT_EQ(posts[0].parts[0].data, "RIFFwave");
    // The upload must carry the login of the session, just like the other requests.
    EXPECT_TRUE(camera_->IsLoggedIn(posts[0]));
}

}  // namespace
