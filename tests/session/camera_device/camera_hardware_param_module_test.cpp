/*
 * Checks a module that offers a wide set of camera settings but supports few of them. The first
 * test covers the operations with fixed answers, including what they do with a null pointer. The
 * second runs a table of the remaining operations, each wrapped in a function that takes one byte
 * buffer and passes it for all of the operation's pointers. Every entry is called with a patterned
 * buffer and again with null; both must give -1, and the buffer must come back unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "session/camera_device/camera_hardware_param_module.h"

namespace {

using M = kxsdk::session::CameraHardwareParamModule;

TEST(CameraHardwareParamModule, FixedAnswersDescribeTheStream) {
    // The module is built without a session, so these answers cannot depend on a camera or a
    // connection.
    M m(nullptr);
    // Minus 7 is none of the expected answers, so a getter that returned 0 without writing would
    // be noticed.
    int value = -7;
    EXPECT_EQ(m.GetVideoFrameSizeIndex(&value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(m.GetVideoFrameRate(&value), 0);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(m.GetVideoEncodeType(&value), 0);
    EXPECT_EQ(value, 1);
    // The compress mode answers 0 without a value of its own.
    value = -7;
    // This getter succeeds but leaves the value alone, so callers cannot take a 0 result as a sign
    // that the mode was filled in. It also accepts null, unlike the three getters above.
    EXPECT_EQ(m.GetVideoCompressMode(&value), 0);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(m.GetVideoCompressMode(nullptr), 0);
    // The setter accepts any mode, negative and large ones included, and the result says nothing
    // about a range check.
    for (int mode : {0, 1, -1, 99})
        EXPECT_EQ(m.SetVideoCompressMode(mode), 0);
    // A missing out-value is refused by the getters that write one.
    EXPECT_EQ(m.GetVideoFrameSizeIndex(nullptr), -1);
    EXPECT_EQ(m.GetVideoFrameRate(nullptr), -1);
    EXPECT_EQ(m.GetVideoEncodeType(nullptr), -1);
    EXPECT_TRUE(m.ParseParaExportResult("x", 1));
}

using B = unsigned char*;

// The caller's bytes seen as any record.
template <class T>
T* As(B p) {
    // Only the pointer type changes; a null p stays null. This lets one buffer stand for every
    // record type in the table.
    return reinterpret_cast<T*>(p);
}

// The name is the operation's own text, made by the # in CASE, and appears in the failure message.
// The function takes the module and the buffer, so one entry can be run with different pointers.
struct Case {
    const char* name;
    std::function<int(M&, B)> call;
};

// One operation, called with p for each of its pointers.
// clang-format off
#define CASE(op, ...) {#op, [](M& m, B p) { return (void)p, m.op(__VA_ARGS__); }}
// clang-format on

// Every other operation: -1, whatever it is given, and nothing written.
TEST(CameraHardwareParamModule, EverythingElseIsNotSupported) {
    // Numbers are fixed at the point of the entry and do not change between the two runs; only
    // what is built from p does. A new operation needs its own entry here and a new total below.
    const std::vector<Case> cases = {
        CASE(SetSerialParameter, 1, As<const KX_SERIAL_PARAMETER>(p)),
        CASE(GetSerialParameter, 1, As<KX_SERIAL_PARAMETER>(p)),
        CASE(GetRS485PushConfig, As<KX_RS485_Config>(p)),
        CASE(SetRS485PushConfig, As<KX_RS485_Config>(p)),
        CASE(DoAutoFocus),
        CASE(DoFastFocus),
        CASE(CtrlLens, static_cast<KX_LENS_OPT>(1)),
        CASE(GetLEDLightStatus, As<int>(p), As<int>(p)),
        CASE(SetLEDLightLevel, 1),
        CASE(GetLEDLightControlMode, As<KX_LED_CTRL>(p)),
        CASE(SetLEDLightControlMode, static_cast<KX_LED_CTRL>(1)),
        CASE(SetOsdParam, As<KX_LPRC_OSD_Param>(p)),
        CASE(GetOsdParam, As<KX_LPRC_OSD_Param>(p)),
        CASE(SetVideoFrameSizeIndex, 1),
        CASE(GetVideoFrameSizeIndexEx, As<int>(p)),
        CASE(SetVideoFrameSizeIndexEx, 1),
        CASE(SetVideoFrameRate, 1),
        CASE(GetVideoCBR, As<int>(p), As<int>(p)),
        CASE(SetVideoCBR, 1),
        CASE(SetDrawMode, As<_KX_LPRC_DRAWMODE>(p)),
        CASE(GetDrawMode, As<_KX_LPRC_DRAWMODE>(p)),
        CASE(SetVideoEncodeType, 1),
        CASE(GetVideoVBR, As<int>(p)),
        CASE(SetVideoVBR, 1),
        CASE(GetVideoPara, As<int>(p), As<int>(p), As<int>(p), As<int>(p)),
        CASE(SetVideoPara, 1, 1, 1, 1),
        CASE(GetFrequency, As<int>(p)),
        CASE(SetFrequency, 1),
        CASE(SetShutter, 1),
        CASE(GetShutter, As<int>(p)),
        CASE(SetFlip, 1),
        CASE(GetFlip, As<int>(p)),
        CASE(GetDenoise, As<int>(p), As<int>(p)),
        CASE(SetDenoise, 1, 1),
        CASE(RGetEncodeParam, 1, As<KX_LPRC_R_ENCODE_PARAM>(p)),
        CASE(RSet_Encode_Param, 1, As<KX_LPRC_R_ENCODE_PARAM>(p)),
        CASE(RGet_Encode_Param_Property, As<KX_LPRC_R_ENCODE_PARAM_PROPERTY>(p)),
        CASE(RGet_Video_Param, As<KX_LPRC_R_VIDEO_PARAM>(p)),
        CASE(RSet_Video_Param, As<KX_LPRC_R_VIDEO_PARAM>(p)),
        CASE(XGet_RegistrationStatusParam, As<int>(p)),
        CASE(XSet_RegistrationParam, 1),
        CASE(XSet_ModelCheckStatus, 1, 1.5f, 1.5f),
        CASE(XGet_ModelCheckStatus, As<int>(p)),
        CASE(XSet_ImgModePrm, 1, 1, 1),
        CASE(XGet_ImgModePrm, As<int>(p), As<int>(p), As<int>(p)),
        CASE(CleanFlash),
        CASE(GetAlgResultParam, As<int>(p)),
        CASE(SetAlgResultParam, 1),
        CASE(GetLedCtrl, As<KX_LPRC_CTRL_PARAM>(p)),
        CASE(SetLedCtrl, As<KX_LPRC_CTRL_PARAM>(p)),
        CASE(XSet_OSDParam, As<KX_LPRC_OSD_Param>(p), As<KX_LPRC_REALTIME_SHOW_PARAM>(p)),
        CASE(XGet_OSDParam, As<KX_LPRC_OSD_Param>(p), As<KX_LPRC_REALTIME_SHOW_PARAM>(p)),
        CASE(SetDeviceName, As<const char>(p)),
        CASE(GetDeviceName, As<char>(p)),
        CASE(GetManuResultParam, As<tagKX_LPRC_MANU_PLATE_RESULT>(p)),
        CASE(SetManuResultParam, As<tagKX_LPRC_MANU_PLATE_RESULT>(p)),
        CASE(GetHttpInfo, As<char>(p), As<int>(p)),
        CASE(SetRecycleControl, 1),
        CASE(SetUserOsdParam, As<KX_LPRC_USER_OSD_PARAM>(p)),
        CASE(GetUserOsdParam, As<KX_LPRC_USER_OSD_PARAM>(p)),
        CASE(SetUserOsdParamEx, As<KX_LPRC_USER_OSD_EX_PARAM>(p)),
        CASE(GetUserOsdParamEx, As<KX_LPRC_USER_OSD_EX_PARAM>(p)),
        CASE(ParaExport, 1, As<const char>(p), As<const char>(p)),
        CASE(ParaImport, 1, As<const char>(p), As<const char>(p), As<const char>(p), 1),
        CASE(SetParaExportCallBack, nullptr, As<void>(p)),
        CASE(GetEncodeProp, As<KX_LPRC_ENCODE_PROP>(p)),
        CASE(GetLedProp, As<KX_LPRC_LED_PROP>(p)),
        CASE(GetDeviceCapacity, As<KX_DEVICE_CAPACITY>(p)),
        CASE(GetHwInfoData, As<char>(p), 1),
        CASE(GetFaceDeviceCapacity, As<KX_FACE_DEVICE_CAPACITY>(p)),
        CASE(SetCheckCleanParam, As<KX_CHECK_CLEAN_PARAM>(p)),
    };
    // The table is written by hand, so this catches an entry that was dropped or added by mistake:
    // 76 - 5 = 71.
    EXPECT_EQ(cases.size(), 71u);  // 76 operations, 5 with fixed answers
    M m(nullptr);
    // The 8192 bytes of A5 are there to show any write. The last byte is 0 so that an operation
    // taking the buffer as text would find an end inside it.
    std::vector<unsigned char> pattern(8192, 0xA5);
    pattern.back() = 0;
    for (const auto& c : cases) {
        // Each entry gets a fresh copy, so a write by one operation is reported under its own name
        // and does not carry over to the next.
        std::vector<unsigned char> buffer = pattern;
        EXPECT_EQ(c.call(m, buffer.data()), -1) << c.name;
        EXPECT_EQ(buffer, pattern) << c.name;
        // The null run needs no buffer check; it shows that an unsupported operation refuses
        // before it touches its pointers.
        EXPECT_EQ(c.call(m, nullptr), -1) << c.name;
    }
}

}  // namespace
