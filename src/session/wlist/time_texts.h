// Value types of the white-list store: its string type, a calendar date-time
// with a validity bound, a time of day, and weekly time segments in the text
// form of the "timeSeg" column. Texts are GB2312 (the caller's side).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace kxsdk {
namespace wlist {

class tstring : public std::string {
  public:
    using std::string::string;
    tstring() = default;
    tstring(const std::string& text) : std::string(text) {}  // NOLINT: a string is a tstring
    // Replaces the text by the decimal form of the number.
    void from_int(int value);
};

// Local calendar time and its time value (seconds since 1970, UTC); valid when
// the value is neither -1 nor past 3000-01-01 00:00:00 UTC.
class DateTime {
  public:
    static constexpr int64_t kMaxTime = 32503680000LL;

    DateTime();  // not valid
    DateTime(int year, int month, int day, int hour, int minute, int second);

    bool IsValid() const;
    // -1 when not valid.
    int GetYear() const;
    int GetMonth() const;  // 1-12
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int64_t GetTimeValue() const { return time_; }
    // Full year, month 1-12; the fields are normalised as mktime does. 0 when
    // the result is valid, else -1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);

  private:
    struct tm tm_;
    int64_t time_ = -1;
};

struct Time {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t spare = 0;
    tstring to_string() const;  // "%02d:%02d:%02d"
};

// One weekly segment. Weekday mask: bit 0 Monday ... bit 6 Sunday.
struct TimePeriodImpl {
    uint8_t valid = 0;
    uint8_t weekdays = 0;
    Time start;
    Time end;
    tstring to_string() const;
    // Reads one segment at *cursor and moves it behind the segment; on failure
    // false with the cursor unmoved.
    bool from_string(const char** cursor);
};

struct TimePeriod {
    static constexpr int kSegments = 8;
    uint8_t enabled = 0;
    TimePeriodImpl items[kSegments];

    // The valid segments joined by ";"; empty when none is valid.
    tstring to_string() const;
    // True when at least one segment was read; then the eight segments are
    // replaced and the period enabled. False clears the enabled flag only.
    bool from_string(const char* text);
    bool IsEnabled() const { return enabled != 0; }
};

// Cursor helpers: blanks are character 32 only.
void skip_spaces(const char** cursor);
// At most count occurrences (none for 0, any number for a negative count).
void skip_char(const char** cursor, char c, int count);
// "h:m:s" (each number as strtol reads it, stored modulo 256); the cursor moves
// only on success.
bool read_time(Time& time, const char** cursor);

}  // namespace wlist
}  // namespace kxsdk
