/*
 * Translates vehicles, search terms, sort orders and limits between the public C records and the
 * store's own, where a vehicle is a map from column name to text. Going in, numbers become decimal
 * texts, while dates and weekly segments are formatted through DateTime and TimePeriod; coming
 * out, the same types parse those texts again. An empty text means no value, and a missing column
 * reads the same way. The helpers at the end copy the time structures field by field and reconcile
 * their different weekday orders.
 */
#include "session/wlist/white_list_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxsdk {
namespace wlist {

namespace {

tstring Decimal(int value) {
    tstring t;
    t.from_int(value);
    return t;
}

// strnlen bounds the read, so a field filled to its last byte without a terminator yields N
// characters.
template <size_t N>
tstring Field(const char (&field)[N]) {
    return tstring(field, strnlen(field, N));
}

// Copies at most N - 1 bytes over a zeroed field, so the result is always terminated: 20 bytes
// into a 16-byte field keep the first 15.
template <size_t N>
void CopyField(const tstring& text, char (&field)[N]) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

tstring ValueOf(const data_info_t& info, const char* name) {
    auto it = info.values.find(name);
    return it == info.values.end() ? tstring() : it->second;
}

// A text that does not start with a number gives 0, and anything behind the number is ignored.
int Number(const tstring& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Keeps a missing value apart from a stored zero: with -1 as the substitute, "" gives -1 and "0"
// gives 0.
int NumberOr(const tstring& text, int empty) {
    return text.empty() ? empty : Number(text);
}

tstring DateText(int flag, const KX_TM& tm) {
    if (flag == 0)
        return tstring();
    DateTime t;
    // The detour through DateTime normalises the fields, so 2023-02-30 is written as 2023-03-02; a
    // date that is not valid becomes an empty text, like an unset flag.
    if (DateTime_from_KX_TM(t, &tm) != 0)
        return tstring();
    char text[100] = {0};
    std::snprintf(text, sizeof(text), "%d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

// A stored date text: flag 1 whenever it is not empty; a text that gives no
// valid date-time leaves -1 in all six members.
void ReadDate(const tstring& text, int& flag, KX_TM& tm) {
    // With an empty text the members stay 0 and the flag is 0, which differs from the -1 of an
    // unusable text.
    std::memset(&tm, 0, sizeof(tm));
    flag = text.empty() ? 0 : 1;
    if (text.empty())
        return;
    DateTime t;
    int v[6];
    // 19 is the length of "2024-01-31 08:05:09". The width of 9 keeps each number within an int,
    // and v is used only when all six were read.
    if (text.size() <= 19 && std::sscanf(text.c_str(), "%9d-%9d-%9d %9d:%9d:%9d", &v[0], &v[1],
                                         &v[2], &v[3], &v[4], &v[5]) == 6)
        t.SetDateTime(v[0], v[1], v[2], v[3], v[4], v[5]);
    // If nothing was set, t is still not valid and its getters supply the -1 values.
    DateTime_to_KX_TM(t, &tm);
}

}  // namespace

bool vehicle_info_from_KX_LPR_WLIST_VEHICLE(data_info_t& info, const KX_LPR_WLIST_VEHICLE* v) {
    if (v == nullptr)
        return false;
    auto& m = info.values;
    // The cast turns the unsigned 0xFFFFFFFF, which InsertVehicle sets, into the text "-1".
    m[KXLPRC_WLIST_COL_VEHICLE_ID] = Decimal(static_cast<int>(v->keyIndex));
    // Without a customer the column is left out of the map instead of being set to "-1".
    if (v->CustomerID != -1)
        m[KXLPRC_WLIST_COL_CUSTOM_ID] = Decimal(v->CustomerID);
    m[KXLPRC_WLIST_COL_LP] = Field(v->PlateID);
    m[KXLPRC_WLIST_COL_ENABLE] = Decimal(static_cast<int>(v->enable));
    m[KXLPRC_WLIST_COL_USING_TIME_SEC] = Decimal(v->usingTimeSeg);
    m[KXLPRC_WLIST_COL_VEHICLE_COLOR] = Decimal(v->Color);
    m[KXLPRC_WLIST_COL_VEHICLE_PLATETYPE] = Decimal(v->PlateType);
    TimePeriod period;
    // A disabled period leaves every segment not valid, so its text is empty.
    TimePeriod_from_KX_TM_PERIOD(period, &v->timeSeg);
    m[KXLPRC_WLIST_COL_TIME_SEG] = period.to_string();
    m[KXLPRC_WLIST_COL_TIME_ENABLE] = DateText(v->timeEnableFlag, v->timeEnable);
    m[KXLPRC_WLIST_COL_TIME_OVERDUE] = DateText(v->timeOverdueFlag, v->timeOverdue);
    m[KXLPRC_WLIST_COL_NEED_ALARM] = Decimal(static_cast<int>(v->needAlarm));
    m[KXLPRC_WLIST_COL_VEHICLE_IDCODE] = Field(v->VehicleCode);
    m[KXLPRC_WLIST_COL_VEHICLE_COMMENT] = Field(v->VehicleComment);
    return true;
}

bool vehicle_info_to_KX_LPR_WLIST_VEHICLE(const data_info_t& info, KX_LPR_WLIST_VEHICLE* v) {
    if (v == nullptr)
        return false;
    // The clearing matters beyond this method: TimePeriod_to_KX_TM_PERIOD and the early return
    // below leave fields unwritten, and those must read as 0.
    std::memset(v, 0, sizeof(*v));
    v->keyIndex = static_cast<uint32_t>(NumberOr(ValueOf(info, KXLPRC_WLIST_COL_VEHICLE_ID), -1));
    v->CustomerID = NumberOr(ValueOf(info, KXLPRC_WLIST_COL_CUSTOM_ID), -1);
    CopyField(ValueOf(info, KXLPRC_WLIST_COL_LP), v->PlateID);
    const tstring enable = ValueOf(info, KXLPRC_WLIST_COL_ENABLE);
    // On this refusal the id, customer and plate are already filled in, and the remaining fields
    // stay 0.
    if (enable.empty() || Number(enable) == -1)
        return false;
    v->enable = static_cast<uint32_t>(Number(enable));
    v->usingTimeSeg = NumberOr(ValueOf(info, KXLPRC_WLIST_COL_USING_TIME_SEC), -1);
    v->needAlarm = static_cast<uint32_t>(NumberOr(ValueOf(info, KXLPRC_WLIST_COL_NEED_ALARM), -1));
    CopyField(ValueOf(info, KXLPRC_WLIST_COL_VEHICLE_IDCODE), v->VehicleCode);
    CopyField(ValueOf(info, KXLPRC_WLIST_COL_VEHICLE_COMMENT), v->VehicleComment);
    TimePeriod period;
    // The result is not needed: an empty or unreadable text leaves the period disabled, and
    // timeSeg is then written with enable 0.
    period.from_string(ValueOf(info, KXLPRC_WLIST_COL_TIME_SEG).c_str());
    ReadDate(ValueOf(info, KXLPRC_WLIST_COL_TIME_ENABLE), v->timeEnableFlag, v->timeEnable);
    ReadDate(ValueOf(info, KXLPRC_WLIST_COL_TIME_OVERDUE), v->timeOverdueFlag, v->timeOverdue);
    v->Color = NumberOr(ValueOf(info, KXLPRC_WLIST_COL_VEHICLE_COLOR), -1);
    v->PlateType = NumberOr(ValueOf(info, KXLPRC_WLIST_COL_VEHICLE_PLATETYPE), -1);
    TimePeriod_to_KX_TM_PERIOD(period, &v->timeSeg);
    return true;
}

void search_constraint_from_KX_LPR_WLIST_SEARCH_CONSTRAINT(
    search_constraint_t& out, const KX_LPR_WLIST_SEARCH_CONSTRAINT* c) {
    out.key = Field(c->key);
    out.value = Field(c->value);
}

// Appends to out without clearing it; a null array or a count of 0 or less adds nothing.
void search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(
    std::vector<search_constraint_t>& out, const KX_LPR_WLIST_SEARCH_CONSTRAINT* c, int count) {
    for (int i = 0; c != nullptr && i < count; ++i) {
        search_constraint_t one;
        search_constraint_from_KX_LPR_WLIST_SEARCH_CONSTRAINT(one, &c[i]);
        out.push_back(one);
    }
}

void sort_type_from_KX_LPR_WLIST_SORT_TYPE(sort_t& out, const KX_LPR_WLIST_SORT_TYPE* sort) {
    if (sort == nullptr) {
        out.first = 0;
        out.second.clear();
        return;
    }
    out.first = sort->sortType;
    out.second = Field(sort->key);
}

void limit_from_KX_LPR_WLIST_LIMIT(limit_t& out, const KX_LPR_WLIST_LIMIT* limit) {
    // Set first so that a reused limit does not keep an earlier refusal. start and count are
    // written only for type 2 with a range.
    out.valid = true;
    if (limit == nullptr) {
        out.type = 1;
        return;
    }
    out.type = limit->limitType;
    if (out.type != 2)
        return;
    // Only recorded in valid, since this method returns nothing; the limit's user has to look at
    // it.
    if (limit->range == nullptr) {
        out.valid = false;
        return;
    }
    out.start = limit->range->start;
    out.count = limit->range->count;
}

void DateTime_to_KX_TM(const DateTime& t, KX_TM* tm) {
    tm->year = static_cast<int16_t>(t.GetYear());
    tm->month = static_cast<int16_t>(t.GetMonth());
    tm->day = static_cast<int16_t>(t.GetDay());
    tm->hour = static_cast<int16_t>(t.GetHour());
    tm->minute = static_cast<int16_t>(t.GetMinute());
    tm->second = static_cast<int16_t>(t.GetSecond());
}

int DateTime_from_KX_TM(DateTime& t, const KX_TM* tm) {
    return t.SetDateTime(tm->year, tm->month, tm->day, tm->hour, tm->minute, tm->second);
}

void Time_to_KX_TM_DAY(const Time& t, KX_TM_DAY* day) {
    day->hour = t.hour;
    day->minute = t.minute;
    day->second = t.second;
}

void Time_from_KX_TM_DAY(Time& t, const KX_TM_DAY* day) {
    // Keeps the low byte of the wider public field: 256 becomes 0.
    t.hour = static_cast<uint8_t>(day->hour & 0xFF);
    t.minute = static_cast<uint8_t>(day->minute & 0xFF);
    t.second = static_cast<uint8_t>(day->second & 0xFF);
}

void TimePeriod_to_KX_TM_PERIOD(const TimePeriod& p, KX_TM_PERIOD* period) {
    period->enable = p.IsEnabled() ? 1 : 0;
    // The items are not touched for a disabled period, so the caller clears the record beforehand.
    if (period->enable == 0)
        return;
    for (int i = 0; i < TimePeriod::kSegments; ++i) {
        const TimePeriodImpl& s = p.items[i];
        KX_TM_PERIOD_ITEM& item = period->items[i];
        item.enable = s.valid != 0 ? 1 : 0;
        if (s.valid == 0)
            continue;
        // The mask starts with Monday, the public array with Sunday. Mask 0x41, Monday and Sunday,
        // sets weekdays[1] and weekdays[0].
        for (int day = 0; day < 6; ++day)  // Monday..Saturday: weekdays[1..6]
            item.weekdays[day + 1] = (s.weekdays >> day) & 1u;
        item.weekdays[0] = (s.weekdays >> 6) & 1u;  // Sunday
        Time_to_KX_TM_DAY(s.start, &item.start);
        Time_to_KX_TM_DAY(s.end, &item.end);
    }
}

void TimePeriod_from_KX_TM_PERIOD(TimePeriod& p, const KX_TM_PERIOD* period) {
    // Starting from a fresh period leaves a disabled one, and each skipped segment, at its
    // defaults.
    p = TimePeriod();
    if (period->enable == 0)
        return;
    for (int i = 0; i < TimePeriod::kSegments; ++i) {
        const KX_TM_PERIOD_ITEM& item = period->items[i];
        TimePeriodImpl& s = p.items[i];
        s.valid = item.enable != 0 ? 1 : 0;
        if (item.enable == 0)
            continue;
        // The reverse mapping: weekdays[6] and weekdays[0] set give bits 5 and 6, mask 0x60. Any
        // nonzero entry counts as set.
        uint8_t mask = 0;
        for (int day = 0; day < 6; ++day)
            if (item.weekdays[day + 1] != 0)
                mask = static_cast<uint8_t>(mask | (1u << day));
        if (item.weekdays[0] != 0)
            mask = static_cast<uint8_t>(mask | (1u << 6));
        s.weekdays = mask;
        Time_from_KX_TM_DAY(s.start, &item.start);
        Time_from_KX_TM_DAY(s.end, &item.end);
    }
}

}  // namespace wlist
}  // namespace kxsdk
