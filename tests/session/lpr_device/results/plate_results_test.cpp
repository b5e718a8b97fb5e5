/*
 * Runs a real session against a fake camera and watches what reaches the user's callbacks. A
 * pushed result is handled on the session's loop thread, queued for worker 2 and delivered there,
 * while its id is reported separately on the loop thread after queuing. The two reports can
 * therefore arrive in either order, and tests wait for each one on its own. Arrival is awaited by
 * polling; absence is checked by draining the worker or by sending a later good result that must
 * come out last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "session/lpr_device/results_fixture.h"

namespace {

using kxtest::DrainWorker;
using kxtest::FakeCameraResults;
using kxtest::PlateJson;
using kxtest::PlateRecorder;
using kxtest::PlateResultBody;
using kxtest::PlateResultJson;
using std::chrono::milliseconds;

// The callback runs on a session thread while the test thread polls, so both sides take the mutex,
// and Ids() hands out a copy instead of a reference.
struct IdRecorder {
    std::mutex mutex;
    std::vector<int> ids;
    static void Callback(int id, void* user) {
        auto* self = static_cast<IdRecorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->ids.push_back(id);
    }
    std::vector<int> Ids() {
        std::lock_guard<std::mutex> g(mutex);
        return ids;
    }
};

// Holds a worker until released.
class Gate : public CBaseRunItem {
  public:
    explicit Gate(std::shared_future<void> open) : open_(std::move(open)) {}
    // The wait is bounded so that a worker cannot hang for good. It also ends if the promise is
    // destroyed without a value, for instance when a failed assertion leaves the test; as get() is
    // not called, that raises no exception here.
    void operator()() override { open_.wait_for(std::chrono::seconds(10)); }

  private:
    std::shared_future<void> open_;
};

class PlateResultsTest : public kxtest::ResultsFixture {
  protected:
    // Registers both recorders. Calling it again within a test replaces the registration, which is
    // how tests change the image flag halfway.
    void Listen(int image_flag = 1) {
        plate_->SetPlateInfoCallBack(&PlateRecorder::Callback, &plates_, image_flag);
        plate_->SetRecvPlateIdCallback(&IdRecorder::Callback, &ids_);
    }
    // Pushes a good result with the given id and waits until it was delivered.
    void ExpectGoodResultDelivered(int id) {
        PlateJson p;
        p.id = id;
        p.full_size = 3;
        ASSERT_TRUE(results_->PushPlate(PlateResultBody(PlateResultJson(p), "abc")));
        // Only the newest call is examined, so the id must differ from that of the last delivered
        // result, or the wait would end at once on the old one. Because delivery keeps the order,
        // success also means that everything pushed earlier has been dealt with.
        ASSERT_TRUE(kxtest::WaitUntil([&] {
            auto calls = plates_.Calls();
            return !calls.empty() && calls.back().record.uId == id;
        }));
        const kxtest::PlateCall last = plates_.Calls().back();
        EXPECT_EQ(last.full_bytes, "abc");
    }

    PlateRecorder plates_;
    IdRecorder ids_;
};

TEST_F(PlateResultsTest, JsonResultReachesTheCallbackOnceOnWorkerTwoAndItsBuffersComeBack) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.120"));
    Listen(1);
    // Draining returns the worker's thread id, to compare with the thread the callback saw.
    const std::thread::id worker2 = DrainWorker(2);
    PlateJson p;
    p.id = 4711;
    p.license = "A12345";
    p.color_type = 2;  // no colour text: filled in from the index
    p.trigger_type = 2;
    p.full_size = 6;
    p.clip_size = 4;
    // The NUL inside the image and the explicit length 6 show that the bytes travel by length;
    // handling them as text would stop after "FU".
    const std::string full = std::string("FU\0LL!", 6);
    const std::string clip = "CLIP";
    ASSERT_TRUE(results_->PushPlate(PlateResultBody(PlateResultJson(p), full, clip)));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return plates_.Count() == 1; }));
    // The wait above ends at the first delivery. Draining lets a duplicate that was already queued
    // show up before the count is checked again.
    DrainWorker(2);
    ASSERT_EQ(plates_.Count(), 1u);

    const kxtest::PlateCall c = plates_.Calls()[0];
    EXPECT_EQ(c.thread, worker2);
    EXPECT_EQ(c.handle, handle_);
    EXPECT_EQ(c.user, &plates_);
    EXPECT_EQ(c.count, 1u);
    EXPECT_EQ(c.type, 3);  // trigger bits 2
    EXPECT_STREQ(c.record.license, "A12345");
    EXPECT_STREQ(c.record.color, "\xbb\xc6\xc9\xab");  // GB2312 "yellow"
    EXPECT_EQ(c.record.nColor, 2);
    EXPECT_EQ(c.record.uId, 4711);
    EXPECT_EQ(c.record.year, 2020);
    EXPECT_EQ(c.record.month, 1);
    EXPECT_EQ(c.record.sec, 5);
    ASSERT_TRUE(c.has_full && c.has_clip);
    EXPECT_EQ(c.full.uWidth, 1u);
    EXPECT_EQ(c.full.uHeight, 1u);
    // The pitch carries the byte length of the image, 6 here and 4 for the clip, while width and
    // height are both given as 1.
    EXPECT_EQ(c.full.uPitch, 6u);
    EXPECT_EQ(c.full.uPixelType, 9u);
    EXPECT_EQ(c.full_bytes, full);
    EXPECT_EQ(c.clip.uWidth, 1u);
    EXPECT_EQ(c.clip.uPitch, 4u);
    EXPECT_EQ(c.clip.uPixelType, 9u);
    EXPECT_EQ(c.clip_bytes, clip);
    // The full image went back to the pool after the callback.
    EXPECT_TRUE(PoolBufferIsFree(c.full.pBuffer, 6));
    // The id is reported on the loop thread after queuing, so it may come after the callback.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return !ids_.Ids().empty(); }));
    EXPECT_EQ(ids_.Ids(), std::vector<int>({4711}));
}

TEST_F(PlateResultsTest, ResultWithoutCallbackQueuesNothingButReportsItsId) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.121"));
    plate_->SetRecvPlateIdCallback(&IdRecorder::Callback, &ids_);
    // Taken before the push, so that an equal count afterwards shows that the 3 image bytes added
    // no pool entry when no plate callback is set.
    const size_t entries = BufferMemAllocator::Instance()->cache().EntryCount();
    PlateJson p;
    p.id = 12;
    p.full_size = 3;
    ASSERT_TRUE(results_->PushPlate(PlateResultBody(PlateResultJson(p), "abc")));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return ids_.Ids().size() == 1; }));
    EXPECT_EQ(ids_.Ids()[0], 12);
    EXPECT_EQ(BufferMemAllocator::Instance()->cache().EntryCount(), entries);
    DrainWorker(2);
    EXPECT_EQ(plates_.Count(), 0u);
    DrainWorker(2);
    EXPECT_TRUE(EveryPoolBufferIsFree());
}

TEST_F(PlateResultsTest, OnlyIvsResultCommandsAreResults) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.122"));
    Listen(1);
    // Named "ivsresult" by the frame type, but another command: ignored, no id.
    ASSERT_TRUE(results_->PushPlate(
        PlateResultBody("{\"cmd\":\"ivs_result_x\",\"id\":5,\"PlateResult\":{}}"), 2));
    // Serves as a barrier: had id 5 been reported, it would stand before 6 in the list compared
    // below.
    ASSERT_NO_FATAL_FAILURE(ExpectGoodResultDelivered(6));
    // The id is reported on the loop thread after the result is queued.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return !ids_.Ids().empty(); }));
    EXPECT_EQ(ids_.Ids(), std::vector<int>({6}));
}

// The flag separates two outcomes: a readable record with unusable images is delivered without
// them, while an unreadable record is dropped whole.
struct MalformedCase {
    const char* name;
    std::string body;
    bool delivered;  // without images
};

TEST_F(PlateResultsTest, MalformedPushesAreHandledAndTheNextGoodOneIsDelivered) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.123"));
    Listen(1);
    // The parameters are long long so that sizes beyond 32 bits reach the JSON text intact.
    auto json = [](long long full, long long clip) {
        PlateJson p;
        p.id = 99;
        p.full_size = full;
        p.clip_size = clip;
        return PlateResultJson(p);
    };
    ZR_PlateResult record;
    std::memset(&record, 0, sizeof(record));
    record.uId = 99;
    const std::string ir = kxtest::IrRecordBody(record, std::string());
    // Several sizes are chosen to look right after a mistake: 4294967299 is 2^32 + 3 and would
    // shrink to 3, the exact length of "abc". With 3 and 10 against 5 bytes the full image would
    // fit alone, yet both are dropped. The truncated record is one byte short of the 176 needed,
    // and the IR image announces 4 bytes but brings 3.
    const std::vector<MalformedCase> cases = {
        {"full image past the body", PlateResultBody(json(50000, 0)), true},
        {"clip image past the body", PlateResultBody(json(3, 10), "abc", "xy"), true},
        {"negative full size", PlateResultBody(json(-1, 3), "abc"), true},
        {"negative clip size", PlateResultBody(json(3, -3), "abc"), true},
        {"sizes overflowing 32 bits", PlateResultBody(json(2147483647, 2147483647), "abc"), true},
        {"size beyond 32 bits", PlateResultBody(json(4294967299LL, 0), "abc"), true},
        {"invalid JSON", std::string("{\"cmd\":\"ivs_result\",\"id\":", 25) + '\0', false},
        {"truncated IR record", ir.substr(0, 175), false},
        {"IR record size 167", kxtest::IrRecordBody(record, std::string(), 2, 167), false},
        {"IR image past the body", kxtest::IrRecordBody(record, "abc", 2, -1, 4), true},
        {"IR version 2", std::string("IR\x02") + ir.substr(3), false},
    };
    int good_id = 1000;
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = plates_.Count();
        // Binary bodies go out with frame type 2 and the JSON ones with 0, chosen by the first
        // byte.
        ASSERT_TRUE(results_->PushPlate(c.body, c.body[0] == 'I' ? 2 : 0));
        // A fresh id per case keeps the wait from being satisfied by the previous case. It also
        // proves that the bad push did not stop the channel.
        ASSERT_NO_FATAL_FAILURE(ExpectGoodResultDelivered(++good_id));
        const auto calls = plates_.Calls();
        if (c.delivered) {
            // With nothing delivered before, the first case must give 2 calls: the damaged result
            // at index 0 and the good one at index 1. A dropped result leaves only the good one.
            ASSERT_EQ(calls.size(), before + 2);
            const kxtest::PlateCall& bad = calls[before];
            EXPECT_EQ(bad.record.uId, 99);
            EXPECT_FALSE(bad.has_full);
            EXPECT_FALSE(bad.has_clip);
        } else {
            EXPECT_EQ(calls.size(), before + 1);
        }
    }
}

TEST_F(PlateResultsTest, IrRecordsCarryTheFullImageOnlyWhenImagesWereAskedFor) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.124"));
    ZR_PlateResult record;
    // Zeroing everything, padding included, makes the memcmp over the whole struct meaningful. It
    // also ends the license, of which only the 6 characters are copied.
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.license, "B54321", 6);
    std::memcpy(record.color, "abc", 3);
    record.uId = 321;
    record.uBitsTrigType = 8;
    record.reserved2[0] = 0x5a;  // reserved bytes travel unchanged
    const std::string image = "JPEGDATA";
    const std::string body = kxtest::IrRecordBody(record, image);

    Listen(1);
    ASSERT_TRUE(results_->PushPlate(body, 2));  // result frame type
    ASSERT_TRUE(results_->PushPlate(body, 0));  // not JSON, starts with "IR"
    ASSERT_TRUE(kxtest::WaitUntil([&] { return plates_.Count() == 2; }));
    for (const kxtest::PlateCall& c : plates_.Calls()) {
        EXPECT_EQ(std::memcmp(&c.record, &record, sizeof(record)), 0);
        EXPECT_EQ(c.type, 4);
        // Both descriptors are passed once images are asked for, although an IR record brings no
        // clip. The clip's is then empty, with width 0 and a null buffer, so a receiver has to
        // look at the buffer and not just at the descriptor pointer.
        ASSERT_TRUE(c.has_full && c.has_clip);
        // These dimensions do not come from the data: the image is plain text, and the record is
        // zero apart from the fields set above.
        EXPECT_EQ(c.full.uWidth, 1920u);
        EXPECT_EQ(c.full.uHeight, 1080u);
        EXPECT_EQ(c.full.uPitch, image.size());
        EXPECT_EQ(c.full.uPixelType, 9u);
        EXPECT_EQ(c.full_bytes, image);
        EXPECT_EQ(c.clip.uWidth, 0u);
        EXPECT_EQ(c.clip.pBuffer, nullptr);
    }

    // Replaces the flag while the session runs. The same body now arrives as a third call with
    // neither descriptor.
    Listen(0);
    ASSERT_TRUE(results_->PushPlate(body, 2));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return plates_.Count() == 3; }));
    EXPECT_FALSE(plates_.Calls()[2].has_full);
    EXPECT_FALSE(plates_.Calls()[2].has_clip);
}

TEST_F(PlateResultsTest, ResultQueuedJustBeforeTheSessionClosedReachesNoCallback) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.125"));
    Listen(1);
    std::promise<void> open;
    // Occupies worker 2 first, so that the result pushed next has to wait in the queue behind it.
    CMultiDispatch::GetInstance()->BindRunItem(new Gate(open.get_future().share()), 0, 2);
    PlateJson p;
    p.id = 77;
    p.full_size = 5;
    ASSERT_TRUE(results_->PushPlate(PlateResultBody(PlateResultJson(p), "12345")));
    // The id is reported after the item was queued.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return ids_.Ids().size() == 1; }));
    // Closing must come before the gate opens; the other way round the worker could deliver the
    // result while the session is still open.
    kxsdk::session::SessionManager::instance()->Close(handle_);
    open.set_value();
    // The queued item still runs after the close. It must skip the callback and yet give its image
    // buffer back to the pool, which the last check confirms.
    DrainWorker(2);
    EXPECT_EQ(plates_.Count(), 0u);
    EXPECT_TRUE(EveryPoolBufferIsFree());
}

TEST_F(PlateResultsTest, SubscriptionFollowsTheAcknowledgement) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.126"));
    // No callback: nothing is sent.
    EXPECT_EQ(plate_->RequestRecvPlate(), -1);
    EXPECT_EQ(results_->SubscriptionCount(), 0u);

    Listen(1);
    EXPECT_EQ(plate_->RequestRecvPlate(), 0);
    ASSERT_EQ(results_->SubscriptionCount(), 1u);
    // Compared as exact text, including the spaces around the colons, so a change of JSON
    // formatting fails here as well.
    EXPECT_EQ(LastBody("ivsresult"),
              "{\"cmd\" : \"ivsresult\",\"enable\" : true,\"format\" : \"json\",\"image\" : "
              "true,\"image_type\" : 2}");

    Listen(2);  // any flag but 1 asks for no images
    EXPECT_EQ(plate_->RequestRecvPlate(), 0);
    EXPECT_NE(LastBody("ivsresult").find("\"image\" : false"), std::string::npos);

    // The callback stays registered, so each request is really sent and its result depends on the
    // acknowledgement alone. An error state, a reply to another command and silence all give -1.
    // The good reply comes last, to show that earlier failures do not block a later subscription.
    const std::pair<FakeCameraResults::Ack, int> cases[] = {
        {FakeCameraResults::Ack::kStateText, -1}, {FakeCameraResults::Ack::kState500, -1},
        {FakeCameraResults::Ack::kWrongCmd, -1},  {FakeCameraResults::Ack::kNone, -1},
        {FakeCameraResults::Ack::kOk, 0},
    };
    for (const auto& c : cases) {
        results_->SetAck(c.first);
        EXPECT_EQ(plate_->RequestRecvPlate(), c.second) << static_cast<int>(c.first);
    }
}

// The push arrives while the request is still waiting for its reply. It must be passed on as a
// result, neither taken for the acknowledgement nor lost.
TEST_F(PlateResultsTest, ResultPushedBeforeTheAcknowledgementIsDeliveredAndTheAckStillCounts) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.127"));
    Listen(1);
    PlateJson p;
    p.id = 31;
    results_->PushBeforeAck(PlateResultBody(PlateResultJson(p)));
    EXPECT_EQ(plate_->RequestRecvPlate(), 0);
    ASSERT_TRUE(kxtest::WaitUntil([&] { return plates_.Count() >= 1; }));
    EXPECT_EQ(plates_.Calls()[0].record.uId, 31);
}

TEST_F(PlateResultsTest, TheSessionSubscribesAgainAfterAReconnect) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.128"));
    Listen(1);
    ASSERT_EQ(plate_->RequestRecvPlate(), 0);
    camera_->framed().CloseConnections();
    // Two connections are the original and the reconnect. Of the two "ivsresult" frames awaited
    // next, the test asked for only the first; the session sends the second by itself.
    ASSERT_TRUE(camera_->framed().WaitForAccepted(2, milliseconds(8000)));
    ASSERT_TRUE(camera_->framed().WaitForFrames("ivsresult", 2, milliseconds(5000)));
    ASSERT_NO_FATAL_FAILURE(ExpectGoodResultDelivered(8));
}

struct EnterLeaveCall {
    long handle;
    int state;
    std::string plate;
    std::thread::id thread;
};

struct EnterLeaveRecorder {
    std::mutex mutex;
    std::vector<EnterLeaveCall> calls;
    static void Callback(long handle, int state, const char* plate, void* user) {
        auto* self = static_cast<EnterLeaveRecorder*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        // The text is copied into a std::string during the call, which needs a non-null pointer. A
        // message without a plate therefore has to arrive as an empty string.
        self->calls.push_back({handle, state, plate, std::this_thread::get_id()});
    }
    std::vector<EnterLeaveCall> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

TEST_F(PlateResultsTest, EnterLeaveMessagesReachTheirCallbackOnWorkerZero) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.129"));
    EnterLeaveRecorder rec;
    plate_->SetPlateEnterLeaveCallBack(&EnterLeaveRecorder::Callback, &rec);
    // These messages use worker 0, unlike plate results, which go through worker 2.
    const std::thread::id worker0 = DrainWorker(0);
    ASSERT_TRUE(results_->PushEnterLeave(kxtest::EnterLeaveBody(1, "QUJDMTIz")));
    // Carries the command but no fields, and is still delivered, with state 0 and an empty plate.
    ASSERT_TRUE(results_->PushEnterLeave("{\"cmd\":\"trigger_video_record\"}"));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return rec.Calls().size() == 2; }));
    const auto calls = rec.Calls();
    EXPECT_EQ(calls[0].handle, handle_);
    EXPECT_EQ(calls[0].state, 1);
    EXPECT_EQ(calls[0].plate, "QUJDMTIz");  // passed on undecoded
    EXPECT_EQ(calls[0].thread, worker0);
    EXPECT_EQ(calls[1].state, 0);
    EXPECT_EQ(calls[1].plate, "");
}

TEST_F(PlateResultsTest, CallbackSettersAndTheRealTimeSwitch) {
    ASSERT_NO_FATAL_FAILURE(StartCamera("127.0.0.130"));
    // Both values of the switch are refused with -1, and results go on arriving afterwards.
    EXPECT_EQ(plate_->SetOutputRealTimeResult(true), -1);
    EXPECT_EQ(plate_->SetOutputRealTimeResult(false), -1);
    Listen(1);
    plate_->SetIsShowPlateRect(false);  // carried, draws nothing
    ASSERT_NO_FATAL_FAILURE(ExpectGoodResultDelivered(3));
    // A cleared callback stops delivery; ids are still reported.
    plate_->SetPlateInfoCallBack(nullptr, nullptr, 0);
    PlateJson p;
    p.id = 4;
    ASSERT_TRUE(results_->PushPlate(PlateResultBody(PlateResultJson(p))));
    // Two ids stand for results 3 and 4. Once the second is in, its result has been handled, so
    // after a drain the plate count must still be 1.
    ASSERT_TRUE(kxtest::WaitUntil([&] { return ids_.Ids().size() == 2; }));
    DrainWorker(2);
    EXPECT_EQ(plates_.Count(), 1u);
}

}  // namespace
