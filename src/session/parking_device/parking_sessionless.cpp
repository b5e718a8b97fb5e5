// Operations that reach a device without a session: by its address over HTTP on
// port 80, or by multicast to every device on the local network.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/multi_cast.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRootPort = 80;
constexpr char kGroup[] = "228.5.6.2";
constexpr unsigned int kGroupPort = 23100;
// Returned by RootSetDeviceRalete alone for a bad address; the other operations here answer -1 for
// that.
constexpr int kInvalidAddress = 12;
constexpr unsigned int kMinSearchMs = 200;
constexpr int kSearchSleepMs = 30;
constexpr size_t kDatagramSize = 1024;
constexpr unsigned int kMaxColour = 4;

// Search counters, stepped by every search.
std::atomic<uint16_t> m_numId{0};
// Being zero, it adds nothing to the search id, which therefore equals the counter value.
const uint64_t m_ipId = 0;
std::atomic<uint64_t> m_uniqueId{0};

// The device address as a dotted quad with nothing after it, written back in
// its normal form (which alone reaches a URL); false for anything else.
bool NormalAddress(const char* ip, std::string& normal) {
    // inet_pton is stricter than the inet_addr used by IsIP: it wants all four decimal parts and
    // refuses trailing text.
    in_addr a{};
    if (ip == nullptr || inet_pton(AF_INET, ip, &a) != 1)
        return false;
    // INET_ADDRSTRLEN is 16, just enough for the longest dotted quad and its terminator.
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &a, text, sizeof(text)) == nullptr)
        return false;
    normal = text;
    return true;
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A filter's address texts, each empty or an address.
bool ValidFilter(const KX_DEVICE_FILTER_CFG* filter) {
    // No filter at all counts as valid, so callers may pass null.
    if (filter == nullptr)
        return true;
    for (const std::string& text : {FieldText(filter->ip_end), FieldText(filter->ip_begin)}) {
        if (!text.empty() && !ParkingBusinessModule::IsIP(text))
            return false;
    }
    return true;
}

// The local address of the route towards ip: what the device sees us as.
bool LocalAddressTowards(const std::string& ip, std::string& local) {
    // Connecting a datagram socket sends nothing. It only makes the kernel choose a route and a
    // source address, which getsockname then reads back.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(kRootPort);
    // The result is not tested, so ip must already have passed NormalAddress, as it has in
    // RootSetDeviceStatus.
    inet_pton(AF_INET, ip.c_str(), &peer.sin_addr);
    sockaddr_in self{};
    socklen_t length = sizeof(self);
    char text[INET_ADDRSTRLEN] = {0};
    // The order matters: before connect the socket has no source address to report. The chain
    // stops at the first failure, and the socket is closed either way.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) == 0 &&
                    inet_ntop(AF_INET, &self.sin_addr, text, sizeof(text)) != nullptr;
    close(fd);
    if (ok)
        local = text;
    return ok;
}

// Posts without login; true with the reply when the exchange completed.
bool RootPostFor(const std::string& ip, const char* path, const std::string& text,
                 std::string& reply) {
    int status = 0;
    return parking_device::RootPost(ip, kRootPort, path, text, reply, status);
}

// Gives 0 only when the exchange completed and the reply parsed as accepted; the caller cannot
// tell which of the two failed.
int RootPostCommon(const std::string& ip, const char* path, const std::string& text) {
    std::string reply, error;
    if (!RootPostFor(ip, path, text, reply))
        return -1;
    return CJsonConvert().praseCommonText(reply, error) ? 0 : -1;
}

// Nothing is read back, so a 0 from the callers means the request passed its checks and was handed
// over, not that a device acted on it.
void SendToGroup(const std::string& text) {
    CMultiCast endpoint;
    endpoint.SetAddrPort(kGroup, kGroupPort);
    endpoint.Send(text.data(), static_cast<unsigned int>(text.size()));
}

}  // namespace

// All ones is also what inet_addr returns on failure, so this test turns away an unparsable mask
// along with the two extreme ones.
bool ParkingBusinessModule::CheckNetmask(unsigned int mask) {
    return mask != 0 && mask != 0xFFFFFFFFu;
}

// Parses the reply itself instead of using RootPostCommon, because the reply carries data beyond
// acceptance.
int ParkingBusinessModule::RootGetParkingStatus(const char* ip, KX_PARKING_STATUS* status) {
    std::string address;
    if (status == nullptr || !NormalAddress(ip, address))
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!RootPostFor(address, "/bus_request_message_root.php", convert.GetParkingStatusText(),
                     reply))
        return -1;
    return convert.praseParkingStatusText(reply, status, error) ? 0 : -1;
}

int ParkingBusinessModule::RootSetPushAddr(const char* ip, const KX_HTTP_SERVER_PARAMETER* param) {
    std::string address;
    if (!NormalAddress(ip, address) || !CheckHttpServerParam(param))
        return -1;
    return RootPostCommon(address, "/http__root.php", CJsonConvert().SetHttpParamText(param));
}

int ParkingBusinessModule::RootSetDeviceRalete(const char* ip, const KX_DEVICE_DST_NODE* nodes,
                                               unsigned int count) {
    std::string address;
    if (!NormalAddress(ip, address))
        return kInvalidAddress;
    // A null list is allowed with a count of 0; the loop is then skipped and an empty list is
    // encoded.
    if (nodes == nullptr && count != 0)
        return -1;
    for (unsigned int i = 0; i < count; ++i) {
        const std::string node = FieldText(nodes[i].ip);
        // A device may not be its own destination, and the inner loop refuses a node listed twice.
        // Both compare the text as written.
        if (node == ip)
            return -1;
        for (unsigned int j = 0; j < i; ++j) {
            if (node == FieldText(nodes[j].ip))
                return -1;
        }
    }
    // Derives a number from 30 to 40 from the last part of the address: 25 gives 25 % 11 + 30 =
    // 33, and 255 gives 32. The normalised form guarantees that rfind finds a dot.
    const int number = atoi(address.c_str() + address.rfind('.') + 1) % 11 + 30;
    return RootPostCommon(address, "/http__root.php",
                          CJsonConvert().SetDeviceRaleteText(nodes, count, number));
}

int ParkingBusinessModule::RootGetDeviceRalete(const char* ip, KX_DEVICE_DST_NODE* nodes,
                                               unsigned int count) {
    std::string address;
    if (nodes == nullptr || count == 0 || !NormalAddress(ip, address))
        return -1;
    // The reply must be accepted to count; its nodes are not read.
    return RootPostCommon(address, "/http__root.php", CJsonConvert().GetDeviceRaleteText());
}

// The local address goes into the request, so without a route to the device the call fails before
// posting.
int ParkingBusinessModule::RootSetDeviceStatus(const char* ip, int frame_status) {
    std::string address, local;
    if (!NormalAddress(ip, address) || !LocalAddressTowards(address, local))
        return -1;
    return RootPostCommon(address, "/external_control_message.php",
                          CJsonConvert().SetDeviceStatusText(local, frame_status));
}

int ParkingBusinessModule::RootSetDeviceIp(KX_IP_CONFIG_PARAMTER* entries, unsigned int count) {
    if (entries == nullptr || count == 0)
        return -1;
    // Every entry is checked before the single message is sent, so one bad entry stops the whole
    // batch.
    for (unsigned int i = 0; i < count; ++i) {
        const uint32_t a = inet_addr(FieldText(entries[i].ipaddr).c_str());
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
    // The cast folds negative colours into the upper bound: -1 becomes 4294967295, so only 0 to 4
    // pass.
    if (static_cast<unsigned int>(colour) > kMaxColour || value == 0 || !ValidFilter(filter))
        return -1;
    SendToGroup(CJsonConvert().OpenLightText(colour, value, filter));
    return 0;
}

// Blocks for the whole timeout, then calls back on the caller's thread before returning. The
// result is 0 even when no device answered.
int ParkingBusinessModule::SearchDevice(DeviceRelationCallBack callback, void* user,
                                        unsigned int timeout_ms, KX_DEVICE_FILTER_CFG* filter) {
    if (timeout_ms < kMinSearchMs || !ValidFilter(filter))
        return -1;
    // The ids run from 0 to 255 and start again: the search that uses 255 sets the counter back to
    // 0.
    const uint16_t number = m_numId.load();
    const uint64_t search_id = m_ipId + number;
    m_uniqueId.store(search_id);
    m_numId.store(number >= 255 ? 0 : static_cast<uint16_t>(number + 1));

    CJsonConvert convert;
    std::vector<std::string> replies;
    {
        // The endpoint lives only in this block, so it is gone before the first callback runs,
        // however long that takes.
        CMultiCast endpoint;
        endpoint.SetAddrPort(kGroup, kGroupPort);
        const std::string request = convert.SearchDeviceText();
        // A steady clock keeps the waiting time right when the system time is changed.
        const auto start = std::chrono::steady_clock::now();
        endpoint.Send(request.data(), static_cast<unsigned int>(request.size()));
        for (;;) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            // Tested once per round, and a round takes at most one datagram. With 200 ms and an
            // immediate Recv, rounds start at about 0, 30, up to 180 ms, so seven replies fit and
            // the loop ends near 210 ms.
            if (elapsed >= static_cast<int64_t>(timeout_ms))
                break;
            char buffer[kDatagramSize];
            const int n = endpoint.Recv(buffer, sizeof(buffer));
            if (n > 0)
                replies.emplace_back(buffer, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(kSearchSleepMs));
        }
    }
    for (const std::string& reply : replies) {
        KX_DEVICE_RELATION relation;
        // Cleared for each reply, so a field the parser leaves alone reaches the callback as zero.
        // The structure is local to this loop: the callback must copy what it wants to keep.
        memset(&relation, 0, sizeof(relation));
        convert.praseSearchDeviceText(reply, &relation, search_id);
        if (callback != nullptr)
            callback(&relation, user);
    }
    return 0;
}

}  // namespace session
}  // namespace kxsdk
