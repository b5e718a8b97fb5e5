// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "rpc/observer.h"
#include "session/base_hardware_param_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/config_export_fixture.h"

namespace {

using kxtest::Answer;
using kxtest::FakeCameraTable;
using std::chrono::milliseconds;

// The fixture opens its session at this address, and HttpInfoAnswersWithoutARequest expects the
// same text back.
constexpr const char* kAddress = "127.0.0.84";

// Encodes bytes as padded Base64, the form in which texts and colon-separated records travel in
// these requests. Three bytes make four characters; "A" (0x41) is shifted to 0x410000, gives the
// indexes 16 and 16, and becomes "QQ==". Empty input gives an empty string.
std::string B64(const std::string& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes from 0x80 up, as in the GB2312 and UTF-8 texts
        // below, from being sign-extended into the neighbouring bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One byte left over: its 8 bits fill two characters, and two padding signs complete the
    // group.
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left over: 16 bits need three characters, the last with two zero bits at its
        // end, plus one padding sign.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

class HardwareParamExportsTest : public kxtest::ConfigExportTest {
  protected:
    // A fatal assertion in the base SetUp leaves only that function, so it is checked here before
    // a camera is opened on a half-built fixture.
    void SetUp() override {
        ConfigExportTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        OpenCamera(kAddress, keeps_white_list_);
    }
    // Read by SetUp when it opens the camera, so a derived fixture has to change it before calling
    // this class's SetUp.
    bool keeps_white_list_ = false;
};

// A camera that keeps its white list itself (device kind 1).
class HardwareParamKind1Test : public HardwareParamExportsTest {
  protected:
    // The flag comes first: once the base SetUp has run, the camera is open and a change would
    // have no effect.
    void SetUp() override {
        keeps_white_list_ = true;
        HardwareParamExportsTest::SetUp();
    }
};

// One row of the settings table: a label for failure messages, the export to call on a handle, and
// the exact request target it must produce.
struct Setting {
    const char* what;
    std::function<int(long)> call;
    std::string target;
};

TEST_F(HardwareParamExportsTest, SettingsSendTheirPathAndNeedOk) {
    KX_SERIAL_PARAMETER serial = {115200, 0, 8, 1};
    _KX_LPRC_DRAWMODE draw = {1, 0, 1, 1, 0};
    // Most values are sent as decimals ending in ".0", but the LED and lens settings send bare
    // integers and the serial setting appends its port. The size indexes stand for width * 65536 +
    // height: index 0 gives 704 * 65536 + 576 = 46137920. Index 1 is 352 x 288, and indexes
    // outside the table, such as 7 and -1, fall back to it.
    const std::vector<Setting> settings = {
        {"frame rate", [](long h) { return KxLPRClient_SetVideoFrameRate(h, 25); },
         "/vb.htm?framerate=25.0"},
        {"rate control", [](long h) { return KxLPRClient_SetVideoCompressMode(h, 1); },
         "/vb.htm?ratecontrol=1.0"},
        {"bit rate", [](long h) { return KxLPRClient_SetVideoCBR(h, 4096); },
         "/vb.htm?bitrate=4096.0"},
        {"encode type", [](long h) { return KxLPRClient_SetVideoEncodeType(h, 2); },
         "/vb.htm?mainencodetype=2.0"},
        {"quality", [](long h) { return KxLPRClient_SetVideoVBR(h, -3); },
         "/vb.htm?imagequality=-3.0"},
        {"frequency", [](long h) { return KxLPRClient_SetFrequency(h, 50); },
         "/vb.htm?frquency=50.0"},
        {"shutter", [](long h) { return KxLPRClient_SetShutter(h, 7); }, "/vb.htm?shutter=7.0"},
        {"flip", [](long h) { return KxLPRClient_SetFlip(h, 1); }, "/vb.htm?flip=1.0"},
        {"raw size", [](long h) { return KxLPRClient_SetVideoFrameSizeIndexEx(h, 125830200); },
         "/vb.htm?videosizexy=125830200.0"},
        {"size index 0", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, 0); },
         "/vb.htm?videosizexy=46137920.0"},
        {"size index 2", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, 2); },
         "/vb.htm?videosizexy=83886800.0"},
        {"size index 3", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, 3); },
         "/vb.htm?videosizexy=125830200.0"},
        {"size index 1", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, 1); },
         "/vb.htm?videosizexy=23068960.0"},
        {"size index 7", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, 7); },
         "/vb.htm?videosizexy=23068960.0"},
        {"size index -1", [](long h) { return KxLPRClient_SetVideoFrameSizeIndex(h, -1); },
         "/vb.htm?videosizexy=23068960.0"},
        {"picture", [](long h) { return KxLPRClient_SetVideoPara(h, 1, 2, 3, -4); },
         "/vb.htm?brightness=1.0&contrast=2.0&saturation=3.0&sharpness=-4.0"},
        {"led level", [](long h) { return KxLPRClient_SetLEDLightLevel(h, 7); },
         "/vb.htm?ledlight=7"},
        {"led mode 0", [](long h) { return KxLPRClient_SetLEDLightControlMode(h, KX_LED_CTRL_0); },
         "/vb.htm?ledswitch=0"},
        {"led mode 3", [](long h) { return KxLPRClient_SetLEDLightControlMode(h, KX_LED_CTRL_3); },
         "/vb.htm?ledswitch=3"},
        {"lens 4", [](long h) { return KxLPRClient_CtrlLens(h, KX_LENS_OPT_4); },
         "/vb.htm?focusandzoom=4"},
        {"lens 0", [](long h) { return KxLPRClient_CtrlLens(h, KX_LENS_OPT_0); },
         "/vb.htm?focusandzoom=0"},
        {"fast focus", [](long h) { return KxLPRClient_DoFastFocus(h); }, "/vb.htm?autofocus"},
        {"draw mode", [&draw](long h) { return KxLPRClient_SetDrawMode(h, &draw); },
         "/vb.htm?setdrawmodel1=" + B64("1:0:1:1:0") + ".0"},
        {"serial port 1",
         [&serial](long h) { return KxLPRClient_SetSerialParameter(h, 1, &serial); },
         "/vb.htm?uart=MTE1MjAwOjA6ODox.1"},
        {"serial port -2",
         [&serial](long h) { return KxLPRClient_SetSerialParameter(h, -2, &serial); },
         "/vb.htm?uart=MTE1MjAwOjA6ODox.-2"},
    };
    // Success needs both status 200 and an "OK" body. Each row is therefore called three times:
    // accepted, refused by the body, and refused by the status although the body says "OK".
    for (const Setting& s : settings) {
        Accept(s.target);
        EXPECT_EQ(s.call(handle_), 0) << s.what;
        EXPECT_EQ(Sent(), std::vector<std::string>{s.target}) << s.what;
        table().SetCgi(s.target, 200, "ERR\n");
        EXPECT_EQ(s.call(handle_), -1) << s.what;
        table().SetCgi(s.target, 500, "OK\n");
        EXPECT_EQ(s.call(handle_), -1) << s.what;
        // Sent() hands over the logged requests and empties the log. This call drops the two
        // failed attempts so that the next row sees only its own request.
        Sent();
    }
}

TEST_F(HardwareParamExportsTest, RefusedInputSendsNothing) {
    // One above the 115200 that the settings test sends successfully, so an unlisted speed is
    // refused even when it is close to a valid one.
    KX_SERIAL_PARAMETER bad_serial = {115201, 0, 8, 1};
    KX_LPRC_OSD_Param bad_osd;
    // All other fields are zero, which leaves the date format as the field under test; SampleOsd
    // shows that 2 is still accepted.
    std::memset(&bad_osd, 0, sizeof bad_osd);
    bad_osd.dateformat = 3;
    int value = 0;
    // One byte over the 180 that the DeviceName test sends successfully.
    const std::string long_name(181, 'n');
    const std::vector<std::pair<const char*, std::function<int(long)>>> calls = {
        {"lens 5", [](long h) { return KxLPRClient_CtrlLens(h, static_cast<KX_LENS_OPT>(5)); }},
        {"lens -1", [](long h) { return KxLPRClient_CtrlLens(h, static_cast<KX_LENS_OPT>(-1)); }},
        {"led mode 4",
         [](long h) { return KxLPRClient_SetLEDLightControlMode(h, static_cast<KX_LED_CTRL>(4)); }},
        {"led mode -1",
         [](long h) {
             return KxLPRClient_SetLEDLightControlMode(h, static_cast<KX_LED_CTRL>(-1));
         }},
        {"serial", [&](long h) { return KxLPRClient_SetSerialParameter(h, 0, &bad_serial); }},
        {"serial null", [](long h) { return KxLPRClient_SetSerialParameter(h, 0, nullptr); }},
        {"serial read null", [](long h) { return KxLPRClient_GetSerialParameter(h, 0, nullptr); }},
        {"osd", [&](long h) { return KxLPRClient_SetOsdParam(h, &bad_osd); }},
        {"osd null", [](long h) { return KxLPRClient_SetOsdParam(h, nullptr); }},
        {"osd read null", [](long h) { return KxLPRClient_GetOsdParam(h, nullptr); }},
        {"draw null", [](long h) { return KxLPRClient_SetDrawMode(h, nullptr); }},
        {"draw read null", [](long h) { return KxLPRClient_GetDrawMode(h, nullptr); }},
        {"empty name", [](long h) { return KxLPRClient_SetDeviceName(h, ""); }},
        {"null name", [](long h) { return KxLPRClient_SetDeviceName(h, nullptr); }},
        {"long name", [&](long h) { return KxLPRClient_SetDeviceName(h, long_name.c_str()); }},
        {"name read null", [](long h) { return KxLPRClient_GetDeviceName(h, nullptr); }},
        {"frame rate null", [](long h) { return KxLPRClient_GetVideoFrameRate(h, nullptr); }},
        {"size null", [](long h) { return KxLPRClient_GetVideoFrameSizeIndex(h, nullptr); }},
        {"raw size null", [](long h) { return KxLPRClient_GetVideoFrameSizeIndexEx(h, nullptr); }},
        {"cbr second null", [&](long h) { return KxLPRClient_GetVideoCBR(h, &value, nullptr); }},
        {"cbr first null", [&](long h) { return KxLPRClient_GetVideoCBR(h, nullptr, &value); }},
        {"flip null", [](long h) { return KxLPRClient_GetFlip(h, nullptr); }},
        {"picture null",
         [&](long h) { return KxLPRClient_GetVideoPara(h, &value, &value, &value, nullptr); }},
        {"led status null",
         [&](long h) { return KxLPRClient_GetLEDLightStatus(h, &value, nullptr); }},
        {"led mode null", [](long h) { return KxLPRClient_GetLEDLightControlMode(h, nullptr); }},
        {"denoise null", [&](long h) { return KxLPRClient_GetDenoise(h, nullptr, &value); }},
        {"hw info null", [](long h) { return KxLPRClient_GetHwInfoData(h, nullptr, 64); }},
    };
    // The camera would answer any HTTP request favourably, so a -1 below can only come from a
    // check made before sending.
    table().SetCgiPrefix("/", 200, "OK\nvalue=1\n");
    table().SetCommand("get_denoise", "{\"cmd\":\"get_denoise\",\"state_code\":200}");
    for (const auto& c : calls) {
        EXPECT_EQ(c.second(handle_), -1) << c.first;
        EXPECT_TRUE(Sent().empty()) << c.first;
    }
    // Sent() covers only HTTP requests, so the command that travels as a frame is counted
    // separately.
    EXPECT_EQ(camera_->framed().CountFrames("get_denoise"), 0u);
}

// One row of the read table. zero_without_number tells what an answer that is not a number does to
// the output: true means it becomes 0, false means it keeps its old value. Both count as success.
struct Reading {
    const char* what;
    std::function<int(long, int*)> call;
    std::string target;
    bool zero_without_number;
};

TEST_F(HardwareParamExportsTest, SingleValueReads) {
    // GetVideoCBR insists on a second pointer but leaves its target alone; the check after the
    // loop relies on this 5.
    int spare = 5;
    const std::vector<Reading> reads = {
        {"frame rate", KxLPRClient_GetVideoFrameRate, "/vb.htm?paratest=framerate.0", false},
        {"rate control", KxLPRClient_GetVideoCompressMode, "/vb.htm?paratest=ratecontrol.0", false},
        {"bit rate", [&spare](long h, int* v) { return KxLPRClient_GetVideoCBR(h, v, &spare); },
         "/vb.htm?paratest=bitrate.0", false},
        {"encode type", KxLPRClient_GetVideoEncodeType, "/vb.htm?paratest=mainencodetype.0", true},
        {"quality", KxLPRClient_GetVideoVBR, "/vb.htm?paratest=imagequality.0", true},
        {"frequency", KxLPRClient_GetFrequency, "/vb.htm?paratest=frquency.0", false},
        {"shutter", KxLPRClient_GetShutter, "/vb.htm?paratest=shutter.0", false},
        {"flip", KxLPRClient_GetFlip, "/vb.htm?paratest=flip.0", false},
        {"raw size", KxLPRClient_GetVideoFrameSizeIndexEx, "/vb.htm?paratest=videosizexy.0", true},
        {"led mode",
         [](long h, int* v) {
             // The cast lets the enum output share the int* signature of the other rows, so the
             // same answers can be tried on it.
             return KxLPRClient_GetLEDLightControlMode(h, reinterpret_cast<KX_LED_CTRL*>(v));
         },
         "/vb.htm?paratest=ledswitch", true},
    };
    for (const Reading& r : reads) {
        int out = 42;
        // A negative number passes through unchanged, so these reads apply no range check, not
        // even for the LED mode.
        table().SetCgiRead(r.target, {"-17"});
        EXPECT_EQ(r.call(handle_, &out), 0) << r.what;
        EXPECT_EQ(out, -17) << r.what;
        EXPECT_EQ(Sent(), std::vector<std::string>{r.target}) << r.what;

        out = 42;
        table().SetCgiRead(r.target, {"n/a"});
        EXPECT_EQ(r.call(handle_, &out), 0) << r.what;
        EXPECT_EQ(out, r.zero_without_number ? 0 : 42) << r.what;

        out = 42;
        // Two values for a single question are an error, not a case of taking the first.
        table().SetCgiRead(r.target, {"1", "2"});
        EXPECT_EQ(r.call(handle_, &out), -1) << r.what;
        // The value is present but the "OK" line is missing, so the reply is refused. The check on
        // 42 after it covers both failures.
        table().SetCgi(r.target, 200, "value=1\n");
        EXPECT_EQ(r.call(handle_, &out), -1) << r.what;
        EXPECT_EQ(out, 42) << r.what;
        Sent();
    }
    EXPECT_EQ(spare, 5);  // required, never written
}

TEST_F(HardwareParamExportsTest, FrameSizeReads) {
    // The three size calls read the same packed number and differ only in how they present it: as
    // an index, raw, or as width and height.
    const std::string target = "/vb.htm?paratest=videosizexy.0";
    struct Case {
        const char* value;
        int index;
        int raw;
        int width;
        int height;
    } cases[] = {
        {"46137920", 0, 46137920, 704, 576},
        {"83886800", 2, 83886800, 1280, 720},
        {"125830200", 3, 125830200, 1920, 1080},
        {"83886960", 1, 83886960, 352, 288},
        {"0", 1, 0, 352, 288},
        {"none", 1, 0, 352, 288},
    };
    // The index and the dimensions come from a lookup of known sizes, not from splitting the
    // number. 83886960 would split into 1280 x 880, yet it reports index 1 and 352 x 288, while
    // the raw call still returns it unchanged. A text without a number reads as 0 and takes the
    // same fallback.
    for (const Case& c : cases) {
        table().SetCgiRead(target, {c.value});
        int index = -5, raw = -5, width = 0, height = 0;
        EXPECT_EQ(KxLPRClient_GetVideoFrameSizeIndex(handle_, &index), 0);
        EXPECT_EQ(index, c.index) << c.value;
        EXPECT_EQ(KxLPRClient_GetVideoFrameSizeIndexEx(handle_, &raw), 0);
        EXPECT_EQ(raw, c.raw) << c.value;
        EXPECT_EQ(KxLPRClient_GetVideoFrameSize(handle_, &width, &height), 0);
        EXPECT_EQ(width, c.width) << c.value;
        EXPECT_EQ(height, c.height) << c.value;
    }
    table().SetCgi(target, 404, "");
    int width = 11, height = 12;
    // When the request fails there is no fallback to 352 x 288: the outputs keep 11 and 12.
    EXPECT_EQ(KxLPRClient_GetVideoFrameSize(handle_, &width, &height), -1);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 12);
}

TEST_F(HardwareParamExportsTest, PictureReadNeedsAllFourValues) {
    const std::string target =
        "/vb.htm?paratest=brightness.0&paratest=contrast.0&paratest=saturation.0&"
        "paratest=sharpness.0";
    int b = 1, c = 2, s = 3, p = 4;
    // Three values for four questions: the whole read fails, and no value is stored, not even the
    // three that arrived.
    table().SetCgiRead(target, {"10", "20", "30"});
    EXPECT_EQ(KxLPRClient_GetVideoPara(handle_, &b, &c, &s, &p), -1);
    // Folds the four outputs into one number, 1000 + 200 + 30 + 4, so that a change to any one of
    // them shows.
    EXPECT_EQ(b * 1000 + c * 100 + s * 10 + p, 1234);
    table().SetCgiRead(target, {"10", "x", "30", "-40"});
    EXPECT_EQ(KxLPRClient_GetVideoPara(handle_, &b, &c, &s, &p), 0);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 2);  // no number: unchanged
    EXPECT_EQ(s, 30);
    EXPECT_EQ(p, -40);
    // One request carries all four questions, and the answers are matched to them by position.
    EXPECT_EQ(Sent(), (std::vector<std::string>{target, target}));
}

TEST_F(HardwareParamExportsTest, SerialRead) {
    const std::string target = "/vb.htm?paratest=uart.2";
    struct Case {
        // The text as it stands before Base64; the loop encodes it to build the camera's answer.
        std::string decoded;
        int rc;
        KX_SERIAL_PARAMETER expected;
    } cases[] = {
        {"9600:0:8:1", 0, {9600, 0, 8, 1}},
        {"9600:0:8", -1, {-1, -1, -1, -1}},
        {"9600:0:8:1:5", -1, {-1, -1, -1, -1}},
        {"9600:0:x:1", -1, {9600, 0, -1, -1}},  // the fields before the bad one stay
        {"", -1, {-1, -1, -1, -1}},
        {"70000:9:1:0", 0, {70000, 9, 1, 0}},  // the camera's values are not checked
    };
    // A wrong number of fields is refused before anything is stored. With the right number, fields
    // are stored from left to right, so "9600:0:x:1" leaves 9600 and 0 behind and stops at the x.
    for (const Case& c : cases) {
        table().SetCgiRead(target, {B64(c.decoded)});
        // Starting from -1 shows exactly which fields were written when the whole record is
        // compared.
        KX_SERIAL_PARAMETER got = {-1, -1, -1, -1};
        EXPECT_EQ(KxLPRClient_GetSerialParameter(handle_, 2, &got), c.rc) << c.decoded;
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.decoded;
    }
}

// Builds the record that the OSD write test sends. The coordinates differ from one another so that
// a mix-up of two positions would change the request.
KX_LPRC_OSD_Param SampleOsd() {
    KX_LPRC_OSD_Param o;
    std::memset(&o, 0, sizeof o);
    o.datestampenable = 1;
    o.dateformat = 2;
    o.datex = 100;
    o.datey = 50;
    o.timestampenable = 0;
    o.tstampformat = 1;
    o.timex = 3;
    o.timey = 4;
    o.logoenable = 5;
    // Negative on purpose: packed into the upper 16 bits it becomes 0xFFFF and makes the whole
    // position negative.
    o.logox = -1;
    o.logoy = 7;
    o.textenable = 1;
    o.textx = 8;
    o.texty = 9;
    // Copies five bytes without a terminator; the NUL comes from the memset above. The text is
    // GB2312, the encoding in which callers pass it.
    std::memcpy(o.overlaytext,
                "\xb2\xe2\xca\xd4"
                "A",
                5);
    return o;
}

TEST_F(HardwareParamExportsTest, OsdSettingTravelsAsTwelveItems) {
    KX_LPRC_OSD_Param o = SampleOsd();
    // The same text in UTF-8. The export has to convert from GB2312 before it encodes, since the
    // camera is sent UTF-8.
    const std::string text =
        B64("\xe6\xb5\x8b\xe8\xaf\x95"
            "A");
    // Each position packs x * 65536 + y into one signed 32-bit number: the text at 8, 9 gives
    // 524288 + 9 = 524297, the date at 100, 50 gives 6553650, and the logo at -1, 7 gives
    // 0xFFFF0007, written as -65529.
    const std::string target =
        "/vb.htm?datestampenable=1.0&timestampenable=0.0&logoenable=5.0&logoposition=" +
        std::to_string(static_cast<int32_t>(0xFFFF0007u)) +
        ".0&textenable=1.0&textposition=524297.0&overlaytext=" + text +
        ".0&detailinfo=1.0&dateformat=2.0&dateposition=6553650.0&tstampformat=1.0&"
        "timeposition=196612.0";
    Accept(target);
    EXPECT_EQ(KxLPRClient_SetOsdParam(handle_, &o), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{target});

    std::memset(o.overlaytext, 0, sizeof o.overlaytext);
    // An empty text is still sent, as an item with nothing before its ".0" suffix, so an old text
    // on the camera can be cleared.
    const std::string empty_text =
        "/vb.htm?datestampenable=1.0&timestampenable=0.0&logoenable=5.0&logoposition=" +
        std::to_string(static_cast<int32_t>(0xFFFF0007u)) +
        ".0&textenable=1.0&textposition=524297.0&overlaytext=.0&detailinfo=1.0&dateformat=2.0&"
        "dateposition=6553650.0&tstampformat=1.0&timeposition=196612.0";
    Accept(empty_text);
    EXPECT_EQ(KxLPRClient_SetOsdParam(handle_, &o), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{empty_text});

    // A full 64-byte text without NUL is read to its width; a text that is
    // not GB2312 is refused.
    std::memset(o.overlaytext, 'a', sizeof o.overlaytext);
    // A prefix match is enough here because only the text item is examined afterwards.
    table().SetCgiPrefix("/vb.htm?datestampenable=", 200, "OK\n");
    EXPECT_EQ(KxLPRClient_SetOsdParam(handle_, &o), 0);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("&overlaytext=" + B64(std::string(64, 'a')) + ".0&"), std::string::npos);
    // The third byte copied is the literal's NUL. It ends the text after the two invalid bytes,
    // ahead of the remaining letters.
    std::memcpy(o.overlaytext, "\xff\xff", 3);
    EXPECT_EQ(KxLPRClient_SetOsdParam(handle_, &o), -1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(HardwareParamExportsTest, OsdRead) {
    const std::string target =
        "/vb.htm?paratest=datestampenable.0&paratest=timestampenable.0&paratest=logoenable.0&"
        "paratest=logoposition.0&paratest=textenable.0&paratest=textposition.0&"
        "paratest=overlaytext.0&paratest=dateformat.0&paratest=dateposition.0&"
        "paratest=tstampformat.0&paratest=timeposition.0";
    // The answers stand in the order of the questions in the target, since the read assigns them
    // by position. There are eleven, not twelve: detailinfo is written but not asked for.
    std::vector<std::string> values = {"1",
                                       "0",
                                       "261",
                                       "-65529",
                                       "1",
                                       "524297",
                                       B64("\xe6\xb5\x8b\xe8\xaf\x95"
                                           "A"),
                                       "2",
                                       "6553650",
                                       "1",
                                       "196612"};
    table().SetCgiRead(target, values);
    KX_LPRC_OSD_Param o;
    // Filling the record with 0xEE first shows that the fields checked below are really written
    // and not just zero by chance.
    std::memset(&o, 0xEE, sizeof o);
    EXPECT_EQ(KxLPRClient_GetOsdParam(handle_, &o), 0);
    EXPECT_EQ(o.datestampenable, 1);
    EXPECT_EQ(o.timestampenable, 0);
    EXPECT_EQ(o.logoenable, 5);  // the low byte of 261
    // The upper half of -65529 is read as unsigned, so an x written as -1 comes back as 65535.
    EXPECT_EQ(o.logox, 65535);
    EXPECT_EQ(o.logoy, 7);
    EXPECT_EQ(o.textenable, 1);
    EXPECT_EQ(o.textx, 8);
    EXPECT_EQ(o.texty, 9);
    EXPECT_STREQ(o.overlaytext,
                 "\xb2\xe2\xca\xd4"
                 "A");
    EXPECT_EQ(o.dateformat, 2);
    EXPECT_EQ(o.datex, 100);
    EXPECT_EQ(o.datey, 50);
    EXPECT_EQ(o.tstampformat, 1);
    EXPECT_EQ(o.timex, 3);
    EXPECT_EQ(o.timey, 4);
    EXPECT_EQ(Sent(), std::vector<std::string>{target});

    // A text that does not convert leaves the text empty and still succeeds; an
    // over-long one is cut to 63 bytes.
    values[6] = B64("\xff\xfe");
    table().SetCgiRead(target, values);
    EXPECT_EQ(KxLPRClient_GetOsdParam(handle_, &o), 0);
    EXPECT_STREQ(o.overlaytext, "");
    values[6] = B64(std::string(100, 'z'));
    table().SetCgiRead(target, values);
    EXPECT_EQ(KxLPRClient_GetOsdParam(handle_, &o), 0);
    // The field holds 64 bytes, so 63 characters leave room for the NUL.
    EXPECT_EQ(std::string(o.overlaytext), std::string(63, 'z'));

    // Ten values: failed, and the record is all zero.
    values.pop_back();
    table().SetCgiRead(target, values);
    std::memset(&o, 0xEE, sizeof o);
    EXPECT_EQ(KxLPRClient_GetOsdParam(handle_, &o), -1);
    const KX_LPRC_OSD_Param zero = {};
    EXPECT_EQ(std::memcmp(&o, &zero, sizeof o), 0);
}

TEST_F(HardwareParamExportsTest, DrawModeReadTakesFourSwitches) {
    const std::string target = "/vb.htm?paratest=drawmode.0";
    struct Case {
        std::string decoded;
        int rc;
        _KX_LPRC_DRAWMODE expected;
    } cases[] = {
        {"1:0:1:1", 0, {1, 0, 1, 1, 0}},
        {"1:0:1:257:9", 0, {1, 0, 1, 1, 0}},  // low bytes; a fifth switch is not read
        {"1:0:1", -1, {7, 7, 7, 7, 7}},
        {"", -1, {7, 7, 7, 7, 7}},
    };
    // Each switch keeps only its low byte, so 257 = 256 + 1 reads as 1. The fifth field becomes 0
    // on success, whatever the camera sent for it, and a refused answer leaves all the sevens in
    // place.
    for (const Case& c : cases) {
        table().SetCgiRead(target, {B64(c.decoded)});
        _KX_LPRC_DRAWMODE got = {7, 7, 7, 7, 7};
        EXPECT_EQ(KxLPRClient_GetDrawMode(handle_, &got), c.rc) << c.decoded;
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.decoded;
    }
}

TEST_F(HardwareParamKind1Test, DrawModeReadTakesFiveSwitches) {
    const std::string target = "/vb.htm?paratest=drawmode.0";
    _KX_LPRC_DRAWMODE got = {7, 7, 7, 7, 7};
    table().SetCgiRead(target, {B64("1:0:1:1")});
    // The four switches that satisfy the other kind of camera are too few here, so the same answer
    // is an error.
    EXPECT_EQ(KxLPRClient_GetDrawMode(handle_, &got), -1);
    table().SetCgiRead(target, {B64("1:0:1:1:1")});
    EXPECT_EQ(KxLPRClient_GetDrawMode(handle_, &got), 0);
    const _KX_LPRC_DRAWMODE expected = {1, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
}

TEST_F(HardwareParamExportsTest, DeviceName) {
    // The UTF-8 form of the name. The caller's side uses GB2312 in both directions, and the
    // exports convert on the way out and on the way in.
    const std::string utf8 = "\xe6\xb5\x8b\xe8\xaf\x95-1";
    const std::string set = "/vb.htm?title=" + B64(utf8);
    Accept(set);
    EXPECT_EQ(KxLPRClient_SetDeviceName(handle_, "\xb2\xe2\xca\xd4-1"), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{set});
    // The longest name accepted; the refused-input test uses 181. It is plain ASCII, so its length
    // is the same in both encodings.
    const std::string longest(180, 'n');
    Accept("/vb.htm?title=" + B64(longest));
    EXPECT_EQ(KxLPRClient_SetDeviceName(handle_, longest.c_str()), 0);
    Sent();

    const std::string get = "/vb.htm?paratest=title";
    char name[300];
    table().SetCgiRead(get, {B64(utf8)});
    EXPECT_EQ(KxLPRClient_GetDeviceName(handle_, name), 0);
    EXPECT_STREQ(name, "\xb2\xe2\xca\xd4-1");

    // At most 255 bytes and a NUL, never half a character.
    std::string gb_long = std::string(254, 'a');
    std::string utf8_long = gb_long + "\xe6\xb5\x8b";
    table().SetCgiRead(get, {B64(utf8_long)});
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(KxLPRClient_GetDeviceName(handle_, name), 0);
    EXPECT_EQ(std::string(name), gb_long);
    // The NUL lands at index 254, and the byte behind it keeps its filling: nothing is written
    // past the terminator.
    EXPECT_EQ(name[255], 'x');

    std::strcpy(name, "kept");
    // An empty title and one that is not valid UTF-8 are both failures that keep the caller's
    // buffer, whereas the OSD read accepts a bad text and returns it empty.
    for (const std::string& value : {std::string(), B64("\xff\xfe")}) {
        table().SetCgiRead(get, {value});
        EXPECT_EQ(KxLPRClient_GetDeviceName(handle_, name), -1);
        EXPECT_STREQ(name, "kept");
    }
}

TEST_F(HardwareParamExportsTest, LedReads) {
    struct Case {
        const char* value;
        int high;
        int low;
    } cases[] = {{"65539", 1, 3}, {"-1", 65535, 65535}, {"x", 0, 0}, {"131072", 2, 0}};
    // The status packs two 16-bit halves: 65539 = 1 * 65536 + 3 gives 1 and 3, and 131072 gives 2
    // and 0. With -1 all bits are set, so both halves read 65535 and not -1. A text without a
    // number counts as 0.
    for (const Case& c : cases) {
        table().SetCgiRead("/vb.htm?paratest=ledlight", {c.value});
        int high = -9, low = -9;
        EXPECT_EQ(KxLPRClient_GetLEDLightStatus(handle_, &high, &low), 0) << c.value;
        EXPECT_EQ(high, c.high) << c.value;
        EXPECT_EQ(low, c.low) << c.value;
    }
    // One request per case, so both halves come from a single read.
    EXPECT_EQ(Sent().size(), 4u);
    table().SetCgi("/vb.htm?paratest=ledlight", 200, "ERR\n");
    int high = -9, low = -9;
    EXPECT_EQ(KxLPRClient_GetLEDLightStatus(handle_, &high, &low), -1);
    EXPECT_EQ(high, -9);
}

TEST_F(HardwareParamExportsTest, Denoise) {
    // The state code is 500 on purpose: reading the denoise setting does not look at it and takes
    // the values from the body.
    table().SetCommand("get_denoise",
                       "{\"cmd\":\"get_denoise\",\"state_code\":500,\"body\":{\"mode\":2,"
                       "\"strength\":7}}");
    int mode = -1, strength = -1;
    EXPECT_EQ(KxLPRClient_GetDenoise(handle_, &mode, &strength), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(strength, 7);
    std::vector<std::string> sent = table().CommandBodies("get_denoise");
    ASSERT_EQ(sent.size(), 1u);
    Json::Value request;
    ASSERT_TRUE(common::JsonParse(sent[0], request));
    EXPECT_EQ(common::JsonIntOr(request, "id", 0), 12345);

    // The reply is matched by its cmd field, so a body that belongs to another command is refused
    // even though it holds a mode.
    table().SetCommand("get_denoise", "{\"cmd\":\"set_denoise\",\"body\":{\"mode\":1}}");
    EXPECT_EQ(KxLPRClient_GetDenoise(handle_, &mode, &strength), -1);
    table().SetCommand("get_denoise", Answer::NoReply());
    EXPECT_EQ(KxLPRClient_GetDenoise(handle_, &mode, &strength), -1);

    // Setting does depend on the state code, which may arrive as a number or as a string of
    // digits.
    struct Case {
        std::string reply;
        int rc;
    } cases[] = {
        {"{\"cmd\":\"set_denoise\",\"state_code\":200}", 0},
        {"{\"cmd\":\"set_denoise\",\"state_code\":\"200\"}", 0},
        {"{\"cmd\":\"set_denoise\",\"state_code\":500}", -1},
    };
    for (const Case& c : cases) {
        table().SetCommand("set_denoise", c.reply);
        // The arguments -3 and 99 are forwarded as they are; the body check at the end finds both
        // unchanged.
        EXPECT_EQ(KxLPRClient_SetDenoise(handle_, -3, 99), c.rc) << c.reply;
    }
    sent = table().CommandBodies("set_denoise");
    ASSERT_EQ(sent.size(), 3u);
    ASSERT_TRUE(common::JsonParse(sent[0], request));
    // Setting sends its id as a string, while reading sends a number, so the two requests are
    // parsed differently.
    std::string id;
    EXPECT_TRUE(common::JsonGetString(request, "id", id));
    EXPECT_EQ(id, "132156");
    const Json::Value* body = common::JsonGetObject(request, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(common::JsonIntOr(*body, "mode", 0), -3);
    EXPECT_EQ(common::JsonIntOr(*body, "strength", 0), 99);
}

TEST_F(HardwareParamExportsTest, AutoFocusIsACommandNotAwaited) {
    // No answer is scripted: the call returns once the frame is written.
    EXPECT_EQ(KxLPRClient_DoAutoFocus(handle_), 0);
    // Since the call returns without an answer, the frame may still be on its way to the camera
    // and has to be awaited before it is read.
    ASSERT_TRUE(camera_->framed().WaitForFrames("auto_focus", 1, milliseconds(3000)));
    Json::Value request;
    ASSERT_TRUE(common::JsonParse(table().CommandBodies("auto_focus")[0], request));
    EXPECT_EQ(common::JsonIntOr(request, "id", 0), 12345);
    EXPECT_TRUE(Sent().empty());
}

// A camera of kind 1 gets the same export as an HTTP request whose "OK" is awaited, so here,
// unlike with the framed command, a refusal reaches the caller.
TEST_F(HardwareParamKind1Test, AutoFocusIsACgiCommand) {
    // The spelling of this target is part of what the test pins down; correcting it on one side
    // only would break the match.
    Accept("/vb.htm?autofocusatfterzoom");
    EXPECT_EQ(KxLPRClient_DoAutoFocus(handle_), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"/vb.htm?autofocusatfterzoom"});
    table().SetCgi("/vb.htm?autofocusatfterzoom", 200, "ERR");
    EXPECT_EQ(KxLPRClient_DoAutoFocus(handle_), -1);
    EXPECT_EQ(camera_->framed().CountFrames("auto_focus"), 0u);
}

TEST_F(HardwareParamExportsTest, CleanFlashNeedsStatus200Only) {
    // An empty body is enough with status 200, and an "OK" does not rescue a 500. The ordinary
    // settings need both.
    table().SetCgi("/vb.htm?releasediskallpic", 200, "");
    EXPECT_EQ(KxLPRClient_CleanFlash(handle_), 0);
    table().SetCgi("/vb.htm?releasediskallpic", 500, "OK");
    EXPECT_EQ(KxLPRClient_CleanFlash(handle_), -1);
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"/vb.htm?releasediskallpic", "/vb.htm?releasediskallpic"}));
}

TEST_F(HardwareParamExportsTest, RecycleControlLooksFor200InTheReply) {
    struct Case {
        int status;
        std::string body;
        int rc;
    } cases[] = {{200, "{\"state\":200}", 0},
                 {500, "state 200", 0},
                 {200, "", -1},
                 {200, "{\"state\":500}", -1}};
    // Only the reply's text decides: "state 200" succeeds despite HTTP status 500, and an empty
    // body fails despite status 200.
    for (const Case& c : cases) {
        table().SetPost("/getvoiceinfo.php", "AVS_RECYCLE_CONTROL", c.status, c.body);
        EXPECT_EQ(KxLPRClient_SetRecycleControl(handle_, -4), c.rc) << c.body;
        // The full request records are needed for the POST body, so the log is read and cleared by
        // hand instead of through Sent().
        auto requests = table().Requests();
        table().ClearLog();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/getvoiceinfo.php?channel=0");
        EXPECT_EQ(requests[0].body, "{\"type\":\"AVS_RECYCLE_CONTROL\",\"body\":{\"control\":-4}}");
    }
}

TEST_F(HardwareParamExportsTest, HwInfoDataBufferRules) {
    const std::string reply = "{\"type\":\"get_device_info\",\"sn\":\"X1\"}";
    table().SetPost("/systemjson.php", "get_device_info", 200, reply);
    const int n = static_cast<int>(reply.size());
    std::vector<char> buffer(reply.size() + 8, 'x');
    // A buffer of exactly n bytes has no room for the NUL. The result is -2, distinct from the -1
    // of a failed request, and nothing is copied, not even a shortened text.
    EXPECT_EQ(KxLPRClient_GetHwInfoData(handle_, buffer.data(), n), -2);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(KxLPRClient_GetHwInfoData(handle_, buffer.data(), 0), -2);
    // The return value is the length without the NUL, so n + 1 bytes of room yield n.
    EXPECT_EQ(KxLPRClient_GetHwInfoData(handle_, buffer.data(), n + 1), n);
    EXPECT_EQ(std::string(buffer.data()), reply);
    auto requests = table().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "/systemjson.php");
    EXPECT_EQ(requests[0].body, "{\"type\":\"get_device_info\"}");

    table().SetPost("/systemjson.php", "get_device_info", 404, reply);
    EXPECT_EQ(KxLPRClient_GetHwInfoData(handle_, buffer.data(), n + 1), -1);
}

TEST_F(HardwareParamExportsTest, HttpInfoAnswersWithoutARequest) {
    char address[32];
    int port = 0;
    // Address and port come from what the session already knows, so the call works without asking
    // the camera.
    EXPECT_EQ(KxLPRClient_YELTGetHttpInfo(handle_, address, sizeof address, &port), 0);
    EXPECT_STREQ(address, kAddress);
    EXPECT_EQ(port, camera_->http_port());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(HardwareParamExportsTest, ClosedSessionGivesMinusOneWithoutTraffic) {
    ASSERT_EQ(KxLPRClient_Close(handle_), 0);
    const long closed = handle_;
    // The session is already closed, so the fixture's handle is cleared and only the local copy is
    // used from here on.
    handle_ = 0;
    // The camera would still answer favourably, so each -1 must come from the missing session and
    // not from a failed request.
    table().SetCgiPrefix("/", 200, "OK\nvalue=1\n");
    int a = 0, b = 0, c = 0, d = 0;
    char name[256];
    KX_SERIAL_PARAMETER serial = {9600, 0, 8, 1};
    EXPECT_EQ(KxLPRClient_CleanFlash(closed), -1);
    EXPECT_EQ(KxLPRClient_DoAutoFocus(closed), -1);
    EXPECT_EQ(KxLPRClient_DoFastFocus(closed), -1);
    EXPECT_EQ(KxLPRClient_SetFlip(closed, 1), -1);
    EXPECT_EQ(KxLPRClient_GetFlip(closed, &a), -1);
    EXPECT_EQ(KxLPRClient_GetVideoFrameSize(closed, &a, &b), -1);
    EXPECT_EQ(KxLPRClient_GetVideoPara(closed, &a, &b, &c, &d), -1);
    EXPECT_EQ(KxLPRClient_SetSerialParameter(closed, 0, &serial), -1);
    EXPECT_EQ(KxLPRClient_GetDeviceName(closed, name), -1);
    EXPECT_EQ(KxLPRClient_GetLEDLightStatus(closed, &a, &b), -1);
    EXPECT_EQ(KxLPRClient_SetDenoise(closed, 1, 1), -1);
    EXPECT_EQ(KxLPRClient_GetHwInfoData(closed, name, sizeof name), -1);
    EXPECT_EQ(KxLPRClient_SetRecycleControl(closed, 1), -1);
    EXPECT_TRUE(Sent().empty());
    // SetDenoise travels as a frame and would not show up in Sent(), so it gets its own check.
    EXPECT_EQ(camera_->framed().CountFrames("set_denoise"), 0u);
}

// A stub whose only useful property is the type name given to its base; the handlers do nothing
// because the test never feeds it data.
class NamedObserver : public kxsdk::rpc::Observer {
  public:
    explicit NamedObserver(const std::string& type) : kxsdk::rpc::Observer(type) {}
    void on_data(const char*, uint32_t, void*) override {}
    void on_event(kxsdk::rpc::RpcEvent) override {}
};

TEST_F(HardwareParamExportsTest, ModuleOutlivingItsSessionSendsNothing) {
    auto device = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(
        kxsdk::session::SessionManager::instance()->get_session(handle_));
    ASSERT_NE(device, nullptr);
    // The module files its export observer when it is made.
    EXPECT_FALSE(device->RegsiterObserver(std::make_shared<NamedObserver>("para_export")));
    std::shared_ptr<kxsdk::session::BaseHardwareParamModule> module =
        device->GetHardwareParamModule();
    ASSERT_NE(module, nullptr);
    // The test gives up its own reference first, so that it holds only the module while Close ends
    // the session.
    device.reset();
    ASSERT_EQ(KxLPRClient_Close(handle_), 0);
    handle_ = 0;
    table().SetCgiPrefix("/", 200, "OK\nvalue=1\n");
    int value = 0;
    // The module is still a valid object but has no session to send through. Each call has to
    // notice this and return -1, whether it would use HTTP or a frame.
    EXPECT_EQ(module->SetFlip(1), -1);
    EXPECT_EQ(module->GetFlip(&value), -1);
    EXPECT_EQ(module->DoAutoFocus(), -1);
    EXPECT_TRUE(Sent().empty());
    module.reset();  // the session is gone: nothing to remove, nothing fails
}

}  // namespace
