// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "session/camera_device/camera_fixture.h"
#include "session/camera_device/tov_camera_param_module.h"

namespace {

using kxsdk::session::TovCameraParamModule;
using kxtest::Answer;

// Loopback address that RecordVideoSearch hands to its base fixture; the parser and request tests
// above that class call static functions and need no camera.
const char kAddress[] = "127.0.0.166";

// A record filled with a pattern, so that untouched fields show.
std::unique_ptr<KX_TOV_RECORD_VIDEO_INFO> Patterned() {
    // The memset covers every byte, padding included, so two patterned records compare equal with
    // memcmp. An int left alone then reads 0x5A5A5A5A, and a text field left alone holds no NUL.
    auto info = std::make_unique<KX_TOV_RECORD_VIDEO_INFO>();
    memset(info.get(), 0x5A, sizeof(*info));
    return info;
}

// Compares the whole record byte by byte, so a single field written by a refused answer is enough
// to make this false.
bool Untouched(const KX_TOV_RECORD_VIDEO_INFO& info) {
    auto pattern = Patterned();
    return memcmp(&info, pattern.get(), sizeof(info)) == 0;
}

// Both arguments are spliced in as raw JSON, not as strings: state 200 gives a number, while a
// text state must bring its own quotes, as R"("404")" does.
std::string Answer200(const std::string& body, const std::string& state = "200") {
    return R"({"type":"sas_record_search","state":)" + state + R"(,"body":)" + body + "}";
}

// Each row carries its index in both file_name and event_type, so a row copied to the wrong entry
// shows. Rows(3) gives f0.mp4 to f2.mp4 with event types 0 to 2; Rows(0) would give an empty
// array.
std::string Rows(int n) {
    std::string rows = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            rows += ",";
        rows += R"({"file_name":"f)" + std::to_string(i) + R"(.mp4","event_type":)" +
                std::to_string(i) + R"(,"sub_type":2,"time":"2024-01-02 03:04:05"})";
    }
    return rows + "]";
}

TEST(RecordVideoAnswer, StatusAndTypeDecide) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;      // read as a search answer
        bool common;  // of the type, with status 200
    };
    // The two results part only where the body is missing or is an array: ParseCommon looks at
    // type and state alone, ParseRecordVideo also needs an object as body. A state given as text
    // is read by its leading number, so " +200ok" passes as 200.
    const std::vector<Case> cases = {
        {"state 200", Answer200(R"({"total":1,"res_size":0})"), true, true},
        {"state as text", Answer200(R"({"res_size":0})", R"("200")"), true, true},
        {"state text read as a number", Answer200(R"({"res_size":0})", R"(" +200ok")"), true, true},
        {"state 404 text", Answer200(R"({"res_size":0})", R"("404")"), false, false},
        {"state 201", Answer200(R"({"res_size":0})", "201"), false, false},
        {"state object", Answer200(R"({"res_size":0})", "{}"), false, false},
        {"other type", R"({"type":"sas_other","state":200,"body":{}})", false, false},
        {"type not text", R"({"type":5,"state":200,"body":{}})", false, false},
        {"no type", R"({"state":200,"body":{}})", false, false},
        {"no state", R"({"type":"sas_record_search","body":{}})", false, false},
        {"no body", R"({"type":"sas_record_search","state":200})", false, true},
        {"body an array", Answer200("[1]"), false, true},
        {"root an array", R"([{"type":"sas_record_search"}])", false, false},
        {"not JSON", R"({"type":"sas_record_search",)", false, false},
        {"comments allowed", "// c\n" + Answer200(R"({"res_size":0})"), true, true},
    };
    for (const auto& c : cases) {
        auto info = Patterned();
        EXPECT_EQ(TovCameraParamModule::ParseRecordVideo(c.text, info.get()), c.ok) << c.name;
        // A refused answer must not write anything, as the caller's record may still hold values
        // it wants to keep.
        if (!c.ok) {
            EXPECT_TRUE(Untouched(*info)) << c.name;
        }
        EXPECT_EQ(TovCameraParamModule::ParseCommon(c.text, "sas_record_search"), c.common)
            << c.name;
    }
    // The envelope is a good one here, so the null record alone is what makes the call return
    // false.
    EXPECT_FALSE(TovCameraParamModule::ParseRecordVideo(Answer200("{}"), nullptr));
}

TEST(RecordVideoAnswer, CountsAndRows) {
    struct Case {
        const char* name;
        std::string body;
        int total;
        int count;
        int filled;  // entries written from row 0 on
    };
    // With an array of rows, count is the smallest of res_size, the elements present and 100: 10
    // said with 3 sent gives 3, and -2 stays -2 and fills nothing. A filled object counts as one
    // row. Empty-object or null rows leave res_size standing, cut to 100. Without a rows member
    // both total and count become 0, whatever the body says.
    const std::vector<Case> cases = {
        {"full page cut to 100", R"({"total":150,"res_size":150,"rows":)" + Rows(150) + "}", 150,
         100, 100},
        {"fewer rows than said", R"({"total":10,"res_size":10,"rows":)" + Rows(3) + "}", 10, 3, 3},
        {"negative size", R"({"total":4,"res_size":-2,"rows":)" + Rows(3) + "}", 4, -2, 0},
        {"no rows member", R"({"total":57,"res_size":5})", 0, 0, 0},
        {"one row as an object",
         R"({"total":1,"res_size":9,"rows":{"file_name":"f0.mp4","event_type":0,)"
         R"("sub_type":2,"time":"2024-01-02 03:04:05"}})",
         1, 1, 1},
        {"empty object rows", R"({"total":2,"res_size":2,"rows":{}})", 2, 2, 0},
        {"null rows", R"({"total":2,"res_size":0,"rows":null})", 2, 0, 0},
        // The count never names entries past the page's 100.
        {"empty rows counted past the page", R"({"total":500,"res_size":500,"rows":{}})", 500, 100,
         0},
        {"null rows counted past the page", R"({"res_size":150,"total":3,"rows":null})", 3, 100, 0},
        // One past the page; an empty array counts its elements.
        {"empty object rows, 101 counted", R"({"total":101,"res_size":101,"rows":{}})", 101, 100,
         0},
        {"null rows, 101 counted", R"({"total":101,"res_size":101,"rows":null})", 101, 100, 0},
        {"empty array, 101 counted", R"({"total":101,"res_size":101,"rows":[]})", 101, 0, 0},
        {"101 rows", R"({"total":101,"res_size":101,"rows":)" + Rows(101) + "}", 101, 100, 100},
        {"100 rows", R"({"total":100,"res_size":100,"rows":)" + Rows(100) + "}", 100, 100, 100},
    };
    for (const auto& c : cases) {
        auto info = Patterned();
        // Fatal on refusal, because the checks below would otherwise compare against the bare
        // pattern and report misleading differences.
        ASSERT_TRUE(TovCameraParamModule::ParseRecordVideo(Answer200(c.body), info.get()))
            << c.name;
        EXPECT_EQ(info->total, c.total) << c.name;
        EXPECT_EQ(info->count, c.count) << c.name;
        // Indexing up to filled rather than count matters: count can be -2, or 100 with no row
        // written at all.
        for (int i = 0; i < c.filled; ++i) {
            const auto& row = info->rows[i];
            EXPECT_EQ(std::string(row.file_name), "f" + std::to_string(i) + ".mp4") << c.name;
            EXPECT_EQ(row.event_type, i) << c.name;
            EXPECT_EQ(row.sub_type, 2) << c.name;
            EXPECT_STREQ(row.time, "2024-01-02 03:04:05") << c.name;
        }
        // Entries beyond the filled ones keep what the caller left.
        const int first_untouched = c.filled;
        // A full page fills the last entry, so rows[first_untouched] would lie past the array;
        // those cases have no entry left to look at.
        if (first_untouched < KX_TOV_RECORD_VIDEO_MAX) {
            EXPECT_EQ(info->rows[first_untouched].event_type, 0x5A5A5A5A) << c.name;
        }
    }
}

// Leaving out total or res_size beside a rows member keeps the caller's number, unlike a body
// without rows, which sets both to 0.
TEST(RecordVideoAnswer, MissingMembersKeepTheCallersValues) {
    auto info = Patterned();
    // The body below has no res_size, so count stays the caller's; 1 matches the single row sent,
    // which is therefore read.
    info->count = 1;
    ASSERT_TRUE(TovCameraParamModule::ParseRecordVideo(
        Answer200(R"({"rows":[{"file_name":"only"}]})"), info.get()));
    EXPECT_EQ(info->total, 0x5A5A5A5A);
    EXPECT_EQ(info->count, 1);
    EXPECT_STREQ(info->rows[0].file_name, "only");
    EXPECT_EQ(info->rows[0].event_type, 0x5A5A5A5A);
    EXPECT_EQ(info->rows[0].sub_type, 0x5A5A5A5A);
    // Not even an empty string is written for a missing text, so a caller that wants one must
    // clear the record before the call.
    EXPECT_EQ(info->rows[0].time[0], 0x5A);
}

TEST(RecordVideoAnswer, LongTextsAreCutToTheirFields) {
    const std::string name(250, 'n');
    const std::string time(25, 't');
    auto info = Patterned();
    ASSERT_TRUE(
        TovCameraParamModule::ParseRecordVideo(Answer200(R"({"res_size":1,"rows":[{"file_name":")" +
                                                         name + R"(","time":")" + time + R"("}]})"),
                                               info.get()));
    // Texts are cut, not refused: 250 characters become 199 and 25 become 19, each followed by the
    // NUL that std::string stops at here.
    EXPECT_EQ(std::string(info->rows[0].file_name), name.substr(0, 199));
    EXPECT_EQ(std::string(info->rows[0].time), time.substr(0, 19));
    EXPECT_EQ(info->rows[0].event_type, 0x5A5A5A5A);  // the field after the name
}

TEST(RecordVideoAnswer, MembersOfAnotherKindFailTheWholeAnswer) {
    // Body numbers are stricter than state: "5" as text, 1.5 and 1e20, which no int can hold, all
    // fail. So does a good row followed by the bare 7.
    const std::vector<std::string> bodies = {
        R"({"total":"5","res_size":1,"rows":[{}]})",
        R"({"res_size":"1","rows":[{}]})",
        R"({"res_size":1.5,"rows":[{}]})",
        R"({"total":1e20,"res_size":1,"rows":[{}]})",
        R"({"res_size":1,"rows":[{"event_type":"1"}]})",
        R"({"res_size":1,"rows":[{"sub_type":{}}]})",
        R"({"res_size":1,"rows":[{"file_name":5}]})",
        R"({"res_size":1,"rows":[{"time":["t"]}]})",
        R"({"res_size":2,"rows":[{"file_name":"a"},7]})",
        R"({"res_size":1,"rows":"text"})",
        R"({"res_size":1,"rows":12})",
    };
    for (const auto& body : bodies) {
        auto info = Patterned();
        EXPECT_FALSE(TovCameraParamModule::ParseRecordVideo(Answer200(body), info.get())) << body;
        // In the body with the good row "a" before the 7, this proves that nothing reaches the
        // caller's record until the whole answer has been accepted.
        EXPECT_TRUE(Untouched(*info)) << body;
    }
}

TEST(RecordVideoRequest, ExactTextAndItsBound) {
    // Compared as one string, so the order of members, the lack of spaces, the fixed id 43 and the
    // page size of 100 are all part of what is checked.
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(3, "2024-01-01 00:00:00",
                                                        "2024-01-02 00:00:00", 7),
              R"({"type":"sas_record_search","id":43,"module":"SAS_CACHE_REQUEST","block_flag":1,)"
              R"("body":{"sub_type":3,"start_time":"2024-01-01 00:00:00",)"
              R"("end_time":"2024-01-02 00:00:00","page_num":7,"page_size":100}})");
    // Passed through unchecked, with JSON escaping only.
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(-1, "a\"b", "c\\d\n", -5),
              R"({"type":"sas_record_search","id":43,"module":"SAS_CACHE_REQUEST","block_flag":1,)"
              R"("body":{"sub_type":-1,"start_time":"a\"b","end_time":"c\\d\n","page_num":-5,)"
              R"("page_size":100}})");
    // 1023 bytes fit with the NUL; one more does not.
    const std::string base = TovCameraParamModule::RecordSearchRequest(0, "", "", 0);
    // An x needs no JSON escaping, so each one lengthens the request by exactly one byte and the
    // result lands on 1023.
    const std::string fill(1023 - base.size(), 'x');
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(0, fill.c_str(), "", 0).size(), 1023u);
    // A request over the bound comes back empty instead of cut, which GetRecordVideo turns into -1
    // without sending.
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(0, (fill + "x").c_str(), "", 0), "");
    // A null time yields no request, whereas an empty one is valid, as base above shows.
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(0, nullptr, "", 0), "");
    EXPECT_EQ(TovCameraParamModule::RecordSearchRequest(0, "", nullptr, 0), "");
}

// Runs GetRecordVideo on an opened session against the fixture's device_, so that the request sent
// and the answer parsed are tested together.
class RecordVideoSearch : public kxtest::CameraFixture {
  protected:
    RecordVideoSearch() : CameraFixture(kAddress) {}
};

TEST_F(RecordVideoSearch, PagesThroughTheCameraRecordings) {
    auto s = Opened();
    ASSERT_TRUE(s);
    auto module = s->GetTovCameraParamModule();
    ASSERT_TRUE(module);
    // The camera answers the page asked for: 250 recordings, 100 per page.
    device_->SetResponder("sas_record_search", [](const kxtest::ReceivedFrame& f) {
        Json::Value root;
        common::JsonParse(f.body, root);
        // Taken from the request itself, so a wrong page number on the wire shows up in the row
        // names; a missing one would read as 0 and give p0_0.
        const int page = root["body"]["page_num"].asInt();
        // Pages 1 and 2 hold 100 rows and page 3 the last 50, which adds up to the 250 reported as
        // total.
        const int n = page < 3 ? 100 : 50;
        std::string rows = "[";
        for (int i = 0; i < n; ++i)
            rows += std::string(i ? "," : "") + R"({"file_name":"p)" + std::to_string(page) + "_" +
                    std::to_string(i) + R"("})";
        rows += "]";
        return Answer::Reply(R"({"type":"sas_record_search","state":200,"body":{"total":250,)"
                             R"("res_size":)" +
                             std::to_string(n) + R"(,"rows":)" + rows + "}}");
    });
    for (int page = 1; page <= 3; ++page) {
        // A fresh record for each page, so that the values of the page before cannot satisfy the
        // checks.
        auto info = Patterned();
        ASSERT_EQ(module->GetRecordVideo(1, "s", "e", page, info.get()), 0) << page;
        EXPECT_EQ(info->total, 250);
        EXPECT_EQ(info->count, page < 3 ? 100 : 50);
        EXPECT_EQ(std::string(info->rows[0].file_name), "p" + std::to_string(page) + "_0");
    }
    // One frame for each call: the module fetches just the page asked for, and stepping through
    // the pages is the caller's job.
    EXPECT_EQ(device_->CountFrames("sas_record_search"), 3u);
}

TEST_F(RecordVideoSearch, FailuresLeaveTheRecordAndSendWhatTheyMust) {
    auto s = Opened();
    ASSERT_TRUE(s);
    auto module = s->GetTovCameraParamModule();
    ASSERT_TRUE(module);
    device_->SetAnswer("sas_record_search",
                       Answer::Reply(Answer200(R"({"total":1,"res_size":0})", R"("404")")));
    auto info = Patterned();
    EXPECT_EQ(module->GetRecordVideo(1, "s", "e", 1, info.get()), -1);
    EXPECT_TRUE(Untouched(*info));
    // The 404 came from the camera, so this request did go out; the count of 1 is the mark for the
    // refusals below.
    EXPECT_EQ(device_->CountFrames("sas_record_search"), 1u);

    // Refused before anything is sent.
    EXPECT_EQ(module->GetRecordVideo(1, "s", "e", 1, nullptr), -1);
    // 1100 characters alone exceed the 1023 bytes a request may have, so building it fails.
    const std::string too_long(1100, 'x');
    EXPECT_EQ(module->GetRecordVideo(1, too_long.c_str(), "e", 1, info.get()), -1);
    EXPECT_EQ(device_->CountFrames("sas_record_search"), 1u);

    device_->SetAnswer("sas_record_search", Answer::NoReply());
    EXPECT_EQ(module->GetRecordVideo(1, "s", "e", 1, info.get()), -1);
    // The same record has been through each failing call so far, which is why the successful
    // search, which writes to it, has to come last.
    EXPECT_TRUE(Untouched(*info));

    // An answer without rows is still a successful search.
    device_->SetAnswer("sas_record_search", Answer::Reply(Answer200(R"({"total":57})")));
    EXPECT_EQ(module->GetRecordVideo(1, "s", "e", 1, info.get()), 0);
    // The camera's total of 57 is dropped because rows is missing, so a return of 0 does not mean
    // that recordings were listed.
    EXPECT_EQ(info->total, 0);
    EXPECT_EQ(info->count, 0);
}

}  // namespace
