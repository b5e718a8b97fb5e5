// Parking frames: the named quadrilaterals of the spaces a device watches.
#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_json.h"

namespace kxsdk {
namespace session {

namespace pj = parking_json;

namespace {

// Turns parking frames into a set_parking_area_cfg command and reads them back from the
// get_parking_area_cfg reply. Writing builds one JSON object a frame and wraps the list with its
// count and the fixed lot line. Reading checks the reply's type and state first, walks down to the
// frame list and fills the caller's array one element at a time. Names pass through the device
// text conversion in both directions, with one byte of the field kept for the terminator.
constexpr size_t kNameField = sizeof(KX_PARKING_AREA_CFG::parkingframename);
constexpr size_t kNameLimit = kNameField - 1;

// The lot line the device expects in every frame write; nothing sets it.
Json::Value LotLine() {
    Json::Value line(Json::objectValue);
    line["parkinglotlineenable"] = 0;
    line["parkinglotlineX1"] = 100;
    line["parkinglotlineY1"] = 99;
    line["parkinglotlineX2"] = 100;
    line["parkinglotlineY2"] = 99;
    return line;
}

bool ReadFrame(const Json::Value& element, KX_PARKING_AREA_CFG& frame) {
    if (!element.isObject())
        return false;
    std::string name;
    if (!pj::Text(element, "parkingframename", name))
        return false;
    // Clearing the whole field and copying at most kNameLimit bytes leaves the last byte zero, so
    // the name is terminated even when cut. The limit counts bytes after the conversion, not those
    // of the reply.
    memset(frame.parkingframename, 0, sizeof(frame.parkingframename));
    const std::string local = pj::FromDeviceText(name);
    memcpy(frame.parkingframename, local.data(),
           local.size() < kNameLimit ? local.size() : kNameLimit);
    int enable = 0;
    if (!pj::Int(element, "parkingframeenable", enable))
        return false;
    frame.parkingframeenable = static_cast<uint32_t>(enable);
    Json::Value at;
    if (!pj::Object(element, "parkingframeposition", at))
        return false;
    // The corners go straight into the frame, so a failure at pointx3 leaves the first two corners
    // already replaced.
    return pj::Int(at, "pointx1", frame.pointx1) && pj::Int(at, "pointy1", frame.pointy1) &&
           pj::Int(at, "pointx2", frame.pointx2) && pj::Int(at, "pointy2", frame.pointy2) &&
           pj::Int(at, "pointx3", frame.pointx3) && pj::Int(at, "pointy3", frame.pointy3) &&
           pj::Int(at, "pointx4", frame.pointx4) && pj::Int(at, "pointy4", frame.pointy4);
}

}  // namespace

std::string CJsonConvert::SetParkingAreaCfgText(const KX_PARKING_AREA_CFG* frames,
                                                unsigned short count) {
    Json::Value list;  // null when there is no frame
    int enabled = 0;
    // A null array counts as no frames, whatever count says.
    for (unsigned short i = 0; frames != nullptr && i < count; ++i) {
        const KX_PARKING_AREA_CFG& f = frames[i];
        Json::Value at(Json::objectValue);
        at["pointx1"] = f.pointx1;
        at["pointy1"] = f.pointy1;
        at["pointx2"] = f.pointx2;
        at["pointy2"] = f.pointy2;
        at["pointx3"] = f.pointx3;
        at["pointy3"] = f.pointy3;
        at["pointx4"] = f.pointx4;
        at["pointy4"] = f.pointy4;
        Json::Value frame(Json::objectValue);
        frame["parkingframename"] = pj::ToDeviceText(f.parkingframename, kNameField, kNameLimit);
        frame["parkingframeenable"] = Json::UInt(f.parkingframeenable);
        frame["parkingframeposition"] = at;
        // The first append turns the null list into an array.
        list.append(frame);
        if (f.parkingframeenable != 0)
            ++enabled;
    }
    Json::Value cfg(Json::objectValue);
    cfg["parkingframe"] = list;
    // Counts only the enabled frames, while the list carries them all: three frames with one
    // disabled give a list of three and a parkingframenum of 2.
    cfg["parkingframenum"] = enabled;
    Json::Value body(Json::objectValue);
    body["parkingareacfg"] = cfg;
    body["parkinglotline"] = LotLine();
    return pj::Command("set_parking_area_cfg", body);
}

std::string CJsonConvert::GetParkingAreaCfgText() {
    return pj::Command("get_parking_area_cfg");
}

bool CJsonConvert::praseParkingAreaCfgText(std::string reply, KX_PARKING_AREA_CFG* frames,
                                           unsigned short* count, std::string& error) {
    Json::Value root;
    if (!IsProtocolText(reply, "get_parking_area_cfg", error, root))
        return false;
    Json::Value body, cfg, list;
    if (!pj::Object(root, "body", body) || !pj::Object(body, "parkingareacfg", cfg) ||
        !pj::Array(cfg, "parkingframe", list))
        return false;
    // On entry *count is the room in the array. With room for 8, a list of 3 stores 3 and a list
    // of 12 stores 8; the cast below cannot lose bits because the size is under an unsigned short.
    unsigned short stored = *count;
    if (list.size() < stored)
        stored = static_cast<unsigned short>(list.size());
    for (unsigned short i = 0; i < stored; ++i) {
        // A bad frame ends the read with *count unchanged, though the frames before it are already
        // written.
        if (!ReadFrame(list[Json::ArrayIndex(i)], frames[i]))
            return false;
    }
    *count = stored;
    return true;
}

}  // namespace session
}  // namespace kxsdk
