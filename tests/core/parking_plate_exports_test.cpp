// Parking-guidance plate polling through the exports against the fake parking
// device: the cursor, the images and how long they stay, empty and invalid
// results, failed downloads and the time-out.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "support/parking_export_fixture.h"

namespace {

using kxtest::HttpReply;
using kxtest::HttpRequestRecord;

constexpr char kPoll[] = "/get_plate_result_poll.php";

// A result naming the next index, a scene image and one close-up per space.
std::string Result(int next, const std::string& scene, const std::vector<std::string>& smalls) {
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < smalls.size(); ++i) {
        Json::Value space(Json::objectValue);
        space["triggertype"] = 1;
        space["confidence"] = static_cast<int>(80 + i);
        space["imageSmallPath"] = smalls[i];
        list.append(space);
    }
    Json::Value result(Json::objectValue);
    result["imagePath"] = scene;
    result["plateresult"] = list;
    Json::Value root(Json::objectValue);
    root["plate_index"] = next;
    root["parkingresult"] = result;
    return common::JsonWriteCompact(root);
}

std::string Image(const KX_SINGLE_PARKING_INFO& space) {
    return space.smallimage
               ? std::string(reinterpret_cast<const char*>(space.smallimage), space.smallimagelen)
               : std::string();
}

class ParkingPlateExports : public kxtest::ParkingExportTest {
  protected:
    ParkingPlateExports() : ParkingExportTest("127.0.0.205", 0) {}
    void SetUp() override {
        ParkingExportTest::SetUp();
        Serve();
        handle_ = Opened();
        ASSERT_NE(handle_, 0);
    }
    // Answers each poll with the reply scripted for its cursor ({"plate_index":
    // cursor} when none) and records the cursors polled.
    void Serve() {
        device_->http().SetHandler(kPoll, [this](const HttpRequestRecord& r) {
            Json::Value body;
            common::JsonParse(r.body, body);
            const int cursor = common::JsonIntOr(body, "plate_index", -99);
            HttpReply reply;
            std::lock_guard<std::mutex> lock(mutex_);
            polled_.push_back(cursor);
            auto it = results_.find(cursor);
            reply.body = it != results_.end() ? it->second
                                              : "{\"plate_index\":" + std::to_string(cursor) + "}";
            return reply;
        });
    }
    void SetResult(int cursor, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[cursor] = reply;
    }
    std::vector<int> Polled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return polled_;
    }
    void SetImages() {
        device_->SetImage("/html/img/scene.jpg", std::string("SCENE\0jpg", 9));
        device_->SetImage("/html/img/s1.jpg", "SMALL1");
        device_->SetImage("/html/img/s2.jpg", "SMALL2");
        device_->SetImage("/html/img/s3.jpg", "SMALL3");
    }

    long handle_ = 0;
    std::mutex mutex_;
    std::map<int, std::string> results_;
    std::vector<int> polled_;
};

TEST_F(ParkingPlateExports, AResultWithItsImagesMovesTheCursor) {
    SetImages();
    SetResult(0, Result(4, "/mnt/sd/scene.jpg", {"s1.jpg", "dir/s2.jpg", ""}));
    KX_PARKING_INFO info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 1000), 0);
    EXPECT_EQ(info.parkingnum, 3);
    ASSERT_NE(info.bigimage, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bigimage), info.bigimagelen),
              std::string("SCENE\0jpg", 9));
    EXPECT_EQ(Image(info.parkinginfo[0]), "SMALL1");
    EXPECT_EQ(Image(info.parkinginfo[1]), "SMALL2");
    EXPECT_EQ(info.parkinginfo[2].smallimage, nullptr);
    EXPECT_EQ(info.parkinginfo[2].smallimagelen, 0u);
    EXPECT_EQ(info.parkinginfo[1].confidence, 81);
    EXPECT_EQ(info.parkinginfo[0].triggerflag, 1);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(info.parkinginfo[i].smallimage, nullptr) << i;

    const auto polls = device_->RequestsTo(kPoll);
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0].body, "{\n   \"plate_index\" : 0\n}\n");
    EXPECT_FALSE(polls[0].Header("Cookie").empty());
    const auto scene = device_->RequestsTo("/html/img/scene.jpg");
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0].method, "GET");

    // The next poll asks from the index the device named.
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 0), -1);
    EXPECT_EQ(Polled(), (std::vector<int>{0, 4}));
}

TEST_F(ParkingPlateExports, ImagesStayUntilTheNextResult) {
    SetImages();
    SetResult(0, Result(1, "scene.jpg", {"s1.jpg"}));
    KX_PARKING_INFO first;
    memset(&first, 0, sizeof first);
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &first, 1000), 0);
    const KX_PARKING_INFO kept = first;
    // A call without a result leaves the earlier images where they are.
    KX_PARKING_INFO other;
    memset(&other, 0, sizeof other);
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &other, 0), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.bigimage), kept.bigimagelen),
              std::string("SCENE\0jpg", 9));
    EXPECT_EQ(Image(kept.parkinginfo[0]), "SMALL1");
    // The next result brings its own.
    SetResult(1, Result(2, "s3.jpg", {}));
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &other, 1000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.bigimage), other.bigimagelen),
              "SMALL3");
    EXPECT_EQ(other.parkinginfo[0].smallimage, nullptr);
}

TEST_F(ParkingPlateExports, EmptyAndInvalidResults) {
    SetImages();
    // No scene image: still a result.
    SetResult(0, Result(1, "", {}));
    KX_PARKING_INFO info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 1000), 0);
    EXPECT_EQ(info.bigimage, nullptr);
    EXPECT_EQ(info.bigimagelen, 0u);
    // Replies that are no result make the loop poll again until one comes.
    std::atomic<int> n{0};
    device_->http().SetHandler(kPoll, [&n](const HttpRequestRecord&) {
        HttpReply r;
        const int i = n++;
        r.body = i == 0   ? "<html>busy</html>"
                 : i == 1 ? R"({"plate_index":1,"parkingresult":{"plateresult":{}}})"
                          : Result(2, "scene.jpg", {});
        return r;
    });
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 5000), 0);
    EXPECT_EQ(n.load(), 3);
    ASSERT_NE(info.bigimage, nullptr);
}

TEST_F(ParkingPlateExports, AFailedDownloadKeepsTheCursorForThreePolls) {
    SetImages();
    SetResult(0, Result(6, "scene.jpg", {}));
    SetResult(6, Result(7, "s1.jpg", {}));
    // The scene image fails once: the same result is polled again and delivered.
    std::atomic<int> downloads{0};
    device_->http().SetHandler("/html/img/scene.jpg", [&downloads](const HttpRequestRecord&) {
        HttpReply r;
        r.close_without_answer = downloads++ == 0;
        r.body = "SCENE";
        return r;
    });
    KX_PARKING_INFO info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 5000), 0);
    EXPECT_EQ(Polled(), (std::vector<int>{0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bigimage), info.bigimagelen), "SCENE");
    // An image that never comes: after three polls at one cursor the next one
    // moves on, so the session is not stuck: the result there is delivered. The
    // wait is long enough for four polls on a loaded machine.
    device_->http().SetHandler("/html/img/s1.jpg", [](const HttpRequestRecord&) {
        HttpReply r;
        r.close_without_answer = true;
        return r;
    });
    SetResult(7, Result(8, "", {}));
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 5000), 0);
    EXPECT_EQ(Polled(), (std::vector<int>{0, 0, 6, 6, 6, 7}));
    EXPECT_EQ(info.bigimage, nullptr) << "the result skipped had a scene image";
}

TEST_F(ParkingPlateExports, TheTimeOut) {
    // Time-out 0: one poll.
    KX_PARKING_INFO info;
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 0), -1);
    EXPECT_EQ(Polled().size(), 1u);
    // A longer one polls every 50 ms until it has passed: at most 21 polls in
    // 1 s, and at least 5 even where a loaded machine makes each poll slow.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 1000), -1);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 1000);
    const size_t polls = Polled().size() - 1;
    EXPECT_GE(polls, 5u);
    EXPECT_LE(polls, 21u);
}

TEST_F(ParkingPlateExports, SpacesBeyondTheCountAreLeftAlone) {
    ASSERT_TRUE(StartDevice());
    Json::Value two(Json::arrayValue);
    two.append(kxtest::ParkingFrameJson("A", 1, 0));
    two.append(kxtest::ParkingFrameJson("B", 1, 1));
    device_->SetFrames(two);
    Serve();
    SetImages();
    const long handle = Opened();
    ASSERT_NE(handle, 0);
    SetResult(0, Result(1, "scene.jpg", {"s1.jpg", "s2.jpg", "s3.jpg"}));
    KX_PARKING_INFO info;
    memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(KxPGS_Sdk_GetPlateResult(handle, &info, 1000), 0);
    EXPECT_EQ(info.parkingnum, 2);
    EXPECT_EQ(Image(info.parkinginfo[1]), "SMALL2");
    EXPECT_EQ(info.parkinginfo[2].confidence, 0x5A5A5A5A);
    EXPECT_EQ(info.parkinginfo[2].smallimage, nullptr);
    EXPECT_EQ(info.parkinginfo[2].smallimagelen, 0u);
    EXPECT_TRUE(device_->RequestsTo("/html/img/s3.jpg").empty());
}

struct Seen {
    int calls = 0;
    long handle = 0;
    void* user = nullptr;
    KX_PARKING_INFO info;
    std::string scene;
    std::string small;
};

void OnResult(long handle, KX_PARKING_INFO* info, void* user) {
    Seen* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->handle = handle;
    seen->user = user;
    seen->info = *info;
    seen->scene = std::string(reinterpret_cast<const char*>(info->bigimage), info->bigimagelen);
    seen->small = Image(info->parkinginfo[0]);
}

TEST_F(ParkingPlateExports, SearchHandsTheResultToTheCallback) {
    SetImages();
    SetResult(0, Result(1, "scene.jpg", {"s1.jpg"}));
    Seen seen;
    ASSERT_EQ(KxPGS_Sdk_SearchPlateResult(handle_, &OnResult, 1000, &seen), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.handle, handle_);
    EXPECT_EQ(seen.user, &seen);
    EXPECT_EQ(seen.scene, std::string("SCENE\0jpg", 9));
    EXPECT_EQ(seen.small, "SMALL1");
    EXPECT_EQ(seen.info.parkinginfo[5].confidence, 0);  // its own record, zeroed
    // Without a result: -1 and no call; without a callback: a poll all the same.
    EXPECT_EQ(KxPGS_Sdk_SearchPlateResult(handle_, &OnResult, 0, &seen), -1);
    EXPECT_EQ(seen.calls, 1);
    SetResult(1, Result(2, "", {}));
    EXPECT_EQ(KxPGS_Sdk_SearchPlateResult(handle_, nullptr, 1000, nullptr), 0);
    EXPECT_EQ(Polled(), (std::vector<int>{0, 1, 1}));
}

TEST_F(ParkingPlateExports, NoRecordOrNoSessionPollsNothing) {
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, nullptr, 100), -1);
    EXPECT_EQ(KxPGS_Sdk_Close(handle_), 0);
    KX_PARKING_INFO info;
    EXPECT_EQ(KxPGS_Sdk_GetPlateResult(handle_, &info, 100), -1);
    EXPECT_EQ(KxPGS_Sdk_SearchPlateResult(handle_, &OnResult, 100, nullptr), -1);
    EXPECT_TRUE(Polled().empty());
}

}  // namespace
