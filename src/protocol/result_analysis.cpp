/*
 * Fills plate and road-site records from the JSON of a pushed result. Both parse methods walk the
 * tree with Member, and its null goes straight through ReadInt, ReadText and SetInt, so a missing
 * object at some depth skips its fields instead of failing the call. FillCommonPlateFields does
 * the part both records share; each method adds its own license handling and extra fields. A value
 * that is absent or of the wrong type leaves the record's field as it was, so what the caller put
 * there beforehand shows through.
 */
#include "protocol/commond_analysis.h"
#include "protocol/result_analysis.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/json_util.h"
#include "crypto/base64.h"

namespace kxsdk {
namespace protocol {

namespace {

// Member of an object, or null (also when the value is not an object).
const Json::Value* Member(const Json::Value* object, const char* name) {
    return object != nullptr ? common::JsonMember(*object, name) : nullptr;
}

// Whole numbers within the signed 32-bit range only (7 and 7.0; not 7.5 or 2^31).
bool ReadInt(const Json::Value* value, int32_t& out) {
    return value != nullptr && common::JsonAsInt(*value, out);
}

// The value is read into v first, so field is written only after a successful read and the same
// template serves fields of different integer types. The cast narrows without a check: 300 read
// into a uint8_t would be stored as 44.
template <typename T>
void SetInt(const Json::Value* object, const char* name, T& field) {
    int32_t v = 0;
    if (ReadInt(Member(object, name), v))
        field = static_cast<T>(v);
}

bool ReadText(const Json::Value* value, std::string& out) {
    return value != nullptr && common::JsonAsString(*value, out);
}

// Copies at most capacity - 1 bytes and a NUL.
void CopyText(char* field, size_t capacity, const std::string& text) {
    // capacity has to be at least 1, or the subtraction wraps; the callers pass sizeof of an
    // array. The cut counts bytes, not characters.
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// One "%d" of sscanf: blanks, an optional sign, digits. Saturates instead of overflowing.
bool ScanInt(const char*& p, int& out) {
    // Scans on a copy of p, so a failed scan moves neither the caller's position nor out.
    const char* q = p;
    while (*q == ' ' || (*q >= '\t' && *q <= '\r'))
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = (*q++ == '-');
    if (*q < '0' || *q > '9')
        return false;
    int64_t value = 0;
    while (*q >= '0' && *q <= '9') {
        // Digits stop being added once value passes 2147483648, yet they are still consumed so
        // that p ends behind the whole number. The largest value reachable is 21474836489, well
        // inside int64_t.
        if (value <= static_cast<int64_t>(INT_MAX) + 1)
            value = value * 10 + (*q - '0');
        ++q;
    }
    // The sign goes in before the clamp: -2147483648 then comes out exactly, while clamping the
    // positive value first would give -2147483647.
    if (negative)
        value = -value;
    out = static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
    p = q;
    return true;
}

// "%d-%d-%d %d:%d:%d": reading stops at the first mismatch; unread numbers stay 0.
void ScanTimeString(const std::string& text, int values[6]) {
    // Entry i is what must stand before number i, with 0 for nothing. The blank matches a run of
    // whitespace, even an empty one, as in sscanf. For 2024-5-6 7:8 the result is 2024, 5, 6, 7, 8
    // and an untouched 0 for the seconds.
    static const char kSeparators[6] = {0, '-', '-', ' ', ':', ':'};
    const char* p = text.c_str();
    for (int i = 0; i < 6; ++i) {
        if (kSeparators[i] == ' ') {
            while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
                ++p;
        } else if (kSeparators[i] != 0) {
            if (*p != kSeparators[i])
                return;
            ++p;
        }
        if (!ScanInt(p, values[i]))
            return;
    }
}

// The fields the plate record and the road-site record share.
void FillCommonPlateFields(const Json::Value& push, ZR_PlateResult& record) {
    // plate may be null from here on; its reads then do nothing, while id and timeString are still
    // taken from the top level.
    const Json::Value* plate = Member(&push, "PlateResult");
    std::string text;
    if (ReadText(Member(plate, "colorValue"), text))
        CopyText(record.color, sizeof(record.color), text);
    SetInt(plate, "colorType", record.nColor);
    SetInt(plate, "type", record.nType);
    SetInt(plate, "confidence", record.nConfidence);
    SetInt(plate, "bright", record.nBright);
    SetInt(plate, "direction", record.nDirection);
    const Json::Value* rect = Member(Member(plate, "location"), "RECT");
    SetInt(rect, "left", record.rcLocation.left);
    SetInt(rect, "top", record.rcLocation.top);
    SetInt(rect, "right", record.rcLocation.right);
    SetInt(rect, "bottom", record.rcLocation.bottom);
    SetInt(plate, "timeUsed", record.nTime);
    const Json::Value* timeval = Member(Member(plate, "timeStamp"), "Timeval");
    SetInt(timeval, "sec", record.tvSec);
    SetInt(timeval, "usec", record.tvUsec);
    SetInt(plate, "triggerType", record.uBitsTrigType);
    SetInt(plate, "carBright", record.nCarBright);
    SetInt(plate, "carColor", record.nCarColor);
    SetInt(plate, "enable_encrypt", record.is_encrypt);

    SetInt(&push, "id", record.uId);
    if (ReadText(Member(&push, "timeString"), text)) {
        // The zeros matter for a timeString that is present but malformed: it resets the unread
        // parts of the date to 0, whereas a missing one leaves the record's date alone.
        int t[6] = {0, 0, 0, 0, 0, 0};
        ScanTimeString(text, t);
        record.year = t[0];
        record.month = static_cast<uint8_t>(t[1]);
        record.day = static_cast<uint8_t>(t[2]);
        record.hour = static_cast<uint8_t>(t[3]);
        record.min = static_cast<uint8_t>(t[4]);
        record.sec = static_cast<uint8_t>(t[5]);
    }
}

}  // namespace

bool ParseResultJson(const char* begin, const char* end, Json::Value& root) {
    // An end before begin would turn into a huge size_t in the cast below. Equal pointers pass,
    // which leaves the verdict on empty text to JsonParse.
    if (begin == nullptr || end < begin)
        return false;
    return common::JsonParse(begin, static_cast<size_t>(end - begin), root);
}

}  // namespace protocol
}  // namespace kxsdk

using namespace kxsdk::protocol;

// Works on a push that is already parsed. The two sizes change only when their member holds a
// valid integer, so the caller's values act as defaults.
void CommondAnalysis::ParsePlateResultResponse(Json::Value& push, ZR_PlateResult& record,
                                               int& fullImageSize, int& clipImageSize) {
    const Json::Value* plate = Member(&push, "PlateResult");
    std::string license;
    if (ReadText(Member(plate, "license"), license)) {
        // The length alone decides: 10 bytes are copied as plain text, 11 go through the decoder.
        if (license.size() <= 10) {
            CopyText(record.license, sizeof(record.license), license);
        } else {
            // Longer texts travel base64-encoded; one that does not decode leaves the field empty.
            int decoded_length = 0;
            char* decoded = kx_encrypt::base64_decode(license.c_str(), &decoded_length);
            if (decoded != nullptr && decoded_length > 0) {
                std::memcpy(
                    record.license, decoded,
                    std::min<size_t>(static_cast<size_t>(decoded_length), sizeof(record.license)));
            }
            // The decoded buffer is owned here. free accepts null, so a failed decode needs no
            // branch of its own.
            std::free(decoded);
        }
    }
    FillCommonPlateFields(push, record);
    SetInt(plate, "fake_plate", record.is_fake_plate);
    const Json::Value* brand = Member(plate, "car_brand");
    SetInt(brand, "brand", record.car_brand);
    SetInt(brand, "type", record.car_type);
    SetInt(brand, "year", record.car_year);

    int32_t size = 0;
    if (ReadInt(Member(&push, "fullImgSize"), size))
        fullImageSize = size;
    if (ReadInt(Member(&push, "clipImgSize"), size))
        clipImageSize = size;
}

// Unlike the plate variant this parses the text itself and copies the license as it stands,
// whatever its length. False means only that the text did not parse; missing members still give
// true.
bool CommondAnalysis::ParseRoadSiteResultResponse(std::string& text, ZR_RoadSiteResult& record) {
    Json::Value push;
    if (!ParseResultJson(text.data(), text.data() + text.size(), push))
        return false;
    const Json::Value* plate = Member(&push, "PlateResult");
    std::string value;
    if (ReadText(Member(plate, "license"), value))
        CopyText(record.plate.license, sizeof(record.plate.license), value);
    FillCommonPlateFields(push, record.plate);

    const Json::Value* rect = Member(Member(&push, "berth_location"), "RECT");
    SetInt(rect, "left", record.berthLocation.left);
    SetInt(rect, "top", record.berthLocation.top);
    SetInt(rect, "right", record.berthLocation.right);
    SetInt(rect, "bottom", record.berthLocation.bottom);
    SetInt(&push, "berthState", record.berthState);
    SetInt(&push, "berthNumber", record.berthNumber);
    if (ReadText(Member(&push, "berthName"), value))
        CopyText(record.berthName, sizeof(record.berthName), value);
    SetInt(&push, "photograph1Size", record.photograph1Size);
    SetInt(&push, "photograph2Size", record.photograph2Size);
    SetInt(&push, "photograph3Size", record.photograph3Size);
    SetInt(&push, "clipImgSize", record.clipImgSize);

    const Json::Value* status = Member(Member(&push, "berthUsed"), "status");
    // A list of more than 16 entries is passed over whole, not cut, and berthUsed and
    // berthUsedCount then keep their earlier values.
    if (status != nullptr && status->isArray() && status->size() <= 16) {
        Json::ArrayIndex n = status->size();
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            const Json::Value& entry = (*status)[i];
            ZR_BerthStatus& berth = record.berthUsed[i];
            // An entry with missing members still takes its slot and is counted, so index i in the
            // record stays index i in the JSON.
            SetInt(&entry, "id", berth.id);
            SetInt(&entry, "berthState", berth.berthState);
            if (ReadText(Member(&entry, "license"), value))
                CopyText(berth.license, sizeof(berth.license), value);
        }
        record.berthUsedCount = static_cast<int32_t>(n);
    }
    return true;
}
