/*
 * Builds the commands for the camera's white list and its stored plate records, and reads the
 * replies. Plates and vehicle comments are GB2312 on the caller's side: ToDevice converts them on
 * the way out, FieldFromDevice on the way back. Each command starts from Operator and adds its
 * arguments at the top level. A text that does not convert refuses the whole command, by false or
 * an empty string. Replies are checked for cmd and state before their values are read, except that
 * ParsePlateQueryRecords reports the state through complete.
 */
#include <jsoncpp/json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "crypto/charset.h"
#include "protocol/command_names.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"

namespace {

const char kWhiteListCmd[] = "white_list_operator";
const char kRecordCmd[] = "ivs_result_operator";

// A caller's GB2312 text as the camera reads it (UTF-8). False when it does not
// convert.
bool ToDevice(const char* text, size_t length, std::string& out) {
    // Cleared first, so empty input succeeds with an empty out and a failed conversion leaves no
    // earlier text behind.
    out.clear();
    if (length == 0)
        return true;
    // The text may be a field filled to its last byte, with no NUL, so the converter gets a
    // terminated copy.
    std::vector<char> copy(text, text + length);
    copy.push_back('\0');
    char* converted = kx_encrypt::gb2312_to_utf8(copy.data());
    if (converted == nullptr)
        return false;
    out = converted;
    std::free(converted);
    return true;
}

bool ToDevice(const std::string& text, std::string& out) {
    // Text behind an embedded NUL is dropped, which treats a std::string just like a fixed field.
    return ToDevice(text.data(), strnlen(text.c_str(), text.size()), out);
}

// A fixed-width field up to its NUL.
template <size_t N>
bool FieldToDevice(const char (&field)[N], std::string& out) {
    // The bound N keeps the length scan inside a field that has no NUL.
    return ToDevice(field, strnlen(field, N), out);
}

// The camera's UTF-8 text into a GB2312 field of N bytes, NUL-terminated; left
// empty when it does not convert.
template <size_t N>
void FieldFromDevice(const std::string& text, char (&field)[N]) {
    // Cleared before the early returns, which is what leaves the field empty for missing or
    // unconvertible text.
    std::memset(field, 0, N);
    if (text.empty())
        return;
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    char* converted = kx_encrypt::utf8_to_gb2312(copy.data());
    if (converted == nullptr)
        return;
    // strncpy adds no NUL when it cuts; the limit of N - 1 leaves the last byte at the 0 set by
    // memset.
    std::strncpy(field, converted, N - 1);
    std::free(converted);
}

// These replies hold "state_code" to an integer 200.
bool IntegerStateIs200(const Json::Value& root) {
    return kxsdk::protocol::IsStateCodeInteger200(common::JsonMember(root, "state_code"));
}

bool CmdIs(const Json::Value& root, const char* name) {
    return kxsdk::protocol::CmdIs(root, name);
}

Json::Value Operator(const char* cmd, const char* form) {
    Json::Value root(Json::objectValue);
    root["cmd"] = cmd;
    root["id"] = kxsdk::protocol::kRequestId;
    root["operator_type"] = form;
    return root;
}

std::string DateTimeText(const KX_TM& t) {
    char text[64] = {0};
    // Parts after the year are padded to two digits: 2024, 3, 5, 7, 8, 9 gives 2024-03-05
    // 07:08:09.
    std::snprintf(text, sizeof(text), "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string DayTimeText(const KX_TM_DAY& t) {
    char text[64] = {0};
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

// Widths keep every number inside an int.
void ReadDateTime(const std::string& text, KX_TM& t) {
    // sscanf stops at the first mismatch and the zeros stand for the rest, so 2024-03-05 alone
    // yields midnight. The numbers are read as int because that is what %d writes, then narrowed
    // to the int16_t fields.
    int v[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%9d-%9d-%9d %9d:%9d:%9d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    t.year = static_cast<int16_t>(v[0]);
    t.month = static_cast<int16_t>(v[1]);
    t.day = static_cast<int16_t>(v[2]);
    t.hour = static_cast<int16_t>(v[3]);
    t.minute = static_cast<int16_t>(v[4]);
    t.second = static_cast<int16_t>(v[5]);
}

void ReadDayTime(const std::string& text, KX_TM_DAY& t) {
    // Same fallback as for dates: 08:30 gives 8, 30 and 0 seconds.
    int v[3] = {0, 0, 0};
    std::sscanf(text.c_str(), "%9d:%9d:%9d", &v[0], &v[1], &v[2]);
    t.hour = static_cast<int16_t>(v[0]);
    t.minute = static_cast<int16_t>(v[1]);
    t.second = static_cast<int16_t>(v[2]);
}

// A 32-bit field the camera sends as a signed or an unsigned integer.
bool ReadWord(const Json::Value& row, const char* name, uint32_t& out) {
    // The unsigned read goes first, for values above the int range. A negative number taken by the
    // signed read keeps its bits: -1 becomes 4294967295.
    if (common::JsonGetUInt32(row, name, out))
        return true;
    int value = 0;
    if (!common::JsonGetInt(row, name, value))
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool VehicleEntry(const KX_LPR_WLIST_VEHICLE& v, Json::Value& entry) {
    std::string plate, comment;
    // Both texts are converted before entry is touched, so a failure leaves entry as it was.
    if (!FieldToDevice(v.PlateID, plate) || !FieldToDevice(v.VehicleComment, comment))
        return false;
    entry = Json::Value(Json::objectValue);
    // The flag decides, not the time value. Empty text stands for a time that is not set, and
    // ReadVehicle turns it back into a flag of 0.
    entry["enable_time"] = v.timeEnableFlag != 0 ? DateTimeText(v.timeEnable) : "";
    entry["overdue_time"] = v.timeOverdueFlag != 0 ? DateTimeText(v.timeOverdue) : "";
    entry["enable"] = Json::UInt(v.enable);
    // Only the first item of the segment is sent, and of it only start and end.
    entry["seg_time_start"] = v.usingTimeSeg != 0 ? DayTimeText(v.timeSeg.items[0].start) : "";
    entry["seg_time_end"] = v.usingTimeSeg != 0 ? DayTimeText(v.timeSeg.items[0].end) : "";
    entry["context"] = comment;
    entry["plate"] = plate;
    entry["need_alarm"] = Json::UInt(v.needAlarm);
    return true;
}

void ReadVehicle(const Json::Value& row, KX_LPR_WLIST_VEHICLE& v) {
    // Members missing from the row thereby read as 0 or empty, and the time flags as not set.
    // ParseWhiteListVehicles relies on this, as it passes an uninitialised record.
    std::memset(&v, 0, sizeof(v));
    std::string text;
    if (common::JsonGetString(row, "plate", text))
        FieldFromDevice(text, v.PlateID);
    ReadWord(row, "enable", v.enable);
    ReadWord(row, "need_alarm", v.needAlarm);
    if (common::JsonGetString(row, "enable_time", text) && !text.empty()) {
        ReadDateTime(text, v.timeEnable);
        v.timeEnableFlag = 1;
    }
    if (common::JsonGetString(row, "overdue_time", text) && !text.empty()) {
        ReadDateTime(text, v.timeOverdue);
        v.timeOverdueFlag = 1;
    }
    std::string start, end;
    if (common::JsonGetString(row, "seg_time_start", start) && !start.empty() &&
        common::JsonGetString(row, "seg_time_end", end) && !end.empty()) {
        // The times land in the item before the segment is judged. For 08:00:00 to 00:00:00 the
        // start hour stays 8 although usingTimeSeg is 0, so readers must look at usingTimeSeg
        // first.
        KX_TM_PERIOD_ITEM& item = v.timeSeg.items[0];
        ReadDayTime(start, item.start);
        ReadDayTime(end, item.end);
        // An end of 00:00:00 means the camera has no segment for the entry.
        if (item.end.hour != 0 || item.end.minute != 0 || item.end.second != 0) {
            v.usingTimeSeg = 1;
            v.timeSeg.enable = 1;
            item.enable = 1;
            // The row names no weekdays, so every byte of the field is set.
            std::memset(item.weekdays, 1, sizeof(item.weekdays));
        }
    }
    if (common::JsonGetString(row, "context", text))
        FieldFromDevice(text, v.VehicleComment);
}

// name is the cmd the reply must carry. True means that the reply matched and its state was 200;
// it does not tell whether total_count was present.
bool ParseCount(const std::string& reply, const std::string& name, int& count) {
    Json::Value root;
    if (!common::JsonParse(reply, root) || !CmdIs(root, name.c_str()) || !IntegerStateIs200(root))
        return false;
    common::JsonGetInt(root, "total_count", count);
    return true;
}

}  // namespace

// All or nothing: one null pointer or one text that does not convert refuses the batch, and out is
// assigned only once every entry has been built.
bool CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(const KX_LPR_WLIST_VEHICLE* const* vehicles,
                                                     int count, std::string& out) {
    if (vehicles == nullptr || count < 1)
        return false;
    Json::Value root = Operator(kWhiteListCmd, "update_or_add");
    Json::Value& entries = root["dldb_rec"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value entry;
        if (vehicles[i] == nullptr || !VehicleEntry(*vehicles[i], entry))
            return false;
        entries.append(entry);
    }
    out = common::JsonWriteCompact(root);
    return true;
}

std::string CommondAnalysis::GeneratDeleteWhiteListCmd(std::string plate) {
    std::string text;
    if (!ToDevice(plate, text))
        return std::string();
    Json::Value root = Operator(kWhiteListCmd, "delete");
    root["plate"] = text;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratClearWhiteListCmd() {
    Json::Value root = Operator(kWhiteListCmd, "delete");
    // Clearing uses the same delete operator as removing one plate. The key makes the difference:
    // plates with an empty array here, plate with a text there.
    root["plates"] = Json::Value(Json::arrayValue);
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratQueryWhiteListCmd(std::string plate, int start, int count) {
    std::string text;
    // An empty plate converts successfully and is sent as an empty text; only a failed conversion
    // gives the empty string.
    if (!ToDevice(plate, text))
        return std::string();
    Json::Value root = Operator(kWhiteListCmd, "select_fuzzy");
    root["plate"] = text;
    root["start_pos"] = start;
    root["select_count"] = count;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeteratQueryWhiteListCountCmd() {
    return common::JsonWriteStyled(Operator(kWhiteListCmd, "select_count"));
}

bool CommondAnalysis::ParseWhiteListCountRespond(std::string& reply, std::string name, int& count) {
    return ParseCount(reply, name, count);
}

bool CommondAnalysis::ParseWhiteListVehicles(const std::string& reply,
                                             std::vector<KX_LPR_WLIST_VEHICLE>& vehicles) {
    Json::Value root;
    if (!common::JsonParse(reply, root))
        return false;
    // The empty defaults make a missing member fail the comparison below like a wrong one.
    const std::string cmd = common::JsonStringOr(root, "cmd", "");
    const std::string form = common::JsonStringOr(root, "operator_type", "");
    if (cmd != kWhiteListCmd || form != "select_fuzzy" || !IntegerStateIs200(root))
        return false;
    // A reply without this array still succeeds and adds nothing. Rows are appended and the vector
    // is not cleared, so several pages can be gathered in one vector.
    if (const Json::Value* rows = common::JsonGetArray(root, "dldb_rec")) {
        for (Json::ArrayIndex i = 0; i < rows->size(); ++i) {
            KX_LPR_WLIST_VEHICLE vehicle;
            ReadVehicle((*rows)[i], vehicle);
            vehicles.push_back(vehicle);
        }
    }
    return true;
}

std::string CommondAnalysis::GeneratQueryPlateByIdCmd(int id) {
    Json::Value root = Operator(kRecordCmd, "select_by_id");
    root["plate_id "] = id;  // the camera's key ends with a blank
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratQueryPlateByTimeCmd(std::string plate, std::string start,
                                                        std::string end, int position, int count) {
    std::string text;
    // Only the plate is converted; start and end go out byte for byte.
    if (!ToDevice(plate, text))
        return std::string();
    Json::Value root = Operator(kRecordCmd, "select_by_plate_time");
    root["plate"] = text;
    root["start_time"] = start;
    root["end_time"] = end;
    root["start_pos"] = position;
    root["select_count"] = count;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratQueryPlateCountByTimeCmd(std::string plate, std::string start,
                                                             std::string end) {
    std::string text;
    if (!ToDevice(plate, text))
        return std::string();
    // Takes the same plate and time filter as GeneratQueryPlateByTimeCmd, without the position and
    // count of a page.
    Json::Value root = Operator(kRecordCmd, "select_count_by_pt");
    root["plate"] = text;
    root["start_time"] = start;
    root["end_time"] = end;
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratQueryPlateBySqlCmd(std::string sql) {
    Json::Value root = Operator(kRecordCmd, "select_by_sql");
    // The statement is passed on unchanged, without the GB2312 conversion that plates get.
    root["sql_cmd"] = sql;
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::ParsePlateCountRespond(std::string reply, std::string name, int& count) {
    return ParseCount(reply, name, count);
}

bool CommondAnalysis::ParseGetMaxPlateIDRespond(std::string& reply, int& max_id) {
    Json::Value root;
    // This reply has a cmd of its own, not the one of the record queries, and its operator_type is
    // not looked at.
    if (!common::JsonParse(reply, root) || !CmdIs(root, "get_max_rec_id") ||
        !IntegerStateIs200(root))
        return false;
    common::JsonGetInt(root, "max_id", max_id);
    return true;
}

bool CommondAnalysis::ParsePlateQueryRecords(const std::string& reply, std::string& form,
                                             std::vector<std::string>& records, bool* complete) {
    // Set before the first return, so the caller finds a defined value even when the reply does
    // not parse.
    if (complete != nullptr)
        *complete = false;
    Json::Value root;
    if (!common::JsonParse(reply, root) || !CmdIs(root, kRecordCmd))
        return false;
    form = common::JsonStringOr(root, "operator_type", "");
    const Json::Value* rows = common::JsonGetArray(root, "ivs_result");
    // A state other than 200 does not fail the call: it returns true with complete false, and rows
    // that did arrive are still handed on.
    if (complete != nullptr)
        *complete = rows != nullptr && IntegerStateIs200(root);
    if (rows == nullptr)
        return true;
    for (Json::ArrayIndex i = 0; i < rows->size(); ++i) {
        std::string data;
        // Rows without data are skipped, so records can be shorter than the array and its indexes
        // need not match the rows.
        if (!common::JsonGetString((*rows)[i], "ivs_data", data))
            continue;
        int length = 0;
        char* bytes = kx_encrypt::base64_decode(data.c_str(), &length);
        // Not base64, or nothing in it: no record to hand on.
        if (bytes != nullptr && length > 0) {
            // Each record has exactly the size of ZR_PlateResult: shorter data is filled up with
            // zeros, longer data is cut.
            std::string record(sizeof(ZR_PlateResult), '\0');
            std::memcpy(&record[0], bytes,
                        std::min(static_cast<size_t>(length), sizeof(ZR_PlateResult)));
            records.push_back(record);
        }
        // Reached for failed decodes too, where bytes may be null; the continue above comes before
        // there is anything to free.
        std::free(bytes);
    }
    return true;
}
