// The parking-guidance serial and settings exports against the fake parking
// device: the exact request of each, the values refused before sending, and the
// records filled from the replies.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "support/parking_export_fixture.h"

namespace {

using kxtest::HttpReply;

// Each test starts with a handle opened in SetUp, calls exports on it, and reads back what the
// fake device logged. Sent() consumes the log, so a test alternates one export call with one
// Sent(); Count() serves the tests that expect nothing to have gone out.
class ParkingSettingsExports : public kxtest::ParkingExportTest {
  protected:
    ParkingSettingsExports() : ParkingExportTest("127.0.0.204", 0) {}
    void SetUp() override {
        ParkingExportTest::SetUp();
        handle_ = Opened();
        ASSERT_NE(handle_, 0);
    }
    // The one request of the last call: its path and parsed body.
    bool Sent(const std::string& path, Json::Value& body) {
        // Both checks run before the log is cleared, so a false return for a wrong count or path
        // leaves the requests in place and the next Sent() would see them too. Callers therefore
        // wrap it in ASSERT_TRUE, which ends the test at the first mismatch.
        const auto requests = device_->Requests();
        if (requests.size() != 1 || requests[0].path != path)
            return false;
        // The body is copied out, the log is emptied, and the copy is then parsed and written
        // again. Equality with the original text pins whitespace and key order as well as the
        // values.
        const std::string text = requests[0].body;
        device_->http().ClearRequests();
        // Every request is one styled JSON object.
        return common::JsonParseExact(text.data(), text.size(), body) &&
               common::JsonWriteStyled(body) == text;
    }
    size_t Count() { return device_->http().RequestCount(); }

    long handle_ = 0;
};

// Ten setters are each run against five replies, fifty calls in all. The request must go out in
// the same form whatever the device answers; only the return value depends on the reply.
TEST_F(ParkingSettingsExports, SettersSendTheirCommandAndFollowTheStatus) {
    KX_SERIAL_PARAMETER serial = {2400, 2, 7, 2};
    KX_SERIAL_EXT_PARAMETER ext = {1, 1, 2, 0, 3, 1, 4};
    KX_SERIAL_PROTOCOL_CFG protocol;
    memset(&protocol, 0, sizeof protocol);
    protocol.items[0] = {1, 1};
    KX_DEVICE_TIME time = {2026, 12, 27, 18, 30, 0};
    KX_PARKING_DEVICE_NET_CFG net;
    // Zeroing leaves dnsserver empty, which the setter accepts: the address, mask and gateway
    // alone are enough for a result of 0.
    memset(&net, 0, sizeof net);
    strcpy(net.deviceip, "192.168.1.10");
    strcpy(net.netmask, "255.255.255.0");
    strcpy(net.gateway, "192.168.1.1");
    struct Case {
        const char* type;
        const char* path;
        std::function<int()> call;
    };
    const long h = handle_;
    // The lambdas capture the records above by reference, so those locals must outlive the loop.
    // Serial commands go to the bus pages and device commands to the sys pages; send_ttyio_data,
    // set_ttyio_halt and reset_cfg use the broadcast page of their group, the others the request
    // page.
    const Case cases[] = {
        {"set_ttyio_cfg", "/bus_request_message.php",
         [&] { return KxPGS_Sdk_SetSerialParam(h, &serial); }},
        {"send_ttyio_data", "/bus_broadcast_message.php",
         [&] { return KxPGS_Sdk_SendSerialData(h, "AB", 2); }},
        {"set_ext_ttyio_cfg", "/bus_request_message.php",
         [&] { return KxPGS_Sdk_SetSerialExtCfg(h, &ext); }},
        {"set_rs485pro_cfg", "/bus_request_message.php",
         [&] { return KxPGS_Sdk_SetSerialProtocolCfg(h, &protocol); }},
        {"set_ttyio_halt", "/bus_broadcast_message.php",
         [&] { return KxPGS_Sdk_SetHaltOrginSerialOutput(h, 1); }},
        {"set_device_time", "/sys_request_message.php",
         [&] { return KxPGS_Sdk_SetDeviceTime(h, &time); }},
        {"set_device_name", "/sys_request_message.php",
         [&] { return KxPGS_Sdk_SetDeviceName(static_cast<int>(h), "gate", 4); }},
        {"set_device_net", "/sys_request_message.php",
         [&] { return KxPGS_Sdk_SetDeviceNetCfg(h, &net); }},
        {"set_user_pass", "/sys_request_message.php",
         [&] { return KxPGS_Sdk_SetUserNamePassword(h, "admin", "123456", "root", "secret"); }},
        {"reset_cfg", "/sys_broadcast_message.php", [&] { return KxPGS_Sdk_ResetCfg(h, -1); }},
    };
    for (const auto& c : cases) {
        struct Answer {
            const char* body;
            int result;
        };
        // Success may arrive under "status" or "state", as a number or as a string: 200 and "200"
        // both give 0. A status of "500", an empty body and a JSON array instead of an object each
        // give -1.
        for (const Answer a :
             {Answer{R"({"status":200})", 0}, Answer{R"({"state":"200"})", 0},
              Answer{R"({"status":"500"})", -1}, Answer{"", -1}, Answer{"[]", -1}}) {
            device_->SetReply(c.type, a.body);
            EXPECT_EQ(c.call(), a.result) << c.type << " " << a.body;
            Json::Value body;
            ASSERT_TRUE(Sent(c.path, body)) << c.type;
            EXPECT_EQ(body["type"].asString(), c.type);
            EXPECT_TRUE(body["body"].isObject()) << c.type;
        }
    }
}

// Where the previous test looks at the envelope, this one looks at the members inside "body",
// including those the SDK derives itself.
TEST_F(ParkingSettingsExports, RequestBodies) {
    device_->SetReply("set_ttyio_cfg", R"({"status":200})");
    KX_SERIAL_PARAMETER serial = {115200, 1, 8, 1};
    ASSERT_EQ(KxPGS_Sdk_SetSerialParam(handle_, &serial), 0);
    Json::Value body;
    ASSERT_TRUE(Sent("/bus_request_message.php", body));
    EXPECT_EQ(body["body"]["baudrate"].asInt(), 115200);
    EXPECT_EQ(body["body"]["checkbit"].asInt(), 1);
    // None of the four values passed in is 2, so the port number is supplied by the export and not
    // by the caller.
    EXPECT_EQ(body["body"]["ttyionum"].asInt(), 2);

    device_->SetReply("send_ttyio_data", R"({"status":200})");
    ASSERT_EQ(KxPGS_Sdk_SendSerialData(handle_, "\x01\x02\x03\x04", 4), 0);
    ASSERT_TRUE(Sent("/bus_broadcast_message.php", body));
    // Bytes 01 02 03 encode to "AQID" and the remaining 04 to "BA==". The data_len member counts
    // the four raw bytes, not the eight characters of text.
    EXPECT_EQ(body["body"]["data"].asString(), "AQIDBA==");
    EXPECT_EQ(body["body"]["data_len"].asInt(), 4);

    device_->SetReply("set_user_pass", R"({"status":200})");
    // Thirty-two characters is the longest password accepted; RefusedValuesSendNothing shows 33
    // being turned down.
    ASSERT_EQ(KxPGS_Sdk_SetUserNamePassword(handle_, "admin", "123456", "root",
                                            std::string(32, 'p').c_str()),
              0);
    ASSERT_TRUE(Sent("/sys_request_message.php", body));
    EXPECT_EQ(body["body"]["new_pass"].asString(), std::string(32, 'p'));
    EXPECT_EQ(body["body"]["user"].asString(), "admin");
    // The session's own account is unchanged: a later re-login still uses it.
    device_->ForgetSessions();
    // The device no longer knows the session, so this call succeeds only by logging in again
    // first. Sent() emptied the log just before, which is why exactly one login is expected below.
    // It must carry the password given at opening, not the 32-character one just set on the
    // device.
    device_->SetReply("reset_cfg", R"({"status":200})");
    EXPECT_EQ(KxPGS_Sdk_ResetCfg(handle_, 3), 0);
    const auto logins = device_->RequestsTo("/logincheck.php");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].body.find("\"123456\""), std::string::npos);
}

// Every call down to the zero count must fail on its arguments alone. One shared log check after
// them proves that none reached the device, so a new refused case belongs above that check.
TEST_F(ParkingSettingsExports, RefusedValuesSendNothing) {
    const long h = handle_;
    // Each row spoils one field and keeps the others valid: three baud rates (300, 1200, 0), two
    // check bits (3, -1), data bits 9, and stop bits 0 and 3.
    KX_SERIAL_PARAMETER bad[] = {{300, 0, 8, 1},  {1200, 0, 8, 1},  {0, 0, 8, 1},
                                 {9600, 3, 8, 1}, {9600, -1, 8, 1}, {9600, 0, 9, 1},
                                 {9600, 0, 8, 0}, {9600, 0, 8, 3}};
    for (const auto& p : bad)
        EXPECT_EQ(KxPGS_Sdk_SetSerialParam(h, &p), -1) << p.baudrate << " " << p.checkbit;
    // Builds a record whose unused bytes are zero. The copies are unbounded, so the arguments must
    // fit their fields.
    auto net = [](const char* ip, const char* mask, const char* gw, const char* dns) {
        KX_PARKING_DEVICE_NET_CFG n;
        memset(&n, 0, sizeof n);
        strcpy(n.deviceip, ip);
        strcpy(n.netmask, mask);
        strcpy(n.gateway, gw);
        strcpy(n.dnsserver, dns);
        return n;
    };
    const KX_PARKING_DEVICE_NET_CFG bad_net[] = {
        net("192.168.1.10", "255.255.255.0", "192.168.2.1", ""),
        net("192.168.1.10", "255.255.255.255", "192.168.1.1", ""),
        net("192.168.1.10", "255.255.255.0", "192.168.1.1", "dns.example"),
        net("192.168.1.10 ", "255.255.255.0", "192.168.1.1", ""),
        net("192.168.1", "255.255.255.0", "192.168.1.1", ""),
        net("", "255.255.255.0", "192.168.1.1", ""),
    };
    for (const auto& n : bad_net)
        EXPECT_EQ(KxPGS_Sdk_SetDeviceNetCfg(h, &n), -1) << n.deviceip << " " << n.gateway;
    KX_PARKING_DEVICE_NET_CFG unterminated =
        net("192.168.1.10", "255.255.255.0", "192.168.1.1", "");
    // The mask field is filled to its last byte and has no terminator, so the export has to bound
    // its reading by the field size and refuse the record.
    memset(unterminated.netmask, '2', sizeof unterminated.netmask);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceNetCfg(h, &unterminated), -1);
    // One character over the limit of 32. It is tried both as the new password and as the current
    // user name, so the limit holds for either.
    const std::string long_text(33, 'x');
    EXPECT_EQ(KxPGS_Sdk_SetUserNamePassword(h, "admin", "123456", "root", long_text.c_str()), -1);
    EXPECT_EQ(KxPGS_Sdk_SetUserNamePassword(h, "admin", "123456", "", "x"), -1);
    EXPECT_EQ(KxPGS_Sdk_SetUserNamePassword(h, long_text.c_str(), "123456", "root", "x"), -1);
    EXPECT_EQ(KxPGS_Sdk_SetUserNamePassword(h, nullptr, "123456", "root", "x"), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceName(static_cast<int>(h), "gate", 0), -1);
    // The literal is only five bytes long, so a length of 33 has to be refused before the text is
    // read.
    EXPECT_EQ(KxPGS_Sdk_SetDeviceName(static_cast<int>(h), "gate", 33), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceName(static_cast<int>(h), nullptr, 4), -1);
    EXPECT_EQ(KxPGS_Sdk_SendSerialData(h, "x", 0), -1);
    EXPECT_EQ(KxPGS_Sdk_SendSerialData(h, nullptr, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_SendSerialData(h, "x", -1), -1);  // 2^32 - 1 bytes
    EXPECT_EQ(KxPGS_Sdk_SetSerialParam(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSerialExtCfg(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_SetSerialProtocolCfg(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceTime(h, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceNetCfg(h, nullptr), -1);
    char buffer[8];
    EXPECT_EQ(KxPGS_Sdk_GetDeviceName(h, buffer, 0), -1);
    EXPECT_EQ(KxPGS_Sdk_GetDeviceName(h, nullptr, 8), -1);
    EXPECT_EQ(KxPGS_Sdk_GetUserNamePassword(h, nullptr, 8, buffer, 8), -1);
    EXPECT_EQ(Count(), 0u);
    // Accepted edges are sent.
    device_->SetReply("set_ttyio_cfg", R"({"status":200})");
    // The lowest accepted baud rate and data bits; 1200 was refused above. With the valid network
    // record after it, these are the two requests counted at the end.
    KX_SERIAL_PARAMETER low = {2400, 0, 7, 1};
    EXPECT_EQ(KxPGS_Sdk_SetSerialParam(h, &low), 0);
    device_->SetReply("set_device_net", R"({"status":200})");
    const KX_PARKING_DEVICE_NET_CFG good = net("192.168.1.10", "255.255.255.0", "192.168.1.1", "");
    EXPECT_EQ(KxPGS_Sdk_SetDeviceNetCfg(h, &good), 0);
    EXPECT_EQ(Count(), 2u);
}

TEST_F(ParkingSettingsExports, ReadsFillTheRecords) {
    // This reply has no "state" or "status" member at all and the read still succeeds.
    device_->SetReply("get_ttyio_cfg",
                      R"({"type":"get_ttyio_cfg","body":{"baudrate":19200,"checkbit":2,
                          "databit":8,"stopbit":1}})");
    KX_SERIAL_PARAMETER serial = {};
    ASSERT_EQ(KxPGS_Sdk_GetSerialParam(handle_, &serial), 0);
    EXPECT_EQ(serial.baudrate, 19200);
    EXPECT_EQ(serial.checkbit, 2);
    Json::Value body;
    ASSERT_TRUE(Sent("/bus_request_message.php", body));
    EXPECT_EQ(body.size(), 1u);  // a read carries "type" only
    EXPECT_EQ(body["type"].asString(), "get_ttyio_cfg");

    device_->SetReply("get_ext_ttyio_cfg", R"({"type":"get_ext_ttyio_cfg","state":200,
                          "body":{"proto":4,"f_ena":true,"r_addr":9}})");
    KX_SERIAL_EXT_PARAMETER ext;
    // A non-zero fill keeps leftover memory from passing for a reply value. The boolean true in
    // the reply must arrive as the integer 1.
    memset(&ext, 0x5A, sizeof ext);
    ASSERT_EQ(KxPGS_Sdk_GetSerialExtCfg(handle_, &ext), 0);
    EXPECT_EQ(ext.proto, 4);
    EXPECT_EQ(ext.f_ena, 1);
    EXPECT_EQ(ext.r_addr, 9);

    device_->SetReply("get_rs485pro_cfg", R"({"type":"get_rs485pro_cfg","state":200,
                          "body":{"pro_cfg":[{"header":"H"},{"freenum":3}]}})");
    KX_SERIAL_PROTOCOL_CFG protocol;
    memset(&protocol, 0, sizeof protocol);
    ASSERT_EQ(KxPGS_Sdk_GetSerialProtocolCfg(handle_, &protocol), 0);
    // The record was zeroed and the reply contains no 13, so the call itself writes this code for
    // the first item.
    EXPECT_EQ(protocol.items[0].code, 13);
    EXPECT_STREQ(protocol.header, "H");

    device_->SetReply("get_device_name", R"({"type":"get_device_name","state":200,
                          "body":{"devicename":"车场"}})");
    char name[16];
    memset(name, '#', sizeof name);
    ASSERT_EQ(KxPGS_Sdk_GetDeviceName(handle_, name, sizeof name), 0);
    // The two characters come back in GBK, two bytes each, followed by a terminator. The last byte
    // of the buffer keeps its '#', so the export does not pad the rest.
    EXPECT_STREQ(name, "\xB3\xB5\xB3\xA1");
    EXPECT_EQ(name[15], '#');

    device_->SetReply("get_device_net", R"({"type":"get_device_net","state":200,
                          "body":{"deviceip":"10.0.0.2","netmask":"255.0.0.0",
                                  "gateway":"10.0.0.1","dnsserver":"10.0.0.3"}})");
    KX_PARKING_DEVICE_NET_CFG net;
    ASSERT_EQ(KxPGS_Sdk_GetDeviceNetCfg(handle_, &net), 0);
    EXPECT_STREQ(net.deviceip, "10.0.0.2");
    EXPECT_STREQ(net.dnsserver, "10.0.0.3");

    device_->SetReply("get_device_time", R"({"type":"get_device_time","state":200,
                          "body":{"devicetime":{"d_year":2026,"d_mon":1,"d_day":2,"d_hour":3,
                                                "d_min":4,"d_sec":5}}})");
    KX_DEVICE_TIME time;
    memset(&time, 0x5A, sizeof time);
    ASSERT_EQ(KxPGS_Sdk_GetDeviceTime(handle_, &time), 0);
    EXPECT_EQ(time.d_year * 100 + time.d_mon, 202601);
    EXPECT_EQ(time.d_sec, 5);
    // A refused read still writes six zeros.
    device_->SetReply("get_device_time", R"({"type":"get_device_time","state":"200"})");
    // The fill makes the zeros meaningful: without it, a call that wrote nothing could pass. This
    // reply has no body.
    memset(&time, 0x5A, sizeof time);
    EXPECT_EQ(KxPGS_Sdk_GetDeviceTime(handle_, &time), -1);
    EXPECT_EQ(time.d_year, 0);
    EXPECT_EQ(time.d_sec, 0);
    EXPECT_EQ(KxPGS_Sdk_GetDeviceTime(handle_, nullptr), -1);
    EXPECT_EQ(KxPGS_Sdk_GetDeviceTime(0, &time), -1);
}

// Name and password are judged separately, each against its own size, and a text that does not fit
// is left out whole rather than cut. The call still returns 0, so a caller cannot tell from the
// result that something was skipped.
TEST_F(ParkingSettingsExports, AccountCopiesOnlyWhatFits) {
    device_->SetReply("get_user_pass", R"({"type":"get_user_pass","state":200,
                          "body":{"user":"admin","password":"12345678"}})");
    struct Case {
        unsigned int user_size;
        unsigned int password_size;
        const char* user;
        const char* password;
    };
    // A size must cover the text and its terminator: 6 for "admin", 9 for "12345678".
    const Case cases[] = {
        {6, 9, "admin", "12345678"},
        {5, 9, "#####", "12345678"},  // the name's own length: no room for the terminator
        {6, 8, "admin", "########"},
        {0, 0, "#####", "########"},
    };
    for (const auto& c : cases) {
        char user[16], password[16];
        memset(user, '#', sizeof user);
        memset(password, '#', sizeof password);
        ASSERT_EQ(
            KxPGS_Sdk_GetUserNamePassword(handle_, user, c.user_size, password, c.password_size),
            0);
        // A skipped buffer holds only '#' and has no terminator, so the scan is limited to the
        // length of the expected text.
        EXPECT_EQ(std::string(user, strnlen(user, 5)), c.user) << c.user_size;
        EXPECT_EQ(std::string(password, strnlen(password, 8)), c.password) << c.password_size;
    }
    // On a failed read even buffers that are large enough keep their contents.
    device_->SetReply("get_user_pass", R"({"type":"get_user_pass","state":500})");
    char user[16] = "keep", password[16] = "keep";
    EXPECT_EQ(KxPGS_Sdk_GetUserNamePassword(handle_, user, 16, password, 16), -1);
    EXPECT_STREQ(user, "keep");
}

TEST_F(ParkingSettingsExports, AClosedOrUnknownSessionSendsNothing) {
    KX_SERIAL_PARAMETER serial = {9600, 0, 8, 1};
    EXPECT_EQ(KxPGS_Sdk_Close(handle_), 0);
    EXPECT_EQ(KxPGS_Sdk_SetSerialParam(handle_, &serial), -1);
    EXPECT_EQ(KxPGS_Sdk_ResetCfg(handle_, 1), -1);
    EXPECT_EQ(KxPGS_Sdk_SetDeviceName(0, "gate", 4), -1);
    // The zero covers Close as well: closing the session puts no request in the log either.
    EXPECT_EQ(Count(), 0u);
}

}  // namespace
