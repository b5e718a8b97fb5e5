// The pushes an LPR camera sends for the caller's callbacks, one family per
// callback: how the callback is set, and the push that carries a number n and
// a payload of about a given size. Each callback hands what it got to a
// PushSink.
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
#include "session/lpr_device/lpr_face_module.h"
#include "support/fake_camera_io.h"

namespace kxtest {

// n, and the payload bytes as the callback got them; payload is null for the
// families whose payload is only padding of the push.
using PushSink = std::function<void(int n, const char* payload, size_t length)>;

struct PushFamily {
    const char* name;
    // Sets the family's callback with the sink as its user value.
    bool (*set)(kxsdk::session::lpr_device& session, PushSink* sink);
    std::string (*push)(int n, size_t bytes);
};

inline void PrintTo(const PushFamily& family, std::ostream* os) {
    *os << family.name;
}

// The number n, a blank, then filler up to bytes.
inline std::string NumberedPayload(int n, size_t bytes) {
    std::string payload = std::to_string(n) + " ";
    if (payload.size() < bytes)
        payload.resize(bytes, 'p');
    return payload;
}

namespace push_detail {

inline PushSink* Sink(void* user) {
    return static_cast<PushSink*>(user);
}

// A payload the callback got: its number read back from its start.
inline void Carried(void* user, const char* payload, size_t length) {
    (*Sink(user))(payload != nullptr ? std::atoi(payload) : 0, payload, length);
}

inline void Numbered(void* user, int n) {
    (*Sink(user))(n, nullptr, 0);
}

}  // namespace push_detail

inline const std::vector<PushFamily>& PushFamilies() {
    using kxsdk::session::lpr_device;
    using push_detail::Carried;
    using push_detail::Numbered;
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
         [](int n, size_t bytes) {
             const std::string image = NumberedPayload(n, bytes);
             return FaceSnapshotBody(
                 "{\"cmd\":\"face_snapshot\",\"body\":{\"num\":0,\"face\":[],\"picture\":[],"
                 "\"snapshot\":{\"type\":\"jpg\",\"length\":" +
                     std::to_string(image.size()) + "}}}",
                 image);
         }},
        {"FaceCount",
         [](lpr_device& s, PushSink* sink) {
             s.GetLprFaceModule()->SetFaceCountStatCallBack(
                 [](long, int first, int, void* u) { Numbered(u, first); }, sink);
             return true;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"area_flow_statistic_push\",\"pad\":\"" + std::string(bytes, 'p') +
                    "\",\"body\":{\"area1_num\":" + std::to_string(n) + ",\"area2_num\":0}}";
         }},
        {"AreaCount",
         [](lpr_device& s, PushSink* sink) {
             s.GetLprFaceModule()->SetFaceAreaCountCallBack(
                 [](long, ZR_AreaCountResult* r, void* u) {
                     Carried(u, reinterpret_cast<const char*>(r->image), r->image_len);
                 },
                 sink);
             return true;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"area_people_count_push\",\"body\":{\"people_num\":1,\"content\":"
                    "\"" +
                    Base64Text(NumberedPayload(n, bytes)) + "\"}}";
         }},
        {"GpioInput",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseGpioModule()->SetGPIORecvCallBack(
                        [](long, int, int value, void* u) { Numbered(u, value); }, sink) == 0;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"gpio_trigger\",\"gpio\":1,\"value\":" + std::to_string(n) +
                    ",\"pad\":\"" + std::string(bytes, 'p') + "\"}";
         }},
        {"AlarmPush",
         [](lpr_device& s, PushSink* sink) {
             s.GetBaseGpioModule()->SetAlarmPushCallBack(
                 [](long, int, const char* content, void* u) {
                     Carried(u, content, std::char_traits<char>::length(content));
                 },
                 sink);
             return true;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"alarm_push_message\",\"body\":{\"type\":1,\"content\":\"" +
                    NumberedPayload(n, bytes) + "\"}}";
         }},
        {"IoCtrlResult",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseGpioModule()->SetIoCtrlRecvCallBack(
                        [](long, KX_IO_RESULT* r, void* u) { Numbered(u, r->plate_id); }, sink) ==
                    0;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"io_ctrl_result\",\"plate_id\":" + std::to_string(n) +
                    ",\"pad\":\"" + std::string(bytes, 'p') + "\"}";
         }},
        {"SerialData",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseTtransmissionModule()->SerialStart(
                        0, 7,
                        [](int, const char* data, unsigned int length, void* u) {
                            Carried(u, data, length);
                        },
                        sink) == 0;
         },
         [](int n, size_t bytes) { return SerialDataPush(0, NumberedPayload(n, bytes)); }},
        {"PushChannel",
         [](lpr_device& s, PushSink* sink) {
             return s.GetBaseTtransmissionModule()->SetTcpServerRecvCallBack(
                        [](long, const char* data, int length, void* u) {
                            Carried(u, data, static_cast<size_t>(length));
                        },
                        sink) == 0;
         },
         [](int n, size_t bytes) {
             return PushChannelMessage("\"" + NumberedPayload(n, bytes) + "\"");
         }},
        {"GroupResult",
         [](lpr_device& s, PushSink* sink) {
             s.GetBaseGroupNetModule()->SetPlateGroupInfoCallBack(
                 [](long, void* u, int, const ZR_PlateResult*, const ZR_PlateResult* input,
                    const IVS_DG_DEVICE_INFO*, const IVS_DG_DEVICE_INFO*) {
                     Numbered(u, static_cast<int>(input->uId));
                     return 0;
                 },
                 sink);
             return true;
         },
         [](int n, size_t bytes) {
             return GroupPlatePush("input",
                                   "{\"ivs_result_param\":{\"id\":" + std::to_string(n) +
                                       "},\"pad\":\"" + std::string(bytes, 'p') + "\"}",
                                   "");
         }},
        {"EnterLeave",
         [](lpr_device& s, PushSink* sink) {
             s.GetBasePlateModule()->SetPlateEnterLeaveCallBack(
                 [](long, int, const char* plate, void* u) { Numbered(u, std::atoi(plate)); },
                 sink);
             return true;
         },
         [](int n, size_t bytes) {
             return "{\"cmd\":\"trigger_video_record\",\"pad\":\"" + std::string(bytes, 'p') +
                    "\",\"body\":{\"trigger_state\":1,\"license\":\"" + std::to_string(n) + "\"}}";
         }},
    };
    return families;
}

inline const PushFamily& PushFamilyNamed(const std::string& name) {
    for (const PushFamily& family : PushFamilies()) {
        if (name == family.name)
            return family;
    }
    ADD_FAILURE() << "no push family " << name;
    return PushFamilies().front();
}

}  // namespace kxtest
