// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "support/config_export_fixture.h"

namespace {

using kxtest::Answer;
using std::chrono::milliseconds;

// Loopback address handed to OpenCamera, so the calls under test stay on this machine.
constexpr const char* kAddress = "127.0.0.87";

// Each test starts with a camera already open under handle_. A test scripts the camera's answers
// in table(), calls an export, and then checks the result together with what the camera received:
// Sent() for web requests, CommandBodies() for commands. Pushes go the other way, from
// camera_->framed() into the callback set on the handle.
class PushAndExportTest : public kxtest::ConfigExportTest {
  protected:
    void SetUp() override {
        ConfigExportTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so without this
        // check the camera would be opened on a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        OpenCamera(kAddress);
    }
};

// The JSON stands unescaped in the request target. The same text is the key of the scripted answer
// and the expected entry in Sent(), so a change in spacing or member order fails the test.
const char* const kRead = "/vb.htm?geteventservercfg={\"cmd_name\":\"rs485_push_cfg\"}";

// A good reply has OK on its first line and then one name=value line whose value is JSON. The test
// first follows the list elements into the record, then checks that failing replies leave the
// record alone.
TEST_F(PushAndExportTest, ReadTakesTheOneValue) {
    table().SetCgi(kRead, 200,
                   "OK\ngeteventservercfg={\"cmd_name\":\"rs485_push_cfg\",\"comm_push_cfg\":["
                   "{\"header\":\"AA\"},{\"enable\":\"1\"},{\"checksum\":\"xor\"},{\"end\":\"55\"},"
                   "{\"edian\":\"big\"},{\"voice\":{\"in\":{\"prefix\":\"p\",\"suffix\":\"s\","
                   "\"inc_license\":true}}}]}\n");
    KX_RS485_Config c;
    // Starts from a known record, since the reply does not fill all of its fields.
    std::memset(&c, 0, sizeof c);
    EXPECT_EQ(KxLPRClient_GetRS485PushConfig(handle_, &c), 0);
    // Exactly one request went out. Sent() also empties the record of requests, so each check
    // covers only what was sent since the one before.
    EXPECT_EQ(Sent(), std::vector<std::string>{kRead});
    EXPECT_STREQ(c.header, "AA");
    EXPECT_STREQ(c.end, "55");
    // header and end have strings of their own; the other settings become key/value pairs in list
    // order. Here enable gives key 1, checksum "xor" gives key 19 with value 2, and edian "big"
    // gives key 21 with value 1.
    EXPECT_EQ(c.items[0].key, 1);
    EXPECT_EQ(c.items[1].key, 19);
    EXPECT_EQ(c.items[1].value, 2);
    EXPECT_EQ(c.items[2].key, 21);
    EXPECT_EQ(c.items[2].value, 1);
    // The voice element raises has_voice, and its "in" part lands in voice[0].
    EXPECT_EQ(c.has_voice, 1);
    EXPECT_STREQ(c.voice[0].prefix, "p");

    // Failed reads leave the record as it was.
    const KX_RS485_Config before = c;
    // One way to fail per body: a status other than OK, two values where one is expected, and JSON
    // that does not parse.
    for (const char* body : {"ERR\nv={}\n", "OK\na={}\nb={}\n", "OK\nv={broken\n"}) {
        table().SetCgi(kRead, 200, body);
        EXPECT_EQ(KxLPRClient_GetRS485PushConfig(handle_, &c), -1) << body;
        // Compares the whole record, so even a partly applied reply would show.
        EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0) << body;
    }
    // Valid JSON without comm_push_cfg counts as success and changes nothing, so a result of 0
    // does not prove that the record was filled.
    table().SetCgi(kRead, 200, "OK\nv={\"cmd_name\":\"rs485_push_cfg\"}\n");
    EXPECT_EQ(KxLPRClient_GetRS485PushConfig(handle_, &c), 0);
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
}

// The reverse of the read: the pairs {1,1}, {19,2}, {21,1} and the two strings become the same
// five elements. The target is compared as exact text, which fixes the element order, with "end"
// between checksum and edian. has_voice is 0, so no voice element is written.
TEST_F(PushAndExportTest, WriteSendsTheElementListInThePath) {
    KX_RS485_Config c;
    std::memset(&c, 0, sizeof c);
    c.items[0] = {1, 1};
    c.items[1] = {19, 2};
    c.items[2] = {21, 1};
    std::strcpy(c.header, "AA");
    std::strcpy(c.end, "55");
    const std::string target =
        "/vb.htm?eventservercfg={\"cmd_name\":\"rs485_push_cfg\",\"comm_push_cfg\":["
        "{\"header\":\"AA\"},{\"enable\":\"1\"},{\"checksum\":\"xor\"},{\"end\":\"55\"},"
        "{\"edian\":\"big\"}]}";
    Accept(target);
    EXPECT_EQ(KxLPRClient_SetRS485PushConfig(handle_, &c), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{target});
    // The web status is still 200 here; the ERR in the body is what makes the write fail.
    table().SetCgi(target, 200, "ERR");
    EXPECT_EQ(KxLPRClient_SetRS485PushConfig(handle_, &c), -1);
    // Drops the request of the failed write, so that the emptiness check at the end sees only the
    // refused records.
    Sent();

    // Refused records send nothing.
    table().SetCgiPrefix("/", 200, "OK\n");
    // Any path now answers OK, so a -1 from here on is the library's own decision. This header has
    // three characters, where the two of "AA" went through above.
    std::strcpy(c.header, "A5F");
    EXPECT_EQ(KxLPRClient_SetRS485PushConfig(handle_, &c), -1);
    // Puts the accepted header back, so the next refusal must come from the voice part.
    std::strcpy(c.header, "AA");
    c.has_voice = 1;
    c.voice[0].type = 3;
    // Pasted as it stands into the JSON of the path, this prefix would close its string and the
    // element list and add a second cmd_name. The record is refused instead of being sent.
    std::strcpy(c.voice[0].prefix, "x\"}],\"cmd_name\":\"other");
    EXPECT_EQ(KxLPRClient_SetRS485PushConfig(handle_, &c), -1);
    // A null record is refused in both directions before any request is made.
    EXPECT_EQ(KxLPRClient_SetRS485PushConfig(handle_, nullptr), -1);
    EXPECT_EQ(KxLPRClient_GetRS485PushConfig(handle_, nullptr), -1);
    EXPECT_TRUE(Sent().empty());
}

// ---- export and import ----------------------------------------------------------

struct ExportCall {
    long handle;
    // A copy of the text, so that the test can read it after the callback has returned.
    std::string data;
    // The length as reported, kept apart from data.size() because the two can differ: a chunk "d"
    // with data_len 9 is passed on with 9.
    int length;
    int last;
    void* user;
};

// Collects export callbacks, which arrive on a thread other than the test's. Callback appends
// under the mutex and signals; the test waits with WaitFor and then reads a copy through Calls.
// The recorder is passed as the user pointer, so it must live as long as callbacks can arrive.
struct ExportRecorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ExportCall> calls;
    std::thread::id thread;
    // 99 means that no nested call was made, which keeps that case apart from the expected -1.
    int nested_result = 99;
    std::chrono::steady_clock::duration nested_took{};
    long nested_handle = 0;  // non-zero: the callback calls back into the library

    static void Callback(long handle, const char* data, int length, int last, void* user) {
        auto* self = static_cast<ExportRecorder*>(user);
        int nested = 99;
        std::chrono::steady_clock::duration took{};
        // The nested call runs before the mutex is taken, so a slow one does not hold the lock
        // that WaitFor and Calls need.
        if (self->nested_handle != 0) {
            int mode = 0, strength = 0;
            const auto start = std::chrono::steady_clock::now();
            nested = KxLPRClient_GetDenoise(self->nested_handle, &mode, &strength);
            took = std::chrono::steady_clock::now() - start;
        }
        // The call and the nested results are stored under one lock, so a waiter that sees the new
        // call also finds its result and duration in place.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->calls.push_back({handle, data, length, last, user});
        self->thread = std::this_thread::get_id();
        self->nested_result = nested;
        self->nested_took = took;
        self->changed.notify_all();
    }
    // Returns true once at least n calls are in and false after 5 s. More than n also passes, so
    // tests compare the exact count afterwards; n = 0 is met at once.
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return calls.size() >= n; });
    }
    // Returns a copy, so the test can walk the list while further callbacks append to the
    // original.
    std::vector<ExportCall> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

// Both the flag and the chunks are inserted as raw JSON. An end_flag of 1 therefore becomes a
// number and "\"1\"" becomes a text, and malformed chunks such as {"data":5} can be built too.
std::string Push(const std::string& end_flag, const std::vector<std::string>& chunks) {
    std::string list;
    for (size_t i = 0; i < chunks.size(); ++i)
        list += std::string(i ? "," : "") + chunks[i];
    return "{\"cmd\":\"para_export\",\"end_flag\":" + end_flag + ",\"body\":{\"parameters\":[" +
           list + "]}}";
}

// The command's own reply yields no callback; the exported data comes in separate pushes that
// carry the same cmd. The test checks the request first and then the translation of each push into
// calls.
TEST_F(PushAndExportTest, ExportCommandAndItsPushes) {
    ExportRecorder recorder;
    EXPECT_EQ(KxLPRClient_SetParaExportCallBack(handle_, ExportRecorder::Callback, &recorder), 0);
    table().SetCommand("para_export", "{\"cmd\":\"para_export\",\"state_code\":200}");
    EXPECT_EQ(KxLPRClient_ParaExport(handle_, 2, "", "pw\"1"), 0);
    std::vector<std::string> sent = table().CommandBodies("para_export");
    ASSERT_EQ(sent.size(), 1u);
    Json::Value request;
    // Parsing the request and getting pw"1 back shows that the quote in the password was escaped
    // on the way out.
    ASSERT_TRUE(common::JsonParse(sent[0], request));
    EXPECT_EQ(common::JsonIntOr(request, "level", 0), 2);
    EXPECT_EQ(common::JsonStringOr(request, "user_pwd", ""), "pw\"1");
    // 132156 is in none of the arguments, so the library supplies it.
    EXPECT_EQ(common::JsonStringOr(request, "id", ""), "132156");
    ASSERT_TRUE(recorder.WaitFor(0));
    EXPECT_TRUE(recorder.Calls().empty());  // the reply carries no chunks

    // Pushes: chunks in order, "last" only on the last chunk of the end.
    ASSERT_TRUE(camera_->framed().PushFrame(
        Push("0", {"{\"data\":\"a\",\"data_len\":1}", "{\"data\":\"bb\",\"data_len\":2}"})));
    // The chunk whose data is a number still makes a call, with empty text and length 0. "last"
    // follows the position in the list: "c" and the malformed chunk get 0, "d" gets 1.
    ASSERT_TRUE(
        camera_->framed().PushFrame(Push("1", {"{\"data\":\"c\",\"data_len\":1}", "{\"data\":5}",
                                               "{\"data\":\"d\",\"data_len\":9}"})));
    // An end without chunks still has to tell the callback that the export is over, as empty text
    // with length 0 and last 1.
    ASSERT_TRUE(camera_->framed().PushFrame(Push("1", {})));
    ASSERT_TRUE(camera_->framed().PushFrame(Push("\"1\"", {})));  // a text flag is 0: no call
    ASSERT_TRUE(camera_->framed().PushFrame("{\"cmd\":\"para_export\",\"end_flag\":1}"));
    // With a text flag even the final chunk has last 0. This push also closes the sequence: its
    // call is the seventh, so once it is in, the pushes before it have been handled.
    ASSERT_TRUE(camera_->framed().PushFrame(Push("\"1\"", {"{\"data\":\"e\",\"data_len\":1}"})));
    ASSERT_TRUE(recorder.WaitFor(7));
    const std::vector<ExportCall> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 7u);
    // Rows in push order: two from the first frame, three from the second, one for the end without
    // chunks, and "e". An extra or missing call would shift the rows after it.
    const struct {
        const char* data;
        int length;
        int last;
    } expected[] = {{"a", 1, 0}, {"bb", 2, 0}, {"c", 1, 0}, {"", 0, 0},
                    {"d", 9, 1}, {"", 0, 1},   {"e", 1, 0}};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].handle, handle_) << i;
        EXPECT_EQ(calls[i].data, expected[i].data) << i;
        EXPECT_EQ(calls[i].length, expected[i].length) << i;
        EXPECT_EQ(calls[i].last, expected[i].last) << i;
        EXPECT_EQ(calls[i].user, &recorder) << i;
    }
    // Callbacks come on a thread other than the one that made the calls, so a callback must lock
    // whatever it shares with the caller.
    EXPECT_NE(recorder.thread, std::this_thread::get_id());
}

// Passing a null callback takes the earlier one away. A push that arrives in between is dropped,
// not kept for the next callback.
TEST_F(PushAndExportTest, WithoutACallbackPushesGoNowhere) {
    ExportRecorder recorder;
    EXPECT_EQ(KxLPRClient_SetParaExportCallBack(handle_, ExportRecorder::Callback, &recorder), 0);
    EXPECT_EQ(KxLPRClient_SetParaExportCallBack(handle_, nullptr, nullptr), 0);
    ASSERT_TRUE(camera_->framed().PushFrame(Push("1", {"{\"data\":\"a\",\"data_len\":1}"})));
    // A reply that comes after the push on the same link: the push has been handled.
    table().SetCommand("get_denoise", "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1}}");
    // This call serves as a fence: its success means that the link has been read past the push, so
    // the new callback cannot be set too early.
    int mode = 0, strength = 0;
    ASSERT_EQ(KxLPRClient_GetDenoise(handle_, &mode, &strength), 0);
    // A callback set afterwards sees the next push only.
    EXPECT_EQ(KxLPRClient_SetParaExportCallBack(handle_, ExportRecorder::Callback, &recorder), 0);
    ASSERT_TRUE(camera_->framed().PushFrame(Push("1", {"{\"data\":\"z\",\"data_len\":1}"})));
    ASSERT_TRUE(recorder.WaitFor(1));
    const std::vector<ExportCall> calls = recorder.Calls();
    // Exactly one call, with "z": the "a" pushed while no callback was set does not turn up later.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, "z");
}

// A command issued from inside the callback has to fail straight away instead of holding up the
// thread that delivers pushes.
TEST_F(PushAndExportTest, ABlockingCallFromTheCallbackFailsAtOnce) {
    // The command would wait 4 s for its answer.
    common::test_hook::mutable_timings().request_second_ms = 1000;
    // Four request seconds of 1000 ms each make the 4000 ms that a command would wait.
    const auto wait = milliseconds(4 * 1000);
    ExportRecorder recorder;
    // Set before the callback is registered, since the callback thread reads it without the lock.
    recorder.nested_handle = handle_;
    // The camera is ready to answer, so the -1 in the callback cannot come from a missing reply.
    table().SetCommand("get_denoise", "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":1}}");
    EXPECT_EQ(KxLPRClient_SetParaExportCallBack(handle_, ExportRecorder::Callback, &recorder), 0);
    ASSERT_TRUE(camera_->framed().PushFrame(Push("1", {"{\"data\":\"a\",\"data_len\":1}"})));
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.Calls()[0].last, 1);
    EXPECT_EQ(recorder.nested_result, -1);
    // Nothing is sent and nothing awaited: far below the command's wait.
    EXPECT_LT(recorder.nested_took, wait / 4);
    // The time limit above is 4000 / 4 = 1000 ms; the frame count adds that the command never
    // reached the camera.
    EXPECT_EQ(camera_->framed().CountFrames("get_denoise"), 0u);
}

// First the replies that decide an import's result, then the arguments that are turned down before
// anything is sent.
TEST_F(PushAndExportTest, ExportAndImportRules) {
    struct Case {
        std::string reply;  // empty: none
        int rc;
    } replies[] = {
        {"{\"cmd\":\"para_import\",\"state_code\":200}", 0},
        {"{\"cmd\":\"para_import\",\"state_code\":\"200\"}", 0},
        {"{\"cmd\":\"para_import\",\"state_code\":403}", -1},
        {"{\"cmd\":\"para_export\",\"state_code\":200}", -1},
        {"", -1},
    };
    for (const Case& c : replies) {
        // An empty reply text stands for a camera that stays silent, which makes the import run
        // into its wait and fail.
        table().SetCommand("para_import",
                           c.reply.empty() ? Answer::NoReply() : Answer::Reply(c.reply));
        EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, "pw", "{\"a\":[1,2]}", 0), c.rc)
            << c.reply;
    }
    std::vector<std::string> sent = table().CommandBodies("para_import");
    // The three failing cases were sent as well: their -1 comes from a 403, a reply with another
    // cmd, and no reply. A state_code of 200 passes as a number or as text.
    ASSERT_EQ(sent.size(), 5u);
    // Looks for raw text, not parsed JSON: the caller's settings go into the request as given,
    // with one space after the colon.
    EXPECT_NE(sent[0].find("\"body\":{\"parameters\": {\"a\":[1,2]}}"), std::string::npos);
    Json::Value request;
    ASSERT_TRUE(common::JsonParse(sent[0], request));
    EXPECT_EQ(common::JsonStringOr(request, "cmd", ""), "para_import");
    EXPECT_EQ(common::JsonIntOr(request, "level", 0), 1);

    // Refused at once, nothing sent.
    table().SetCommand("para_import", "{\"cmd\":\"para_import\",\"state_code\":200}");
    // Both commands would now succeed, so each -1 below is a refusal by the library. This also
    // replaces the NoReply left by the last case.
    table().SetCommand("para_export", "{\"cmd\":\"para_export\",\"state_code\":200}");
    // Valid JSON of 6 + 9000 + 2 = 9008 characters, so its size is what gets it refused.
    const std::string big = "{\"k\":\"" + std::string(9000, 'x') + "\"}";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, "pw", "not json", 0), -1);
    // One valid object followed by another: the text as a whole must be a single JSON value.
    EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, "pw", "{} {\"more\":1}", 0), -1);
    EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, "pw", big.c_str(), 0), -1);
    EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, nullptr, "{}", 0), -1);
    EXPECT_EQ(KxLPRClient_ParaImport(handle_, 1, nullptr, "pw", nullptr, 0), -1);
    // Export refuses null for its third argument, although it took "" earlier and import takes
    // null in that place.
    EXPECT_EQ(KxLPRClient_ParaExport(handle_, 1, nullptr, "pw"), -1);
    EXPECT_EQ(KxLPRClient_ParaExport(handle_, 1, "", nullptr), -1);
    // One limit for the seven calls together, too short for any of them to have waited for an
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(300));
    // Still the five imports of the loop, and no export at all.
    EXPECT_EQ(table().CommandBodies("para_import").size(), 5u);
    EXPECT_EQ(table().CommandBodies("para_export").size(), 0u);
}

}  // namespace
