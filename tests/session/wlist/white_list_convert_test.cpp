/*
 * Checks the conversion between the C structs of the white-list interface and the store's own
 * types: vehicles, weekly periods, limits, sort orders and search conditions. A vehicle becomes a
 * map from column name to text and is read back from such a map, with its dates and weekly period
 * carried as text. Several tests fill the target with a byte pattern first, so a field that the
 * conversion leaves alone can be told from one it sets. Weekdays need care in both directions,
 * because the structs start the week on Sunday and the store's mask starts it on Monday.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "session/wlist/white_list_convert.h"

namespace {

using namespace kxsdk::wlist;

KX_LPR_WLIST_VEHICLE Vehicle() {
    KX_LPR_WLIST_VEHICLE v;
    // Zeroing the whole struct turns the optional parts off and leaves the texts empty, so a test
    // sets just the fields it is about.
    std::memset(&v, 0, sizeof(v));
    std::strcpy(v.PlateID, "A123");
    v.keyIndex = 5;
    v.CustomerID = -1;
    v.enable = 1;
    return v;
}

class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

}  // namespace

TEST_F(ConvertTest, VehicleToTheStore) {
    KX_LPR_WLIST_VEHICLE v = Vehicle();
    v.timeEnableFlag = 1;
    // February 2024 has 29 days, so day 30 is normalised to March 1 in the stored text.
    v.timeEnable = KX_TM{2024, 2, 30, 8, 0, 0};
    v.timeOverdue = KX_TM{2025, 1, 1, 0, 0, 0};  // its flag is 0
    v.timeSeg.enable = 1;
    v.timeSeg.items[0].enable = 1;
    v.timeSeg.items[0].weekdays[1] = 1;  // Monday
    v.timeSeg.items[0].weekdays[5] = 1;  // Friday
    v.timeSeg.items[0].start = KX_TM_DAY{8, 0, 0, 0};
    v.timeSeg.items[0].end = KX_TM_DAY{18, 0, 0, 0};
    std::strcpy(v.VehicleComment, "c'o");
    // The copy shows that the conversion leaves its input untouched, even where it normalises a
    // date.
    const KX_LPR_WLIST_VEHICLE before = v;
    data_info_t info;
    ASSERT_TRUE(vehicle_info_from_KX_LPR_WLIST_VEHICLE(info, &v));
    EXPECT_EQ(std::memcmp(&before, &v, sizeof(v)), 0);
    // A CustomerID of -1 leaves the key out of the map altogether instead of storing "-1"; the
    // value 7 further down does get an entry.
    EXPECT_EQ(info.values.count("CustomerID"), 0u);
    EXPECT_EQ(info.values["keyIndex"], "5");
    EXPECT_EQ(info.values["PlateID"], "A123");
    EXPECT_EQ(info.values["timeEnable"], "2024-03-01 08:00:00");
    EXPECT_EQ(info.values["timeOverdue"], "");
    // The literal is split before the digits of the second time because a hex escape would
    // otherwise take them in as further hex digits.
    EXPECT_EQ(info.values["timeSeg"],
              "\xD0\xC7\xC6\xDA\xD2\xBB, \xCE\xE5 08:00:00\xD6\xC1"
              "18:00:00");
    EXPECT_EQ(info.values["VehicleComment"], "c'o");
    EXPECT_EQ(info.values.size(), 12u);

    v.CustomerID = 7;
    v.timeSeg.enable = 0;
    // info is reused, so this call must replace the old timeSeg text with an empty one once the
    // period is disabled.
    ASSERT_TRUE(vehicle_info_from_KX_LPR_WLIST_VEHICLE(info, &v));
    EXPECT_EQ(info.values["CustomerID"], "7");
    EXPECT_EQ(info.values["timeSeg"], "");
    EXPECT_FALSE(vehicle_info_from_KX_LPR_WLIST_VEHICLE(info, nullptr));
}

TEST_F(ConvertTest, VehicleFromTheStore) {
    data_info_t only_plate;
    only_plate.values["PlateID"] = "ABC";
    KX_LPR_WLIST_VEHICLE v;
    // A false result still leaves the struct filled: the plate is copied, missing numbers such as
    // keyIndex become -1, which reads as 0xFFFFFFFF in an unsigned field, and enable and Color
    // become 0. None of them may keep the 0x5A pattern.
    std::memset(&v, 0x5A, sizeof(v));
    EXPECT_FALSE(vehicle_info_to_KX_LPR_WLIST_VEHICLE(only_plate, &v));
    EXPECT_STREQ(v.PlateID, "ABC");
    EXPECT_EQ(v.keyIndex, 0xFFFFFFFFu);
    EXPECT_EQ(v.CustomerID, -1);
    EXPECT_EQ(v.enable, 0u);
    EXPECT_EQ(v.Color, 0);
    EXPECT_EQ(v.timeSeg.enable, 0);

    data_info_t info;
    info.values["keyIndex"] = "12";
    info.values["PlateID"] = std::string(40, 'P');
    info.values["enable"] = "1";
    info.values["timeEnable"] = "2024-01-01 08:00:00";
    info.values["timeOverdue"] = "soon";
    info.values["timeSeg"] =
        "\xD0\xC7\xC6\xDA\xC8\xD5 08:00:00\xD6\xC1"
        "09:00:00";
    info.values["VehicleComment"] = std::string(80, 'c');
    info.values["Color"] = "3";
    ASSERT_TRUE(vehicle_info_to_KX_LPR_WLIST_VEHICLE(info, &v));
    EXPECT_EQ(v.keyIndex, 12u);
    // Texts that are too long are cut and still terminated: 40 characters become 31 here, and the
    // 80 of the comment become 63.
    EXPECT_EQ(std::strlen(v.PlateID), 31u);
    EXPECT_EQ(std::strlen(v.VehicleComment), 63u);
    EXPECT_EQ(v.timeEnableFlag, 1);
    EXPECT_EQ(v.timeEnable.year, 2024);
    EXPECT_EQ(v.timeEnable.hour, 8);
    EXPECT_EQ(v.timeOverdueFlag, 1);  // not empty, but no date: -1 in all six
    EXPECT_EQ(v.timeOverdue.year, -1);
    EXPECT_EQ(v.timeOverdue.second, -1);
    EXPECT_EQ(v.usingTimeSeg, -1);
    EXPECT_EQ(v.needAlarm, 0xFFFFFFFFu);
    EXPECT_EQ(v.PlateType, -1);
    EXPECT_EQ(v.Color, 3);
    EXPECT_EQ(v.timeSeg.enable, 1);
    EXPECT_EQ(v.timeSeg.items[0].enable, 1);
    EXPECT_EQ(v.timeSeg.items[0].weekdays[0], 1);  // Sunday
    EXPECT_EQ(v.timeSeg.items[0].weekdays[1], 0);
    EXPECT_EQ(v.timeSeg.items[0].end.hour, 9);
    EXPECT_EQ(v.timeSeg.items[1].enable, 0);

    // The other values are those that just converted, so it is the -1 in enable that makes the
    // call fail.
    info.values["enable"] = "-1";
    EXPECT_FALSE(vehicle_info_to_KX_LPR_WLIST_VEHICLE(info, &v));
}

TEST_F(ConvertTest, PeriodsRoundTripWithSundayFirst) {
    KX_TM_PERIOD in;
    std::memset(&in, 0, sizeof(in));
    in.enable = 1;
    in.items[2].enable = 1;
    // Index 0 is Sunday and index 6 is Saturday, which become bits 6 and 5 of the mask: 0x40 +
    // 0x20 = 0x60.
    in.items[2].weekdays[0] = 1;
    in.items[2].weekdays[6] = 1;
    in.items[2].weekdays[7] = 1;  // not read
    in.items[2].start = KX_TM_DAY{0x107, 2, 3, 9};
    in.items[2].end = KX_TM_DAY{23, 59, 59, 9};
    TimePeriod p;
    TimePeriod_from_KX_TM_PERIOD(p, &in);
    EXPECT_EQ(p.items[2].weekdays, 0x60);
    // 0x107 is 263, and 263 - 256 leaves 7.
    EXPECT_EQ(p.items[2].start.hour, 7);  // low 8 bits
    p.enabled = 1;
    KX_TM_PERIOD out;
    // The pattern shows what the conversion skips: the eighth weekday and the reserved field keep
    // it, while the unused slot 0 still gets its enable set to 0.
    std::memset(&out, 0x33, sizeof(out));
    TimePeriod_to_KX_TM_PERIOD(p, &out);
    EXPECT_EQ(out.enable, 1);
    EXPECT_EQ(out.items[0].enable, 0);
    EXPECT_EQ(out.items[2].weekdays[0], 1);
    EXPECT_EQ(out.items[2].weekdays[6], 1);
    EXPECT_EQ(out.items[2].weekdays[1], 0);
    EXPECT_EQ(out.items[2].weekdays[7], 0x33);  // never written
    EXPECT_EQ(out.items[2].start.reserved, 0x3333);
}

TEST_F(ConvertTest, ConditionsSortAndLimit) {
    limit_t l;
    l.start = 4;
    l.count = 9;
    // A null limit is valid and gives type 1, and start keeps the 4 it had, so with this type
    // start does not come from the caller.
    limit_from_KX_LPR_WLIST_LIMIT(l, nullptr);
    EXPECT_EQ(l.type, 1);
    EXPECT_TRUE(l.valid);
    EXPECT_EQ(l.start, 4);
    KX_LPR_WLIST_LIMIT first{0, nullptr};
    limit_from_KX_LPR_WLIST_LIMIT(l, &first);
    EXPECT_EQ(l.type, 0);
    KX_LPR_WLIST_RANGE_LIMIT range{20, 10};
    KX_LPR_WLIST_LIMIT paged{2, &range};
    limit_from_KX_LPR_WLIST_LIMIT(l, &paged);
    EXPECT_EQ(l.start, 20);
    EXPECT_EQ(l.count, 10);
    // Type 2 needs a range behind the pointer. Without one the result is marked invalid, so valid
    // has to be checked before start and count are used.
    KX_LPR_WLIST_LIMIT broken{2, nullptr};
    limit_from_KX_LPR_WLIST_LIMIT(l, &broken);
    EXPECT_FALSE(l.valid);

    sort_t s{5, "x"};
    // A null sort type overwrites the old pair with 0 and an empty key.
    sort_type_from_KX_LPR_WLIST_SORT_TYPE(s, nullptr);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.second, "");
    KX_LPR_WLIST_SORT_TYPE by;
    std::memset(&by, 0, sizeof(by));
    std::strcpy(by.key, "PlateID");
    by.sortType = 1;
    sort_type_from_KX_LPR_WLIST_SORT_TYPE(s, &by);
    EXPECT_EQ(s, sort_t(1, "PlateID"));

    KX_LPR_WLIST_SEARCH_CONSTRAINT c[2];
    std::memset(c, 0, sizeof(c));
    std::strcpy(c[0].key, "PlateID");
    std::strcpy(c[0].value, "A1");
    std::strcpy(c[1].key, "Color");
    std::vector<search_constraint_t> v;
    search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(v, c, 2);
    // The conversion appends to the vector. A count of zero or below adds nothing and does not
    // clear it either, so the two entries remain.
    search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(v, c, 0);
    search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(v, c, -3);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].value, "A1");
    EXPECT_EQ(v[1].key, "Color");
}
