// The LPR camera's answers to its feature commands, as a request holds them
// (the frame body's bytes) or, for the HTTP reads, as the module parses them:
// IO line, pass-through, talk and device-group image answers, and the face
// camera's settings, Wi-Fi, picture-list and face-record answers.
//
// Must hold: nothing around a record is written; polygons, points, Wi-Fi
// entries and list rows are read only into the entries the record has, and the
// points counted are the points read; a group image is copied only when it
// fits the caller's room; values that are refused stay as they were.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "fuzz_check.h"
#include "fuzz_record.h"
#include "protocol/commond_analysis.h"
#include "session/lpr_device/features/lpr_ttransmission.h"

namespace {

// Each polygon's points read: 0..10.
template <size_t N>
void CheckPointsRead(const int (&read)[N]) {
    for (int n : read)
        FUZZ_CHECK(n >= 0 && n <= 10);
}

void Lines(std::string& reply) {
    int value = -7;
    if (!CommondAnalysis::PraseGpioRespond(reply, &value))
        FUZZ_CHECK(value == -7);
    int status = 0, encode = 0, port = 0, window = 0;
    CommondAnalysis::PraseStartTalkRepond(reply, &status, &encode, &port, &window);
    kxsdk::session::ParseTransmissionRepondText(reply);
    // An exact-size room: a copy past it is a heap overflow.
    for (int room : {1, 64}) {
        std::unique_ptr<char[]> buffer(new char[room]);
        int size = room;
        if (CommondAnalysis::PraseGroupImageRespond(reply, buffer.get(), &size))
            FUZZ_CHECK(size > 0 && size <= room);
        else
            FUZZ_CHECK(size == room);
    }
}

void FaceSettings(std::string& reply) {
    int a = 0, b = 0;
    CommondAnalysis::ParseGetIrcutParamsCmd(reply, a);
    CommondAnalysis::ParseGetAudioInputResponse(reply, a);
    CommondAnalysis::ParseGetLedLightStatus(reply, a, b);
    CommondAnalysis::ParseFaceAreaTripResponse(reply, a, b);
    ReadGuarded<tagZR_FaceVideoDaynightParam>([&](tagZR_FaceVideoDaynightParam& r) {
        CommondAnalysis::ParseFaceVideoDaynightResponse(reply, r);
        FUZZ_CHECK(Terminated(r.begin_time) && Terminated(r.end_time));
    });
    ReadGuarded<tagZR_FaceSDInfo>(
        [&](tagZR_FaceSDInfo& r) { CommondAnalysis::ParseFaceSDInfoResponse(reply, r); });
    ReadGuarded<tagZR_FaceCvbsParam>(
        [&](tagZR_FaceCvbsParam& r) { CommondAnalysis::ParseFaceCvbsCtrlResponse(reply, r); });
    ReadGuarded<tagZR_FaceShieldArea>([&](tagZR_FaceShieldArea& r) {
        ReadGuarded<int[4]>([&](int(&read)[4]) {
            CommondAnalysis::ParseFaceShieldAreaResponse(reply, r, read);
            CheckPointsRead(read);
        });
    });
    ReadGuarded<tagZR_FaceRuleArea>([&](tagZR_FaceRuleArea& r) {
        ReadGuarded<int[1]>([&](int(&read)[1]) {
            CommondAnalysis::ParseFaceRuleAreaResponse(reply, r, read);
            CheckPointsRead(read);
        });
    });
    ReadGuarded<tagZR_FaceFlowStatistic>([&](tagZR_FaceFlowStatistic& r) {
        int read = 0;
        CommondAnalysis::ParseGetFaceFlowParamsCmd(reply, &r, &read);
        FUZZ_CHECK(r.point_num <= 8 && read == r.point_num);
    });
    ReadGuarded<KX_FACE_AREA_COUNT_PARAM>([&](KX_FACE_AREA_COUNT_PARAM& r) {
        int read[1] = {0};
        CommondAnalysis::ParseFaceRuleAreaResponse(reply, &r, read);
        CheckPointsRead(read);
    });
}

void Wifi(std::string& reply) {
    ReadGuarded<KX_WIFI_SEARCH_ITMES>([&](KX_WIFI_SEARCH_ITMES& r) {
        CommondAnalysis::ParseWifiItemsResponse(reply, r);
        FUZZ_CHECK(AllZero(&r.item[63], sizeof r.item[63]) && r.reserved == 0);
    });
    ReadGuarded<KX_LINK_WIFI_INFO>(
        [&](KX_LINK_WIFI_INFO& r) { CommondAnalysis::ParseLinkWifiResponse(reply, r); });
    ReadGuarded<KX_WIFI_PROPERTY>(
        [&](KX_WIFI_PROPERTY& r) { CommondAnalysis::ParseWifiPropertyResponse(reply, r); });
}

void Lists(const std::string& reply) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return;
    ReadGuarded<KX_PIC_LIST_RESULT>([&](KX_PIC_LIST_RESULT& r) {
        if (!CommondAnalysis::ParsePicListResponse(root, r))
            return;
        FUZZ_CHECK(r.count >= 1 && r.count <= 100);
        for (int i = r.count; i < 100; ++i)
            FUZZ_CHECK(AllZero(&r.item[i], sizeof r.item[i]));
    });
    ReadGuarded<KX_FACE_RECORD_RESULT>(
        [&](KX_FACE_RECORD_RESULT& r) { CommondAnalysis::ParseFaceRecordResponse(root, r); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    std::string reply = original;
    Lines(reply);
    FaceSettings(reply);
    Wifi(reply);
    Lists(reply);
    FUZZ_CHECK(reply == original);
    return 0;
}
