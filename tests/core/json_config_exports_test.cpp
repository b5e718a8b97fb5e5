// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "crypto/base64.h"
#include "support/config_export_fixture.h"

namespace {

// The tests here pin down how the library's configuration calls turn records into JSON requests
// and replies back into records. A test scripts a reply under a command's "type", makes the call
// on the fixture's open handle, then compares the return code, the fields written and the exact
// text sent. Most commands are posted to one JSON endpoint and read back through the helpers of
// the fixture, while the registration calls carry their JSON in a CGI path and are checked through
// Sent(). The request log is shared state: reading it through Posted() empties it, so a test has
// to collect or drop earlier requests before it checks a later one.
constexpr const char* kAddress = "127.0.0.85";
// The smallest reply that satisfies the setters' state rule, used where a test is about the
// request and not the answer.
const char* const kOk = "{\"state\":200}";

class JsonConfigTest : public kxtest::ConfigExportTest {
  protected:
    // The base set-up must run first, since opening the camera needs what it prepares. A fatal
    // assertion in the base only returns from the base function, so the flag has to be tested here
    // to stop before OpenCamera.
    void SetUp() override {
        ConfigExportTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        OpenCamera(kAddress);
    }
    // The bodies posted since the last call, each to "/avsjson.php?channel=0".
    std::vector<std::string> Posted() {
        std::vector<std::string> bodies;
        for (const auto& r : table().Requests()) {
            // Non-fatal checks let the loop go on, so a wrong request is reported and its body is
            // still returned to the test.
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.target, "/avsjson.php?channel=0");
            bodies.push_back(r.body);
        }
        // Clearing comes last, after the bodies are copied, so the next call sees only newer
        // requests.
        table().ClearLog();
        return bodies;
    }
    std::string OnlyPosted() {
        std::vector<std::string> bodies = Posted();
        // The count check does not stop the function, hence the guard below: with no request the
        // caller gets an empty text instead of an index past the end.
        EXPECT_EQ(bodies.size(), 1u);
        return bodies.empty() ? std::string() : bodies[0];
    }
    static Json::Value Parse(const std::string& text) {
        Json::Value root;
        // A gtest ASSERT cannot be used in a function that returns a value, so a parse failure is
        // recorded with the text and the caller goes on with whatever root holds.
        EXPECT_TRUE(common::JsonParse(text, root)) << text;
        return root;
    }
};

// The reply rules of the setters: only an integer "state" of 200 counts.
struct StateCase {
    // The HTTP status counts as well as the body: the 404 row carries a perfect body and still has
    // to fail.
    int status;
    std::string body;
    int rc;
};
// Only the first row may succeed. The others cover a state given as text, a wrong number, a
// missing member, a reply that is not JSON, and JSON that is an array and so has no members to
// look up.
const std::vector<StateCase> kStateCases = {
    {200, "{\"state\":200}", 0},
    {200, "{\"state\":\"200\"}", -1},
    {200, "{\"state\":500}", -1},
    {200, "{}", -1},
    {200, "OK", -1},
    {200, "[1]", -1},
    {404, "{\"state\":200}", -1},
};

TEST_F(JsonConfigTest, SettersFollowTheStateRule) {
    KX_LPRC_R_ENCODE_PARAM encode = {};
    KX_LPRC_R_VIDEO_PARAM video = {};
    KX_LPRC_CTRL_PARAM led = {};
    KX_LPRC_OSD_Param osd = {};
    KX_LPRC_REALTIME_SHOW_PARAM show = {};
    KX_LPRC_USER_OSD_PARAM user = {};
    KX_LPRC_USER_OSD_EX_PARAM user_ex = {};
    // The text is the command type under which the reply is scripted, and also the label in
    // failures. The plain and the Ex user OSD setters share one type, so this has to stay a list
    // of pairs and not become a map keyed by type.
    const std::vector<std::pair<const char*, std::function<int(long)>>> setters = {
        {"AVS_SET_ENCODE_PARAM",
         [&](long h) { return KxLPRClient_RSet_Encode_Param(h, 0, &encode); }},
        {"AVS_SET_VIDEO_PARAM", [&](long h) { return KxLPRClient_RSet_Video_Param(h, &video); }},
        {"AVS_SET_MODEL_CHECK_STATUS",
         [](long h) { return KxLPRClient_XSet_ModelCheckStatus(h, 1, 1.0f, 1.0f); }},
        {"AVS_SET_IMG_MODE_PRM", [](long h) { return KxLPRClient_XSet_ImgModePrm(h, 0, 1, 1); }},
        {"AVS_SET_ALG_RESULT_PARAM", [](long h) { return KxLPRClient_SetAlgResultParam(h, 3); }},
        {"AVS_SET_LED_CTRL", [&](long h) { return KxLPRClient_SetLedCtrl(h, &led); }},
        {"AVS_SET_OSD_PARAM", [&](long h) { return KxLPRClient_XSet_OSDParam(h, &osd, &show); }},
        {"AVS_SET_USER_OSD_PARAM", [&](long h) { return KxLPRClient_SetUserOsdParam(h, &user); }},
        {"AVS_SET_USER_OSD_PARAM",
         [&](long h) { return KxLPRClient_SetUserOsdParamEx(h, &user_ex); }},
    };
    for (const auto& setter : setters) {
        for (const StateCase& c : kStateCases) {
            // SetPost is used here because it takes an HTTP status; the other tests script replies
            // with SetAvs, which takes just the type and the body.
            table().SetPost("/avsjson.php", setter.first, c.status, c.body);
            EXPECT_EQ(setter.second(handle_), c.rc) << setter.first << " " << c.body;
        }
        // One request per case, seven for each setter, shows that a refused reply does not cause a
        // second attempt. Reading the log here also empties it for the next setter.
        EXPECT_EQ(Posted().size(), kStateCases.size()) << setter.first;
    }
}

TEST_F(JsonConfigTest, NullRecordsAndBadRangesSendNothing) {
    KX_LPRC_R_ENCODE_PARAM encode = {};
    KX_LPRC_OSD_Param osd = {};
    KX_LPRC_REALTIME_SHOW_PARAM show = {};
    int a = 0, b = 0, c = 0;
    KX_LPRC_USER_OSD_PARAM user = {};
    // Without a terminator in the field, the call has to bound its own search for the end of the
    // text and refuse the record.
    std::memset(user.lines[1].text, 'x', sizeof user.lines[1].text);  // 64 bytes, no NUL
    // The numbers sit just outside the accepted ranges: streams run from 0 to 5, and registration
    // requests and image modes are 0 or 1. Other tests here show that stream 5 and the request
    // values 0 and 1 are accepted.
    const std::vector<std::pair<const char*, std::function<int(long)>>> calls = {
        {"encode stream 6", [&](long h) { return KxLPRClient_RGet_Encode_Param(h, 6, &encode); }},
        {"encode stream -1", [&](long h) { return KxLPRClient_RGet_Encode_Param(h, -1, &encode); }},
        {"set stream 6", [&](long h) { return KxLPRClient_RSet_Encode_Param(h, 6, &encode); }},
        {"set stream -1", [&](long h) { return KxLPRClient_RSet_Encode_Param(h, -1, &encode); }},
        {"encode null", [](long h) { return KxLPRClient_RGet_Encode_Param(h, 0, nullptr); }},
        {"property null",
         [](long h) { return KxLPRClient_RGet_Encode_Param_Property(h, nullptr); }},
        {"video null", [](long h) { return KxLPRClient_RGet_Video_Param(h, nullptr); }},
        {"set video null", [](long h) { return KxLPRClient_RSet_Video_Param(h, nullptr); }},
        {"registration 2", [](long h) { return KxLPRClient_XSet_RegistrationParam(h, 2); }},
        {"registration -1", [](long h) { return KxLPRClient_XSet_RegistrationParam(h, -1); }},
        {"registration null",
         [](long h) { return KxLPRClient_XGet_RegistrationStatusParam(h, nullptr); }},
        {"model null", [](long h) { return KxLPRClient_XGet_ModelCheckStatus(h, nullptr); }},
        {"image mode 2", [](long h) { return KxLPRClient_XSet_ImgModePrm(h, 2, 0, 0); }},
        {"image mode -1", [](long h) { return KxLPRClient_XSet_ImgModePrm(h, -1, 0, 0); }},
        {"image null", [&](long h) { return KxLPRClient_XGet_ImgModePrm(h, &a, nullptr, &c); }},
        {"alg null", [](long h) { return KxLPRClient_GetAlgResultParam(h, nullptr); }},
        {"led null", [](long h) { return KxLPRClient_GetLedCtrl(h, nullptr); }},
        {"set led null", [](long h) { return KxLPRClient_SetLedCtrl(h, nullptr); }},
        {"osd show null", [&](long h) { return KxLPRClient_XSet_OSDParam(h, &osd, nullptr); }},
        {"osd null", [&](long h) { return KxLPRClient_XSet_OSDParam(h, nullptr, &show); }},
        {"get osd null", [&](long h) { return KxLPRClient_XGet_OSDParam(h, &osd, nullptr); }},
        {"user text 64", [&](long h) { return KxLPRClient_SetUserOsdParam(h, &user); }},
        {"user null", [](long h) { return KxLPRClient_GetUserOsdParam(h, nullptr); }},
        {"user ex null", [](long h) { return KxLPRClient_SetUserOsdParamEx(h, nullptr); }},
    };
    (void)b;
    // A good reply stands ready for CGI requests, so a registration call that skipped its check
    // would find an answer and not fail merely for lack of one.
    table().SetCgiPrefix("/", 200, "OK\nvalue={\"state\":200}\n");
    for (const auto& call : calls) {
        EXPECT_EQ(call.second(handle_), -1) << call.first;
        // The log is looked at after each call, so a request that slips out is reported under the
        // name of the call that sent it.
        EXPECT_TRUE(Sent().empty()) << call.first;
    }
}

TEST_F(JsonConfigTest, EncodeParamRead) {
    // The two elements carry their stream ids in reverse order, which tells a lookup by index from
    // a lookup by id. Their resolutions differ in kind as well: a number in the first, a text in
    // the second.
    table().SetAvs("AVS_GET_ENCODE_PARAM",
                   "{\"state\":200,\"body\":{\"default_stream\":1,\"encode_param\":["
                   "{\"stream_id\":1,\"resolution\":5,\"frame_rate\":25,\"encode_type\":0,"
                   "\"rate_type\":1,\"data_rate\":512,\"video_quality\":3},"
                   "{\"stream_id\":0,\"resolution\":\"7\",\"frame_rate\":15}]}}");
    KX_LPRC_R_ENCODE_PARAM p;
    // With each byte set to 0x11, a 32-bit field that the call leaves alone reads back as
    // 0x11111111.
    std::memset(&p, 0x11, sizeof p);
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param(handle_, 0, &p), 0);
    EXPECT_EQ(p.default_stream, 1);
    EXPECT_EQ(p.resolution, 5);  // by position, not by "stream_id"
    EXPECT_EQ(p.data_rate, 512);
    EXPECT_EQ(p.video_quality, 3);
    EXPECT_EQ(p.reserved, 0x11111111);
    EXPECT_EQ(OnlyPosted(), "{\"type\":\"AVS_GET_ENCODE_PARAM\"}");

    // The record is deliberately not refilled. The second element gives its resolution as the text
    // "7", so the 5 from the previous read must survive, while frame_rate changes from 25 to 15.
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param(handle_, 1, &p), 0);
    EXPECT_EQ(p.resolution, 5);  // a text member leaves the field
    EXPECT_EQ(p.frame_rate, 15);

    std::memset(&p, 0x11, sizeof p);
    // The array has two elements, so index 2 is missing. A result of -1 therefore does not mean
    // that the record is unchanged.
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param(handle_, 2, &p), -1);
    EXPECT_EQ(p.default_stream, 1);  // written before the element was missed
    EXPECT_EQ(p.resolution, 0x11111111);

    // Here the state is checked before anything is copied: with "200" as text, the 4 never reaches
    // default_stream, which keeps its 1.
    table().SetAvs("AVS_GET_ENCODE_PARAM", "{\"state\":\"200\",\"body\":{\"default_stream\":4}}");
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param(handle_, 0, &p), -1);
    EXPECT_EQ(p.default_stream, 1);
}

TEST_F(JsonConfigTest, EncodeParamWriteIsCompact) {
    table().SetAvs("AVS_SET_ENCODE_PARAM", kOk);
    // The leading 4 and 9 do not appear in the expected body. Both default_stream and stream_id
    // are taken from the stream argument, 1 in this call, and only the remaining six values come
    // from the record.
    KX_LPRC_R_ENCODE_PARAM p = {4, 9, 5, 25, 0, 1, 512, 3};
    EXPECT_EQ(KxLPRClient_RSet_Encode_Param(handle_, 1, &p), 0);
    // This body is written from a JSON value, so its keys come out in alphabetical order and a
    // newline ends it. A new key has to be put in its sorted place in the expected text.
    EXPECT_EQ(OnlyPosted(),
              "{\"body\":{\"default_stream\":1,\"encode_param\":[{\"data_rate\":512,"
              "\"encode_type\":0,\"frame_rate\":25,\"rate_type\":1,\"resolution\":5,"
              "\"stream_id\":1,\"video_quality\":3}]},\"type\":\"AVS_SET_ENCODE_PARAM\"}\n");
    // Stream 5 is the highest one accepted, and it again replaces the default_stream of 4 in the
    // record.
    EXPECT_EQ(KxLPRClient_RSet_Encode_Param(handle_, 5, &p), 0);
    Json::Value sent = Parse(OnlyPosted());
    EXPECT_EQ(sent["body"]["default_stream"].asInt(), 5);
}

TEST_F(JsonConfigTest, EncodePropertyRead) {
    std::string types;
    // Builds fifteen entries with types 100 to 114. Entry 1 gets a content of 31 characters, the
    // others short ones such as "R0", so the overlong text is tested with good neighbours on both
    // sides.
    for (int i = 0; i < 15; ++i)
        types += std::string(i ? "," : "") + "{\"type\":" + std::to_string(100 + i) +
                 ",\"content\":\"" + (i == 1 ? std::string(31, 'L') : "R" + std::to_string(i)) +
                 "\"}";
    table().SetAvs("AVS_GET_ENCODE_PARAM_PROPERTY",
                   "{\"state\":200,\"body\":{\"resolution\":{\"default\":3,\"types\":[" + types +
                       "]},\"frame_rate\":{\"default\":25,\"min\":\"1\",\"max\":30},"
                       "\"data_rate\":{\"default\":2048,\"min\":64,\"max\":8192}}}");
    KX_LPRC_R_ENCODE_PARAM_PROPERTY p;
    // Zeroing matters for the check of reserved2 below, which expects those bytes to be still zero
    // after the call.
    std::memset(&p, 0, sizeof p);
    // The old text and the -7 are markers: a value of the wrong length or kind must leave them in
    // place without failing the whole call.
    std::strcpy(p.resolution_types[1].content, "old");
    p.frame_rate_min = -7;
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param_Property(handle_, &p), 0);
    EXPECT_EQ(p.resolution_default, 3);
    EXPECT_EQ(p.resolution_types[0].type, 100);
    EXPECT_STREQ(p.resolution_types[0].content, "R0");
    EXPECT_EQ(p.resolution_types[1].type, 101);
    EXPECT_STREQ(p.resolution_types[1].content, "old");  // 31 bytes do not fit
    EXPECT_EQ(p.resolution_types[11].type, 111);
    EXPECT_EQ(p.frame_rate_default, 25);
    EXPECT_EQ(p.frame_rate_min, -7);  // given as a text
    EXPECT_EQ(p.frame_rate_max, 30);
    EXPECT_EQ(p.data_rate_default, 2048);
    EXPECT_EQ(p.data_rate_min, 64);
    EXPECT_EQ(p.data_rate_max, 8192);
    for (uint8_t byte : p.reserved2)
        EXPECT_EQ(byte, 0);

    // Without "types" the default is not taken either.
    table().SetAvs("AVS_GET_ENCODE_PARAM_PROPERTY",
                   "{\"state\":200,\"body\":{\"resolution\":{\"default\":9},"
                   "\"frame_rate\":{\"default\":5}}}");
    // The same record is reused, so the earlier default of 3 must outlive the 9 in this reply.
    // frame_rate follows a looser rule: its default of 5 is taken although min and max are
    // missing.
    EXPECT_EQ(KxLPRClient_RGet_Encode_Param_Property(handle_, &p), 0);
    EXPECT_EQ(p.resolution_default, 3);
    EXPECT_EQ(p.frame_rate_default, 5);
}

TEST_F(JsonConfigTest, VideoParamRoundTrip) {
    // The key in use on the wire is "frquency". The 99 under "frequency" is a decoy: a reader that
    // took it would put 99 where the loop below expects 12.
    table().SetAvs("AVS_GET_VIDEO_PARAM",
                   "{\"state\":200,\"body\":{\"video_param\":{\"brightness\":1,\"contrast\":2,"
                   "\"saturation\":3,\"sharpness\":4,\"hue\":5,\"exposure\":6,"
                   "\"max_exposure\":7,\"gain\":8,\"max_gain\":9,\"denoise\":10,\"flip\":11,"
                   "\"frequency\":99,\"frquency\":12,\"night_mode\":13}}}");
    KX_LPRC_R_VIDEO_PARAM p = {};
    EXPECT_EQ(KxLPRClient_RGet_Video_Param(handle_, &p), 0);
    // Walks the record as thirteen consecutive 32-bit integers starting at brightness. The reply
    // numbers its values in the same order, so moving a field in the record makes this loop fail.
    const int32_t* fields = &p.brightness;
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(fields[i], i + 1) << i;
    EXPECT_EQ(OnlyPosted(), "{\"type\":\"AVS_GET_VIDEO_PARAM\"}");

    table().SetAvs("AVS_SET_VIDEO_PARAM", kOk);
    // The record just read is sent back unchanged, so reader and writer are checked against the
    // same thirteen values.
    EXPECT_EQ(KxLPRClient_RSet_Video_Param(handle_, &p), 0);
    EXPECT_EQ(OnlyPosted(),
              "{\"body\":{\"video_param\":{\"brightness\":1,\"contrast\":2,\"denoise\":10,"
              "\"exposure\":6,\"flip\":11,\"frquency\":12,\"gain\":8,\"hue\":5,\"max_exposure\":7,"
              "\"max_gain\":9,\"night_mode\":13,\"saturation\":3,\"sharpness\":4}},"
              "\"type\":\"AVS_SET_VIDEO_PARAM\"}\n");
}

TEST_F(JsonConfigTest, RegistrationTravelsInTheCgiPath) {
    for (int request : {0, 1}) {
        const std::string target =
            "/vb.htm?boa_avregjsonreq={\"type\":\"AVS_SET_REGISTRATION_PARAM\",\"body\":{"
            "\"request\":" +
            std::to_string(request) + "}}";
        // The JSON follows the first "=" of the reply line. The name before it is not fixed: the
        // status read below succeeds with "a=" in its place.
        table().SetCgi(target, 200, "boa_avregjsonreq={\"state\":200}\n");
        EXPECT_EQ(KxLPRClient_XSet_RegistrationParam(handle_, request), 0);
        // The whole target is compared, which shows that the quotes and braces travel in the path
        // unescaped and that exactly one request was made.
        EXPECT_EQ(Sent(), std::vector<std::string>{target});
        table().SetCgi(target, 200, "a={\"state\":500}\n");
        EXPECT_EQ(KxLPRClient_XSet_RegistrationParam(handle_, request), -1);
        // Drops the request of the failed call, so the next round of the loop starts with an empty
        // log.
        Sent();
    }
    const std::string get =
        "/vb.htm?boa_avregjsonreq={\"type\":\"AVS_GET_REGISTRATION_STATUS_PARAM\"}";
    int status = -1;
    // Unlike the setter, the status read does not insist on state 200: it succeeds with 500 as
    // long as the body holds the status.
    table().SetCgi(get, 200, "a={\"state\":500,\"body\":{\"status\":4}}\n");
    EXPECT_EQ(KxLPRClient_XGet_RegistrationStatusParam(handle_, &status), 0);
    EXPECT_EQ(status, 4);
    // This reply has no state and is followed by a second line, "b=1". It is refused, and status
    // keeps the 4 from the read before.
    table().SetCgi(get, 200, "a={\"body\":{\"status\":5}}\nb=1\n");
    EXPECT_EQ(KxLPRClient_XGet_RegistrationStatusParam(handle_, &status), -1);
    EXPECT_EQ(status, 4);
}

TEST_F(JsonConfigTest, ModelCheckTextKeepsItsLayoutAndDecimalPoint) {
    table().SetAvs("AVS_SET_MODEL_CHECK_STATUS", kOk);
    // A caller's locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    // The German locale may not be installed. The test then runs in the current locale, and the
    // flag only adds a note to the failure message.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(KxLPRClient_XSet_ModelCheckStatus(handle_, 3, 1.5f, 0.25f), 0);
    // The locale belongs to the whole process, so it is put back right after the call, before
    // checks or later tests can run under it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The tabs and spaces between type and body are part of the expected bytes. In a decimal-comma
    // locale plain printf formatting would give 1,50, which is not a JSON number.
    EXPECT_EQ(OnlyPosted(),
              "{\"type\":\"AVS_SET_MODEL_CHECK_STATUS\",\t\t\t\t\t\t\t  \"body\":{\"distance\":3,"
              "\"deltax\":1.50,\"errorRatio\":0.25}}")
        << (comma ? "with a decimal-comma locale" : "");
    // Two decimals are kept. -0.004 rounds to zero but keeps its sign as -0.00, and 12.345f is
    // stored slightly above 12.345, so it becomes 12.35.
    EXPECT_EQ(KxLPRClient_XSet_ModelCheckStatus(handle_, -2, -0.004f, 12.345f), 0);
    EXPECT_NE(OnlyPosted().find("\"distance\":-2,\"deltax\":-0.00,\"errorRatio\":12.35"),
              std::string::npos);

    // The read ignores the state of 500 and takes the status from the body.
    table().SetAvs("AVS_GET_MODEL_CHECK_STATUS", "{\"state\":500,\"body\":{\"status\":2}}");
    int status = 0;
    EXPECT_EQ(KxLPRClient_XGet_ModelCheckStatus(handle_, &status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(OnlyPosted(), "{\"type\":\"AVS_GET_MODEL_CHECK_STATUS\"}");
}

TEST_F(JsonConfigTest, ImageModeAndAlgorithmResult) {
    table().SetAvs("AVS_SET_IMG_MODE_PRM", kOk);
    // Only 1 is sent as true: the 2 for small_image goes out as false, the 1 for deep_image as
    // true.
    EXPECT_EQ(KxLPRClient_XSet_ImgModePrm(handle_, 1, 2, 1), 0);
    EXPECT_EQ(OnlyPosted(),
              "{\"type\":\"AVS_SET_IMG_MODE_PRM\",\"body\":{\"image_mode\":1,\"small_image\":false,"
              "\"deep_image\":true}}");
    // This reply has no state at all and the read still succeeds. small_image is the number 1 and
    // deep_image a real boolean, so only the second may replace its starting value of 7.
    table().SetAvs("AVS_GET_IMG_MODE_PRM",
                   "{\"body\":{\"image_mode\":1,\"small_image\":1,\"deep_image\":true}}");
    int mode = 0, small = 7, deep = 7;
    EXPECT_EQ(KxLPRClient_XGet_ImgModePrm(handle_, &mode, &small, &deep), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(small, 7);  // a number is not a boolean
    EXPECT_EQ(deep, 1);

    table().SetAvs("AVS_SET_ALG_RESULT_PARAM", kOk);
    EXPECT_EQ(KxLPRClient_SetAlgResultParam(handle_, 12), 0);
    // Takes the two requests made since the last look out of the log, checking their method and
    // target on the way.
    Posted();
    table().SetAvs("AVS_GET_ALG_RESULT_PARAM", "{\"state\":500,\"body\":{\"reco_dis\":8}}");
    int reco = 0;
    EXPECT_EQ(KxLPRClient_GetAlgResultParam(handle_, &reco), 0);
    EXPECT_EQ(reco, 8);
    table().SetAvs("AVS_GET_ALG_RESULT_PARAM", "not json");
    EXPECT_EQ(KxLPRClient_GetAlgResultParam(handle_, &reco), -1);
}

TEST_F(JsonConfigTest, AlgorithmResultText) {
    table().SetAvs("AVS_SET_ALG_RESULT_PARAM", kOk);
    EXPECT_EQ(KxLPRClient_SetAlgResultParam(handle_, 12), 0);
    // This text has type before body and no final newline, unlike the bodies written from a JSON
    // value, where the keys are sorted.
    EXPECT_EQ(OnlyPosted(), "{\"type\":\"AVS_SET_ALG_RESULT_PARAM\",\"body\":{\"reco_dis\":12}}");
}

TEST_F(JsonConfigTest, LedControlRead) {
    KX_LPRC_CTRL_PARAM p;
    std::memset(&p, 0x22, sizeof p);
    // An untouched copy of the filled record, used below to prove byte for byte what a call left
    // alone.
    const KX_LPRC_CTRL_PARAM before = p;
    // The state is good, but led_mode and time_ctrl are missing. The read fails, and led_level
    // must not be written even though it is present.
    table().SetAvs("AVS_GET_LED_CTRL", "{\"state\":200,\"body\":{\"led_level\":3}}");
    EXPECT_EQ(KxLPRClient_GetLedCtrl(handle_, &p), -1);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // Builds five windows although the record takes three. Window 1 has a time_begin one character
    // too long, and window 2 gives its enable flag as a number.
    std::string windows;
    for (int i = 0; i < 5; ++i)
        windows += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) +
                   ",\"time_begin\":\"" + (i == 1 ? std::string(15, 'b') : std::string(14, 'a')) +
                   "\",\"time_end\":\"18:00\",\"led_level\":" + std::to_string(10 + i) +
                   ",\"timectrl_enable\":" + (i == 2 ? "1" : "true") + "}";
    table().SetAvs("AVS_GET_LED_CTRL",
                   "{\"state\":500,\"body\":{\"led_mode\":\"2\",\"led_level\":4,"
                   "\"time_ctrl\":[" +
                       windows + "]}}");
    // State 500, a led_mode in text form and two surplus windows do not make the call fail; each
    // value of the wrong kind just leaves its own field alone.
    EXPECT_EQ(KxLPRClient_GetLedCtrl(handle_, &p), 0);
    EXPECT_EQ(p.led_mode, 0x22222222);  // a text
    EXPECT_EQ(p.led_level, 4);
    EXPECT_EQ(p.time_ctrl[0].id, 0);
    EXPECT_EQ(std::string(p.time_ctrl[0].time_begin), std::string(14, 'a'));
    EXPECT_STREQ(p.time_ctrl[0].time_end, "18:00");
    EXPECT_EQ(p.time_ctrl[0].led_level, 10);
    EXPECT_EQ(p.time_ctrl[0].timectrl_enable, 1);
    // The field has 16 bytes, yet 15 characters are refused and 14 are taken, as window 0 shows. A
    // refused text is not cut short: all 16 bytes keep the fill pattern.
    EXPECT_EQ(std::memcmp(p.time_ctrl[1].time_begin, before.time_ctrl[1].time_begin, 16), 0);
    EXPECT_EQ(p.time_ctrl[2].timectrl_enable, 0x22222222);  // 1 is not a boolean
    EXPECT_EQ(p.time_ctrl[2].led_level, 12);

    std::memset(&p, 0x22, sizeof p);
    // led_level is absent and only one window is given, and that is enough for success. It marks
    // the difference from the failing reply at the top of this test.
    table().SetAvs("AVS_GET_LED_CTRL", "{\"body\":{\"led_mode\":1,\"time_ctrl\":[{\"id\":7}]}}");
    EXPECT_EQ(KxLPRClient_GetLedCtrl(handle_, &p), 0);
    EXPECT_EQ(p.led_mode, 1);
    EXPECT_EQ(p.time_ctrl[0].id, 7);
    // Twice the size of one window covers windows 1 and 2 together, neither of which the reply
    // mentions.
    EXPECT_EQ(std::memcmp(&p.time_ctrl[1], &before.time_ctrl[1], sizeof p.time_ctrl[1] * 2), 0);
}

TEST_F(JsonConfigTest, LedControlWriteSendsThreeWindows) {
    KX_LPRC_CTRL_PARAM p = {};
    p.led_mode = 2;
    p.led_level = 5;
    p.time_ctrl[0].id = 1;
    std::strcpy(p.time_ctrl[0].time_begin, "08:00");
    // The field is full to its last byte, so the writer has to stop at its size. The expected text
    // holds exactly 16 nines.
    std::memset(p.time_ctrl[0].time_end, '9', sizeof p.time_ctrl[0].time_end);  // no NUL
    p.time_ctrl[0].led_level = 6;
    p.time_ctrl[0].timectrl_enable = 1;
    // Any enable value but 1 should go out as false; the 2 here appears as false in the second
    // window.
    p.time_ctrl[1].timectrl_enable = 2;
    table().SetAvs("AVS_SET_LED_CTRL", kOk);
    EXPECT_EQ(KxLPRClient_SetLedCtrl(handle_, &p), 0);
    // All three windows are sent, including those left at zero, with empty texts and a false flag.
    EXPECT_EQ(OnlyPosted(),
              "{\"body\":{\"led_level\":5,\"led_mode\":2,\"time_ctrl\":[{\"id\":1,\"led_level\":6,"
              "\"time_begin\":\"08:00\",\"time_end\":\"" +
                  std::string(16, '9') +
                  "\",\"timectrl_enable\":true},{\"id\":0,\"led_level\":0,\"time_begin\":\"\","
                  "\"time_end\":\"\",\"timectrl_enable\":false},{\"id\":0,\"led_level\":0,"
                  "\"time_begin\":\"\",\"time_end\":\"\",\"timectrl_enable\":false}]},"
                  "\"type\":\"AVS_SET_LED_CTRL\"}\n");
}

TEST_F(JsonConfigTest, AvsOsdWrite) {
    KX_LPRC_OSD_Param osd = {};
    KX_LPRC_REALTIME_SHOW_PARAM show = {};
    show.realtime_result = 1;
    osd.datestampenable = 1;
    osd.datex = 10;
    osd.datey = 20;
    osd.tstampformat = 1;
    osd.logoenable = 1;
    osd.logox = 5;  // never sent
    std::strcpy(osd.overlaytext, "AB");
    table().SetAvs("AVS_SET_OSD_PARAM", kOk);
    EXPECT_EQ(KxLPRClient_XSet_OSDParam(handle_, &osd, &show), 0);
    // A position packs x into the high 16 bits and y into the low 16: 10 * 65536 + 20 = 655380.
    // The overlay text travels as base64, "AB" as "QUI=", and none of the logo settings has a key.
    EXPECT_EQ(OnlyPosted(),
              "{\"body\":{\"osd_param\":{\"date\":{\"date_format\":0,\"enable\":1,\"pos\":655380},"
              "\"datetime\":{\"enable\":0,\"pos\":0,\"time_format\":1},\"text\":{\"context\":"
              "\"QUI=\",\"enable\":0,\"pos\":0}},\"realtime_show\":{\"distance\":0,\"plate_pos\":0,"
              "\"realtime_result\":1,\"virtualloop_area\":0}},\"type\":\"AVS_SET_OSD_PARAM\"}\n");

    // No range test here; positions of 32768 and more stay unsigned.
    osd.overlaytext[0] = '\0';
    // 40000 * 65536 + 2 is 2621440002, above the signed 32-bit maximum of 2147483647. Packed as a
    // signed number it would come out negative.
    osd.textx = 40000;
    osd.texty = 2;
    osd.dateformat = 9;
    EXPECT_EQ(KxLPRClient_XSet_OSDParam(handle_, &osd, &show), 0);
    Json::Value sent = Parse(OnlyPosted());
    EXPECT_EQ(sent["body"]["osd_param"]["text"]["context"].asString(), "");
    EXPECT_TRUE(sent["body"]["osd_param"]["text"]["pos"].isUInt());
    // The unsigned literals matter, because the same product in plain int would overflow.
    EXPECT_EQ(sent["body"]["osd_param"]["text"]["pos"].asUInt(), 40000u * 65536u + 2u);
    EXPECT_EQ(sent["body"]["osd_param"]["date"]["date_format"].asInt(), 9);

    // 0xFF cannot start a character in the GB encodings, so the overlay text cannot be converted.
    // The call has to fail before it posts anything, although a good reply is waiting.
    std::strcpy(osd.overlaytext, "\xff\xff");
    EXPECT_EQ(KxLPRClient_XSet_OSDParam(handle_, &osd, &show), -1);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(JsonConfigTest, AvsOsdRead) {
    // Six UTF-8 bytes, two Chinese characters, in base64. The returned buffer belongs to the
    // caller and is released with free once the reply string has copied it.
    char* text = kx_encrypt::base64_encode(
        reinterpret_cast<const unsigned char*>("\xe6\xb5\x8b\xe8\xaf\x95"), 6);
    // The numbers are picked for their bits: 257 is 0x101 with a low byte of 1, 6553650 is 100 *
    // 65536 + 50, 4294901761 is 0xFFFF0001, and -65536 has the 32-bit pattern 0xFFFF0000.
    // Positions are therefore accepted in both signed and unsigned form.
    table().SetAvs("AVS_GET_OSD_PARAM",
                   std::string("{\"state\":500,\"body\":{\"realtime_show\":{\"distance\":4,"
                               "\"plate_pos\":3,\"realtime_result\":1,\"virtualloop_area\":\"2\"},"
                               "\"osd_param\":{\"date\":{\"date_format\":2,\"enable\":257,"
                               "\"pos\":6553650},\"datetime\":{\"time_format\":1,\"enable\":1,"
                               "\"pos\":4294901761},\"text\":{\"enable\":1,\"pos\":-65536,"
                               "\"context\":\"") +
                       text + "\"}}}}");
    std::free(text);
    KX_LPRC_OSD_Param osd = {};
    osd.logox = 77;
    KX_LPRC_REALTIME_SHOW_PARAM show = {};
    // A marker: the reply gives this member as the text "2", so the 9 has to stay.
    show.virtualloop_area = 9;
    EXPECT_EQ(KxLPRClient_XGet_OSDParam(handle_, &osd, &show), 0);
    EXPECT_EQ(show.distance, 4);
    EXPECT_EQ(show.plate_pos, 3);
    EXPECT_EQ(show.realtime_result, 1);
    EXPECT_EQ(show.virtualloop_area, 9);
    EXPECT_EQ(osd.dateformat, 2);
    EXPECT_EQ(osd.datestampenable, 1);  // low byte
    EXPECT_EQ(osd.datex, 100);
    EXPECT_EQ(osd.datey, 50);
    EXPECT_EQ(osd.tstampformat, 1);
    EXPECT_EQ(osd.timex, 65535);  // 2^32 - 65535: written unsigned by this library
    EXPECT_EQ(osd.timey, 1);
    EXPECT_EQ(osd.textx, 65535);
    EXPECT_EQ(osd.texty, 0);
    // The text arrives as UTF-8 and is stored as GB2312, two bytes for each of the two characters.
    EXPECT_STREQ(osd.overlaytext, "\xb2\xe2\xca\xd4");
    EXPECT_EQ(osd.logox, 77);
    EXPECT_EQ(OnlyPosted(), "{\"type\":\"AVS_GET_OSD_PARAM\"}");

    // Out-of-range positions are not positions.
    table().SetAvs("AVS_GET_OSD_PARAM",
                   "{\"body\":{\"osd_param\":{\"date\":{\"pos\":4294967296},\"text\":{\"pos\":1.5,"
                   "\"context\":\"!!\"}}}}");
    // 4294967296 is 2^32, one more than 32 bits can hold, 1.5 is no integer and "!!" is not
    // base64. Each bad value is skipped and the call still returns 0, so the values of the first
    // read remain.
    EXPECT_EQ(KxLPRClient_XGet_OSDParam(handle_, &osd, &show), 0);
    EXPECT_EQ(osd.datex, 100);
    EXPECT_EQ(osd.textx, 65535);
    EXPECT_STREQ(osd.overlaytext, "\xb2\xe2\xca\xd4");
    table().SetAvs("AVS_GET_OSD_PARAM", "<html>");
    EXPECT_EQ(KxLPRClient_XGet_OSDParam(handle_, &osd, &show), -1);
}

TEST_F(JsonConfigTest, UserOsdWriteKeepsRawBytes) {
    KX_LPRC_USER_OSD_PARAM p = {};
    p.x_pos = 10;
    p.y_pos = -2;
    p.lines[0] = {1, 1, 200, 3, {}};
    std::strcpy(p.lines[0].text, "\xb2\xe2\"\\");  // GB2312 bytes, a quote, a backslash
    table().SetAvs("AVS_SET_USER_OSD_PARAM", kOk);
    EXPECT_EQ(KxLPRClient_SetUserOsdParam(handle_, &p), 0);
    // The user text is not converted to UTF-8 or base64 as the overlay text is: the GB2312 bytes
    // go out as they are, and only the quote and the backslash are escaped.
    EXPECT_EQ(OnlyPosted(),
              "{\"body\":{\"user_osd\":{\"user_osd_param\":[{\"color\":200,\"display\":1,"
              "\"front_size\":3,\"id\":1,\"text\":\"\xb2\xe2\\\"\\\\\"},{\"color\":0,\"display\":0,"
              "\"front_size\":0,\"id\":0,\"text\":\"\"},{\"color\":0,\"display\":0,"
              "\"front_size\":0,\"id\":0,\"text\":\"\"}],\"x_pos\":10,\"y_pos\":-2}},"
              "\"type\":\"AVS_SET_USER_OSD_PARAM\"}\n");
    // The Ex record sends four lines under the same command type, where the plain record sends
    // three.
    KX_LPRC_USER_OSD_EX_PARAM ex = {};
    EXPECT_EQ(KxLPRClient_SetUserOsdParamEx(handle_, &ex), 0);
    Json::Value sent = Parse(OnlyPosted());
    EXPECT_EQ(sent["body"]["user_osd"]["user_osd_param"].size(), 4u);
}

TEST_F(JsonConfigTest, UserOsdReadNeedsItsLineCount) {
    // Makes a reply with the given number of lines and ids counted from 1. The second line has a
    // numeric display flag and the third a text of 70 characters, so both special cases appear
    // once there are three lines.
    auto reply = [](int lines) {
        std::string items;
        for (int i = 0; i < lines; ++i)
            items += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) +
                     ",\"display\":" + (i == 1 ? "1" : "true") +
                     ",\"color\":4,\"front_size\":2,"
                     "\"text\":\"" +
                     (i == 2 ? std::string(70, 't') : "line\xb2\xe2") + "\"}";
        return "{\"state\":500,\"body\":{\"user_osd\":{\"x_pos\":5,\"y_pos\":6,"
               "\"user_osd_param\":[" +
               items + "]}}}";
    };
    KX_LPRC_USER_OSD_PARAM three;
    KX_LPRC_USER_OSD_EX_PARAM four;
    std::memset(&three, 0, sizeof three);
    std::memset(&four, 0, sizeof four);
    // The line count has to match the record exactly. Four lines are refused by the three-line
    // call and accepted by the Ex call, and further down three lines give the opposite result.
    table().SetAvs("AVS_GET_USER_OSD_PARAM", reply(4));
    EXPECT_EQ(KxLPRClient_GetUserOsdParam(handle_, &three), -1);
    EXPECT_EQ(three.x_pos, 5);  // the positions come first
    EXPECT_EQ(three.lines[0].id, 0);
    EXPECT_EQ(KxLPRClient_GetUserOsdParamEx(handle_, &four), 0);
    EXPECT_EQ(four.lines[3].id, 4);

    table().SetAvs("AVS_GET_USER_OSD_PARAM", reply(3));
    EXPECT_EQ(KxLPRClient_GetUserOsdParamEx(handle_, &four), -1);
    // A marker for the second line, whose display arrives as the number 1 and must not replace it.
    three.lines[1].display = 9;
    EXPECT_EQ(KxLPRClient_GetUserOsdParam(handle_, &three), 0);
    EXPECT_EQ(three.y_pos, 6);
    EXPECT_EQ(three.lines[0].display, 1);
    EXPECT_EQ(three.lines[1].display, 9);  // a number is not a boolean
    EXPECT_EQ(three.lines[1].color, 4);
    EXPECT_STREQ(three.lines[0].text, "line\xb2\xe2");
    // A text that is too long is cut here to 63 characters plus the terminator, whereas the LED
    // times and the resolution names keep their old content in that case.
    EXPECT_EQ(std::string(three.lines[2].text), std::string(63, 't'));
    // Both getters send the same request, so the log cannot tell which record size the caller
    // used.
    for (const std::string& body : Posted())
        EXPECT_EQ(body, "{\"type\":\"AVS_GET_USER_OSD_PARAM\"}");
}

}  // namespace
