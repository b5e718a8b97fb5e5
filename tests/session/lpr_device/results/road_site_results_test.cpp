/*
 * Checks road-site results, which carry up to four images behind one JSON text and reach their own
 * callback on worker 2. The recorder copies the image bytes while the callback runs, since the
 * buffer goes back to the pool afterwards. Silence cannot be awaited directly, so the tests push
 * something observable after the result in question: a marker when a road-site callback is set, or
 * a plate message when none is.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/lpr_device/results_fixture.h"

namespace {

using kxtest::DrainWorker;
using kxtest::RoadSiteBody;

// The record is a plain copy, so its image pointers outlive the buffer they point to. They may be
// compared with each other but not read; the bytes are in photos.
struct RoadSiteCall {
    long handle;
    ZR_RoadSiteResult record;
    std::string photos[4];  // bytes behind each slot, empty for a null slot
    bool null_slots;
    std::thread::id thread;
};

struct RoadSiteRecorder {
    std::mutex mutex;
    std::vector<RoadSiteCall> calls;
    static void Callback(long handle, const ZR_RoadSiteResult* r, void* user) {
        auto* self = static_cast<RoadSiteRecorder*>(user);
        RoadSiteCall c;
        c.handle = handle;
        std::memcpy(&c.record, r, sizeof(c.record));
        // Pointers and sizes are listed in the order in which the images lie in the body: three
        // photographs, then the clip.
        const uint8_t* slots[4] = {r->photograph1, r->photograph2, r->photograph3, r->clipImg};
        const int32_t sizes[4] = {r->photograph1Size, r->photograph2Size, r->photograph3Size,
                                  r->clipImgSize};
        // Stays true only if all four pointers are null. An empty string in photos is not enough
        // to tell, as a slot of length 0 can have a valid pointer.
        c.null_slots = true;
        for (int i = 0; i < 4; ++i) {
            if (slots[i] != nullptr) {
                c.null_slots = false;
                c.photos[i].assign(reinterpret_cast<const char*>(slots[i]),
                                   static_cast<size_t>(sizes[i]));
            }
        }
        c.thread = std::this_thread::get_id();
        // Locked only for the append; the image copies above work on a local object and do not
        // hold up the polling test.
        std::lock_guard<std::mutex> g(self->mutex);
        self->calls.push_back(c);
    }
    std::vector<RoadSiteCall> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

std::string Json(int p1, int p2, int p3, int clip, const std::string& extra = std::string(),
                 int id = 9) {
    // The extra text goes in just before the closing brace, so a caller has to begin it with a
    // comma.
    return "{\"cmd\":\"roadsite_result\",\"id\":" + std::to_string(id) +
           ",\"photograph1Size\":" + std::to_string(p1) +
           ",\"photograph2Size\":" + std::to_string(p2) +
           ",\"photograph3Size\":" + std::to_string(p3) +
           ",\"clipImgSize\":" + std::to_string(clip) + extra + "}";
}

class RoadSiteResultsTest : public kxtest::ResultsFixture {
  protected:
    void SetUpRoadSite(const char* address) {
        ASSERT_NO_FATAL_FAILURE(StartCamera(address));
        road_ = session_->GetLprRoadSietModule();
        ASSERT_NE(road_, nullptr);
    }
    // A result that is delivered (id 1000 + n), to know that everything pushed
    // before it was handled.
    void PushMarker() {
        // Ids run 1001, 1002 and so on, so a wait cannot end on an earlier marker. The marker
        // carries one image byte because a result whose lengths are all 0 is never delivered.
        const int id = 1000 + ++markers_;
        ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(1, 0, 0, 0, "", id), "M")));
        ASSERT_TRUE(kxtest::WaitUntil([&] {
            auto calls = rec_.Calls();
            return !calls.empty() && calls.back().record.plate.uId == id;
        }));
    }
    // Waits until the channel has handled everything pushed so far.
    void Settle() {
        std::atomic<int> seen{0};
        // Uses the plate id report, which works without a plate or road-site callback and so suits
        // the time before one is registered.
        plate_->SetRecvPlateIdCallback(
            [](int, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &seen);
        ASSERT_TRUE(results_->PushPlate(kxtest::PlateResultBody("{\"cmd\":\"ivs_result\"}")));
        ASSERT_TRUE(kxtest::WaitUntil([&] { return seen.load() == 1; }));
        // Removed here because the counter it points to is local and ends with this function.
        plate_->SetRecvPlateIdCallback(nullptr, nullptr);
    }
    int markers_ = 0;
    std::shared_ptr<kxsdk::session::LprRoadSiteModule> road_;
    RoadSiteRecorder rec_;
};

TEST_F(RoadSiteResultsTest, ResultReachesItsCallbackOnWorkerTwoWithSlotsIntoOneBuffer) {
    ASSERT_NO_FATAL_FAILURE(SetUpRoadSite("127.0.0.131"));
    road_->SetRoadSiteResultCallBack(&RoadSiteRecorder::Callback, &rec_);
    const std::thread::id worker2 = DrainWorker(2);
    // The texts are longer than their fields: 40 characters are cut to 31 for the berth name and
    // 20 to 15 for the licenses, and each still ends in a NUL.
    const std::string extra = ",\"berthName\":\"" + std::string(40, 'n') +
                              "\",\"berthNumber\":3,\"berthUsed\":{\"status\":[{\"id\":1,"
                              "\"berthState\":1,\"license\":\"" +
                              std::string(20, 'L') +
                              "\"},{\"id\":2},{\"id\":3}]},\"PlateResult\":{\"license\":\"" +
                              std::string(20, 'P') + "\",\"fake_plate\":1}";
    // Lengths 3, 2, 0 and 4 put the slots at offsets 0, 3, 5 and 5 of the image bytes. The empty
    // third slot therefore shares its address with the clip.
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(3, 2, 0, 4, extra), "AAABBCCCC")));
    ASSERT_TRUE(kxtest::WaitUntil([&] { return rec_.Calls().size() == 1; }));
    const RoadSiteCall c = rec_.Calls()[0];
    EXPECT_EQ(c.thread, worker2);
    EXPECT_EQ(c.handle, handle_);
    EXPECT_EQ(c.photos[0], "AAA");
    EXPECT_EQ(c.photos[1], "BB");
    EXPECT_EQ(c.photos[2], "");  // length 0, pointer just behind slot 2
    EXPECT_EQ(c.record.photograph3, c.record.photograph2 + 2);
    EXPECT_EQ(c.photos[3], "CCCC");
    EXPECT_EQ(c.record.plate.uId, 9);
    EXPECT_EQ(std::string(c.record.plate.license), std::string(15, 'P'));
    EXPECT_EQ(c.record.plate.is_fake_plate, 0);  // not read here
    EXPECT_EQ(std::string(c.record.berthName), std::string(31, 'n'));
    EXPECT_EQ(c.record.berthNumber, 3);
    EXPECT_EQ(c.record.berthUsedCount, 3);
    EXPECT_EQ(std::string(c.record.berthUsed[0].license), std::string(15, 'L'));
    EXPECT_EQ(c.record.berthUsed[2].id, 3);
    DrainWorker(2);
    EXPECT_TRUE(EveryPoolBufferIsFree());
}

TEST_F(RoadSiteResultsTest, ImagelessTooShortAndCallbacklessResults) {
    ASSERT_NO_FATAL_FAILURE(SetUpRoadSite("127.0.0.132"));
    // No callback: nothing is borrowed or queued.
    const size_t entries = BufferMemAllocator::Instance()->cache().EntryCount();
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(3, 0, 0, 0), "abc")));
    // The first result must be finished before the callback is set, or it could still find one and
    // be delivered.
    ASSERT_NO_FATAL_FAILURE(Settle());
    road_->SetRoadSiteResultCallBack(&RoadSiteRecorder::Callback, &rec_);
    ASSERT_NO_FATAL_FAILURE(PushMarker());
    EXPECT_EQ(rec_.Calls().size(), 1u);
    // The marker borrows a buffer itself, so an empty pool may grow to one entry. Growth beyond
    // that would come from the result that had no callback.
    EXPECT_EQ(BufferMemAllocator::Instance()->cache().EntryCount(), std::max<size_t>(entries, 1));

    // All lengths 0: never delivered.
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(0, 0, 0, 0), "")));
    // Body ends after the text, or a negative length: four null pointers, lengths as sent.
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(5000, 0, 0, 0), "")));
    // One negative length drops all four images, although the 4 bytes of the second would fit.
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(-1, 4, 0, 0), "abcd")));
    // Lengths that overflow 32 bits when added: no images read.
    ASSERT_TRUE(results_->PushRoadSite(RoadSiteBody(Json(2147483647, 2147483647, 2, 0), "abcd")));
    ASSERT_NO_FATAL_FAILURE(PushMarker());
    const auto calls = rec_.Calls();
    // The five are the first marker, three results without images and the second marker. The
    // result with only zero lengths is missing, while the faulty ones still deliver their record.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[1].null_slots);
    EXPECT_EQ(calls[1].record.photograph1Size, 5000);
    EXPECT_TRUE(calls[2].null_slots);
    EXPECT_EQ(calls[2].record.photograph1Size, -1);
    // Twice 2147483647 plus 2 is exactly 2^32, which 32 bits would turn into 0 and so make the
    // lengths seem to fit.
    EXPECT_TRUE(calls[3].null_slots);
    EXPECT_EQ(calls[4].photos[0], "M");
}

TEST_F(RoadSiteResultsTest, SubscriptionCountsAnyReply) {
    ASSERT_NO_FATAL_FAILURE(SetUpRoadSite("127.0.0.133"));
    results_->SetAck(kxtest::FakeCameraResults::Ack::kState500);
    // An error state that makes the plate subscription return -1 counts as success here. Only the
    // missing reply below fails.
    EXPECT_EQ(road_->RequestRecvPlate(), 0);
    EXPECT_NE(LastBody("ivsresult").find("\"bin\""), std::string::npos);
    results_->SetAck(kxtest::FakeCameraResults::Ack::kNone);
    EXPECT_EQ(road_->RequestRecvPlate(), -1);
}

}  // namespace
