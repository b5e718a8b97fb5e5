/*
 * Pins down which records LprParamCheck accepts, one test per record type: serial, OSD, date and
 * time, and network. Each test walks a table of inputs with expected verdicts, passes a pointer to
 * the matching static check, and streams the row's values or label so that a failure names its
 * row. Null pointers must yield false in all four checks. The tables hold the exact limits, so
 * changing an accepted range means changing rows here too.
 */
#include "session/lpr_device/config/lpr_param_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kxsdk::session::LprParamCheck;

TEST(LprParamCheck, SerialRecords) {
    // Each refused row differs from the accepted shape {9600, 0, 8, 1} in one field, so a wrong
    // verdict points at that field. 14400 lies between the accepted 9600 and 115200, which shows
    // that a plain minimum and maximum test on the baud rate would not pass.
    struct Case {
        KX_SERIAL_PARAMETER p;
        bool ok;
    } cases[] = {
        {{300, 0, 7, 1}, true},    {{115200, 2, 8, 2}, true},  {{9600, 1, 8, 1}, true},
        {{0, 0, 8, 1}, false},     {{230400, 0, 8, 1}, false}, {{14400, 0, 8, 1}, false},
        {{9600, 3, 8, 1}, false},  {{9600, -1, 8, 1}, false},  {{9600, 0, 6, 1}, false},
        {{9600, 0, 9, 1}, false},  {{9600, 0, 8, 0}, false},   {{9600, 0, 8, 3}, false},
        {{9600, 0, 8, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LprParamCheck::CheckSerialParam(&c.p), c.ok)
            << c.p.baudrate << " " << c.p.checkbit << " " << c.p.databit << " " << c.p.stopbit;
    EXPECT_FALSE(LprParamCheck::CheckSerialParam(nullptr));
}

// Baseline that must itself pass, as the "as is" row proves; otherwise the refused rows would show
// nothing. The formats sit at their upper limits: 2 passes for the date and 3 fails, 1 passes for
// the time and 2 fails.
KX_LPRC_OSD_Param GoodOsd() {
    KX_LPRC_OSD_Param p;
    // Zeroing gives the positions, which are not set below, the accepted value 0 instead of
    // indeterminate contents.
    std::memset(&p, 0, sizeof p);
    p.datestampenable = 1;
    p.dateformat = 2;
    p.timestampenable = 1;
    p.tstampformat = 1;
    p.textenable = 1;
    return p;
}

TEST(LprParamCheck, OsdRecords) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must stay free of captures.
        void (*change)(KX_LPRC_OSD_Param&);
        bool ok;
    } cases[] = {
        {"as is", [](KX_LPRC_OSD_Param&) {}, true},
        {"date stamp 2", [](KX_LPRC_OSD_Param& p) { p.datestampenable = 2; }, false},
        {"time stamp 2", [](KX_LPRC_OSD_Param& p) { p.timestampenable = 2; }, false},
        {"text 2", [](KX_LPRC_OSD_Param& p) { p.textenable = 2; }, false},
        {"date format 3", [](KX_LPRC_OSD_Param& p) { p.dateformat = 3; }, false},
        {"date format -1", [](KX_LPRC_OSD_Param& p) { p.dateformat = -1; }, false},
        {"time format 2", [](KX_LPRC_OSD_Param& p) { p.tstampformat = 2; }, false},
        {"date x -1", [](KX_LPRC_OSD_Param& p) { p.datex = -1; }, false},
        {"date y -1", [](KX_LPRC_OSD_Param& p) { p.datey = -1; }, false},
        {"time x -1", [](KX_LPRC_OSD_Param& p) { p.timex = -1; }, false},
        {"time y -1", [](KX_LPRC_OSD_Param& p) { p.timey = -1; }, false},
        {"text x -1", [](KX_LPRC_OSD_Param& p) { p.textx = -1; }, false},
        {"text y -1", [](KX_LPRC_OSD_Param& p) { p.texty = -1; }, false},
        {"big positions", [](KX_LPRC_OSD_Param& p) { p.datex = p.texty = 0x7FFFFFFF; }, true},
        // The logo is not checked.
        {"logo 5, x -1", [](KX_LPRC_OSD_Param& p) { p.logoenable = 5, p.logox = -1; }, true},
    };
    for (const Case& c : cases) {
        // A fresh record for each row keeps one row's change from leaking into the next.
        KX_LPRC_OSD_Param p = GoodOsd();
        c.change(p);
        EXPECT_EQ(LprParamCheck::CheckOsdParam(&p), c.ok) << c.what;
    }
    EXPECT_FALSE(LprParamCheck::CheckOsdParam(nullptr));
}

TEST(LprParamCheck, DateTimeRecords) {
    struct Case {
        KX_DATE_TIME_INFO t;
        bool ok;
    } cases[] = {
        {{2020, 2, 31, 23, 59, 59}, true},  // the day is checked against 31 only
        {{-5, 1, 1, 0, 0, 0}, true},        // the year is not checked
        {{2020, 0, 1, 0, 0, 0}, false},    {{2020, 13, 1, 0, 0, 0}, false},
        {{2020, 1, 0, 0, 0, 0}, false},    {{2020, 1, 32, 0, 0, 0}, false},
        {{2020, 1, 1, 24, 0, 0}, false},   {{2020, 1, 1, -1, 0, 0}, false},
        {{2020, 1, 1, 0, 60, 0}, false},   {{2020, 1, 1, 0, 0, 60}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LprParamCheck::CheckDateTimeInfo(&c.t), c.ok)
            << c.t.month << "-" << c.t.day << " " << c.t.hour << ":" << c.t.minute << ":"
            << c.t.second;
    EXPECT_FALSE(LprParamCheck::CheckDateTimeInfo(nullptr));
}

// Copying at most size - 1 bytes into a zeroed record keeps the last byte NUL, so longer text is
// cut but still terminated.
KX_LPRC_NETCFG Net(const char* ip, const char* mask, const char* gateway) {
    KX_LPRC_NETCFG n;
    std::memset(&n, 0, sizeof n);
    std::strncpy(n.netip, ip, sizeof n.netip - 1);
    std::strncpy(n.netmask, mask, sizeof n.netmask - 1);
    std::strncpy(n.gateway, gateway, sizeof n.gateway - 1);
    return n;
}

TEST(LprParamCheck, NetworkRecords) {
    struct Case {
        const char* ip;
        const char* mask;
        const char* gateway;
        bool ok;
    } cases[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", true},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", false},
        {"192.168.1.10", "255.255.0.0", "192.168.2.1", true},
        {"192.168.1.10", "0.0.0.0", "192.168.1.1", false},
        {"192.168.1.10", "255.255.255.255", "192.168.1.10", false},
        {"192.168.1.10", "mask", "192.168.1.1", false},
        // Dotted quads only: no short forms, no trailing text.
        {"192.168.1.10", "255.255.255.0", "192.168.1.1&x=1", false},
        {"192.168.1.10 x", "255.255.255.0", "192.168.1.1", false},
        {"192.168.266.10", "255.255.255.0", "192.168.1.1", false},
        {"10.1", "255.0.0.0", "10.0.0.1", false},
        {"", "255.255.255.0", "192.168.1.1", false},
    };
    for (const Case& c : cases) {
        KX_LPRC_NETCFG n = Net(c.ip, c.mask, c.gateway);
        EXPECT_EQ(LprParamCheck::CheckNetCfg(&n), c.ok)
            << c.ip << " " << c.mask << " " << c.gateway;
    }
    // A field without its NUL is refused, never read past its end.
    KX_LPRC_NETCFG n = Net("192.168.1.10", "255.255.255.0", "192.168.1.1");
    // Overwrites the terminator that Net left as well; mask and gateway stay valid, so the refusal
    // comes from netip.
    std::memset(n.netip, '1', sizeof n.netip);
    EXPECT_FALSE(LprParamCheck::CheckNetCfg(&n));
    EXPECT_FALSE(LprParamCheck::CheckNetCfg(nullptr));
}

}  // namespace
