/*
 * Runs the plate-recognition exports against a fake camera and compares the exact bytes sent, the
 * values read back and the result codes. A scripted HTTP side answers the settings pages and logs
 * each request, while framed answers and pushed results cover the TCP side. Most tests start one
 * camera and session, set a reply, call an export and then inspect the log. The script records an
 * uploaded rule table but never adopts it, so a later read returns the same table until a test
 * replaces it. The last tests run one sweep over the exports with handles that are unknown,
 * disconnected or without recognition modules.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "crypto/base64.h"
#include "session/handle_allocator.h"
#include "session/lpr_device/results/plate_module.h"
#include "session/session_manager.h"
#include "support/export_fixture.h"
#include "support/fake_camera_results.h"
#include "support/stub_device.h"
#include "support/wait_until.h"

namespace {

using kxtest::Answer;
using kxtest::ExportTest;
using kxtest::FakeCamera;
using kxtest::FakeCameraResults;
using kxtest::HttpReply;
using kxtest::HttpRequestRecord;
using kxtest::ReceivedFrame;
using std::chrono::milliseconds;

// Length comes from the string's size, so embedded zero bytes are encoded too. The encoder returns
// a heap buffer that the caller must free; it is copied out first.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    free(t);
    return out;
}

// The decoder reports the byte count through n, and the result is built from that count because
// decoded records contain zero bytes.
std::string Unb64(const std::string& text) {
    int n = 0;
    char* b = kx_encrypt::base64_decode(text.c_str(), &n);
    std::string out(b, n);
    free(b);
    return out;
}

HttpReply Reply(const std::string& body, int status = 200) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The camera's CGI side for the plate settings: control channel, rule table and
// the "/vb.htm" queries, with every request recorded.
class CgiScript {
  public:
    // The handlers capture this object and read its members at request time, so a test can change
    // a reply after the session is open. mutex_ guards the log and the replies, since requests may
    // arrive while the test thread uses them.
    explicit CgiScript(FakeCamera& camera) : camera_(camera) {
        // An all-zero table has a rule count of 0, so a camera that no test has configured looks
        // like one without rules.
        memset(&table_, 0, sizeof(table_));
        // The reply is passed on by reference and copied inside Record, under the lock, so a
        // concurrent SetCtrlWriteReply cannot tear it.
        camera.http().SetHandler("/ivsctrl.php", [this](const HttpRequestRecord& r) {
            return Record(r, ctrl_write_reply_);
        });
        camera.http().SetHandler("/getivsctrl.php", [this](const HttpRequestRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            unsigned long command = 0;
            // The request body starts with the command number: "4:0:" looks up the value stored
            // for command 4. A command nobody set is answered with 404.
            sscanf(r.body.c_str(), "%lu:", &command);
            const auto it = ctrl_values_.find(command);
            HttpReply reply = it == ctrl_values_.end() ? Reply("", 404) : it->second;
            log_.push_back(r);
            return reply;
        });
        camera.http().SetHandler("/geteventrule.php", [this](const HttpRequestRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(r);
            // A canned reply wins if it has a body or a status other than 200. Otherwise the
            // table's raw bytes are sent as base64, and only that answer is subject to the delay.
            if (!table_reply_.body.empty() || table_reply_.status != 200)
                return table_reply_;
            HttpReply reply = Reply(
                "OK\ngeteventrule=" +
                B64(std::string(reinterpret_cast<const char*>(&table_), sizeof(table_))) + "\n");
            reply.delay_ms = table_delay_ms_;
            return reply;
        });
        camera.http().SetHandler("/seteventrule.php", [this](const HttpRequestRecord& r) {
            return Record(r, Reply("OK\n"));
        });
        camera.http().SetHandler("/vb.htm", [this](const HttpRequestRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(r);
            // Prefixes are compared from the start of the query, so "eventservercfg=" does not
            // catch "geteventservercfg=". The map is walked in key order and the first match
            // answers; a query without a match gets a plain OK.
            for (const auto& q : queries_) {
                if (r.query.compare(0, q.first.size(), q.first) == 0)
                    return q.second;
            }
            return Reply("OK\n");
        });
    }

    // The value is the full "command:length:base64" text, so a test can also store a length that
    // disagrees with the data.
    void SetCtrlValue(unsigned long command, const std::string& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        ctrl_values_[command] = Reply("OK\ngetivsctrl=" + value + "\n");
    }
    void SetCtrlWriteReply(const HttpReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        ctrl_write_reply_ = reply;
    }
    void SetTable(const _KX_IVS_RULE_CFG& table) {
        std::lock_guard<std::mutex> lock(mutex_);
        table_ = table;
    }
    // The table read answers only after this long.
    void SetTableDelay(int ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        table_delay_ms_ = ms;
    }
    void SetTableReply(const HttpReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        table_reply_ = reply;
    }
    // Answers "/vb.htm?<prefix>..." with one value line.
    void SetQueryValue(const std::string& prefix, const std::string& value) {
        // No lock is taken here because SetQueryReply takes it, and a std::mutex must not be
        // locked twice by one thread.
        SetQueryReply(prefix, Reply("OK\nvalue=" + value + "\n"));
    }
    void SetQueryReply(const std::string& prefix, const HttpReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        queries_[prefix] = reply;
    }

    // Requests to a path ("/vb.htm": only those whose query starts with prefix).
    std::vector<HttpRequestRecord> To(const std::string& path, const std::string& prefix = "") {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HttpRequestRecord> out;
        for (const auto& r : log_) {
            // An empty prefix matches every query, so the default argument selects by path alone.
            if (r.path == path && r.query.compare(0, prefix.size(), prefix) == 0)
                out.push_back(r);
        }
        return out;
    }
    // Paths of the recorded requests, in arrival order.
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const auto& r : log_)
            out.push_back(r.path);
        return out;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_.size();
    }
    // The table of the last upload.
    bool Uploaded(_KX_IVS_RULE_CFG& table) {
        // To() does the locking, so none is held here. Only the last upload is decoded.
        const auto sets = To("/seteventrule.php");
        if (sets.empty())
            return false;
        const std::string bytes = Unb64(sets.back().body);
        // The upload is "0:" followed by the raw table. The size must match exactly before the
        // copy, or memcpy could read past the decoded bytes.
        if (bytes.size() != 2 + sizeof(table) || bytes.compare(0, 2, "0:") != 0)
            return false;
        memcpy(&table, bytes.data() + 2, sizeof(table));
        return true;
    }

  private:
    // Appends to the log and returns the reply in one locked step, so the log order is the order
    // in which requests were handled.
    HttpReply Record(const HttpRequestRecord& r, const HttpReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(r);
        return reply;
    }

    FakeCamera& camera_;
    std::mutex mutex_;
    std::vector<HttpRequestRecord> log_;
    std::map<unsigned long, HttpReply> ctrl_values_;
    HttpReply ctrl_write_reply_ = Reply("OK\n");
    _KX_IVS_RULE_CFG table_;
    HttpReply table_reply_ = Reply("");
    int table_delay_ms_ = 0;
    std::map<std::string, HttpReply> queries_;
};

// A test calls Start() with its own loopback address before using the members; they are empty
// until then. The tests on unknown and module-less handles run without a camera.
class PlateExports : public ExportTest {
  protected:
    // A failed ASSERT only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start(const char* address) {
        camera_ = Camera(address);
        ASSERT_TRUE(camera_);
        // The handlers are installed before the session opens, so a request made during opening
        // already meets the script.
        cgi_ = std::make_unique<CgiScript>(*camera_);
        results_ = std::make_unique<FakeCameraResults>(camera_->framed());
        handle_ = Open(*camera_);
        ASSERT_NE(handle_, 0);
    }
    std::unique_ptr<FakeCamera> camera_;
    std::unique_ptr<CgiScript> cgi_;
    std::unique_ptr<FakeCameraResults> results_;
    long handle_ = 0;
};

// ---- Control channel -------------------------------------------------------------------

TEST_F(PlateExports, ControlWritesSendTheirExactBodies) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.181"));
    EXPECT_EQ(KxLPRClient_ForceTrigger(handle_), 0);
    EXPECT_EQ(KxLPRClient_PresetProvinceIndex(handle_, -7), 0);
    EXPECT_EQ(KxLPRClient_PresetProvinceIndex(handle_, 258), 0);
    EXPECT_EQ(KxLPRClient_SetPlateTrigType(handle_, 12), 0);
    EXPECT_EQ(KxLPRClient_SetPlateRecType(handle_, 7), 0);
    EXPECT_EQ(KxLPRClient_SetPlateRecType(handle_, 0x80000000u), 0);
    const auto writes = cgi_->To("/ivsctrl.php");
    ASSERT_EQ(writes.size(), 6u);
    // A control body is "command:length:base64". A trigger has no data, hence length 0 and nothing
    // after the second colon.
    EXPECT_EQ(writes[0].body, "1:0:");
    // The province index travels as four bytes, lowest first. The negative index -7 is sent as -1,
    // which is four FF bytes; 258 is 0x102 and becomes 02 01 00 00.
    EXPECT_EQ(writes[1].body, "3:4:" + B64("\xFF\xFF\xFF\xFF"));
    EXPECT_EQ(writes[2].body, "3:4:" + B64(std::string("\x02\x01\x00\x00", 4)));
    // The two type settings are sent as decimal text with the terminator counted, so "12" has
    // length 3.
    EXPECT_EQ(writes[3].body, "5:3:" + B64(std::string("12\0", 3)));
    EXPECT_EQ(writes[4].body, "7:2:" + B64(std::string("7\0", 2)));
    // The unsigned argument is printed as a signed number: 0x80000000 becomes "-2147483648",
    // eleven characters and a terminator, length 12.
    EXPECT_EQ(writes[5].body, "7:12:" + B64(std::string("-2147483648\0", 12)));
    for (const auto& w : writes)
        EXPECT_EQ(w.method, "POST");
}

// A write counts as accepted when the status is 200 and the body contains "OK" anywhere, as in
// "all fine OK". The same "OK" under status 500 is a failure.
TEST_F(PlateExports, ControlWritesFollowTheAcceptanceRule) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.182"));
    const std::pair<HttpReply, int> cases[] = {
        {Reply("OK\n"), 0},
        {Reply("all fine OK"), 0},
        {Reply("done\n"), -1},
        {Reply("OK\n", 500), -1},
    };
    for (const auto& c : cases) {
        cgi_->SetCtrlWriteReply(c.first);
        EXPECT_EQ(KxLPRClient_ForceTrigger(handle_), c.second) << c.first.body;
        EXPECT_EQ(KxLPRClient_SetPlateTrigType(handle_, 1), c.second) << c.first.body;
    }
}

TEST_F(PlateExports, ControlReads) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.183"));
    // Reads use the even command numbers and the same layout as writes: 4 for the trigger type, 8
    // for the recognition type, 2 for the provinces.
    cgi_->SetCtrlValue(4, "4:3:" + B64(std::string("42\0", 3)));
    cgi_->SetCtrlValue(8, "8:2:" + B64(std::string("9\0", 2)));
    // The province data is the preset index, an '@' and the list, five bytes without a terminator.
    // The export has to terminate the copied list itself.
    cgi_->SetCtrlValue(2, "2:5:" + B64("3@ABC"));
    unsigned int trig = 0, rec = 0;
    EXPECT_EQ(KxLPRClient_GetPlateTrigType(handle_, &trig), 0);
    EXPECT_EQ(trig, 42u);
    EXPECT_EQ(KxLPRClient_GetPlateRecType(handle_, &rec), 0);
    EXPECT_EQ(rec, 9u);
    KX_LPRC_PROVINCE_INFO info;
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(KxLPRClient_GetSupportedProvinces(handle_, &info), 0);
    EXPECT_EQ(info.preset_index, 3);
    EXPECT_STREQ(info.provinces, "ABC");
    const auto reads = cgi_->To("/getivsctrl.php");
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].body, "4:0:");
    EXPECT_EQ(reads[1].body, "8:0:");
    EXPECT_EQ(reads[2].body, "2:0:");

    // Announced 5, decoded 4; an empty reply; a reply that is not a number.
    cgi_->SetCtrlValue(2, "2:5:" + B64("ABCD"));
    EXPECT_EQ(KxLPRClient_GetSupportedProvinces(handle_, &info), -1);
    cgi_->SetCtrlValue(4, "4:0:");
    EXPECT_EQ(KxLPRClient_GetPlateTrigType(handle_, &trig), -1);
    cgi_->SetCtrlValue(8, "8:1:" + B64("x"));
    EXPECT_EQ(KxLPRClient_GetPlateRecType(handle_, &rec), -1);
    // The failed reads above must not have touched the outputs, which still hold the values from
    // the successful ones.
    EXPECT_EQ(trig, 42u);
    EXPECT_EQ(rec, 9u);
    EXPECT_EQ(KxLPRClient_GetPlateTrigType(handle_, nullptr), -1);
}

TEST_F(PlateExports, TcpTriggerIsSentWithoutWaiting) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.184"));
    camera_->framed().SetAnswer("trigger", Answer::NoReply());
    // Were the reply awaited, the four seconds of the request would last 40 s here.
    common::test_hook::mutable_timings().request_second_ms = 10000;
    // The elapsed time is the actual check. The camera never answers, so a call that waited could
    // not return within five seconds under the stretched timing.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(KxLPRClient_ForceTriggerEx(handle_), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // The timing is shared by the whole process, so it is made short again before anything else
    // depends on it.
    common::test_hook::mutable_timings().request_second_ms = 100;
    // The export may return before the frame has reached the camera, so its arrival has to be
    // waited for.
    ASSERT_TRUE(camera_->framed().WaitForFrames("trigger", 1, milliseconds(3000)));
    for (const auto& f : camera_->framed().Frames()) {
        if (f.cmd == "trigger") {
            EXPECT_EQ(f.body, "{\n   \"cmd\" : \"trigger\"\n}\n");
        }
    }
}

// ---- Trigger delay, output configuration, NTP, special plates, LED --------------------

TEST_F(PlateExports, TriggerDelay) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.185"));
    EXPECT_EQ(KxLPRClient_SetTriggerDelay(handle_, 250), 0);
    const auto sets = cgi_->To("/vb.htm", "eventservercfg=");
    ASSERT_EQ(sets.size(), 1u);
    // The setter sends a whole trigger configuration, with the three trigger switches on and an
    // empty input list. Setting a delay therefore sends those values along with it.
    EXPECT_EQ(sets[0].target,
              "/vb.htm?eventservercfg={\"cmd_name\":\"trigger_type\",\"trigger_auto\":true,"
              "\"trigger_soft\":true,\"trigger_vloop\":true,\"trigger_delay\":250,"
              "\"trigger_in\":[]}");
    cgi_->SetQueryValue("geteventservercfg=", "{\"trigger_delay\":5,\"trigger_auto\":true}");
    int delay = 0;
    EXPECT_EQ(KxLPRClient_GetTriggerDelay(handle_, &delay), 0);
    EXPECT_EQ(delay, 5);
    EXPECT_EQ(cgi_->To("/vb.htm", "geteventservercfg=")[0].target,
              "/vb.htm?geteventservercfg={\"cmd_name\":\"trigger_type\"}");
    // A missing member reads as 0 with success, while a member of the wrong type fails and leaves
    // the output alone: the string "5" gives -1 and delay keeps its 3.
    cgi_->SetQueryValue("geteventservercfg=", "{}");
    EXPECT_EQ(KxLPRClient_GetTriggerDelay(handle_, &delay), 0);
    EXPECT_EQ(delay, 0);
    cgi_->SetQueryValue("geteventservercfg=", "{\"trigger_delay\":\"5\"}");
    delay = 3;
    EXPECT_EQ(KxLPRClient_GetTriggerDelay(handle_, &delay), -1);
    EXPECT_EQ(delay, 3);
    cgi_->SetQueryReply("eventservercfg=", Reply("failed\n"));
    EXPECT_EQ(KxLPRClient_SetTriggerDelay(handle_, 1), -1);
}

TEST_F(PlateExports, OutputConfiguration) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.186"));
    KX_OutputConfigInfo info;
    memset(&info, 0, sizeof(info));
    // Each entry's input type equals its index, and the getter below returns the entries in that
    // same layout. Type 9 lies outside the nine inputs.
    for (int i = 0; i < 9; ++i)
        info.configs[i].input_type = static_cast<KX_InputType>(i);
    info.configs[3].out_56 = 1;
    info.configs[3].out_1485 = 1;
    // A switch counts only when it is exactly 1, so this 2 is left out and the list for entry 3 is
    // [56,1485].
    info.configs[3].out_40 = 2;
    EXPECT_EQ(KxLPRClient_SetOutputConfig(handle_, &info), 0);
    const auto sets = cgi_->To("/vb.htm", "eventservercfg=");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target,
              "/vb.htm?eventservercfg={\"white_list\":[],\"not_white_list\":[],"
              "\"no_licence\":[],\"black_list\":[56,1485],\"ext_ioctl1\":[],\"ext_ioctl2\":[],"
              "\"ext_ioctl3\":[],\"special_plates\":[],\"ext_ioctl4\":[],"
              "\"cmd_name\":\"trigger_out\",\"offline_alarm\":[]}");
    // One bad entry refuses the whole configuration before sending, so the camera never gets a
    // partial one; the request count stays at 1.
    info.configs[8].input_type = static_cast<KX_InputType>(9);
    EXPECT_EQ(KxLPRClient_SetOutputConfig(handle_, &info), -1);
    EXPECT_EQ(cgi_->To("/vb.htm", "eventservercfg=").size(), 1u);
    EXPECT_EQ(KxLPRClient_SetOutputConfig(handle_, nullptr), -1);

    cgi_->SetQueryValue("geteventservercfg=", "{\"white_list\":[ 40, 2485 ],\"no_licence\":[7]}");
    // The non-zero fill proves that the getter clears the switches and writes the input types
    // itself.
    memset(&info, 0x7F, sizeof(info));
    ASSERT_EQ(KxLPRClient_GetOutputConfig(handle_, &info), 0);
    EXPECT_EQ(cgi_->To("/vb.htm", "geteventservercfg=")[0].target,
              "/vb.htm?geteventservercfg={\"cmd_name\":\"trigger_out\"}");
    EXPECT_EQ(info.configs[0].out_40, 1);
    EXPECT_EQ(info.configs[0].out_2485, 1);
    EXPECT_EQ(info.configs[0].out_56, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(info.configs[i].input_type, i);
    // Output 7 in the reply corresponds to no switch, and it is ignored without failing the read.
    EXPECT_EQ(info.configs[2].out_56 + info.configs[2].out_40 + info.configs[2].out_2485, 0);
    cgi_->SetQueryValue("geteventservercfg=", "[1,2]");
    EXPECT_EQ(KxLPRClient_GetOutputConfig(handle_, &info), -1);
}

TEST_F(PlateExports, Ntp) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.187"));
    EXPECT_EQ(KxLPRClient_SetNtpConfig(handle_, "srv", true, 60), 0);
    // Thirty-two characters is the longest server name accepted. The 33-character name and the
    // null one are refused unsent, so only two requests are recorded.
    const std::string s32(32, 'n');
    EXPECT_EQ(KxLPRClient_SetNtpConfig(handle_, s32.c_str(), false, 5), 0);
    EXPECT_EQ(KxLPRClient_SetNtpConfig(handle_, (s32 + "n").c_str(), false, 5), -1);
    EXPECT_EQ(KxLPRClient_SetNtpConfig(handle_, nullptr, false, 5), -1);
    const auto sets = cgi_->To("/vb.htm", "ntp=");
    ASSERT_EQ(sets.size(), 2u);
    // The query is base64 of "server:interval:enabled", so 60 and true give "srv:60:1".
    EXPECT_EQ(sets[0].target, "/vb.htm?ntp=" + B64("srv:60:1"));
    EXPECT_EQ(sets[1].target, "/vb.htm?ntp=" + B64(s32 + ":5:0"));

    cgi_->SetQueryValue("paratest=ntp", B64("srv:30:0"));
    char server[64];
    bool on = true;
    int every = 0;
    ASSERT_EQ(KxLPRClient_GetNtpConfig(handle_, server, 32, &on, &every), 0);
    EXPECT_STREQ(server, "srv");
    EXPECT_FALSE(on);
    EXPECT_EQ(every, 30);
    // The buffer size itself is checked, not the fit: "srv" would go into 8 bytes, and the call is
    // still refused. A size of 32 is accepted.
    EXPECT_EQ(KxLPRClient_GetNtpConfig(handle_, server, 8, &on, &every), -1);
    // A name too long for the buffer is cut rather than refused: of 40 characters 31 are kept, and
    // the last byte is the terminator.
    cgi_->SetQueryValue("paratest=ntp", B64(std::string(40, 'x') + ":9:1"));
    ASSERT_EQ(KxLPRClient_GetNtpConfig(handle_, server, 32, &on, &every), 0);
    EXPECT_EQ(std::string(server), std::string(31, 'x'));
    // Four parts instead of three make the reply unreadable.
    cgi_->SetQueryValue("paratest=ntp", B64("a:b:c:d"));
    EXPECT_EQ(KxLPRClient_GetNtpConfig(handle_, server, 32, &on, &every), -1);
}

TEST_F(PlateExports, SpecialPlates) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.188"));
    // Twenty-five bytes keep the largest count tried below inside the array.
    char sw[25];
    memset(sw, 0, sizeof(sw));
    sw[0] = 1;
    EXPECT_EQ(KxLPRClient_SetSpecialPlatesCfg(handle_, sw, 2), 0);
    EXPECT_EQ(KxLPRClient_SetSpecialPlatesCfg(handle_, sw, 0), 0);
    EXPECT_EQ(KxLPRClient_SetSpecialPlatesCfg(handle_, sw, 25), 0);
    // Setter queries are percent-encoded and getter queries carry a plain brace, so "%7B" and "{"
    // tell the two apart under one query name.
    const auto sets = cgi_->To("/vb.htm", "getspesialplates=%7B");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].target,
              "/vb.htm?getspesialplates=%7B%22plates%22%3A%5B%7B%22index%22%3A0%2C%22status%22%3A1"
              "%7D%2C%7B%22index%22%3A1%2C%22status%22%3A0%7D%5D%2C%22type%22%3A%22set_special_"
              "plates%22%7D%0A");
    // A count of 0 is sent as a null list, not as an empty array.
    EXPECT_EQ(sets[1].target,
              "/vb.htm?getspesialplates=%7B%22plates%22%3Anull%2C%22type%22%3A%22set_special_"
              "plates%22%7D%0A");
    // A count of 25 is cut to 20 entries: index 19 is present and index 20 is not.
    EXPECT_NE(sets[2].target.find("%22index%22%3A19%2C"), std::string::npos);
    EXPECT_EQ(sets[2].target.find("%22index%22%3A20%2C"), std::string::npos);

    std::string plates = "{\"plates\":[";
    // The reply has only 19 entries, indexes 0 to 18, and just index 4 is switched on.
    for (int i = 0; i < 19; ++i)
        plates += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) +
                  ",\"status\":" + (i == 4 ? "1" : "0") + "}";
    cgi_->SetQueryValue("getspesialplates={", plates + "]}");
    char got[20];
    memset(got, 9, sizeof(got));
    ASSERT_EQ(KxLPRClient_GetSpecialPlatesCfg(handle_, got, 20), 0);
    EXPECT_EQ(cgi_->To("/vb.htm", "getspesialplates={")[0].target,
              "/vb.htm?getspesialplates={\"type\":\"get_special_plates\"}");
    EXPECT_EQ(got[4], 1);
    EXPECT_EQ(got[18], 0);
    // Entries missing from the reply are not cleared; the byte keeps the 9 it was filled with.
    EXPECT_EQ(got[19], 9);
    // The buffer must have room for 20 entries even though this reply would fit in 19.
    EXPECT_EQ(KxLPRClient_GetSpecialPlatesCfg(handle_, got, 19), -1);
}

TEST_F(PlateExports, LedCompensation) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.189"));
    char in[3] = {1, 0, 1};
    // Input switches are sent as the positions that are on, {1,0,1} giving [0,2]. Outputs are sent
    // as output numbers: position 0 is 56 and position 2 is 150. The seventh switch is on but lies
    // beyond the six outputs, so it is dropped.
    char out[7] = {1, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(KxLPRClient_SetLedComplensating(handle_, true, 3, 4, 99999, in, 3, out, 7), 0);
    // 255 is too large for the third argument, -1 too small for the fourth, and a null input list
    // is refused. The 99999 accepted above shows that the fifth is not held to the same upper
    // limit as the third.
    EXPECT_EQ(KxLPRClient_SetLedComplensating(handle_, true, 255, 4, 0, in, 3, out, 7), -1);
    EXPECT_EQ(KxLPRClient_SetLedComplensating(handle_, true, 3, -1, 0, in, 3, out, 7), -1);
    EXPECT_EQ(KxLPRClient_SetLedComplensating(handle_, true, 3, 4, 0, nullptr, 3, out, 7), -1);
    const auto sets = cgi_->To("/vb.htm", "ledcomplensating=%7B");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].target,
              "/vb.htm?ledcomplensating=%7B%22comp_enable%22%3A1%2C%22dealy_out_time%22%3A99999"
              "%2C%22dealy_time%22%3A4%2C%22gpio_in%22%3A%5B0%2C2%5D%2C%22gpio_out%22%3A%5B56%2C"
              "150%5D%2C%22ivt_time%22%3A3%2C%22type%22%3A%22set_led_complensating%22%7D%0A");

    // Reading reverses the mapping: output 173 sets position 5, and 99 belongs to no position and
    // is skipped.
    cgi_->SetQueryValue("ledcomplensating={",
                        "{\"comp_enable\":1,\"ivt_time\":7,\"dealy_time\":8,\"dealy_out_time\":9,"
                        "\"gpio_in\":[1],\"gpio_out\":[173,99]}");
    bool on = false;
    int ivt = 0, delay = 0, delay_out = 0;
    char gin[3] = {0, 0, 0};
    char gout[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(
        KxLPRClient_GetLedComplensating(handle_, &on, &ivt, &delay, &delay_out, gin, 3, gout, 6),
        0);
    EXPECT_EQ(cgi_->To("/vb.htm", "ledcomplensating={")[0].target,
              "/vb.htm?ledcomplensating={\"type\":\"get_led_complensating\"}");
    EXPECT_TRUE(on);
    EXPECT_EQ(ivt, 7);
    EXPECT_EQ(delay, 8);
    EXPECT_EQ(delay_out, 9);
    EXPECT_EQ(std::string(gin, 3), std::string("\0\1\0", 3));
    EXPECT_EQ(std::string(gout, 6), std::string("\0\0\0\0\0\1", 6));
    // Five output bytes cannot hold the six positions, so the call fails although the same reply
    // was readable before.
    EXPECT_EQ(
        KxLPRClient_GetLedComplensating(handle_, &on, &ivt, &delay, &delay_out, gin, 3, gout, 5),
        -1);
}

// ---- IO results ---------------------------------------------------------------------------

TEST_F(PlateExports, PlateIoResultsByIds) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.190"));
    KX_PLATE_IO_RESULT r[20];
    memset(r, 0, sizeof(r));
    // The array holds 21 ids, so the refused count of 21 still stays within it. Counts from 1 to
    // 20 are the valid range.
    int ids[21] = {7, 9};
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 0), -1);
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 21), -1);
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, nullptr, r, 2), -1);
    EXPECT_EQ(camera_->framed().CountFrames("search_io_ctrl"), 0u);

    ZR_PlateResult plate;
    memset(&plate, 0, sizeof(plate));
    // Seven bytes are the six characters and the terminator. The whole plate record then travels
    // as base64 inside the JSON reply.
    memcpy(plate.license, "C12345", 7);
    const std::string ivs(reinterpret_cast<const char*>(&plate), sizeof(plate));
    std::string reply =
        "{\"cmd\":\"search_io_ctrl\",\"state_code\":200,\"body\":{\"data\":["
        "{\"plate_id\":7,\"ivs_data\":\"" +
        B64(ivs) + "\",\"io_ctrl\":[{\"io\":2,\"ctrl_type\":1}]}]}}";
    camera_->framed().SetAnswer("search_io_ctrl", Answer::Reply(reply));
    ASSERT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 2), 0);
    EXPECT_EQ(r[0].plate_id, 7);
    EXPECT_STREQ(r[0].plate.license, "C12345");
    EXPECT_EQ(r[0].io_ctrl[0].io, 2);
    EXPECT_EQ(r[0].io_ctrl[0].ctrl_type, 1);
    // Two ids were asked for and one record came back. The call succeeds, and the second record
    // keeps the zeros the test put there.
    EXPECT_EQ(r[1].plate_id, 0);

    // The loop leaves the last matching frame in request; at this point one query has been sent.
    std::string request;
    for (const auto& f : camera_->framed().Frames()) {
        if (f.cmd == "search_io_ctrl")
            request = f.body;
    }
    Json::Value root;
    ASSERT_TRUE(common::JsonParseExact(request.c_str(), request.size(), root));
    // Writing the parsed request again must reproduce it, which pins its layout along with its
    // content.
    EXPECT_EQ(request, common::JsonWriteStyled(root));
    EXPECT_EQ(root["id"].asString(), "132156");
    EXPECT_EQ(root["body"]["type"].asString(), "get_io_ctrl_by_id");
    EXPECT_EQ(common::JsonWriteCompact(root["body"]["plate_id"]), "[7,9]\n");

    ids[2] = 11;
    // Twenty is the largest accepted count. The camera still gives the earlier reply with a single
    // record, and that is enough for success.
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 20), 0);
    camera_->framed().SetAnswer(
        "search_io_ctrl",
        Answer::Reply("{\"cmd\":\"search_io_ctrl\",\"body\":{\"data\":[{},{},{}]}}"));
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 2), -1);
    camera_->framed().SetAnswer("search_io_ctrl",
                                Answer::Reply("{\"cmd\":\"search_io_ctrl\",\"state_code\":500}"));
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 2), -1);
    camera_->framed().SetAnswer("search_io_ctrl", Answer::NoReply());
    EXPECT_EQ(KxLPRClient_QueryPlateIoResultByIDs(handle_, ids, r, 2), -1);
}

// ---- Detection rules --------------------------------------------------------------------------

_KX_IVS_RULE MakeRule(uint32_t type, uint8_t id, int points, int16_t q = 8192) {
    // In these tables type 4 is a virtual loop and type 5 the region of interest. The default
    // coordinate 8192 is half of 16384, which stands for 1000 in the units of the exports.
    _KX_IVS_RULE rule;
    memset(&rule, 0, sizeof(rule));
    rule.id = id;
    rule.enable = 1;
    rule.rule_type = type;
    rule.loop_in_use = type == 4 ? 1 : 0;
    rule.polygon.point_count = static_cast<uint32_t>(points);
    // Only 12 points fit, but point_count keeps the number asked for. A call with 14 thus builds a
    // table that claims more points than it holds.
    for (int k = 0; k < points && k < 12; ++k)
        rule.polygon.points[k] = {static_cast<int16_t>(q + k), static_cast<int16_t>(q - k)};
    snprintf(rule.name, sizeof(rule.name), "rule%u", id);
    rule.loop_param = 9;
    rule.direction = 2;
    rule.min_plate_width = 50;
    rule.max_plate_width = 300;
    return rule;
}

// The list must not exceed the eight slots of the table. Unused slots stay zero, so two tables
// built from the same rules can be compared byte by byte.
_KX_IVS_RULE_CFG MakeTable(std::vector<_KX_IVS_RULE> rules) {
    _KX_IVS_RULE_CFG t;
    memset(&t, 0, sizeof(t));
    t.rule_count = static_cast<uint32_t>(rules.size());
    for (size_t i = 0; i < rules.size(); ++i)
        t.rules[i] = rules[i];
    return t;
}

// Produces a loop in export units, where 1000 is the full width or height. The 333 in the last
// vertex is there to expose the rounding when it is converted.
KX_LPRC_VIRTUAL_LOOP Loop(uint8_t id, uint32_t min_width, uint32_t max_width) {
    KX_LPRC_VIRTUAL_LOOP loop;
    memset(&loop, 0, sizeof(loop));
    loop.id = id;
    loop.enable = 1;
    strcpy(loop.name, "in");
    loop.vertices[0] = {0, 0};
    loop.vertices[1] = {1000, 0};
    loop.vertices[2] = {1000, 1000};
    loop.vertices[3] = {500, 333};
    loop.direction = 1;
    loop.loop_param = 255;
    loop.min_plate_width = min_width;
    loop.max_plate_width = max_width;
    return loop;
}

TEST_F(PlateExports, LoopChecksComeBeforeAnyRequest) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.191"));
    KX_LPRC_VIRTUAL_LOOPS loops;
    memset(&loops, 0, sizeof(loops));
    // The count is taken after opening, so only requests caused by the refused calls could change
    // it.
    const size_t before = cgi_->Count();
    struct Case {
        uint32_t count, min, max, param;
        int32_t x;
    };
    // The first row fails through its second loop, which is all zeros. The others break one limit
    // each: minimum width 44, a minimum equal to the maximum, maximum width 601, parameter 256,
    // and coordinates 2000 and -2001.
    const Case bad[] = {
        {2, 45, 600, 0, 0},   {1, 44, 600, 0, 0},    {1, 45, 45, 0, 0},      {1, 45, 601, 0, 0},
        {1, 45, 600, 256, 0}, {1, 45, 600, 0, 2000}, {1, 45, 600, 0, -2001},
    };
    for (const auto& c : bad) {
        loops.count = c.count;
        // The loop is rebuilt for each row, so nothing carries over from the previous one before
        // the parameter and coordinate are overwritten.
        loops.loops[0] = Loop(1, c.min, c.max);
        loops.loops[0].loop_param = c.param;
        loops.loops[0].vertices[1].x = c.x;
        EXPECT_EQ(KxLPRClient_SetVirtualLoop(handle_, &loops), -1) << c.count << " " << c.min;
    }
    EXPECT_EQ(KxLPRClient_SetVirtualLoop(handle_, nullptr), -1);
    KX_LPRC_ROI roi;
    memset(&roi, 0, sizeof(roi));
    // The coordinate is checked although enable is 0 in this record.
    roi.vertices[2].y = 2000;
    EXPECT_EQ(KxLPRClient_SetRegionOfInterest(handle_, &roi), -1);
    KX_LPRC_ROI_EX roi_ex;
    memset(&roi_ex, 0, sizeof(roi_ex));
    roi_ex.enable = 1;
    roi_ex.vertex_count = 13;
    EXPECT_EQ(KxLPRClient_SetRegionOfInterestEx(handle_, &roi_ex), -1);
    KX_LPRC_VIRTUAL_LOOPS_EX ex;
    memset(&ex, 0, sizeof(ex));
    // Nine loops are one more than the rule table has slots.
    ex.count = 9;
    EXPECT_EQ(KxLPRClient_SetVirtualLoopEx(handle_, &ex), -1);
    EXPECT_EQ(cgi_->Count(), before) << "nothing may be sent";

    loops.count = 1;
    loops.loops[0] = Loop(1, 45, 600);
    EXPECT_EQ(KxLPRClient_SetVirtualLoop(handle_, &loops), 0);
    // A setter first reads the current table and then uploads the changed one, so a single loop
    // change costs two requests.
    EXPECT_EQ(cgi_->To("/geteventrule.php")[0].target, "/geteventrule.php?channel=0");
    _KX_IVS_RULE_CFG up;
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 1u);
    const _KX_IVS_RULE& r = up.rules[0];
    EXPECT_EQ(r.rule_type, 4u);
    EXPECT_EQ(r.loop_in_use, 1);
    EXPECT_EQ(r.loop_param, 255);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.min_plate_width, 45);
    EXPECT_EQ(r.max_plate_width, 600);
    EXPECT_STREQ(r.name, "in");
    EXPECT_EQ(r.polygon.point_count, 4u);
    EXPECT_EQ(r.polygon.points[1].x, 16384);
    EXPECT_EQ(r.polygon.points[3].x, 8192);
    // Coordinates are scaled by 16384/1000 and cut, not rounded: 333 * 16384 / 1000 is 5455.87 and
    // becomes 5455, while 1000 becomes 16384 and 500 becomes 8192.
    EXPECT_EQ(r.polygon.points[3].y, 5455);
}

TEST_F(PlateExports, SettingLoopsKeepsOnlyTheRegion) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.192"));
    // Two loops and a six-point region. The number of points matters, because the plain and the Ex
    // setter treat it differently.
    cgi_->SetTable(MakeTable({MakeRule(4, 1, 4), MakeRule(4, 2, 4), MakeRule(5, 255, 6)}));
    KX_LPRC_VIRTUAL_LOOPS loops;
    memset(&loops, 0, sizeof(loops));
    // A count of 0 is valid and removes the loops. The region is carried over from the table that
    // was read.
    ASSERT_EQ(KxLPRClient_SetVirtualLoop(handle_, &loops), 0);
    _KX_IVS_RULE_CFG up;
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 1u);
    EXPECT_EQ(up.rules[0].rule_type, 5u);
    EXPECT_EQ(up.rules[0].id, 255);
    EXPECT_EQ(up.rules[0].polygon.point_count, 4u) << "the plain form keeps 4 points";
    EXPECT_EQ(up.rules[0].polygon.points[0].x, 8192);

    // Eight loops of the Ex form beside a region: the region takes slot 7.
    KX_LPRC_VIRTUAL_LOOPS_EX ex;
    memset(&ex, 0, sizeof(ex));
    ex.count = 8;
    // Eight loops would fill the table on their own, which forces the conflict with the region.
    for (int i = 0; i < 8; ++i) {
        auto& l = ex.loops[i];
        l.id = static_cast<uint8_t>(i + 1);
        l.vertex_count = 5;
        for (int k = 0; k < 5; ++k)
            l.vertices[k] = {100 * k, 50};
        l.min_plate_width = 45;
        l.max_plate_width = 600;
    }
    // The region survives at the cost of the eighth loop: ids 1 to 7 are uploaded and the last one
    // is dropped, while the call still returns 0.
    ASSERT_EQ(KxLPRClient_SetVirtualLoopEx(handle_, &ex), 0);
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 8u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(up.rules[i].rule_type, 4u);
        EXPECT_EQ(up.rules[i].id, i + 1);
        EXPECT_EQ(up.rules[i].polygon.point_count, 5u);
    }
    EXPECT_EQ(up.rules[7].rule_type, 5u);
    // The six points are still there because the earlier upload, cut to four, never replaced the
    // table the script serves.
    EXPECT_EQ(up.rules[7].polygon.point_count, 6u) << "the Ex form keeps up to 12 points";

    // A table that cannot be read sends nothing.
    cgi_->SetTableReply(Reply("OK\ngeteventrule=" + B64(std::string(1475, 'a')) + "\n"));
    // The number of uploads is remembered so that the failed call can be shown to stop after the
    // read, without overwriting the camera's rules.
    const size_t sets = cgi_->To("/seteventrule.php").size();
    EXPECT_EQ(KxLPRClient_SetVirtualLoop(handle_, &loops), -1);
    EXPECT_EQ(cgi_->To("/seteventrule.php").size(), sets);
}

TEST_F(PlateExports, ListingLoops) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.193"));
    _KX_IVS_RULE idle = MakeRule(4, 2, 4);
    idle.loop_in_use = 0;
    // Of the five rules the plain form lists ids 1 and 5: loop 2 is not in use, loop 3 has only
    // three points and rule 255 is the region. The Ex form also takes loop 3, and it limits the 14
    // points claimed by loop 5 to 12.
    cgi_->SetTable(MakeTable({MakeRule(4, 1, 4, 16384), idle, MakeRule(4, 3, 3),
                              MakeRule(5, 255, 4), MakeRule(4, 5, 14)}));
    KX_LPRC_VIRTUAL_LOOPS loops;
    memset(&loops, 0, sizeof(loops));
    ASSERT_EQ(KxLPRClient_GetVirtualLoop(handle_, &loops), 0);
    ASSERT_EQ(loops.count, 2u);
    EXPECT_EQ(loops.loops[0].id, 1);
    // Reading scales back by 1000/16384, so 16384 gives 1000 and 8192 gives 500.
    EXPECT_EQ(loops.loops[0].vertices[0].x, 1000);
    EXPECT_EQ(loops.loops[0].vertices[1].x, 1000);  // 16385 reads back as 1000
    EXPECT_EQ(loops.loops[0].direction, 2);
    EXPECT_EQ(loops.loops[0].loop_param, 9u);
    EXPECT_EQ(loops.loops[0].min_plate_width, 50u);
    EXPECT_EQ(loops.loops[0].max_plate_width, 300u);
    EXPECT_STREQ(loops.loops[0].name, "rule1");
    EXPECT_EQ(loops.loops[1].id, 5);

    KX_LPRC_VIRTUAL_LOOPS_EX ex;
    memset(&ex, 0, sizeof(ex));
    ASSERT_EQ(KxLPRClient_GetVirtualLoopEx(handle_, &ex), 0);
    ASSERT_EQ(ex.count, 3u);
    EXPECT_EQ(ex.loops[1].id, 3);
    EXPECT_EQ(ex.loops[1].vertex_count, 3u);
    EXPECT_EQ(ex.loops[2].vertex_count, 12u);

    // A rule count above 8 is read as 8.
    _KX_IVS_RULE_CFG nine = MakeTable({});
    // All eight slots are filled and the count is then set to 9, so trusting the count would read
    // past the table.
    for (int i = 0; i < 8; ++i)
        nine.rules[i] = MakeRule(4, static_cast<uint8_t>(i), 4);
    nine.rule_count = 9;
    cgi_->SetTable(nine);
    ASSERT_EQ(KxLPRClient_GetVirtualLoop(handle_, &loops), 0);
    EXPECT_EQ(loops.count, 8u);
}

TEST_F(PlateExports, RegionOfInterest) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.194"));
    // The region sits between two loops, which shows that it is found by its type and not by its
    // position.
    cgi_->SetTable(MakeTable({MakeRule(4, 1, 4), MakeRule(5, 255, 5), MakeRule(4, 3, 4)}));
    KX_LPRC_ROI roi;
    memset(&roi, 0, sizeof(roi));
    ASSERT_EQ(KxLPRClient_GetRegionOfInterest(handle_, &roi), 0);
    EXPECT_EQ(roi.enable, 1);
    EXPECT_EQ(roi.vertices[0].x, 500);
    KX_LPRC_ROI_EX roi_ex;
    memset(&roi_ex, 0, sizeof(roi_ex));
    ASSERT_EQ(KxLPRClient_GetRegionOfInterestEx(handle_, &roi_ex), 0);
    // The Ex form reports all five points of the region, while the plain record has room for four
    // vertices.
    EXPECT_EQ(roi_ex.vertex_count, 5u);

    // A null record means removal, not an error. The following rule moves up to close the gap, so
    // id 3 ends in slot 1.
    ASSERT_EQ(KxLPRClient_SetRegionOfInterest(handle_, nullptr), 0);
    _KX_IVS_RULE_CFG up;
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 2u);
    EXPECT_EQ(up.rules[0].id, 1);
    EXPECT_EQ(up.rules[1].id, 3);

    // Without a region the table goes back unchanged, and the getters fail.
    const _KX_IVS_RULE_CFG plain = MakeTable({MakeRule(4, 1, 4), MakeRule(4, 3, 4)});
    // Removing an absent region still uploads the table and returns 0. The byte comparison after
    // it also covers unused slots and the space behind the names.
    cgi_->SetTable(plain);
    ASSERT_EQ(KxLPRClient_SetRegionOfInterest(handle_, nullptr), 0);
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(memcmp(&up, &plain, sizeof(up)), 0);
    EXPECT_EQ(KxLPRClient_GetRegionOfInterest(handle_, &roi), -1);
    EXPECT_EQ(KxLPRClient_GetRegionOfInterestEx(handle_, &roi_ex), -1);

    // Placing appends after the loops; enable 0 in the Ex form removes.
    roi.enable = 1;
    // This value has to reach the uploaded rule unchanged.
    roi.aux_flag = 6;
    roi.vertices[0] = {0, 0};
    roi.vertices[1] = {1000, 0};
    roi.vertices[2] = {1000, 1000};
    roi.vertices[3] = {0, 1000};
    ASSERT_EQ(KxLPRClient_SetRegionOfInterest(handle_, &roi), 0);
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 3u);
    EXPECT_EQ(up.rules[2].rule_type, 5u);
    EXPECT_EQ(up.rules[2].aux_flag, 6);
    EXPECT_EQ(up.rules[2].polygon.points[2].y, 16384);
    // Uploads do not alter the served table, so the one just written is installed by hand before
    // the removal is tried.
    cgi_->SetTable(up);
    roi_ex.enable = 0;
    ASSERT_EQ(KxLPRClient_SetRegionOfInterestEx(handle_, &roi_ex), 0);
    ASSERT_TRUE(cgi_->Uploaded(up));
    EXPECT_EQ(up.rule_count, 2u);
}

TEST_F(PlateExports, RuleChangesOfOneSessionDoNotInterleave) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.198"));
    cgi_->SetTable(MakeTable({MakeRule(4, 1, 4)}));
    // The delay keeps the first table read open long enough for the other thread to start its own
    // change. Without serialisation the log would show two reads followed by two writes, and the
    // later write would undo the earlier one.
    cgi_->SetTableDelay(150);
    KX_LPRC_ROI roi;
    memset(&roi, 0, sizeof(roi));
    roi.enable = 1;
    // Starting from 1 keeps a result that was never written from passing for success.
    int first = 1, second = 1;
    // Either thread may go first, so the test checks the order of the requests and not the final
    // table.
    std::thread a([&] { first = KxLPRClient_SetRegionOfInterest(handle_, &roi); });
    std::thread b([&] { second = KxLPRClient_SetRegionOfInterest(handle_, nullptr); });
    a.join();
    b.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // Each read of the table is followed by its own write before the next read.
    EXPECT_EQ(cgi_->Paths(), (std::vector<std::string>{"/geteventrule.php", "/seteventrule.php",
                                                       "/geteventrule.php", "/seteventrule.php"}));
}

TEST_F(PlateExports, WholeTablesAndTheControlRecordThroughTheModule) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.199"));
    auto session = kxsdk::session::SessionManager::instance()->get_session(handle_);
    ASSERT_TRUE(session);
    // The whole-table and raw control operations are called on the module's configuration object
    // directly, so it is looked up through the session.
    auto plate =
        std::dynamic_pointer_cast<kxsdk::session::LprPlateModule>(session->GetBasePlateModule());
    ASSERT_TRUE(plate);
    // The local plate pointer keeps the module alive, so this reference can still be used at the
    // end, after the session has closed.
    kxsdk::session::LprPlateConfig& config = plate->config();

    _KX_IVS_RULE_CFG_EX ex;
    memset(&ex, 0, sizeof(ex));
    ex.rule_count = 3;
    // A mark in the last rule in use, far from the start of the record, shows that the full record
    // travels and not just its beginning.
    ex.rules[2][407] = 0x42;
    std::string uploaded;
    camera_->http().SetHandler("/seteventruleex.php", [&](const HttpRequestRecord& r) {
        uploaded = r.body;
        return Reply("OK\n");
    });
    camera_->http().SetHandler("/geteventruleex.php", [&](const HttpRequestRecord& r) {
        EXPECT_EQ(r.target, "/geteventruleex.php?channel=0");
        return Reply("OK\ngeteventruleex=" +
                     B64(std::string(reinterpret_cast<const char*>(&ex), sizeof(ex))) + "\n");
    });
    ASSERT_EQ(config.SetEventRuleEx(&ex), 0);
    // The upload has the same "0:" prefix as the normal table, followed by the raw bytes of the
    // larger record.
    EXPECT_EQ(Unb64(uploaded), "0:" + std::string(reinterpret_cast<const char*>(&ex), sizeof(ex)));
    _KX_IVS_RULE_CFG_EX back;
    memset(&back, 0, sizeof(back));
    ASSERT_EQ(config.GetEventRuleEx(&back), 0);
    EXPECT_EQ(memcmp(&back, &ex, sizeof(ex)), 0);
    EXPECT_EQ(config.GetEventRuleEx(nullptr), -1);
    EXPECT_EQ(config.SetEventRule(nullptr), -1);
    EXPECT_EQ(config.SetCtrlData(nullptr), -1);
    EXPECT_EQ(config.GetCtrlData(nullptr), -1);
    KX_IVS_CTRL ctrl;
    memset(&ctrl, 0, sizeof(ctrl));
    ctrl.length = 1017;  // more than the record holds: nothing is sent
    // Taken just before the oversized record, so the comparison isolates that one call.
    const size_t before = cgi_->Count();
    EXPECT_EQ(config.SetCtrlData(&ctrl), -1);
    EXPECT_EQ(cgi_->Count(), before);

    // Once the session is gone the module's operations fail.
    EXPECT_EQ(KxLPRClient_Close(handle_), 0);
    // The test's own reference must go as well, or the session object would outlive Close and the
    // operations below might still find it.
    session.reset();
    EXPECT_EQ(config.ForceTrigger(), -1);
    EXPECT_EQ(config.GetEventRuleEx(&back), -1);
}

// ---- Callbacks and switches --------------------------------------------------------------------

void EnterLeave(long, int, const char*, void*) {}
// Does nothing; the tests only need a callback that is not null.
void RoadSite(long, const ZR_RoadSiteResult*, void*) {}

TEST_F(PlateExports, CallbackSettersAndSwitches) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.195"));
    // Storing a null callback succeeds without any exchange with the camera.
    EXPECT_EQ(KxLPRClient_SetPlateInfoCallBack(handle_, nullptr, nullptr, 1), 0);
    EXPECT_EQ(results_->SubscriptionCount(), 0u) << "a null callback asks nothing";
    results_->SetAck(FakeCameraResults::Ack::kState500);
    // It is static because the callback is a plain function pointer, and a lambda converted to one
    // cannot capture a local.
    static std::atomic<int> plates{0};
    EXPECT_EQ(KxLPRClient_SetPlateInfoCallBack(
                  handle_,
                  [](long, void*, const ZR_PlateResult*, unsigned int, KX_LPRC_RESULT_TYPE,
                     const KX_LPRC_IMAGE_INFO*, const KX_LPRC_IMAGE_INFO*) {
                      ++plates;
                      return 0;
                  },
                  nullptr, 0),
              -1);
    EXPECT_EQ(results_->SubscriptionCount(), 1u);
    // The callback stays stored although the camera refused the subscription.
    kxtest::PlateJson p;
    ASSERT_TRUE(results_->PushPlate(kxtest::PlateResultBody(kxtest::PlateResultJson(p))));
    // The result is pushed by the camera and the export has long returned, so the callback's count
    // is polled instead of read once.
    EXPECT_TRUE(kxtest::WaitUntil([&] { return plates.load() == 1; }));
    EXPECT_EQ(KxLPRClient_SetPlateEnterLeaveCallBack(handle_, &EnterLeave, nullptr), 0);
    const size_t subscriptions = results_->SubscriptionCount();
    EXPECT_EQ(KxLPRClient_SetRoadSiteResultCallBack(handle_, nullptr, nullptr), 0);
    EXPECT_EQ(KxLPRClient_SetRoadSiteResultCallBack(handle_, &RoadSite, nullptr), 0);
    // The road-site setter subscribes for a null callback as well, hence two more. It returns 0
    // although the camera still answers with state 500, unlike the plate setter above.
    EXPECT_EQ(results_->SubscriptionCount(), subscriptions + 2);
    EXPECT_EQ(KxLPRClient_SetIsShowPlateRect(handle_, 2), 0);
    EXPECT_EQ(KxLPRClient_SetIsShowPlateRect(handle_, 1), 0);
    EXPECT_EQ(KxLPRClient_SetIsOutputRealTimeResult(handle_, true), -1);
    const size_t requests = cgi_->Count();
    // Reloading the drawn rules succeeds without a request to the settings pages.
    EXPECT_EQ(KxLPRClient_ReloadDrawRules(handle_), 0);
    EXPECT_EQ(cgi_->Count(), requests);
}

// ---- Images ----------------------------------------------------------------------------------

TEST_F(PlateExports, SnapshotsAndStoredImages) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.196"));
    // Eleven bytes: two of marker, "jpeg", a zero and "data". The zero in the middle shows that
    // the image is handled by length and not as text.
    const std::string jpeg = std::string("\xFF\xD8jpeg\0data", 11);
    results_->SetSnapshot(jpeg);
    char a[64], b[64];
    EXPECT_EQ(KxLPRClient_GetSnapImage(handle_, a, sizeof(a)), 11);
    EXPECT_EQ(KxLPRClient_GetSnapImageToBuf(handle_, b, sizeof(b)), 11);
    EXPECT_EQ(std::string(a, 11), jpeg);
    EXPECT_EQ(std::string(b, 11), jpeg);
    // Too small a buffer gives -2, not the general -1, so callers can tell it from a failed
    // snapshot.
    EXPECT_EQ(KxLPRClient_GetSnapImage(handle_, a, 4), -2);
    EXPECT_EQ(KxLPRClient_GetSnapImageToBuf(handle_, a, 4), -2);

    char path[] = "/tmp/kx_snap_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted; the descriptor is closed so that the export can write the
    // file by its path.
    close(fd);
    EXPECT_EQ(KxLPRClient_SaveSnapImageToJpeg(handle_, path), 0);
    FILE* f = fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    char file[64];
    const size_t n = fread(file, 1, sizeof(file), f);
    fclose(f);
    // The file is removed before its contents are compared, so a mismatch leaves nothing behind.
    unlink(path);
    EXPECT_EQ(std::string(file, n), jpeg);

    results_->SetImageById(42, "BYID");
    results_->SetImageByPath("/mnt/a.jpg", "BYPATH");
    char buffer[32];
    // The length is the buffer's capacity on the way in and the image size on the way out. It has
    // to be set again before the second call, because the first leaves 4 in it.
    int length = sizeof(buffer);
    EXPECT_EQ(KxLPRClient_LoadImageById(handle_, 42, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "BYID");
    length = sizeof(buffer);
    EXPECT_EQ(KxLPRClient_LoadImageByPath(handle_, "/mnt/a.jpg", buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "BYPATH");
    EXPECT_EQ(KxLPRClient_SetOutputImageSize(handle_, 15, 2), -1);
}

// ---- Sessions that cannot take the call ------------------------------------------------------

int EveryCall(long h, bool reload_too = true) {
    // Each function once, in table order; the number of those that did not give -1.
    int wrong = 0;
    // Counts the results other than -1, so a return of 0 means that every call was refused. A
    // failure gives only the number of wrong calls, not which they were.
    auto check = [&](int result) { wrong += result != -1; };
    KX_LPRC_VIRTUAL_LOOPS loops;
    KX_LPRC_VIRTUAL_LOOPS_EX loops_ex;
    KX_LPRC_ROI roi;
    KX_LPRC_ROI_EX roi_ex;
    KX_LPRC_PROVINCE_INFO provinces;
    KX_OutputConfigInfo output;
    KX_PLATE_IO_RESULT io[1];
    // Zeroed loop records are valid input, since a count of 0 succeeds on a live session. Their
    // refusal here therefore comes from the session and not from the argument check.
    memset(&loops, 0, sizeof(loops));
    memset(&loops_ex, 0, sizeof(loops_ex));
    memset(&roi, 0, sizeof(roi));
    memset(&roi_ex, 0, sizeof(roi_ex));
    memset(&output, 0, sizeof(output));
    unsigned int u = 0;
    int i = 0, ids[1] = {1}, length = 8;
    bool b = false;
    char text[64] = {0}, in[8] = {0}, out[8] = {0};
    check(KxLPRClient_SetPlateInfoCallBack(h, nullptr, nullptr, 0));
    check(KxLPRClient_SetPlateEnterLeaveCallBack(h, &EnterLeave, nullptr));
    check(KxLPRClient_ForceTrigger(h));
    check(KxLPRClient_ForceTriggerEx(h));
    check(KxLPRClient_SetVirtualLoop(h, &loops));
    check(KxLPRClient_GetVirtualLoop(h, &loops));
    check(KxLPRClient_SetVirtualLoopEx(h, &loops_ex));
    check(KxLPRClient_GetVirtualLoopEx(h, &loops_ex));
    check(KxLPRClient_SetRegionOfInterest(h, &roi));
    check(KxLPRClient_GetRegionOfInterest(h, &roi));
    check(KxLPRClient_SetRegionOfInterestEx(h, &roi_ex));
    check(KxLPRClient_GetRegionOfInterestEx(h, &roi_ex));
    check(KxLPRClient_GetSupportedProvinces(h, &provinces));
    check(KxLPRClient_PresetProvinceIndex(h, 1));
    check(KxLPRClient_SetPlateTrigType(h, 1));
    check(KxLPRClient_GetPlateTrigType(h, &u));
    check(KxLPRClient_SetPlateRecType(h, 1));
    check(KxLPRClient_GetPlateRecType(h, &u));
    check(KxLPRClient_SetIsShowPlateRect(h, 1));
    check(KxLPRClient_SetIsOutputRealTimeResult(h, true));
    check(KxLPRClient_SetTriggerDelay(h, 1));
    check(KxLPRClient_GetTriggerDelay(h, &i));
    check(KxLPRClient_SetOutputConfig(h, &output));
    check(KxLPRClient_GetOutputConfig(h, &output));
    check(KxLPRClient_GetNtpConfig(h, text, 64, &b, &i));
    check(KxLPRClient_SetNtpConfig(h, "srv", true, 1));
    check(KxLPRClient_GetSpecialPlatesCfg(h, text, 64));
    check(KxLPRClient_SetSpecialPlatesCfg(h, text, 2));
    check(KxLPRClient_GetLedComplensating(h, &b, &i, &i, &i, in, 8, out, 8));
    check(KxLPRClient_SetLedComplensating(h, true, 1, 1, 1, in, 8, out, 8));
    check(KxLPRClient_QueryPlateIoResultByIDs(h, ids, io, 1));
    // Reloading is optional because a session without modules answers it with 0, which would count
    // as wrong.
    if (reload_too)
        check(KxLPRClient_ReloadDrawRules(h));
    check(KxLPRClient_SaveSnapImageToJpeg(h, "/tmp/kx_never_written.jpg"));
    check(KxLPRClient_GetSnapImage(h, text, 64));
    check(KxLPRClient_GetSnapImageToBuf(h, text, 64));
    check(KxLPRClient_LoadImageById(h, 1, text, &length));
    check(KxLPRClient_LoadImageByPath(h, "/a", text, &length));
    check(KxLPRClient_SetOutputImageSize(h, 10, 2));
    check(KxLPRClient_SetRoadSiteResultCallBack(h, &RoadSite, nullptr));
    return wrong;
}

TEST_F(PlateExports, UnknownOrDisconnectedSessionsRefuseEveryCall) {
    // Neither 0 nor 424242 belongs to an open session, so no camera is needed for this part.
    EXPECT_EQ(EveryCall(0), 0);
    EXPECT_EQ(EveryCall(424242), 0);

    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.197"));
    // A failing answer here makes the session count as disconnected while its handle remains
    // valid. That takes a moment, so the flag is polled; it starts at 1 so that only a value
    // written by the export can end the wait.
    camera_->SetNetIpAnswer(500, "");
    char flag = 1;
    ASSERT_TRUE(kxtest::WaitUntil(
        [&] { return KxLPRClient_IsConnected(handle_, &flag) == 0 && flag == 0; }));
    // Taken once the session is down, so any request made by the sweep would show up as a
    // difference.
    const size_t requests = cgi_->Count();
    EXPECT_EQ(EveryCall(handle_), 0);
    EXPECT_EQ(cgi_->Count(), requests);
    // The log above covers HTTP only. These counts do the same for the TCP commands: trigger,
    // result subscription and IO query.
    EXPECT_EQ(camera_->framed().CountFrames("trigger"), 0u);
    EXPECT_EQ(camera_->framed().CountFrames("ivsresult"), 0u);
    EXPECT_EQ(camera_->framed().CountFrames("search_io_ctrl"), 0u);
}

// A connected session of a kind without the recognition modules (as video
// cameras and parking-guidance devices are).
class ModulelessDevice : public kxtest::StubDevice {
  public:
    // The base gets an empty address and a connected state. A refusal is then due to the absent
    // modules and not to the connection, and the address export has nothing to return.
    explicit ModulelessDevice(int handle) : StubDevice(handle, std::string(), true) {}
};

TEST_F(PlateExports, ASessionWithoutTheModulesRefusesAllButTheRedraw) {
    // The session is registered by hand, without opening a camera, so the test acquires the handle
    // itself and must also give it back.
    const int handle = kxsdk::session::HandleAllocator::Acquire();
    ASSERT_NE(handle, 0);
    auto device = std::make_shared<ModulelessDevice>(handle);
    ASSERT_TRUE(kxsdk::session::SessionManager::instance()->put_session(handle, device));
    // The reload is left out of the sweep and checked separately below, as it is the one call that
    // succeeds here.
    EXPECT_EQ(EveryCall(handle, false), 0);
    EXPECT_EQ(KxLPRClient_ReloadDrawRules(handle), 0);
    EXPECT_EQ(KxLPRClient_GetSesID(handle, nullptr, 0), -1);
    EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, nullptr, 0), -1);
    char ip[16];
    EXPECT_EQ(KxLPRClient_GetDeviceIP(handle, ip, sizeof(ip)), -1) << "an empty address";
    EXPECT_EQ(KxLPRClient_Close(handle), 0);
    // The handle is released only after Close, so it cannot be handed out again while the session
    // still uses it.
    kxsdk::session::HandleAllocator::Release(handle);
}

}  // namespace
