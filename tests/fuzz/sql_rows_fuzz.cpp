// The camera's SQL-service replies as the client receives them (the message's
// bytes, then the NUL the client appends), read as query and non-query
// answers, and their rows read the way the stores read them: stored plate
// records, white-list schema rows and vehicles converted to the public record.
//
// Must hold: "error:" and "failed:" give their codes with the text behind the
// prefix up to the NUL as the detail, any other reply but "success:" the error
// code; a "success:" query answer has a result exactly when it holds a line,
// and then as many data rows as lines after the names. Every value is a text
// without a NUL of at most 765 bytes (a field holds at most 1023 base64
// characters).
// What the stores make of a row keeps its texts NUL-terminated within their
// fields, its switches 0 or 1, and its dates either a calendar time or -1 in
// all six members.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "fuzz_record.h"
#include "session/wlist/netsqliteconnector.h"
#include "session/wlist/plate_record.h"
#include "session/wlist/white_list_convert.h"

using namespace kxsdk::wlist;

namespace {

constexpr size_t kMaxValue = size_t{1023} / 4 * 3;

// The columns the stores ask for by name.
const char* const kRecordColumns[] = {"id",       "ivs_struct", "ivs_path",  "ivs_offline",
                                      "ivs_time", "MaxID",      "TotalCount"};
const char* const kSchemaColumns[] = {
    "DataType",    "DataTypeName", "ShowIndex", "Enable", "DataTypeCategory", "ShowList", "Type",
    "DefaultNull", "ReadOnly",     "ValueID",   "Value"};
const char* const kVehicleColumns[] = {
    KXLPRC_WLIST_COL_VEHICLE_ID,       KXLPRC_WLIST_COL_LP,
    KXLPRC_WLIST_COL_CUSTOM_ID,        KXLPRC_WLIST_COL_ENABLE,
    KXLPRC_WLIST_COL_USING_TIME_SEC,   KXLPRC_WLIST_COL_TIME_SEG,
    KXLPRC_WLIST_COL_TIME_ENABLE,      KXLPRC_WLIST_COL_TIME_OVERDUE,
    KXLPRC_WLIST_COL_NEED_ALARM,       KXLPRC_WLIST_COL_VEHICLE_IDCODE,
    KXLPRC_WLIST_COL_VEHICLE_COMMENT,  KXLPRC_WLIST_COL_VEHICLE_COLOR,
    KXLPRC_WLIST_COL_VEHICLE_PLATETYPE};

bool StartsWith(const std::vector<char>& reply, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return reply.size() >= n && std::memcmp(reply.data(), prefix, n) == 0;
}

std::string TextAfter(const std::vector<char>& reply, size_t prefix) {
    return std::string(reply.data() + prefix);  // the appended NUL ends it
}

void CheckValue(const CDBQuery& query, const char* name) {
    const std::string value = query.GetString(name);
    FUZZ_CHECK(value.size() <= kMaxValue);
    FUZZ_CHECK(value.find('\0') == std::string::npos);
    FUZZ_CHECK(query.GetBool(name) == (value == "1"));
    std::string text = "kept";
    if (!get_string_from_res(name, query, text))
        FUZZ_CHECK(text == "kept");
    else
        FUZZ_CHECK(text.find('\0') == std::string::npos);
    int number = 0;
    FUZZ_CHECK(get_int_from_res(name, query, number));
}

// -1 in all six, or a normalised calendar time.
void CheckDate(int flag, const KX_TM& t) {
    FUZZ_CHECK(flag == 0 || flag == 1);
    if (flag == 0) {
        FUZZ_CHECK(AllZero(&t, sizeof t));
        return;
    }
    const int16_t v[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    bool none = true;
    for (int16_t x : v)
        none = none && x == -1;
    if (none)
        return;
    FUZZ_CHECK(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    FUZZ_CHECK(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59);
    FUZZ_CHECK(t.second >= 0 && t.second <= 60);
}

void CheckVehicle(const CDBQuery& query) {
    vehicle_info_t vehicle;
    for (const char* name : kVehicleColumns) {
        std::string text;
        if (get_string_from_res(name, query, text))
            vehicle.values[name] = text;
    }
    auto g = NewGuarded<KX_LPR_WLIST_VEHICLE>();
    vehicle_info_to_KX_LPR_WLIST_VEHICLE(vehicle, &g->record);
    CheckGuards(*g);
    const KX_LPR_WLIST_VEHICLE& v = g->record;
    FUZZ_CHECK(Terminated(v.PlateID) && Terminated(v.VehicleCode) && Terminated(v.VehicleComment));
    CheckDate(v.timeEnableFlag, v.timeEnable);
    CheckDate(v.timeOverdueFlag, v.timeOverdue);
    FUZZ_CHECK(v.timeSeg.enable == 0 || v.timeSeg.enable == 1);
    for (const KX_TM_PERIOD_ITEM& item : v.timeSeg.items) {
        FUZZ_CHECK(item.enable == 0 || item.enable == 1);
        for (uint8_t day : item.weekdays)
            FUZZ_CHECK(day <= 1);
    }
}

void CheckPlateRecord(const CDBQuery& query) {
    CPlateRecordItem item;
    item.SetIvsStruct(query.GetString("ivs_struct").c_str());
    item.SetIvsPath(query.GetString("ivs_path").c_str());
    FUZZ_CHECK(strnlen(item.GetIvsStruct(), 512) < 512);
    FUZZ_CHECK(strnlen(item.GetIvsPath(), 256) < 256);
}

void CheckQuery(const std::vector<char>& reply) {
    int code = 0;
    std::string detail = "kept";
    std::unique_ptr<CDBQuery> query(NetSqliteClient::parseQueryResult(reply, code, detail));
    if (StartsWith(reply, "error:")) {
        FUZZ_CHECK(!query && code == NET_SQLITE_QUERY_ERROR && detail == TextAfter(reply, 6));
        return;
    }
    if (StartsWith(reply, "failed:")) {
        FUZZ_CHECK(!query && code == NET_SQLITE_QUERY_FAILED && detail == TextAfter(reply, 7));
        return;
    }
    if (!StartsWith(reply, "success:")) {
        FUZZ_CHECK(!query && code == NET_SQLITE_QUERY_ERROR && detail == "kept");
        return;
    }
    size_t lines = 0;
    for (size_t i = 8; i < reply.size(); ++i)
        lines += reply[i] == '\n';
    if (lines == 0) {
        FUZZ_CHECK(!query && code == NET_SQLITE_PARSE_QUERY_ERROR);
        return;
    }
    FUZZ_CHECK(query != nullptr);
    // Before the first row nothing is read.
    for (const char* name : kRecordColumns)
        FUZZ_CHECK(query->GetString(name).empty());
    size_t rows = 0;
    while (query->next()) {
        ++rows;
        for (const char* name : kRecordColumns)
            CheckValue(*query, name);
        for (const char* name : kSchemaColumns)
            CheckValue(*query, name);
        for (const char* name : kVehicleColumns)
            CheckValue(*query, name);
        CheckVehicle(*query);
        CheckPlateRecord(*query);
    }
    FUZZ_CHECK(rows == lines - 1);
    FUZZ_CHECK(query->GetString("id").empty() && !query->next());
}

void CheckNonQuery(const std::vector<char>& reply) {
    int code = 0;
    std::string detail;
    const bool ok = NetSqliteClient::parseNonQueryResult(reply, code, detail);
    FUZZ_CHECK(ok == (StartsWith(reply, "success:") && !StartsWith(reply, "error:") &&
                      !StartsWith(reply, "failed:")));
    if (StartsWith(reply, "failed:"))
        FUZZ_CHECK(code == NET_SQLITE_NONEQUERY_FAILED && detail == TextAfter(reply, 7));
    else if (!ok)
        FUZZ_CHECK(code == NET_SQLITE_NONEQUERY_ERROR);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> reply(reinterpret_cast<const char*>(data),
                            reinterpret_cast<const char*>(data) + size);
    reply.push_back('\0');
    CheckQuery(reply);
    CheckNonQuery(reply);
    return 0;
}
