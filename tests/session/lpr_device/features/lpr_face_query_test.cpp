// kx-test: one-at-a-time
// The face camera's picture list (port 9527) and face-record query (port 80),
// and a session closed while a wave file is being uploaded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/features/lpr_face_module.h"
#include "session/session_manager.h"
#include "support/temp_file.h"
#include "support/wait_until.h"

namespace {

// Drives the face module of a live session against a fake camera and checks both sides: the JSON
// that reaches the camera and the fields written into the caller's result record. The fixture
// opens the session and takes two fake fixed-port servers from the camera; a test sets a canned
// reply, makes the call, then reads the recorded request back through Sent. Results start out
// filled with a known byte, so a field the query left alone can be told from one it wrote. The
// last test leaves an upload unanswered and closes the session under it.
constexpr char kAddress[] = "127.0.0.74";
constexpr char kPicList[] = "/piclist.php";
constexpr char kFaceList[] = "/facelist.php";
// An int made of four 0x5a bytes, the pattern Filled writes. An int field that still equals kFill
// was not touched by the call.
constexpr int kFill = 0x5a5a5a5a;

kxtest::HttpReply Http(const std::string& body, int status = 200) {
    kxtest::HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The memset overwrites the whole object, so T has to be a plain C record with no constructor or
// pointer state worth keeping.
template <typename T>
std::unique_ptr<T> Filled() {
    std::unique_ptr<T> v(new T);
    std::memset(v.get(), 0x5a, sizeof(T));
    return v;
}

// Builds a JSON array of n copies of row: Rows(2, "{}") gives "[{},{}]", and Rows(0, row) gives
// "[]".
std::string Rows(int n, const std::string& row) {
    std::string list = "[";
    for (int i = 0; i < n; ++i)
        list += std::string(i ? "," : "") + row;
    return list + "]";
}

// Holds the module and the two fixed-port servers on top of the base fixture's camera and session.
// Tests reach the camera's ordinary HTTP port through camera_ itself, which lets them prove that a
// query did not go there.
class FaceQueryTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        // A fatal ASSERT inside StartIoCamera returns only from that function, so SetUp has to
        // check for it before it uses session_.
        if (HasFatalFailure())
            return;
        face_ = session_->GetLprFaceModule();
        ASSERT_NE(face_, nullptr);
        pictures_ = camera_->FixedPortHttp(9527);
        records_ = camera_->FixedPortHttp(80);
        ASSERT_NE(pictures_, nullptr);
        ASSERT_NE(records_, nullptr);
    }
    void TearDown() override {
        // Lets go of the module before the base fixture tears down, so that this reference does
        // not keep it alive past its session. After a test that has already reset face_ this does
        // nothing.
        face_.reset();
        IoFixture::TearDown();
    }
    // The one request the fixed-port server got since the last call, parsed.
    Json::Value Sent(kxtest::FakeHttpDevice* server, const char* page) {
        // The checks here are EXPECTs because a fatal ASSERT cannot be used in a function that
        // returns a value. With no request the caller gets a null Json::Value and the test carries
        // on to its own checks.
        const auto requests = server->Requests();
        Json::Value v;
        EXPECT_EQ(requests.size(), 1u) << page;
        if (requests.empty())
            return v;
        const auto& r = requests.back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, page);
        EXPECT_TRUE(camera_->IsLoggedIn(r)) << "sent without the session cookie";
        EXPECT_TRUE(common::JsonParse(r.body, v)) << r.body;
        // Starts the next call's count from zero; without this a second query in the same test
        // would fail the check for exactly one request.
        server->ClearRequests();
        return v;
    }

    std::shared_ptr<kxsdk::session::LprFaceModule> face_;
    kxtest::FakeHttpDevice* pictures_ = nullptr;
    kxtest::FakeHttpDevice* records_ = nullptr;
};

TEST_F(FaceQueryTest, PictureListPostsItsTopLevelFormToPort9527AndFillsTheRows) {
    // Two characters more than the 128 bytes of file_name, to force the cut checked below.
    const std::string long_name(130, 'n');
    pictures_->SetReply(
        kPicList, Http("{\"total\":7,\"body\":{\"rows\":[{\"file_name\":\"a.jpg\",\"event_type\":3,"
                       "\"pic_type\":1,\"time\":\"2026-12-27 10:00:00\"},{\"file_name\":\"" +
                       long_name + "\",\"event_type\":\"4\",\"pic_type\":2}]}}"));
    auto result = Filled<KX_PIC_LIST_RESULT>();
    // The four numbers differ from one another, so two swapped arguments would show up in the
    // request.
    ASSERT_EQ(face_->FaceQueryPicList(1, 2, "2026-12-01 00:00:00", "2026-12-31 23:59:59", 3, 20,
                                      result.get()),
              0);
    const Json::Value sent = Sent(pictures_, kPicList);
    EXPECT_EQ(sent["type"].asInt(), 1);
    EXPECT_EQ(sent["sub_type"].asInt(), 2);
    EXPECT_EQ(sent["page_num"].asInt(), 3);
    EXPECT_EQ(sent["page_size"].asInt(), 20);
    EXPECT_EQ(sent["start_time"].asString(), "2026-12-01 00:00:00");
    EXPECT_EQ(sent["end_time"].asString(), "2026-12-31 23:59:59");
    EXPECT_FALSE(sent.isMember("body"));
    // Four numbers and two times: any additional member in the form fails here.
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_TRUE(camera_->RequestsTo(kPicList).empty()) << "went to the session's HTTP port";

    EXPECT_EQ(result->total, 7);
    // count comes from the rows received, not from total: the reply claims 7 but carries 2.
    EXPECT_EQ(result->count, 2);
    EXPECT_STREQ(result->item[0].file_name, "a.jpg");
    // "a.jpg" takes indexes 0 to 4 and its terminator index 5. Index 6 would still be 0x5a if only
    // one NUL were written, so this shows that the padding goes on.
    EXPECT_EQ(result->item[0].file_name[6], '\0');  // NUL bytes after a shorter text
    EXPECT_EQ(result->item[0].event_type, 3);
    EXPECT_EQ(result->item[0].pic_type, 1);
    EXPECT_STREQ(result->item[0].time, "2026-12-27 10:00:00");
    // A name of the full width or longer: cut, no terminating NUL, nothing past it.
    EXPECT_EQ(std::string(result->item[1].file_name, 128), long_name.substr(0, 128));
    EXPECT_EQ(result->item[1].event_type, kFill);  // a text is not an integer
    EXPECT_EQ(result->item[1].pic_type, 2);
    EXPECT_EQ(result->item[1].time[0], 0x5a);  // absent: left as it was
    // The slot after the last received row stays untouched.
    EXPECT_EQ(result->item[2].event_type, kFill);
}

TEST_F(FaceQueryTest, PictureListReplyRules) {
    const std::string row = "{\"event_type\":1}";
    // Each case returns -1, but what is written depends on how far the reply gets. A total that is
    // 0, a text or missing leaves the record alone. A positive total is stored before the rows are
    // looked at, so it stays at 3 when rows is absent or an object. Once rows is an array its size
    // goes into count, even when that size, 0 or 101, is then refused.
    struct Case {
        kxtest::HttpReply reply;
        int total;  // expected afterwards; kFill: not written
        int count;
        bool rows_written;
    } cases[] = {
        {Http("{\"total\":0,\"body\":{\"rows\":" + Rows(1, row) + "}}"), kFill, kFill, false},
        {Http("{\"total\":\"3\",\"body\":{\"rows\":" + Rows(1, row) + "}}"), kFill, kFill, false},
        {Http("{\"body\":{\"rows\":" + Rows(1, row) + "}}"), kFill, kFill, false},
        {Http("{\"total\":3,\"body\":{}}"), 3, kFill, false},
        {Http("{\"total\":3,\"body\":{\"rows\":{}}}"), 3, kFill, false},
        {Http("{\"total\":3,\"body\":{\"rows\":[]}}"), 3, 0, false},
        {Http("{\"total\":300,\"body\":{\"rows\":" + Rows(101, row) + "}}"), 300, 101, false},
        {Http("{\"total\":3,\"body\":{\"rows\":" + Rows(1, row) + "}}", 500), kFill, kFill, false},
        {Http("total=3"), kFill, kFill, false},
    };
    for (const auto& c : cases) {
        pictures_->SetReply(kPicList, c.reply);
        // A fresh record for each case, so that values written by one reply cannot pass for the
        // next one's.
        auto result = Filled<KX_PIC_LIST_RESULT>();
        EXPECT_EQ(face_->FaceQueryPicList(0, 0, "a", "b", 1, 100, result.get()), -1)
            << c.reply.body;
        EXPECT_EQ(result->total, c.total) << c.reply.body;
        EXPECT_EQ(result->count, c.count) << c.reply.body;
        EXPECT_EQ(result->item[0].event_type, kFill) << c.reply.body;
        // The last slot as well as the first: with 101 rows, not even the hundred that would fit
        // are copied.
        EXPECT_EQ(result->item[99].event_type, kFill) << c.reply.body;
    }
    // One hundred rows is the most the record holds.
    pictures_->SetReply(kPicList,
                        Http("{\"total\":300,\"body\":{\"rows\":" + Rows(100, row) + "}}"));
    auto result = Filled<KX_PIC_LIST_RESULT>();
    ASSERT_EQ(face_->FaceQueryPicList(0, 0, "a", "b", 1, 100, result.get()), 0);
    EXPECT_EQ(result->count, 100);
    EXPECT_EQ(result->item[99].event_type, 1);

    // Drops the requests of the calls above, so the zero count below speaks only for the refused
    // arguments: an empty or null time, or a null result, fails before anything is sent.
    pictures_->ClearRequests();
    EXPECT_EQ(face_->FaceQueryPicList(0, 0, "", "b", 1, 1, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryPicList(0, 0, "a", nullptr, 1, 1, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryPicList(0, 0, nullptr, "b", 1, 1, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryPicList(0, 0, "a", "", 1, 1, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryPicList(0, 0, "a", "b", 1, 1, nullptr), -1);
    EXPECT_EQ(pictures_->RequestCount(), 0u);
}

TEST_F(FaceQueryTest, RecordQueryLeavesOutUnsetFiltersAndPostsToPort80) {
    records_->SetReply(kFaceList, Http("{}"));
    // -1 marks a filter as unset. The first argument of the query follows the same rule, which is
    // why data_type is missing from the request below.
    KX_FACE_QUERY_CONDITION none = {-1, -1, -1, -1, -1};
    auto result = Filled<KX_FACE_RECORD_RESULT>();
    ASSERT_EQ(face_->FaceQueryReccordData(-1, 2, 50, "s", "e", &none, result.get()), 0);
    Json::Value sent = Sent(records_, kFaceList);
    EXPECT_EQ(sent["type"].asString(), "qry_recg_data");
    EXPECT_FALSE(sent["body"].isMember("data_type"));
    EXPECT_EQ(sent["body"]["page_num"].asInt(), 2);
    EXPECT_EQ(sent["body"]["page_size"].asInt(), 50);
    // Comparing the whole object proves that the two times are there and that no filter slipped in
    // as -1.
    Json::Value expected_condition(Json::objectValue);
    expected_condition["start_time"] = "s";
    expected_condition["end_time"] = "e";
    EXPECT_EQ(sent["body"]["condition"], expected_condition);
    EXPECT_TRUE(camera_->RequestsTo(kFaceList).empty()) << "went to the session's HTTP port";
    // {}: a success with total 0 and no row.
    EXPECT_EQ(result->total, 0);
    // Only total gets a default; the other fields keep their fill when the reply lacks them.
    EXPECT_EQ(result->records_total, kFill);
    EXPECT_EQ(result->reserved, kFill);
    EXPECT_EQ(result->item[0].id, kFill);

    // In order: sex, age, have_hat, have_glasses, have_mask. The 0 for have_glasses must still be
    // sent, since only -1 means unset.
    KX_FACE_QUERY_CONDITION some = {1, 30, -1, 0, 2};
    ASSERT_EQ(face_->FaceQueryReccordData(0, 1, 10, "s", "e", &some, result.get()), 0);
    sent = Sent(records_, kFaceList);
    EXPECT_EQ(sent["body"]["data_type"].asInt(), 0);
    const Json::Value& condition = sent["body"]["condition"];
    EXPECT_EQ(condition["sex"].asInt(), 1);
    EXPECT_EQ(condition["age"].asInt(), 30);
    EXPECT_FALSE(condition.isMember("have_hat"));
    EXPECT_EQ(condition["have_glasses"].asInt(), 0);
    EXPECT_EQ(condition["have_mask"].asInt(), 2);
    // The two times plus the four filters that are set; have_hat is the one left out.
    EXPECT_EQ(condition.size(), 6u);
}

TEST_F(FaceQueryTest, RecordRowsFillOnlyWithATotalAndOneToAHundredRows) {
    // The integers run from 1 to 12 in the order that got[] lists the fields, so a value landing
    // in the wrong field shows up as a mismatch at its index. recg_time stands outside the
    // numbering.
    const std::string full_row =
        "{\"id\":1,\"trigger\":2,\"have_mask\":3,\"recg_time\":\"2026-12-27 11:00:00\","
        "\"depend_id\":4,\"index\":5,\"feature_type\":6,\"confidence\":7,\"eye_dist\":8,"
        "\"sex\":9,\"age\":10,\"have_hat\":11,\"have_glasses\":12}";
    KX_FACE_QUERY_CONDITION none = {-1, -1, -1, -1, -1};
    records_->SetReply(kFaceList, Http("{\"body\":{\"total\":2,\"records_total\":40,\"rows\":[" +
                                       full_row + ",{\"id\":\"21\",\"age\":22}]}}"));
    auto result = Filled<KX_FACE_RECORD_RESULT>();
    ASSERT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", "e", &none, result.get()), 0);
    EXPECT_EQ(result->total, 2);
    EXPECT_EQ(result->records_total, 40);
    EXPECT_EQ(result->reserved, kFill);
    const KX_FACE_RECORD_ITEM& a = result->item[0];
    const int got[] = {a.id,    a.trigger,      a.have_mask,  a.depend_id,
                       a.index, a.feature_type, a.confidence, a.eye_dist,
                       a.sex,   a.age,          a.have_hat,   a.have_glasses};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got[i], i + 1) << i;
    EXPECT_STREQ(a.recg_time, "2026-12-27 11:00:00");
    EXPECT_EQ(result->item[1].id, kFill);  // a text is not an integer
    EXPECT_EQ(result->item[1].age, 22);
    EXPECT_EQ(result->item[2].id, kFill);

    // Here each reply is a success, unlike in the picture list, where an empty or oversized array
    // returns -1. A total that is missing, zero, a text or outside body reads as 0 and the rows
    // are ignored. With a total of 5, an array of 0 or 101 rows still leaves the items alone.
    struct Case {
        std::string body;
        int total;
    } no_rows[] = {
        {"{\"body\":{\"rows\":[" + full_row + "]}}", 0},
        {"{\"body\":{\"total\":0,\"rows\":[" + full_row + "]}}", 0},
        {"{\"body\":{\"total\":\"5\",\"rows\":[" + full_row + "]}}", 0},
        {"{\"body\":{\"total\":5,\"rows\":[]}}", 5},
        {"{\"body\":{\"total\":5,\"rows\":" + Rows(101, full_row) + "}}", 5},
        {"{\"total\":5,\"rows\":[" + full_row + "]}", 0},
    };
    for (const auto& c : no_rows) {
        records_->SetReply(kFaceList, Http(c.body));
        auto r = Filled<KX_FACE_RECORD_RESULT>();
        EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", "e", &none, r.get()), 0) << c.body;
        EXPECT_EQ(r->total, c.total) << c.body;
        EXPECT_EQ(r->item[0].id, kFill) << c.body;
        EXPECT_EQ(r->item[99].id, kFill) << c.body;
    }
    records_->SetReply(kFaceList,
                       Http("{\"body\":{\"total\":100,\"rows\":" + Rows(100, full_row) + "}}"));
    // Reuses the earlier record, whose last slot was still filled because that reply had two rows,
    // so the 12 below can only come from this call.
    ASSERT_EQ(face_->FaceQueryReccordData(1, 1, 100, "s", "e", &none, result.get()), 0);
    EXPECT_EQ(result->item[99].have_glasses, 12);

    // The 404 carries a body that would parse, so it shows that the status alone fails the query.
    // In both cases even total stays unwritten, unlike the 0 that a valid reply without a total
    // gives.
    for (const auto& reply : {Http("{\"body\":{\"total\":3}}", 404), Http("not json")}) {
        records_->SetReply(kFaceList, reply);
        auto r = Filled<KX_FACE_RECORD_RESULT>();
        EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", "e", &none, r.get()), -1) << reply.body;
        EXPECT_EQ(r->total, kFill) << reply.body;
    }
    // As with the picture list, refused arguments must send nothing. A null condition is refused
    // too; a caller without filters passes a record full of -1.
    records_->ClearRequests();
    EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "", "e", &none, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", nullptr, &none, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", "e", nullptr, result.get()), -1);
    EXPECT_EQ(face_->FaceQueryReccordData(1, 1, 2, "s", "e", &none, nullptr), -1);
    EXPECT_EQ(records_->RequestCount(), 0u);
}

TEST_F(FaceQueryTest, ExportsForwardToTheFaceModule) {
    pictures_->SetReply(kPicList,
                        Http("{\"total\":1,\"body\":{\"rows\":[{\"file_name\":\"p.jpg\"}]}}"));
    records_->SetReply(kFaceList, Http("{\"body\":{\"total\":1,\"rows\":[{\"id\":77}]}}"));
    auto pictures = Filled<KX_PIC_LIST_RESULT>();
    auto records = Filled<KX_FACE_RECORD_RESULT>();
    KX_FACE_QUERY_CONDITION none = {-1, -1, -1, -1, -1};
    // Different first arguments, 4 here and 3 for the records, show that each export passes its
    // own values on to the matching query.
    ASSERT_EQ(KxLPRClient_FaceQueryPicList(handle_, 4, 5, "a", "b", 1, 1, pictures.get()), 0);
    EXPECT_STREQ(pictures->item[0].file_name, "p.jpg");
    EXPECT_EQ(Sent(pictures_, kPicList)["type"].asInt(), 4);
    ASSERT_EQ(KxLPRClient_FaceQueryReccordData(handle_, 3, 1, 1, "a", "b", &none, records.get()),
              0);
    EXPECT_EQ(records->item[0].id, 77);
    EXPECT_EQ(Sent(records_, kFaceList)["body"]["data_type"].asInt(), 3);
    // A handle that belongs to no open session: the exports return -1.
    const long unknown = handle_ + 1000;
    EXPECT_EQ(KxLPRClient_FaceQueryPicList(unknown, 4, 5, "a", "b", 1, 1, pictures.get()), -1);
    EXPECT_EQ(KxLPRClient_FaceQueryReccordData(unknown, 3, 1, 1, "a", "b", &none, records.get()),
              -1);
}

TEST_F(FaceQueryTest, ClosingTheSessionDuringAWaveUploadStopsTheUploader) {
    kxtest::TempFile wave("kx_wave", "RIFFwave");
    ASSERT_TRUE(wave.ok());
    const char* name = wave.path();
    kxtest::HttpReply held = Http("All update success");
    held.hold = true;  // the camera never answers while the session goes
    camera_->http().SetReply("/filepost.php", held);
    // Returns 0 although the reply is held, so the upload goes on in the background after the
    // call.
    ASSERT_EQ(face_->UpdateLoadWaveFile(name), 0);
    // Waits until the camera holds the request. Without this the close could come before the
    // upload has reached the camera, and the test would not exercise an upload in flight.
    ASSERT_TRUE(camera_->http().WaitHeld(1, 5000));
    EXPECT_EQ(face_->GetUpdateLoadWaveState(), 2);

    // Watches the module without owning it. It has to be taken before the reset below, which gives
    // up the test's own reference; with that still held, the module would outlive the session.
    std::weak_ptr<kxsdk::session::LprFaceModule> module = face_;
    face_.reset();
    // The module goes with the session, its upload aborted and joined, long
    // before the upload's own time-out; a close that waits for the answer is
    // let go (the held reply released) and fails here in seconds.
    EXPECT_TRUE(kxtest::ReturnsWithin(
        std::chrono::milliseconds(5000),
        [&] {
            // Close comes first, then the logout, and the fixture's own session reference goes
            // last, so the teardown of the module falls inside the timed call.
            kxsdk::session::SessionManager::instance()->Close(handle_);
            session_->Unlogin();
            session_.reset();
        },
        [&] { camera_->http().ReleaseHeld(); }));
    // Returning in time is not enough: no owner, an uploader included, may still hold the module.
    EXPECT_TRUE(module.expired());
}

}  // namespace
