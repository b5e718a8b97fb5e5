// General settings of the device: clock, name, network, account and reset.
#include <arpa/inet.h>

#include <cstring>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

namespace {

constexpr unsigned int kMaxNameLength = 32;
constexpr size_t kMaxAccountText = 32;

// A dotted quad ending within its field, other than 255.255.255.255 (which the
// device's own conversion cannot tell from a failure).
template <size_t N>
bool DottedQuad(const char (&field)[N], uint32_t& address) {
    // No zero byte within the field means no terminator, and inet_pton would read past the end.
    if (strnlen(field, N) >= N)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, field, &a) != 1 || a.s_addr == INADDR_NONE)
        return false;
    // Written only on success, in network byte order.
    address = a.s_addr;
    return true;
}

// Address, mask and gateway are all required, and the gateway must lie in the device's own
// network.
bool ValidNetCfg(const KX_PARKING_DEVICE_NET_CFG& cfg) {
    uint32_t ip = 0, mask = 0, gateway = 0, dns = 0;
    if (!DottedQuad(cfg.deviceip, ip) || !DottedQuad(cfg.netmask, mask) ||
        !DottedQuad(cfg.gateway, gateway))
        return false;
    if (((ip ^ gateway) & mask) != 0)
        return false;
    // The name server may be left empty.
    const size_t dns_length = strnlen(cfg.dnsserver, sizeof(cfg.dnsserver));
    return dns_length == 0 || DottedQuad(cfg.dnsserver, dns);
}

// From 1 to 32 bytes: an empty text and one of 33 are both refused.
bool AccountText(const std::string& text) {
    return !text.empty() && text.size() <= kMaxAccountText;
}

}  // namespace

// Only the pointer is checked; the time's fields are passed to the encoder as they are.
int ParkingBusinessModule::SetDeviceTime(const KX_DEVICE_TIME* time) {
    auto device = device_.lock();
    if (!device || time == nullptr)
        return -1;
    return PostCommon(*device, kSysPath, CJsonConvert().SetDeviceTimeText(time));
}

int ParkingBusinessModule::SetDeviceName(const char* name, unsigned int length) {
    auto device = device_.lock();
    // The limit of 32 counts bytes, so a name in a multi-byte encoding reaches it with fewer
    // characters.
    if (!device || name == nullptr || length == 0 || length > kMaxNameLength)
        return -1;
    return PostCommon(*device, kSysPath, CJsonConvert().SetDeviceNameText(name, length));
}

// The buffer size goes to the parser together with the buffer; a size of 0 is refused before
// anything is sent.
int ParkingBusinessModule::GetDeviceName(char* buffer, unsigned int size) {
    auto device = device_.lock();
    if (!device || buffer == nullptr || size == 0)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kSysPath, convert.GetDeviceNameText(), reply))
        return -1;
    return convert.praseDeviceNameText(reply, buffer, size, error) ? 0 : -1;
}

int ParkingBusinessModule::SetDeviceNetCfg(const KX_PARKING_DEVICE_NET_CFG* cfg) {
    auto device = device_.lock();
    // The null test has to come before ValidNetCfg, which takes a reference.
    if (!device || cfg == nullptr || !ValidNetCfg(*cfg))
        return -1;
    return PostCommon(*device, kSysPath, CJsonConvert().SetParkingDeviceNetCfgText(cfg));
}

int ParkingBusinessModule::GetDeviceNetCfg(KX_PARKING_DEVICE_NET_CFG* cfg) {
    auto device = device_.lock();
    if (!device || cfg == nullptr)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kSysPath, convert.GetParkingDeviceNetCfgText(), reply))
        return -1;
    return convert.praseParkingDeviceNetCfgText(reply, cfg, error) ? 0 : -1;
}

// All four texts must pass the length check before the request is built, the current account as
// well as the new one.
int ParkingBusinessModule::SetUserNamePassword(std::string user, std::string password,
                                               std::string new_user, std::string new_pass) {
    auto device = device_.lock();
    if (!device || !AccountText(user) || !AccountText(password) || !AccountText(new_user) ||
        !AccountText(new_pass))
        return -1;
    // The session's own account for its re-login stays as it is.
    const std::string text =
        CJsonConvert().SetUserNamePasswordText(user, password, new_user, new_pass);
    // The text holds both the old and the new password, hence the sensitive flag.
    return PostCommon(*device, kSysPath, text, true);
}

int ParkingBusinessModule::GetUserNamePassword(std::string& user, std::string& password) {
    auto device = device_.lock();
    if (!device)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    // Here it is the reply that brings the account back, so this exchange is flagged as sensitive
    // too.
    if (!PostFor(*device, kSysPath, convert.GetUserNamePasswordText(), reply, true))
        return -1;
    return convert.praseGetUserNamePasswordText(reply, user, password, error) ? 0 : -1;
}

// Goes out on the system broadcast path, unlike the other operations here, with the level
// unchanged.
int ParkingBusinessModule::ResetCfg(int level) {
    auto device = device_.lock();
    if (!device)
        return -1;
    return PostCommon(*device, kSysBroadcastPath, CJsonConvert().SetResetCfgText(level));
}

}  // namespace session
}  // namespace kxsdk
