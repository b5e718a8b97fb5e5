// The parking-guidance device's replies, read by CJsonConvert as a request
// holds them (the HTTP body's bytes). A reply goes to the readers of the
// command its "type" names, as the device answers one request with its own
// type, and to the readers that take any reply: the common and typed envelope
// checks, the plate poll, the snapshot name, the search answer and the login
// head.
//
// Must hold: nothing around a record is written; counts stay within the arrays
// (the frames asked for, the session's spaces and at most six) and nothing is
// filled past them; the texts the records keep terminated are terminated; a
// read that must leave the record alone on failure does; the beacon identifier
// is the dashed hexadecimal text; an image the device names becomes a request
// path that stays in the image folder.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "fuzz_json.h"
#include "fuzz_record.h"
#include "session/parking_device/image_path.h"
#include "session/parking_device/json_convert.h"

using kxsdk::session::CJsonConvert;

namespace {

// One converter serves every reader and every input. It sits at namespace scope because the
// lambdas in Readers() become plain function pointers and so cannot capture it.
CJsonConvert convert;

// Accepts either outcome for a device's name: a refusal that leaves path untouched, or a path that
// passes the checks below. Callers can therefore hand it a name without knowing whether it is
// acceptable.
void CheckImagePath(const std::string& name) {
    std::string path = "kept";
    if (!kxsdk::session::ImageRequestPath(name, path)) {
        FUZZ_CHECK(path == "kept");
        return;
    }
    // The closing slash is part of the comparison, so a sibling such as "/html/img2/x" does not
    // count as inside the folder.
    const std::string folder = "/html/img/";
    FUZZ_CHECK(path.compare(0, folder.size(), folder) == 0);
    size_t start = folder.size();
    // Runs one step past the last character so that the final component, which has no slash behind
    // it, is checked too. For "/html/img/a/../b" the parts are "a", ".." and "b", and the second
    // one fails. The end test comes first, so path[i] is not examined at that extra step.
    for (size_t i = start; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(start, i - start);
            FUZZ_CHECK(part != "." && part != "..");
            start = i + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // Spaces, control characters, DEL and bytes from 0x80 up would not be valid in a request
        // line as they stand, while '?' or '#' would end the path part of the URL early.
        FUZZ_CHECK(c > 0x20 && c < 0x7f && c != '?' && c != '#');
    }
}

// Needs a terminated text, since strlen has no bound here. The length must be 36 before any
// character is compared, which keeps text[i] in range for the whole shape. Hexadecimal letters
// must be upper case: "0A" passes and "0a" fails.
void CheckUuid(const char* text) {
    const char* shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    FUZZ_CHECK(std::strlen(text) == std::strlen(shape));
    for (size_t i = 0; shape[i] != '\0'; ++i) {
        if (shape[i] == '-')
            FUZZ_CHECK(text[i] == '-');
        else
            FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(text[i])) &&
                       !std::islower(static_cast<unsigned char>(text[i])));
    }
}

// Shared by all readers and cleared once per input, so a reader may be handed the message an
// earlier one left. Its text is not checked.
std::string error;

// A reader of one number.
template <bool (CJsonConvert::*Read)(std::string, int*, std::string&)>
void Int(const std::string& reply) {
    // The result and the value are both left unchecked; the reader only has to get through the
    // reply. As the member pointer is a template argument, each Int<...> is an ordinary function
    // that fits Check.
    int value = 0;
    (convert.*Read)(reply, &value, error);
}

// The name's buffer: its last byte is the caller's and is never written.
void DeviceName(const std::string& reply) {
    // Size 1 is the edge case: its last byte is also its first, so nothing at all may be written,
    // not even a terminator. Size 16 fills the array exactly.
    for (unsigned int size : {1u, 16u}) {
        ReadGuarded<char[16]>([&](char(&r)[16]) {
            // Replaces the zeros ReadGuarded put there, because a stray NUL written over a zero
            // would go unnoticed.
            std::memset(r, 0x5a, sizeof r);
            convert.praseDeviceNameText(reply, r, size, error);
            FUZZ_CHECK(r[size - 1] == 0x5a);
            // With size 1 this covers bytes 1 to 15; with size 16 it has nothing left to check.
            for (unsigned int i = size; i < sizeof r; ++i)
                FUZZ_CHECK(r[i] == 0x5a);
        });
    }
}

// Four frames' room, three asked for: the fourth is never written.
struct Frames {
    KX_PARKING_AREA_CFG frame[4];
};

void ParkingFrames(const std::string& reply) {
    ReadGuarded<Frames>([&](Frames& r) {
        // Goes in as the room, in frames, and comes out as the number filled.
        unsigned short count = 3;
        const bool ok = convert.praseParkingAreaCfgText(reply, r.frame, &count, error);
        // Checked before the result is looked at, so it holds for a failed read as well. The guard
        // bands would miss this write, since the fourth frame lies inside the record.
        FUZZ_CHECK(AllZero(&r.frame[3], sizeof r.frame[3]));
        if (!ok)
            return;
        FUZZ_CHECK(count <= 3);
        // With a count of 1, frame 0 must hold a terminated name while frames 1 and 2 must still
        // be all zero.
        for (unsigned short i = 0; i < 3; ++i) {
            if (i < count)
                FUZZ_CHECK(Terminated(r.frame[i].parkingframename));
            else
                FUZZ_CHECK(AllZero(&r.frame[i], sizeof r.frame[i]));
        }
    });
}

// Spaces of the session: 1..7, the last past the record's six.
void PlatePoll(const std::string& reply, unsigned short spaces) {
    ReadGuarded<KX_PARKING_INFO>([&](KX_PARKING_INFO& info) {
        int cursor = -5;
        std::vector<std::string> images;
        // A failed poll has to report no spaces; what the entries hold in that case is not
        // checked.
        if (!convert.prasePollPlateResultText(reply, spaces, &info, cursor, images, error)) {
            FUZZ_CHECK(info.parkingnum == 0);
            return;
        }
        // The number filled follows the session's spaces, whatever the reply claims: 4 gives 4,
        // and 7 is cut to the 6 entries the record has.
        const unsigned short filled = spaces < 6 ? spaces : 6;
        FUZZ_CHECK(info.parkingnum == filled);
        // The list has seven slots however many spaces are filled. Slot i + 1 goes with space i,
        // so slot 0 belongs to none of them, and the slots of unfilled spaces stay empty.
        FUZZ_CHECK(images.size() == 7);
        for (unsigned short i = 0; i < 6; ++i) {
            const KX_SINGLE_PARKING_INFO& s = info.parkinginfo[i];
            if (i >= filled) {
                FUZZ_CHECK(AllZero(&s, sizeof s));
                FUZZ_CHECK(images[i + 1].empty());
                continue;
            }
            FUZZ_CHECK(Terminated(s.parkingframename) && Terminated(s.license));
            // The flag is derived from the type: a type of 3 gives 1, while 0 or a negative type
            // gives 0.
            FUZZ_CHECK(s.triggerflag == (s.triggertype > 0 ? 1 : 0));
            // The poll hands back picture names only, so the record's picture pointers must still
            // be null.
            FUZZ_CHECK(s.smallimage == nullptr && info.bigimage == nullptr);
        }
        for (const std::string& name : images) {
            // Stricter than CheckImagePath, which allows slashes: a polled name must be a single
            // path component.
            FUZZ_CHECK(name.find('/') == std::string::npos);
            if (!name.empty())
                CheckImagePath(name);
        }
    });
}

using Check = void (*)(const std::string& reply);

// The readers of each reply type.
const std::map<std::string, std::vector<Check>>& Readers() {
    // Built on first use and kept for later inputs. Keys must match the reply's "type" exactly,
    // and a type with several readers lists them in one vector or calls them from one lambda.
    static const std::map<std::string, std::vector<Check>> readers = {
        {"get_osd_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_OSD_CFG>([&](KX_OSD_CFG& r) {
                 if (convert.praseOsdCfgText(reply, &r, error))
                     FUZZ_CHECK(Terminated(r.textbuf));
             });
         }}},
        {"AVS_GET_VIDEO_PARAM", {[](const std::string& reply) {
             ReadGuarded<KX_VIDEO_PARAMETER>(
                 [&](KX_VIDEO_PARAMETER& r) { convert.praseVideoParamText(reply, &r, error); });
         }}},
        {"get_device_info", {[](const std::string& reply) {
             ReadGuarded<KX_DEVICE_VERSION>(
                 [&](KX_DEVICE_VERSION& r) { convert.praseDeviceParamText(reply, &r, error); });
         }}},
        {"get_result_param", {[](const std::string& reply) {
             // Three readers share this reply type. The variable a carries over from one to the
             // next, and no value is checked.
             int a = 0, b = 0;
             convert.praseSnapImageQualityText(reply, &a, error);
             convert.praseSnapImageOverlappSwitchText(reply, &a, &b, error);
             convert.praseDetectOnLineSwitchText(reply, &a, error);
         }}},
        {"get_rec_dis", {Int<&CJsonConvert::praseSpecialSceneDisplayText>}},
        {"get_simg_mdl", {Int<&CJsonConvert::praseSmallImageCapModeText>}},
        {"get_ctr_mdl", {Int<&CJsonConvert::praseControlModeText>}},
        {"get_ibc_broper", {Int<&CJsonConvert::praseIbcBroperText>}},
        {"get_ibc_pow", {Int<&CJsonConvert::praseIbcPowText>}},
        {"get_ibc_txp", {Int<&CJsonConvert::praseIbcTestPowText>}},
        {"get_wbtcp_connect_status", {Int<&CJsonConvert::praseTcpServerStatusReplyText>}},
        {"get_http_server", {[](const std::string& reply) {
             ReadGuarded<KX_HTTP_SERVER_PARAMETER>([&](KX_HTTP_SERVER_PARAMETER& r) {
                 convert.praseHttpParamText(reply, &r, error);
             });
         }}},
        {"GetRepeatCfg", {[](const std::string& reply) {
             ReadGuarded<KX_HTTP_PLATE_REPEAT_CFG>([&](KX_HTTP_PLATE_REPEAT_CFG& r) {
                 convert.praseHttpPlateRepeatCfgText(reply, &r, error);
             });
         }}},
        {"get_http_reg", {[](const std::string& reply) {
             ReadGuarded<KX_HTTP_HEART_BEAT_CFG>([&](KX_HTTP_HEART_BEAT_CFG& r) {
                 convert.praseGetHeartBeatCfgText(reply, &r, error);
             });
         }}},
        {"get_wb_tcp_server", {[](const std::string& reply) {
             ReadGuarded<KX_TCP_SERVER_CFG>(
                 [&](KX_TCP_SERVER_CFG& r) { convert.praseTcpServerReplyText(reply, &r, error); });
         }}},
        {"get_ntp_server", {[](const std::string& reply) {
             ReadGuarded<KX_NTP_SERVER_CFG>(
                 [&](KX_NTP_SERVER_CFG& r) { convert.praseNtpServerReplyText(reply, &r, error); });
         }}},
        {"get_bt", {[](const std::string& reply) {
             ReadGuarded<KX_IBC_PARAMETER>([&](KX_IBC_PARAMETER& r) {
                 // Only a successful read is held to the shape: the zeroed record's empty text has
                 // length 0, not 36, and would fail.
                 if (convert.praseIbcParamText(reply, &r, error))
                     CheckUuid(r.uuid);
             });
         }}},
        {"get_parking_color_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_PARKING_COLOR_CFG>([&](KX_PARKING_COLOR_CFG& r) {
                 convert.praseParkingColorCfgText(reply, &r, error);
             });
         }}},
        {"get_ext_device_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_PARKING_EXT_DEVICE_CFG>([&](KX_PARKING_EXT_DEVICE_CFG& r) {
                 convert.praseParkingExtDeviceCfgText(reply, &r, error);
             });
         }}},
        {"get_net_status", {[](const std::string& reply) {
             ReadGuarded<KX_PARKING_STATUS>([&](KX_PARKING_STATUS& r) {
                 // On success the two reserved counts must keep the zeros they started with; on
                 // failure the whole record must.
                 if (convert.praseParkingStatusText(reply, &r, error))
                     FUZZ_CHECK(r.reserved_totles == 0 && r.reserved_frees == 0);
                 else
                     FUZZ_CHECK(AllZero(&r, sizeof r));
             });
         }}},
        {"get_ttyio_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_SERIAL_PARAMETER>(
                 [&](KX_SERIAL_PARAMETER& r) { convert.praseSerialText(reply, &r, error); });
         }}},
        {"get_ext_ttyio_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_SERIAL_EXT_PARAMETER>([&](KX_SERIAL_EXT_PARAMETER& r) {
                 if (convert.praseSerialExtParamText(reply, &r, error))
                     FUZZ_CHECK(r.f_ena <= 1 && r.r_ena <= 1 && r.l_ena <= 1);
             });
         }}},
        {"get_rs485pro_cfg", {[](const std::string& reply) {
             ReadGuarded<KX_SERIAL_PROTOCOL_CFG>([&](KX_SERIAL_PROTOCOL_CFG& r) {
                 convert.praseSerialProtocolCfgText(reply, &r, error);
                 // Checked whether or not the read succeeded. Entries that were not filled hold
                 // code 0 and pass, so a refused code must not be stored even on a failing path.
                 for (const KX_SERIAL_PROTOCOL_ITEM& item : r.items)
                     FUZZ_CHECK(item.code >= 0 && item.code <= 17);
             });
         }}},
        {"get_device_time", {[](const std::string& reply) {
             ReadGuarded<KX_DEVICE_TIME>(
                 [&](KX_DEVICE_TIME& r) { convert.praseDeviceTimeText(reply, &r, error); });
         }}},
        {"get_device_net", {[](const std::string& reply) {
             ReadGuarded<KX_PARKING_DEVICE_NET_CFG>([&](KX_PARKING_DEVICE_NET_CFG& r) {
                 convert.praseParkingDeviceNetCfgText(reply, &r, error);
             });
         }}},
        {"get_device_name", {DeviceName}},
        {"get_user_pass", {[](const std::string& reply) {
             std::string user = "u", password = "p";
             convert.praseGetUserNamePasswordText(reply, user, password, error);
         }}},
        {"get_parking_area_cfg", {ParkingFrames}},
    };
    return readers;
}

// Takes the reply's own type, so the typed envelope check can succeed for whichever command the
// input names. The type is empty when the reply has none.
void AnyReply(const std::string& reply, const std::string& type) {
    std::string& e = error;
    convert.praseCommonText(reply, e);
    Json::Value value;
    if (convert.IsProtocolText(reply, type, e, value)) {
        const Json::Value* state = DecodedMember(value, "state");
        // An accepted envelope must carry a numeric state of 200. JsonCpp's isIntegral also takes
        // 200.0, but not 200.5 or the string "200".
        FUZZ_CHECK(state != nullptr && state->isIntegral() && state->asLargestInt() == 200);
    }
    std::string name = "kept";
    if (convert.PraseSnapImageNameText(reply, name, e))
        CheckImagePath(name);
    ReadGuarded<KX_DEVICE_RELATION>([&](KX_DEVICE_RELATION& r) {
        if (!convert.praseDeviceRelateText(reply, "127.0.0.9", &r))
            return;
        // The address comes from the caller and not from the reply, so it must arrive in the
        // record unchanged.
        FUZZ_CHECK(std::strcmp(r.device_ip, "127.0.0.9") == 0);
        FUZZ_CHECK(Terminated(r.name) && Terminated(r.sn));
    });
    std::string cookie;
    int id = 0;
    // The cookie is a piece cut from the reply, ending before any ';', so it must be strictly
    // shorter than the whole. An empty reply can therefore never succeed.
    if (convert.praseLoginHeadText(reply, cookie, id, e))
        FUZZ_CHECK(cookie.find(';') == std::string::npos && cookie.size() < reply.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    std::string type;
    // A reply that does not parse, or whose "type" is not a string, leaves type empty. No key in
    // the map is empty, so such input reaches only AnyReply and PlatePoll.
    if (DecodeLenient(reply, root)) {
        const Json::Value* member = DecodedMember(root, "type");
        if (member != nullptr && member->isString())
            type = member->asString();
    }
    // Starts each input from the same state, so a message from an earlier one cannot affect the
    // run.
    error.clear();
    AnyReply(reply, type);
    // The number of spaces comes from the input's length, which leaves every byte to the reply: 14
    // bytes give 1 space and 13 give 7.
    PlatePoll(reply, static_cast<unsigned short>(1 + size % 7));
    auto readers = Readers().find(type);
    if (readers != Readers().end())
        for (Check check : readers->second)
            check(reply);
    return 0;
}
