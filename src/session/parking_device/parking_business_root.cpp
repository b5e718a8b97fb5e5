// Operations that reach a parking-guidance device without a session: by its
// address over HTTP on port 80 (no login, no cookie), or by multicast to every
// device of the local network, and the device search.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/string_helpers.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/multi_cast.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"

namespace kxsdk {
namespace session {

// These belong to the whole process, not to one module, and searches on several threads may touch
// them at once, hence the atomics.
std::atomic<uint16_t> ParkingBusinessModule::m_numId{0};
std::atomic<uint64_t> ParkingBusinessModule::m_ipId{0};
std::atomic<uint64_t> ParkingBusinessModule::m_uniqueId{0};

namespace {

constexpr int kRootPort = 80;
constexpr char kRootStatusPath[] = "/bus_request_message_root.php";
constexpr char kRootHttpPath[] = "/http__root.php";
constexpr char kExternalPath[] = "/external_control_message.php";
constexpr char kGroup[] = "228.5.6.2";
constexpr unsigned int kGroupPort = 23100;
constexpr unsigned int kMinSearchMs = 200;
constexpr unsigned int kDatagramSize = 1024;
// The longest single wait of the search loop, which looks at the deadline again after each slice.
constexpr int kReceiveSliceMs = 30;

// The address a session-less request goes to: a dotted quad and nothing after
// it, in its normal form, so no caller text reaches the URL as it is.
bool DeviceAddress(const char* ip, std::string& out) {
    in_addr a{};
    if (ip == nullptr || inet_pton(AF_INET, ip, &a) != 1 || a.s_addr == INADDR_NONE)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &a, text, sizeof(text)) == nullptr)
        return false;
    out = text;
    return true;
}

// Our own address as the device sees it: the source of the route towards it.
bool LocalAddressTowards(const std::string& device, std::string& out) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kRootPort);
    if (inet_pton(AF_INET, device.c_str(), &to.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The connect makes the system choose a local address for the route, and getsockname then
    // reads that address from the socket.
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    // A datagram socket's connect only picks the route; nothing is sent.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    ::close(fd);
    // The socket is closed by now, so neither exit below leaves it open.
    char text[INET_ADDRSTRLEN] = {};
    if (!ok || inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) == nullptr)
        return false;
    out = text;
    return true;
}

// Returns 0 only when the exchange works and praseCommonText accepts the reply. The error text
// stays here; callers learn just 0 or -1.
int RootCommon(const std::string& ip, const char* path, const std::string& text) {
    std::string reply, error;
    int status = 0;
    if (!parking_device::RootPost(ip, kRootPort, path, text, reply, status))
        return -1;
    return CJsonConvert().praseCommonText(reply, error) ? 0 : -1;
}

using common::FieldText;

// Each filter address, when given, must be an IPv4 address.
bool CheckFilter(const KX_DEVICE_FILTER_CFG* filter) {
    // A null filter and an empty address field both pass.
    if (filter == nullptr)
        return true;
    const std::string second = FieldText(filter->second_ip);
    const std::string first = FieldText(filter->first_ip);
    return (second.empty() || ParkingBusinessModule::IsIP(second)) &&
           (first.empty() || ParkingBusinessModule::IsIP(first));
}

// The endpoint lives for one datagram and its destructor closes the socket. No answer is awaited,
// so a 0 from the callers means that their checks passed, not that a device has acted.
void SendToGroup(const std::string& text) {
    CMultiCast cast;
    cast.SetAddrPort(kGroup, kGroupPort);
    cast.Send(text.data(), static_cast<unsigned int>(text.size()));
}

}  // namespace

bool ParkingBusinessModule::IsIP(const std::string& text) {
    return inet_addr(text.c_str()) != INADDR_NONE;
}

// All-zero and all-one masks are refused. The latter is also what inet_addr returns for unreadable
// text, so one comparison covers both, and these two values are the same in either byte order.
bool ParkingBusinessModule::CheckNetmask(unsigned int mask) {
    return mask != 0 && mask != 0xFFFFFFFFu;
}

int ParkingBusinessModule::RootGetParkingStatus(const char* ip, KX_PARKING_STATUS* status) {
    std::string address;
    if (status == nullptr || !DeviceAddress(ip, address))
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    int code = 0;
    if (!parking_device::RootPost(address, kRootPort, kRootStatusPath,
                                  convert.GetParkingStatusText(), reply, code))
        return -1;
    // The parser fills status, which the caller should use only after a 0.
    return convert.praseParkingStatusText(reply, status, error) ? 0 : -1;
}

int ParkingBusinessModule::RootSetPushAddr(const char* ip, const KX_HTTP_SERVER_PARAMETER* param) {
    std::string address;
    if (param == nullptr || !DeviceAddress(ip, address) || !CheckHttpServerParam(param))
        return -1;
    return RootCommon(address, kRootHttpPath, CJsonConvert().SetHttpParamText(param));
}

int ParkingBusinessModule::RootSetDeviceRalete(const char* ip, const KX_DEVICE_DST_NODE* nodes,
                                               unsigned int count) {
    // A refused device address gives 12 here, while the other refusals and a failed exchange give
    // -1.
    std::string address;
    if (!DeviceAddress(ip, address))
        return 12;
    if (nodes == nullptr && count != 0)
        return -1;
    // Nodes are compared as text with the device's own address and with those before them, so a
    // device cannot be related to itself or to the same node twice. Two empty entries count as a
    // repeat too. A count of 0 skips the loop and sends a command without nodes.
    std::vector<std::string> seen;
    for (unsigned int i = 0; i < count; ++i) {
        const std::string node = FieldText(nodes[i].dst_ip);
        if (node == address)
            return -1;
        for (const std::string& other : seen) {
            if (other == node)
                return -1;
        }
        seen.push_back(node);
    }
    const size_t dot = address.rfind('.');
    const int number = atoi(address.c_str() + dot + 1) % 11 + 30;
    return RootCommon(address, kRootHttpPath,
                      CJsonConvert().SetDeviceRelateText(nodes, count, number));
}

int ParkingBusinessModule::RootGetDeviceRalete(const char* ip, KX_DEVICE_DST_NODE* nodes,
                                               unsigned int count) {
    std::string address;
    if (nodes == nullptr || count == 0 || !DeviceAddress(ip, address))
        return -1;
    // The reply names no node the library can read; it must still be an accepted one.
    return RootCommon(address, kRootHttpPath, CJsonConvert().GetDeviceRelateText());
}

int ParkingBusinessModule::RootSetDeviceStatus(const char* ip, int frame_status) {
    std::string address, local;
    // The command carries our own address, so a device without a route from here fails before
    // anything is posted.
    if (!DeviceAddress(ip, address) || !LocalAddressTowards(address, local))
        return -1;
    return RootCommon(address, kExternalPath,
                      CJsonConvert().SetDeviceStatusText(local, frame_status));
}

int ParkingBusinessModule::RootSetDeviceIp(KX_IP_CONFIG_PARAMTER* entries, unsigned int count) {
    if (entries == nullptr || count == 0)
        return -1;
    // All entries are checked before the single send, so one bad entry keeps the whole list from
    // going out.
    for (unsigned int i = 0; i < count; ++i) {
        const uint32_t a = inet_addr(FieldText(entries[i].ip).c_str());
        const uint32_t b = inet_addr(FieldText(entries[i].gateway).c_str());
        const uint32_t m = inet_addr(FieldText(entries[i].netmask).c_str());
        if (((a ^ b) & m) != 0 || !CheckNetmask(m))
            return -1;
    }
    SendToGroup(CJsonConvert().SetDeviceIpText(entries, count));
    return 0;
}

int ParkingBusinessModule::RootFilterOpenLight(int colour, unsigned short value,
                                               KX_DEVICE_FILTER_CFG* filter) {
    // The cast turns negative colours into large numbers (-1 becomes 4294967295), so one
    // comparison admits just 0 to 4.
    if (static_cast<unsigned>(colour) > 4 || value == 0 || !CheckFilter(filter))
        return -1;
    SendToGroup(CJsonConvert().OpenLightText(colour, value, filter));
    return 0;
}

// Sends one request, gathers datagrams until the time is up, then parses them and calls back on
// the caller's thread. It takes the full timeout however early the answers come, and 0 says
// nothing about how many devices were found.
int ParkingBusinessModule::SearchDevice(void (*callback)(KX_DEVICE_RELATION*, void*), void* user,
                                        unsigned int timeout_ms, KX_DEVICE_FILTER_CFG* filter) {
    if (timeout_ms < kMinSearchMs || !CheckFilter(filter))
        return -1;
    const uint16_t number = m_numId.load();
    m_uniqueId = m_ipId.load() + number;
    // The shared number moves on by one and wraps from 255 to 0. When the exchange fails, next
    // receives the current value, so the retry adds one to that and not to an outdated number.
    uint16_t next = number;
    while (!m_numId.compare_exchange_weak(next, static_cast<uint16_t>((next + 1) % 256))) {
    }

    struct Answer {
        std::string datagram;
        std::string sender;
    };
    // Answers are kept raw and handled after the block below has closed the socket, so a slow
    // callback cannot use up the receiving time.
    std::vector<Answer> answers;
    {
        CMultiCast cast;
        cast.SetAddrPort(kGroup, kGroupPort);
        const std::string request = CJsonConvert().SearchDeviceText();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        cast.Send(request.data(), static_cast<unsigned int>(request.size()));
        std::vector<char> buffer(kDatagramSize);
        for (;;) {
            // The steady clock ignores changes of the system time. Less than a full millisecond
            // left is cut to 0 and ends the loop.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            std::string sender;
            // The last wait is shortened to what remains: with 12 ms left it waits 12, not 30.
            // Recv gives -1 for a quiet slice, and the loop simply goes on.
            const int n = cast.Recv(
                buffer.data(), kDatagramSize,
                static_cast<int>(left < kReceiveSliceMs ? left : kReceiveSliceMs), &sender);
            if (n > 0)
                answers.push_back({std::string(buffer.data(), static_cast<size_t>(n)), sender});
        }
    }
    CJsonConvert convert;
    for (const Answer& answer : answers) {
        // A fresh, zeroed record for each answer keeps values of one device out of the next. The
        // callback gets a pointer to this local, so it must copy what it wants to keep.
        KX_DEVICE_RELATION relation;
        memset(&relation, 0, sizeof(relation));
        // Other searchers' requests (and our own) arrive on the group too.
        if (!convert.praseDeviceRelateText(answer.datagram, answer.sender, &relation))
            continue;
        // There is no search for repeats: a device whose answer arrives twice is reported twice.
        if (callback != nullptr)
            callback(&relation, user);
    }
    return 0;
}

}  // namespace session
}  // namespace kxsdk
