// The camera's white-list and stored-record answers on the command channel
// ("white_list_operator", "ivs_result_operator", "get_max_rec_id"), as a
// request holds them (the frame body's bytes).
//
// Must hold: a page of vehicles is read only from a "select_fuzzy" answer with
// state 200 and holds one record per listed row, each with its texts
// NUL-terminated within their fields and a time segment only as a whole; a
// record answer gives records of exactly the plate record's size, at most one
// per listed row; a count or id that is refused stays as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "fuzz_json.h"
#include "fuzz_record.h"
#include "protocol/commond_analysis.h"

namespace {

// The decoded array member of an object root, or null.
const Json::Value* Rows(const std::string& reply, Json::Value& root, const char* name) {
    if (!DecodeLenient(reply, root))
        return nullptr;
    const Json::Value* rows = DecodedMember(root, name);
    return rows != nullptr && rows->isArray() ? rows : nullptr;
}

void CheckVehicles(const std::string& reply) {
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    const bool ok = CommondAnalysis::ParseWhiteListVehicles(reply, vehicles);
    if (!ok) {
        FUZZ_CHECK(vehicles.empty());
        return;
    }
    Json::Value root;
    FUZZ_CHECK(DecodeLenient(reply, root));
    const Json::Value* form = DecodedMember(root, "operator_type");
    FUZZ_CHECK(form != nullptr && form->isString() && form->asString() == "select_fuzzy");
    const Json::Value* rows = Rows(reply, root, "dldb_rec");
    FUZZ_CHECK(vehicles.size() == (rows != nullptr ? rows->size() : 0));
    for (const KX_LPR_WLIST_VEHICLE& v : vehicles) {
        FUZZ_CHECK(Terminated(v.PlateID));
        FUZZ_CHECK(Terminated(v.VehicleCode));
        FUZZ_CHECK(Terminated(v.VehicleComment));
        FUZZ_CHECK(v.timeEnableFlag == 0 || v.timeEnableFlag == 1);
        FUZZ_CHECK(v.timeOverdueFlag == 0 || v.timeOverdueFlag == 1);
        // One segment, all days, or none at all.
        FUZZ_CHECK(v.usingTimeSeg == v.timeSeg.enable &&
                   v.timeSeg.enable == v.timeSeg.items[0].enable);
        for (int i = 1; i < 8; ++i)
            FUZZ_CHECK(AllZero(&v.timeSeg.items[i], sizeof v.timeSeg.items[i]));
    }
}

void CheckRecords(const std::string& reply) {
    std::string form = "kept";
    std::vector<std::string> records;
    if (!CommondAnalysis::ParsePlateQueryRecords(reply, form, records)) {
        FUZZ_CHECK(form == "kept" && records.empty());
        return;
    }
    Json::Value root;
    const Json::Value* rows = Rows(reply, root, "ivs_result");
    FUZZ_CHECK(records.size() <= (rows != nullptr ? rows->size() : 0));
    for (const std::string& record : records)
        FUZZ_CHECK(record.size() == sizeof(ZR_PlateResult));
}

void CheckCounts(const std::string& reply) {
    std::string text = reply;
    int count = -7;
    if (!CommondAnalysis::ParseWhiteListCountRespond(text, "white_list_operator", count))
        FUZZ_CHECK(count == -7);
    count = -7;
    if (!CommondAnalysis::ParsePlateCountRespond(text, "ivs_result_operator", count))
        FUZZ_CHECK(count == -7);
    int max_id = -7;
    if (!CommondAnalysis::ParseGetMaxPlateIDRespond(text, max_id))
        FUZZ_CHECK(max_id == -7);
    FUZZ_CHECK(text == reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    CheckVehicles(reply);
    CheckRecords(reply);
    CheckCounts(reply);
    return 0;
}
