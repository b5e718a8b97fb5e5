/*
 * Checks that a fixed set of exported names appears in the library's export list, a text file
 * found through an environment variable. The file is read into a set of lines, and each expected
 * name is then looked up in it. The check runs one way: a name that stands only in the file does
 * not fail the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "KxLPRSDK.h"

namespace {

// The frame, opening, plate, trigger, rule and image functions, by their
// exported names; only the notify setter's second name is a C++ one.
const char* const kNames[] = {
    "KxLPRClient_Setup",
    "KxLPRClient_Cleanup",
    "KXLPRClient_SetCommonNotifyCallBack",
    "_Z23SetCommonNotifyCallBackPFvlPv21KX_LPRC_COMMON_NOTIFYPKcES_",
    "KxLPRClient_Close",
    "KxLPRClient_CloseByIP",
    "KxLPRClient_IsConnected",
    "KxLPRClient_GetLastError",
    "KxLPRClient_GetSesID",
    "KxLPRClient_GetDeviceIP",
    "KxLPRClient_GetHwInfoEx",
    "KxLPRClient_OpenEx",
    "KxLPRClient_Open",
    "KxLPRClient_OpenEx2",
    "KxLPRClient_OpenV2",
    "KxLPRClient_GetSerialNo",
    "KxLPRClient_GetBoardVersionInfo",
    "KxLPRClient_UpdateNetworkParam",
    "KxLPRClient_SetPlateInfoCallBack",
    "KxLPRClient_SetPlateEnterLeaveCallBack",
    "KxLPRClient_ForceTrigger",
    "KxLPRClient_ForceTriggerEx",
    "KxLPRClient_SetVirtualLoop",
    "KxLPRClient_GetVirtualLoop",
    "KxLPRClient_SetVirtualLoopEx",
    "KxLPRClient_GetVirtualLoopEx",
    "KxLPRClient_SetRegionOfInterest",
    "KxLPRClient_GetRegionOfInterest",
    "KxLPRClient_SetRegionOfInterestEx",
    "KxLPRClient_GetRegionOfInterestEx",
    "KxLPRClient_GetSupportedProvinces",
    "KxLPRClient_PresetProvinceIndex",
    "KxLPRClient_SetPlateTrigType",
    "KxLPRClient_GetPlateTrigType",
    "KxLPRClient_SetPlateRecType",
    "KxLPRClient_GetPlateRecType",
    "KxLPRClient_SetIsShowPlateRect",
    "KxLPRClient_SetIsOutputRealTimeResult",
    "KxLPRClient_SetTriggerDelay",
    "KxLPRClient_GetTriggerDelay",
    "KxLPRClient_SetOutputConfig",
    "KxLPRClient_GetOutputConfig",
    "KxLPRClient_GetNtpConfig",
    "KxLPRClient_SetNtpConfig",
    "KxLPRClient_GetSpecialPlatesCfg",
    "KxLPRClient_SetSpecialPlatesCfg",
    "KxLPRClient_GetLedComplensating",
    "KxLPRClient_SetLedComplensating",
    "KxLPRClient_QueryPlateIoResultByIDs",
    "KxLPRClient_ReloadDrawRules",
    "KxLPRClient_SaveSnapImageToJpeg",
    "KxLPRClient_GetSnapImage",
    "KxLPRClient_GetSnapImageToBuf",
    "KxLPRClient_LoadImageById",
    "KxLPRClient_LoadImageByPath",
    "KxLPRClient_SetOutputImageSize",
    "KxLPRClient_SetRoadSiteResultCallBack",
};

// A function added to this part of the interface needs its name in kNames too, or its absence from
// the list goes unnoticed.
TEST(ExportList, ListsEveryFunctionOfTheCameraFrameAndPlateInterface) {
    // Checked before use, because building a std::string from a null pointer is undefined.
    const char* root = std::getenv("KX_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/src/exports.txt");
    ASSERT_TRUE(in);
    // A set keeps one copy of a repeated line, so the count below is 0 or 1.
    std::set<std::string> listed;
    // Lines are kept whole, so a trailing space or carriage return makes a different name. A
    // comment counts as one only with its # in the first column.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            listed.insert(line);
    }
    // EXPECT rather than ASSERT, so one run reports every missing name.
    for (const char* name : kNames)
        EXPECT_EQ(listed.count(name), 1u) << name;
}

}  // namespace
