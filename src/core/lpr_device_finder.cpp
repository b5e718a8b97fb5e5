/*
 * Turns camera announcements received by multicast into callback calls. A start stores the
 * callback and its user pointer first and only then starts the receiver, which gets the static
 * handler with this finder as its context. The handler drops datagrams that fail its checks,
 * decodes fields at fixed offsets and calls each callback that is set. Stopping ends the receiver
 * before the callbacks are cleared.
 */
#include "core/lpr_device_finder.h"

#include <arpa/inet.h>

#include <cstring>

namespace kxsdk {
namespace core {

namespace {

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The IPv4 number (network byte order, as it stands in the datagram) as text.
void AddressText(const unsigned char* p, char (&out)[32]) {
    // The last byte is kept out of inet_ntop's reach and stays zero.
    std::memset(out, 0, sizeof out);
    in_addr address{};
    std::memcpy(&address.s_addr, p, 4);
    inet_ntop(AF_INET, &address, out, sizeof out - 1);
}

}  // namespace

bool LprDeviceFinder::StartReceiving() {
    return recv_.StartFindDevice("228.5.6.2", 22100, "", &LprDeviceFinder::OnMultiRecvCallback,
                                 this);
}

bool LprDeviceFinder::StartFindDevice(FindDeviceCallBack callback, void* user) {
    callback_ = callback;
    user_ = user;
    return StartReceiving();
}

bool LprDeviceFinder::StartFindDevice(FindDeviceCallBackEx callback, void* user) {
    callback_ex_ = callback;
    user_ex_ = user;
    return StartReceiving();
}

void LprDeviceFinder::StopFindDevice() {
    recv_.StopFindDevice();
    callback_ = nullptr;
    user_ = nullptr;
    callback_ex_ = nullptr;
    user_ex_ = nullptr;
}

void LprDeviceFinder::OnMultiRecvCallback(const char* sender, const char* data, int length,
                                          void* finder) {
    auto* self = static_cast<LprDeviceFinder*>(finder);
    // The exact length makes the fixed offsets below valid; the last field read ends at byte 119.
    if (self == nullptr || data == nullptr || length != kAnnouncementLength)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const bool magic =
        (p[0] == 'J' && p[1] == 'W' && p[2] == 0) || (p[0] == 'K' && p[1] == 'X' && p[2] == 0);
    // The length is also carried inside the datagram, at offset 44, and must agree.
    if (!magic || Le16(p + 4) != 0x0102 || Le16(p + 44) != length || Le16(p + 6) != 0x0509)
        return;

    bool has_second_port = false;
    for (int i = 92; i < 112; ++i)
        has_second_port = has_second_port || p[i] != 0;
    const unsigned short second_port = has_second_port ? Le16(p + 108) : 0;
    const unsigned short port = Le16(p + 52);
    // The low word comes first, at offset 20.
    const unsigned int serial_high = Le32(p + 24);
    const unsigned int serial_low = Le32(p + 20);
    // The text may fill its whole field: keep room for the terminating zero.
    char text[36 + 1] = {};
    std::memcpy(text, p + 56, 36);

    // The text lives on this stack frame, so a callback that needs it later must copy it.
    if (self->callback_ != nullptr)
        self->callback_(text, sender, port, second_port, serial_high, serial_low, self->user_);
    if (self->callback_ex_ != nullptr) {
        char first_address[32];
        char second_address[32];
        AddressText(p + 116, first_address);
        AddressText(p + 112, second_address);
        self->callback_ex_(text, sender, port, second_port, serial_high, serial_low, first_address,
                           second_address, self->user_ex_);
    }
}

}  // namespace core
}  // namespace kxsdk
