// The LPR camera's feature pushes on the command channel: IO lines, alarms and
// IO results, the pass-through and push channels, talk requests, device-group
// results, face snapshots, flow and area counts, guide data and the parameter
// export. The body is handed over as the channel holds it (its bytes, then a
// NUL) to the module parser its packet name routes it to. The modules belong
// to one session that never logged in, with every callback set; the
// dispatcher runs, and each input waits until what it queued has run.
//
// Must hold: what reaches a callback keeps its texts NUL-terminated within
// their fields and its switches in range; a face snapshot's images lie inside
// one block that holds exactly the body's bytes behind the text and its NUL,
// the snapshot first and then each listed picture, and without that block no
// picture has data; an area count comes with its image.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "KxLPRSDK.h"
#include "common/base_run_item.h"
#include "common/multi_dispatch.h"
#include "fuzz_check.h"
#include "fuzz_record.h"
#include "rpc/tcp_serialize.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/features/lpr_face_module.h"
#include "session/lpr_device/features/lpr_gpio_module.h"
#include "session/lpr_device/features/lpr_group_net_module.h"
#include "session/lpr_device/config/lpr_hardware_param_module.h"
#include "session/lpr_device/features/lpr_ttransmission.h"
#include "session/lpr_device/features/lpr_voice_moudle.h"

using namespace kxsdk::session;

namespace {

// The body being parsed; callbacks run before the next one is set.
const char* g_body = nullptr;
size_t g_size = 0;

void Touch(const void* data, size_t n) {
    volatile unsigned char sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = sum + static_cast<const unsigned char*>(data)[i];
}

void OnGpio(long, int, int, void*) {}
void OnCount(long, int, int, void*) {}

void OnAlarm(long, int, const char* content, void*) {
    FUZZ_CHECK(content != nullptr);
    Touch(content, std::strlen(content));
}

void OnIoResult(long, KX_IO_RESULT* r, void*) {
    FUZZ_CHECK(Terminated(r->plate) && Terminated(r->time));
}

void OnPushChannel(long, const char* data, int length, void*) {
    FUZZ_CHECK(length >= 0 && (length == 0 || data != nullptr));
    Touch(data, static_cast<size_t>(length));
}

void OnTalk(long, int, const char* text, void*) {
    FUZZ_CHECK(text != nullptr);
    Touch(text, std::strlen(text));
}

void OnExport(long, const char* data, int, int last, void*) {
    FUZZ_CHECK(data != nullptr && (last == 0 || last == 1));
    Touch(data, std::strlen(data));
}

void CheckDevice(const IVS_DG_DEVICE_INFO* d) {
    FUZZ_CHECK(d != nullptr && Terminated(d->name) && Terminated(d->ip_addr) && Terminated(d->sn));
    FUZZ_CHECK(d->type <= 1);
}

int OnGroup(long, void*, int record_type, const ZR_PlateResult* output, const ZR_PlateResult* input,
            const IVS_DG_DEVICE_INFO* output_device, const IVS_DG_DEVICE_INFO* input_device) {
    FUZZ_CHECK(record_type == 0 || record_type == 1);
    FUZZ_CHECK(output != nullptr && input != nullptr);
    CheckDevice(output_device);
    CheckDevice(input_device);
    return 0;
}

void OnFace(long, tagZR_FaceResult* r, void*) {
    FUZZ_CHECK(Terminated(r->datetime) && Terminated(r->serialno) && Terminated(r->snapshot.type));
    FUZZ_CHECK(static_cast<int32_t>(r->snapshot.length) > 0);
    const int pictures = r->num < 108 ? r->num : 108;
    uint64_t total = r->snapshot.length;
    for (int i = 0; i < 108; ++i) {
        FUZZ_CHECK(Terminated(r->picture[i].type));
        if (i < pictures)
            total += r->picture[i].length;
        else
            FUZZ_CHECK(r->picture[i].data == nullptr);
    }
    const size_t text = strnlen(g_body, g_size);
    const uint8_t* block = r->snapshot.data;
    if (block == nullptr) {
        for (int i = 0; i < pictures; ++i)
            FUZZ_CHECK(r->picture[i].data == nullptr);
        return;
    }
    // The block is the body behind the text's NUL, unchanged, the snapshot first.
    FUZZ_CHECK(text + 1 + total <= g_size);
    FUZZ_CHECK(std::memcmp(block, g_body + text + 1, static_cast<size_t>(total)) == 0);
    const uint8_t* at = block + r->snapshot.length;
    for (int i = 0; i < pictures; ++i) {
        FUZZ_CHECK(r->picture[i].data == at);
        at += r->picture[i].length;
    }
}

void OnArea(long, ZR_AreaCountResult* r, void*) {
    FUZZ_CHECK(r->image != nullptr && r->image_len > 0);
    Touch(r->image, r->image_len);
}

void OnGuide(long, tagZR_FaceGuideData* d, void*) {
    FUZZ_CHECK(d != nullptr && d->face_num >= 0);
}

// Tells when the worker it was queued on has come to it (run or dropped).
class Marker : public CBaseRunItem {
  public:
    explicit Marker(int* left) : left_(left) {}
    ~Marker() override {
        std::lock_guard<std::mutex> g(mutex);
        --*left_;
        cond.notify_all();
    }
    static std::mutex mutex;
    static std::condition_variable cond;

  private:
    int* left_;
};
std::mutex Marker::mutex;
std::condition_variable Marker::cond;

// Every item queued so far on the workers that carry pushes has run.
void Drain() {
    int left = 2;
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<Marker>(&left), 0, kNoticeWorker);
    CMultiDispatch::GetInstance()->BindRunItem(std::make_unique<Marker>(&left), 0, kResultWorker);
    std::unique_lock<std::mutex> g(Marker::mutex);
    Marker::cond.wait(g, [&] { return left == 0; });
}

struct Modules {
    std::shared_ptr<lpr_device> session = std::make_shared<lpr_device>();
    LprGpioModule gpio{session};
    LprTtransmission transmission{session};
    LprVoiceMoudle voice{session};
    LprGroupNetModule group{session};
    LprFaceModule face{session};
    LprHardwareParamModule parameters{session};
    std::map<std::string, void (*)(Modules&, const char*, unsigned)> parsers;

    Modules() {
        gpio.SetGPIORecvCallBack(&OnGpio, nullptr);
        gpio.SetAlarmPushCallBack(&OnAlarm, nullptr);
        gpio.SetIoCtrlRecvCallBack(&OnIoResult, nullptr);
        transmission.SetTcpServerRecvCallBack(&OnPushChannel, nullptr);
        voice.SetRequestTalkCallBack(&OnTalk, nullptr);
        group.SetPlateGroupInfoCallBack(&OnGroup, nullptr);
        face.SetFaceResultCallBack(&OnFace, nullptr);
        face.SetFaceCountStatCallBack(&OnCount, nullptr);
        face.SetFaceAreaCountCallBack(&OnArea, nullptr);
        face.SetGuideDataCallBack(&OnGuide, nullptr);
        parameters.SetParaExportCallBack(&OnExport, nullptr);
        parsers = {
            {"gpio_trigger", [](Modules& m, const char* d, unsigned n) { m.gpio.Parse(d, n); }},
            {"alarm_push_message",
             [](Modules& m, const char* d, unsigned n) { m.gpio.ParseAlarmPush(d, n); }},
            {"io_ctrl_result",
             [](Modules& m, const char* d, unsigned n) { m.gpio.ParseIoCtrlResult(d, n); }},
            {"ttransmission",
             [](Modules& m, const char* d, unsigned n) { m.transmission.PraseSerial(d, n); }},
            {"opensdk_push_message",
             [](Modules& m, const char* d, unsigned n) { m.transmission.PraseTcpServer(d, n); }},
            {"request_talk", [](Modules& m, const char* d, unsigned n) { m.voice.parse(d, n); }},
            {"dg_plateinfo_result",
             [](Modules& m, const char* d, unsigned n) { m.group.parse(d, n); }},
            {"face_snapshot",
             [](Modules& m, const char* d, unsigned n) { m.face.ParseFaceResult(d, n); }},
            {"area_flow_statistic_push",
             [](Modules& m, const char* d, unsigned n) { m.face.ParseFaceCount(d, n); }},
            {"area_people_count_push",
             [](Modules& m, const char* d, unsigned n) { m.face.ParseAreaCount(d, n); }},
            {"guide_data_push",
             [](Modules& m, const char* d, unsigned n) { m.face.ParseGuideData(d, n); }},
            {"para_export", [](Modules& m, const char* d,
                               unsigned n) { m.parameters.ParseParaExportResult(d, n); }},
        };
    }
};

Modules* g_modules = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CMultiDispatch::GetInstance()->Start();
    g_modules = new Modules();  // kept to the end: pushes may still refer to it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> body(new char[size + 1]);
    std::memcpy(body.get(), data, size);
    body[size] = '\0';
    const auto parser = g_modules->parsers.find(TcpSerialize::PacketName(body.get(), size));
    if (parser == g_modules->parsers.end())
        return 0;
    g_body = body.get();
    g_size = size;
    parser->second(*g_modules, body.get(), static_cast<unsigned>(size));
    Drain();
    return 0;
}
