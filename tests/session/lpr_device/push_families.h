// The pushes an LPR camera sends for the caller's callbacks, one family per
// callback: how the callback is set, and the push that carries a payload made
// by NumberedPayload (its number in front). Each callback hands the number,
// and the payload where its kind delivers it, to a PushSink.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "session/base_gpio_module.h"
#include "session/base_group_net_module.h"
#include "session/base_plate_module.h"
#include "session/base_ttransmission_module.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/features/lpr_face_module.h"
#include "support/fake_camera_io.h"

namespace kxtest {

// n, and the payload bytes as the callback got them; payload is null for the
// families that carry n in a field of their own and the payload as padding.
using PushSink = std::function<void(int n, const char* payload, size_t length)>;

// One row of the table built in PushFamilies. Both members are plain function pointers, so the
// lambdas put there may not capture: the sink reaches the callback only as the user pointer, and
// the payload only as the argument of push.
struct PushFamily {
    // The key PushFamilyNamed looks up, so it must be unique in the table: the first match wins.
    const char* name;
    // Sets the family's callback with the sink as its user value.
    bool (*set)(kxsdk::session::lpr_device& session, PushSink* sink);
    // Builds the message body without sending it. The payload must begin with its number, since
    // several families read it from there with NumberOf.
    std::string (*push)(const std::string& payload);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PushFamily. Without it a failing test would print the struct's raw bytes.
inline void PrintTo(const PushFamily& family, std::ostream* os) {
    *os << family.name;
}

// The number n, a blank, then filler (text that JSON carries as it is).
inline std::string NumberedPayload(int n, const std::string& filler) {
    // The blank ends the number for atoi: 12 with filler "7x" gives "12 7x" and reads back as 12,
    // where "127x" would read as 127. The length is digits + 1 + filler, here 5.
    return std::to_string(n) + " " + filler;
}

namespace push_detail {

// The cast is valid only because set hands over a PushSink* as the user value. The sink is not
// copied here, so it must outlive the last callback.
inline PushSink* Sink(void* user) {
    return static_cast<PushSink*>(user);
}

// A payload as the callback got it: its number read back from its start.
inline void Carried(void* user, const char* payload, size_t length) {
    (*Sink(user))(payload != nullptr ? std::atoi(payload) : 0, payload, length);
}

// For callbacks that deliver a field instead of the payload. The null pointer and zero length let
// a sink tell this case from Carried.
inline void Numbered(void* user, int n) {
    (*Sink(user))(n, nullptr, 0);
}

// The number in front of a payload, as JSON text.
inline std::string NumberOf(const std::string& payload) {
    // Parsing and printing again leaves bare digits that can stand unquoted in JSON: "12 ddd"
    // gives "12". A payload with no leading number gives "0".
    return std::to_string(std::atoi(payload.c_str()));
}

}  // namespace push_detail

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid.
inline const std::vector<PushFamily>& PushFamilies() {
    using kxsdk::session::lpr_device;
    using push_detail::Carried;
    using push_detail::Numbered;
    using push_detail::NumberOf;
    static const std::vector<PushFamily> families = {
        {"FaceSnapshot",
         [](lpr_device& s, PushSink* sink) {
             s.GetLprFaceModule()->SetFaceResultCallBack(
                 [](long, tagZR_FaceResult* r, void* u) {
                     Carried(u, reinterpret_cast<const char*>(r->snapshot.data),
                             r->snapshot.length);
                 },
                 sink);
             return true;
         },
         [](const std::string& payload) {
             // The declared length is taken from the payload itself: number 1 with a filler of
             // 1000000 bytes gives 1000002.
             return FaceSnapshotBody(
                 "{\"cmd\":\"face_snapshot\",\"body\":{\"num\":0,\"face\":[],\"picture\":[],"
                 "\"snapshot\":{\"type\":\"jpg\",\"length\":" +
                     std::to_string(payload.size()) + "}}}",
                 payload);
         }},
        {"FaceCount",
         [](lpr_device& s, PushSink* sink) {
             s.GetLprFaceModule()->SetFaceCountStatCallBack(
                 [](long, int first, int, void* u) { Numbered(u, first); }, sink);
             return true;
         },
         [](const std::string& payload) {
             // Only area1_num reaches the sink; pad just makes the message as large as the
             // payload.
             return "{\"cmd\":\"area_flow_statistic_push\",\"pad\":\"" + payload +
                    "\",\"body\":{\"area1_num\":" + NumberOf(payload) + ",\"area2_num\":0}}";
         }},
        {"AreaCount",
         [](lpr_device& s, PushSink* sink) {
             s.GetLprFaceModule()->SetFaceAreaCountCallBack(
                 [](long, ZR_AreaCountResult* r, void* u) {
                     // The sink gets the image bytes with their own length, so no terminator is
                     // needed.
                     Carried(u, reinterpret_cast<const char*>(r->image), r->image_len);
                 },
                 sink);
             return true;
         },
         [](const std::string& payload) {
             // The payload goes into the JSON as Base64, while the flood test expects the sink to
             // get the length of the raw text.
             return "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":1,"
                    "\"content\":\"" +
                    Base64Text(payload) + "\"}}";
         }},
        {"GpioInput",
         [](lpr_device& s, PushSink* sink) {
             // This setter reports success as 0, which the comparison turns into the true that set
             // promises.
             return s.GetBaseGpioModule()->SetGPIORecvCallBack(
                        [](long, int, int value, void* u) { Numbered(u, value); }, sink) == 0;
         },
         [](const std::string& payload) {
             return "{\"cmd\":\"gpio_trigger\",\"gpio\":1,\"value\":" + NumberOf(payload) +
                    ",\"pad\":\"" + payload + "\"}";
         }},
        {"AlarmPush",
         [](lpr_device& s, PushSink* sink) {
             s.GetBaseGpioModule()->SetAlarmPushCallBack(
                 [](long, int, const char* content, void* u) {
                     // This callback passes no length, so it is measured up to the terminating
                     // zero; a payload with a zero byte inside would arrive cut.
                     Carried(u, content, std::char_traits<char>::length(content));
                 },
                 sink);
             return true;
         },
         [](const std::string& payload) {
             return "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":1,\"content\":\"" +
                    payload + "\"}}";
         }},
        {"IoCtrlResult",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseGpioModule()->SetIoCtrlRecvCallBack(
                        [](long, KX_IO_RESULT* r, void* u) { Numbered(u, r->plate_id); }, sink) ==
                    0;
         },
         [](const std::string& payload) {
             return "{\"cmd\":\"io_ctrl_result\",\"plate_id\":" + NumberOf(payload) +
                    ",\"pad\":\"" + payload + "\"}";
         }},
        {"SerialData",
         [](lpr_device& s, PushSink* sink) {
             // The first argument, 0, matches the 0 given to SerialDataPush below; change both
             // together.
             return s.GetBaseTtransmissionModule()->SerialStart(
                        0, 7,
                        [](int, const char* data, unsigned int length, void* u) {
                            Carried(u, data, length);
                        },
                        sink) == 0;
         },
         [](const std::string& payload) { return SerialDataPush(0, payload); }},
        {"PushChannel",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseTtransmissionModule()->SetTcpServerRecvCallBack(
                        [](long, const char* data, int length, void* u) {
                            // The length is an int here, unlike in the serial callback, hence the
                            // cast.
                            Carried(u, data, static_cast<size_t>(length));
                        },
                        sink) == 0;
         },
         [](const std::string& payload) { return PushChannelMessage("\"" + payload + "\""); }},
        {"GroupResult",
         [](lpr_device& s, PushSink* sink) {
             s.GetBaseGroupNetModule()->SetPlateGroupInfoCallBack(
                 [](long, void* u, int, const ZR_PlateResult*, const ZR_PlateResult* input,
                    const IVS_DG_DEVICE_INFO*, const IVS_DG_DEVICE_INFO*) {
                     // Of the two plate results the second one is read, matching the "input" push
                     // below, whose id holds the number.
                     Numbered(u, static_cast<int>(input->uId));
                     return 0;
                 },
                 sink);
             return true;
         },
         [](const std::string& payload) {
             return GroupPlatePush("input",
                                   "{\"ivs_result_param\":{\"id\":" + NumberOf(payload) +
                                       "},\"pad\":\"" + payload + "\"}",
                                   "");
         }},
        {"EnterLeave",
         [](lpr_device& s, PushSink* sink) {
             // The number travels as the licence text, so it is parsed back: "12" gives 12.
             s.GetBasePlateModule()->SetPlateEnterLeaveCallBack(
                 [](long, int, const char* plate, void* u) { Numbered(u, std::atoi(plate)); },
                 sink);
             return true;
         },
         [](const std::string& payload) {
             return "{\"cmd\":\"trigger_video_record\",\"pad\":\"" + payload +
                    "\",\"body\":{\"trigger_state\":1,\"license\":\"" + NumberOf(payload) + "\"}}";
         }},
    };
    return families;
}

inline const PushFamily& PushFamilyNamed(const std::string& name) {
    for (const PushFamily& family : PushFamilies()) {
        // Comparing with a std::string compares the characters, not the addresses of the literals.
        if (name == family.name)
            return family;
    }
    // ADD_FAILURE marks the test failed but goes on, which a function that returns a value needs:
    // the fatal macros return without one.
    ADD_FAILURE() << "no push family " << name;
    // A reference must refer to something, so the first row stands in; the test is already marked
    // as failed.
    return PushFamilies().front();
}

}  // namespace kxtest
