/*
 * Turns date-times, times of day and weekly segments into values and GB2312 texts and back. A
 * period text is read from the top down: TimePeriod::from_string takes segments one after another,
 * each segment matches the weekday word and day names, and read_time takes the two times. These
 * readers share a cursor and move the caller's only once their whole part has been read.
 * Date-times go through mktime, whose result decides whether the getters answer with fields or
 * with -1.
 */
#include "session/wlist/time_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kxsdk {
namespace wlist {

namespace {

// GB2312: the weekday word, the day names Monday to Sunday, and "to".
const char kWeekWord[] = "\xD0\xC7\xC6\xDA";
// The index is the bit number in the weekday mask, for writing and reading alike, so the order
// must stay.
const char* const kDayNames[7] = {"\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4",
                                  "\xCE\xE5", "\xC1\xF9", "\xC8\xD5"};
const char kTo[] = "\xD6\xC1";

// A text shorter than the prefix compares unequal at its terminator and is not read past it.
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int Compare(const Time& a, const Time& b) {
    if (a.hour != b.hour)
        return a.hour < b.hour ? -1 : 1;
    if (a.minute != b.minute)
        return a.minute < b.minute ? -1 : 1;
    if (a.second != b.second)
        return a.second < b.second ? -1 : 1;
    return 0;
}

bool ReadNumber(const char** cursor, uint8_t& out) {
    char* end = nullptr;
    const long value = std::strtol(*cursor, &end, 10);
    if (end == *cursor)
        return false;
    // Keeps the low byte: 300 is stored as 44.
    out = static_cast<uint8_t>(static_cast<unsigned long>(value) & 0xFFu);
    *cursor = end;
    return true;
}

}  // namespace

void tstring::from_int(int value) {
    assign(std::to_string(value));
}

DateTime::DateTime() {
    std::memset(&tm_, 0, sizeof(tm_));
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) : DateTime() {
    SetDateTime(year, month, day, hour, minute, second);
}

// mktime reports failure as -1; other negative values, times before 1970, pass.
bool DateTime::IsValid() const {
    return time_ != -1 && time_ <= kMaxTime;
}

int DateTime::GetYear() const {
    return IsValid() ? tm_.tm_year + 1900 : -1;
}
int DateTime::GetMonth() const {
    return IsValid() ? tm_.tm_mon + 1 : -1;
}
int DateTime::GetDay() const {
    return IsValid() ? tm_.tm_mday : -1;
}
int DateTime::GetHour() const {
    return IsValid() ? tm_.tm_hour : -1;
}
int DateTime::GetMinute() const {
    return IsValid() ? tm_.tm_min : -1;
}
int DateTime::GetSecond() const {
    return IsValid() ? tm_.tm_sec : -1;
}

int DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    std::memset(&tm_, 0, sizeof(tm_));
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2, which the
    // getters undo.
    tm_.tm_year = year - 1900;
    tm_.tm_mon = month - 1;
    tm_.tm_mday = day;
    tm_.tm_hour = hour;
    tm_.tm_min = minute;
    tm_.tm_sec = second;
    tm_.tm_isdst = -1;  // the library knows the zone's rules
    // mktime also normalises tm_ in place, so after 2023-02-30 the getters give 2023-03-02.
    time_ = static_cast<int64_t>(mktime(&tm_));
    return IsValid() ? 0 : -1;
}

tstring Time::to_string() const {
    char text[16] = {0};
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hour, minute, second);
    return text;
}

// Does not look at valid; TimePeriod::to_string skips such segments. Mask 0x05 gives the week
// word, the names of Monday and Wednesday with ", " between them, a blank and the two times.
tstring TimePeriodImpl::to_string() const {
    tstring text = kWeekWord;
    bool first = true;
    for (int day = 0; day < 7; ++day) {
        if ((weekdays & (1u << day)) == 0)
            continue;
        if (!first)
            text += ", ";
        text += kDayNames[day];
        first = false;
    }
    text += " ";
    text += start.to_string();
    text += kTo;
    text += end.to_string();
    return text;
}

bool TimePeriodImpl::from_string(const char** cursor) {
    const char* p = *cursor;
    if (!StartsWith(p, kWeekWord))
        return false;
    p += std::strlen(kWeekWord);
    skip_spaces(&p);
    uint8_t mask = 0;
    // A single pass in mask order: days must be listed from Monday towards Sunday. A name that
    // comes out of order stays unread, and read_time then refuses the segment.
    for (int day = 0; day < 7; ++day) {
        if (!StartsWith(p, kDayNames[day]))
            continue;
        mask = static_cast<uint8_t>(mask | (1u << day));
        p += std::strlen(kDayNames[day]);
        skip_spaces(&p);
        skip_char(&p, ',', 1);
        skip_spaces(&p);
    }
    Time from, to;
    if (mask == 0 || !read_time(from, &p))
        return false;
    skip_spaces(&p);
    // Both separators are optional, so "08:00:00-18:00:00" reads like the form with the word.
    skip_char(&p, '-', 1);
    if (StartsWith(p, kTo))
        p += std::strlen(kTo);
    skip_spaces(&p);
    if (!read_time(to, &p))
        return false;
    // Keeps start no later than end: 22:00:00 to 06:00:00 is stored as 06:00:00 to 22:00:00.
    if (Compare(to, from) < 0)
        std::swap(from, to);
    // Members change only from here on, so a failed read leaves the segment as it was.
    valid = 1;
    weekdays = mask;
    start = from;
    end = to;
    *cursor = p;
    return true;
}

tstring TimePeriod::to_string() const {
    tstring text;
    for (const TimePeriodImpl& item : items) {
        if (item.valid == 0)
            continue;
        // Testing the text rather than the index avoids a leading ";" when the first segments are
        // not valid.
        if (!text.empty())
            text += ";";
        text += item.to_string();
    }
    return text;
}

bool TimePeriod::from_string(const char* text) {
    if (text == nullptr) {
        enabled = 0;
        return false;
    }
    const char* p = text;
    skip_spaces(&p);
    TimePeriodImpl read[kSegments];
    int n = 0;
    // Stops at the first unreadable segment or after eight; what follows is ignored and does not
    // fail the call.
    while (n < kSegments) {
        if (!read[n].from_string(&p))
            break;
        ++n;
        skip_spaces(&p);
        skip_char(&p, ';', 1);
        skip_spaces(&p);
    }
    if (n == 0) {
        enabled = 0;
        return false;
    }
    // Copies the unread entries too, with valid 0, so no earlier segment survives.
    for (int i = 0; i < kSegments; ++i)
        items[i] = read[i];
    enabled = 1;
    return true;
}

void skip_spaces(const char** cursor) {
    while (**cursor == ' ')
        ++*cursor;
}

void skip_char(const char** cursor, char c, int count) {
    for (int n = 0; **cursor == c && (count < 0 || n < count); ++n)
        ++*cursor;
}

bool read_time(Time& time, const char** cursor) {
    const char* p = *cursor;
    Time t;
    if (!ReadNumber(&p, t.hour) || *p != ':')
        return false;
    ++p;
    if (!ReadNumber(&p, t.minute) || *p != ':')
        return false;
    ++p;
    if (!ReadNumber(&p, t.second))
        return false;
    time = t;
    *cursor = p;
    return true;
}

}  // namespace wlist
}  // namespace kxsdk
