// The video camera's answers: the recorded-video search ("sas_record_search")
// and the stream addresses ("get_rtsp_prm"), as a request holds them (the
// frame body's bytes).
//
// Must hold: a search answer that is refused leaves the caller's page as it
// was; an accepted one counts at most 100 entries, fills no entry past its
// count, keeps every text NUL-terminated within its field and writes nothing
// around the page. A stream address is found only in an answer with an
// "rtsp_stream" entry of that id; a refused lookup leaves the text alone.
#include <cstdint>
#include <cstring>
#include <string>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "fuzz_json.h"
#include "fuzz_record.h"
#include "session/camera_device/camera_device.h"
#include "session/camera_device/tov_camera_param_module.h"

using kxsdk::session::camera_device;
using kxsdk::session::TovCameraParamModule;

namespace {

void CheckSearch(const std::string& reply) {
    auto g = NewGuarded<KX_TOV_RECORD_VIDEO_INFO>();
    const bool ok = TovCameraParamModule::ParseRecordVideo(reply, &g->record);
    CheckGuards(*g);
    const KX_TOV_RECORD_VIDEO_INFO& page = g->record;
    if (!ok) {
        FUZZ_CHECK(AllZero(&page, sizeof page));
        return;
    }
    FUZZ_CHECK(page.count <= KX_TOV_RECORD_VIDEO_MAX);
    const int filled = page.count > 0 ? page.count : 0;
    for (int i = 0; i < KX_TOV_RECORD_VIDEO_MAX; ++i) {
        const KX_TOV_RECORD_VIDEO_ROW& row = page.rows[i];
        if (i >= filled) {
            FUZZ_CHECK(AllZero(&row, sizeof row));
            continue;
        }
        FUZZ_CHECK(Terminated(row.file_name));
        FUZZ_CHECK(Terminated(row.time));
    }
    TovCameraParamModule::ParseCommon(reply, "sas_record_search");
}

void CheckStream(const std::string& reply, int id) {
    std::string url = "unchanged";
    if (camera_device::ParseStreamUrl(reply, id, url) != 0) {
        FUZZ_CHECK(url == "unchanged");
        return;
    }
    Json::Value root;
    FUZZ_CHECK(DecodeLenient(reply, root));
    const Json::Value* body = DecodedMember(root, "body");
    FUZZ_CHECK(body != nullptr);
    const Json::Value* streams = DecodedMember(*body, "rtsp_stream");
    FUZZ_CHECK(streams != nullptr && streams->isArray());
    bool listed = false;
    for (const Json::Value& entry : *streams) {
        const Json::Value* number = DecodedMember(entry, "id");
        const Json::Value* text = DecodedMember(entry, "url");
        listed = listed || (number != nullptr && number->isInt() && number->asInt() == id &&
                            text != nullptr && text->isString() && text->asString() == url);
    }
    FUZZ_CHECK(listed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    CheckSearch(reply);
    CheckStream(reply, 0);
    CheckStream(reply, 1);
    return 0;
}
