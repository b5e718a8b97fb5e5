/*
 * Checks the conversion between weekly time segments and their GB2312 text in both directions,
 * then the limits of DateTime and the small cursor helpers below the parser. Segments are built by
 * one helper and the expected texts are put together from shared byte strings, so writer and
 * reader are held to the same pieces. Writing has one fixed form, while reading accepts several
 * spellings of it. A single segment is read through a moving cursor, and a whole period is a list
 * of such segments with semicolons between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/wlist/time_texts.h"

namespace {

using kxsdk::wlist::DateTime;
using kxsdk::wlist::Time;
using kxsdk::wlist::TimePeriod;
using kxsdk::wlist::TimePeriodImpl;

// GB2312 pieces of the period text.
const std::string kWeek = "\xD0\xC7\xC6\xDA";
const std::string kMon = "\xD2\xBB", kWed = "\xC8\xFD", kSat = "\xC1\xF9", kSun = "\xC8\xD5";
const std::string kTo = "\xD6\xC1";

// Bit 0 of the mask is Monday and bit 6 is Sunday, so 0x05 is Monday and Wednesday and 0x60 is
// Saturday and Sunday.
TimePeriodImpl Segment(uint8_t mask, Time start, Time end) {
    TimePeriodImpl s;
    s.valid = 1;
    s.weekdays = mask;
    s.start = start;
    s.end = end;
    return s;
}

}  // namespace

TEST(TimeTexts, SegmentsAreWrittenInWeekOrder) {
    EXPECT_EQ(Segment(0x60, Time{0, 0, 0}, Time{23, 59, 59}).to_string(),
              kWeek + kSat + ", " + kSun + " 00:00:00" + kTo + "23:59:59");
    EXPECT_EQ(Segment(0x05, Time{8, 0, 0}, Time{18, 0, 0}).to_string(),
              kWeek + kMon + ", " + kWed + " 08:00:00" + kTo + "18:00:00");
    // No weekday: the word, a blank and the times, which do not read back.
    const std::string none = Segment(0, Time{1, 2, 3}, Time{4, 5, 6}).to_string();
    EXPECT_EQ(none, kWeek + " 01:02:03" + kTo + "04:05:06");
    TimePeriod p;
    EXPECT_FALSE(p.from_string(none.c_str()));

    TimePeriod two;
    // Unused slots between 0 and 3 leave no trace in the text: the two segments are joined by a
    // single semicolon.
    two.items[0] = Segment(0x01, Time{8, 0, 0}, Time{9, 0, 0});
    two.items[3] = Segment(0x40, Time{10, 0, 0}, Time{11, 0, 0});
    EXPECT_EQ(two.to_string(), kWeek + kMon + " 08:00:00" + kTo + "09:00:00;" + kWeek + kSun +
                                   " 10:00:00" + kTo + "11:00:00");
    EXPECT_EQ(TimePeriod().to_string(), "");
}

TEST(TimeTexts, SegmentsReadLoosely) {
    struct Case {
        std::string text;
        bool ok;
        uint8_t mask;
        // The expected times are in ascending order, since the reader swaps a start that is later
        // than its end: 22:00:00 to 06:00:00 comes back as 06:00:00 to 22:00:00. Hours keep their
        // low 8 bits and are not held to 23, so 300 becomes 44, and the swap then makes 44:00:00
        // the end.
        Time start, end;
    } cases[] = {
        {kWeek + kMon + "," + kWed + " 8:0:0-18:0:0", true, 0x05, {8, 0, 0}, {18, 0, 0}},
        {kWeek + " " + kMon + " 22:00:00" + kTo + "06:00:00", true, 0x01, {6, 0, 0}, {22, 0, 0}},
        {kWeek + kSat + ", " + kSun + " 00:00:00" + kTo + "23:59:59",
         true,
         0x60,
         {0, 0, 0},
         {23, 59, 59}},
        {kWeek + kMon + " 10:00:00 -" + kTo + " 10:00:00", true, 0x01, {10, 0, 0}, {10, 0, 0}},
        {kWeek + kMon + " 300:0:0" + kTo + "1:2:3", true, 0x01, {1, 2, 3}, {44, 0, 0}},
        // Wednesday before Monday stops the day list at Monday's place.
        {kWeek + kWed + ", " + kMon + " 08:00:00" + kTo + "09:00:00", false, 0, {}, {}},
        {kMon + " 08:00:00" + kTo + "09:00:00", false, 0, {}, {}},
        {kWeek + kMon + " 08:00" + kTo + "09:00:00", false, 0, {}, {}},
        {kWeek + kMon + " 08:00:00" + kTo, false, 0, {}, {}},
        {"", false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        TimePeriodImpl s;
        const char* cursor = c.text.c_str();
        // The cursor moves past the segment on success. On failure it stays where it was, so the
        // caller can still use that position.
        ASSERT_EQ(s.from_string(&cursor), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(cursor, c.text.c_str());
            EXPECT_EQ(s.valid, 0);
            continue;
        }
        EXPECT_EQ(s.valid, 1);
        EXPECT_EQ(s.weekdays, c.mask) << c.text;
        EXPECT_EQ(s.start.to_string(), c.start.to_string()) << c.text;
        EXPECT_EQ(s.end.to_string(), c.end.to_string()) << c.text;
        EXPECT_EQ(*cursor, '\0');
    }
}

TEST(TimeTexts, PeriodsReadUpToEightSegments) {
    const std::string seg = kWeek + kMon + " 08:00:00" + kTo + "09:00:00";
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += (i ? " ; " : "  ") + seg;
    TimePeriod p;
    // The ninth segment does not fit into the eight slots and is dropped without making the call
    // fail.
    ASSERT_TRUE(p.from_string(nine.c_str()));
    EXPECT_TRUE(p.IsEnabled());
    for (const auto& item : p.items)
        EXPECT_EQ(item.valid, 1);

    // Text after a segment that does not read is ignored; the rest is cleared.
    TimePeriod q = p;
    // q starts as a copy with eight valid segments, so a slot that is not cleared would show up in
    // its text.
    ASSERT_TRUE(q.from_string((seg + ";garbage;" + seg).c_str()));
    EXPECT_EQ(q.items[0].valid, 1);
    EXPECT_EQ(q.items[1].valid, 0);
    EXPECT_EQ(q.to_string(), seg);

    // A first segment that does not read: false, enabled cleared, segments kept.
    TimePeriod r = p;
    EXPECT_FALSE(r.from_string("nothing"));
    EXPECT_FALSE(r.IsEnabled());
    EXPECT_EQ(r.items[7].valid, 1);
    EXPECT_FALSE(r.from_string(""));
    EXPECT_FALSE(r.from_string(nullptr));

    // Round trip.
    TimePeriod written;
    written.items[0] = Segment(0x7F, Time{0, 0, 1}, Time{12, 30, 0});
    written.items[1] = Segment(0x22, Time{13, 0, 0}, Time{23, 59, 59});
    TimePeriod read;
    ASSERT_TRUE(read.from_string(written.to_string().c_str()));
    EXPECT_EQ(read.to_string(), written.to_string());
}

TEST(TimeTexts, DateTimeValidityBound) {
    // The expected values are UTC, so the zone is pinned before the first DateTime is built; tzset
    // makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    DateTime last(3000, 1, 1, 0, 0, 0);
    EXPECT_TRUE(last.IsValid());
    // The upper bound itself is valid and one second more is not. Getters of an invalid or
    // default-built value return -1, so check IsValid before using a field.
    EXPECT_EQ(last.GetTimeValue(), DateTime::kMaxTime);
    EXPECT_EQ(last.GetYear(), 3000);
    DateTime past(3000, 1, 1, 0, 0, 1);
    EXPECT_FALSE(past.IsValid());
    EXPECT_EQ(past.GetYear(), -1);
    EXPECT_EQ(past.GetSecond(), -1);
    EXPECT_EQ(DateTime().GetMonth(), -1);
    // 1969-12-31 23:59:59 UTC is the value -1: not valid.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59).SetDateTime(1969, 12, 31, 23, 59, 59), -1);

    // Fields are normalised.
    DateTime d(2024, 1, 32, 25, 0, 0);
    // January 32 is February 1, and hour 25 carries one more day, which gives February 2 at 01:00.
    ASSERT_TRUE(d.IsValid());
    EXPECT_EQ(d.GetMonth(), 2);
    EXPECT_EQ(d.GetDay(), 2);
    EXPECT_EQ(d.GetHour(), 1);
    EXPECT_EQ(d.SetDateTime(2024, 2, 29, 23, 59, 58), 0);
    EXPECT_EQ(d.GetDay(), 29);
    EXPECT_EQ(d.GetMinute(), 59);
}

TEST(TimeTexts, Helpers) {
    kxsdk::wlist::tstring t = "x";
    t.from_int(-42);
    EXPECT_EQ(t, "-42");
    const char* text = "   ,,,x";
    const char* p = text;
    kxsdk::wlist::skip_spaces(&p);
    // The last argument is the largest number of characters to skip: 0 skips none, 2 moves from
    // offset 3 to 5, and -1 has no limit and stops at the x.
    kxsdk::wlist::skip_char(&p, ',', 0);
    EXPECT_EQ(p, text + 3);
    kxsdk::wlist::skip_char(&p, ',', 2);
    EXPECT_EQ(p, text + 5);
    kxsdk::wlist::skip_char(&p, ',', -1);
    EXPECT_EQ(*p, 'x');
    const char* tab = "\t1";
    const char* q = tab;
    kxsdk::wlist::skip_spaces(&q);
    EXPECT_EQ(q, tab);  // blanks only
}
