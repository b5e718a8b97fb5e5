/*
 * Listens on a multicast group and replies to searches from a second socket. Start opens both
 * sockets and then a thread that runs Serve, which stores what it hears in heard_ under mutex_;
 * tests read that through Heard and WaitForHeard. Stop ends the thread before it closes the
 * sockets, and it also releases what a failed Start left open.
 */
#include "support/fake_parking_multicast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "common/json_util.h"
#include "support/wait_until.h"

namespace kxtest {

namespace {
constexpr char kGroup[] = "228.5.6.2";
constexpr uint16_t kPort = 23100;
}  // namespace

FakeParkingMulticast::FakeParkingMulticast(std::string address, std::string name, std::string sn)
    : address_(std::move(address)), name_(std::move(name)), sn_(std::move(sn)) {}

FakeParkingMulticast::~FakeParkingMulticast() {
    Stop();
}

bool FakeParkingMulticast::Start() {
    listen_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    send_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0 || send_ < 0)
        return false;
    // SO_REUSEADDR lets other sockets that set it too bind the same port on this host. The loop
    // option makes the announcements reach group members on this host as well.
    const int on = 1;
    const unsigned char loop = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kPort);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
        return false;
    ip_mreq join{};
    inet_pton(AF_INET, kGroup, &join.imr_multiaddr);
    if (::setsockopt(listen_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0)
        return false;
    // This bind fixes the source address, so receivers see the announcement come from address_.
    // The port stays 0, which lets the system pick one.
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, address_.c_str(), &own.sin_addr);
    ::setsockopt(send_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    if (::bind(send_, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0)
        return false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// The join comes first, since Serve uses both descriptors until it returns. Setting them to -1
// makes a later call, such as the destructor's, close nothing.
void FakeParkingMulticast::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_ >= 0)
        ::close(listen_);
    if (send_ >= 0)
        ::close(send_);
    listen_ = send_ = -1;
}

void FakeParkingMulticast::Serve() {
    char buffer[2048];
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        // The 20 ms limit makes the loop look at stop_ even when the group is silent, so Stop
        // doesn't hang in the join.
        if (::poll(&p, 1, 20) != 1)
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(listen_, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0)
            continue;
        char sender[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
        const std::string bytes(buffer, static_cast<size_t>(n));
        Json::Value root;
        const bool json = common::JsonParse(bytes, root) && root.isObject();
        const std::string type = json ? common::JsonStringOr(root, "type", "") : "";
        if (type == "dev_bro")
            continue;  // announcements, ours or another fake's
        {
            // Stored before the answer goes out, so a test that has received the announcement
            // already finds the search in Heard.
            std::lock_guard<std::mutex> g(mutex_);
            heard_.push_back({sender, bytes});
        }
        if (type != "srch_dev")
            continue;
        Json::Value body(Json::objectValue);
        body["name"] = name_;
        body["sn"] = sn_;
        Json::Value answer(Json::objectValue);
        answer["type"] = "dev_bro";
        answer["body"] = body;
        const std::string text = common::JsonWriteCompact(answer);
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(kPort);
        inet_pton(AF_INET, kGroup, &group.sin_addr);
        ::sendto(send_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&group),
                 sizeof group);
    }
}

std::vector<MulticastDatagram> FakeParkingMulticast::Heard() const {
    std::lock_guard<std::mutex> g(mutex_);
    return heard_;
}

// The count covers all datagrams since construction, as heard_ is not cleared. Heard locks mutex_
// on each check, so it must not be held here.
bool FakeParkingMulticast::WaitForHeard(size_t count, int timeout_ms) const {
    return WaitUntil([&] { return Heard().size() >= count; },
                     std::chrono::milliseconds(timeout_ms));
}

}  // namespace kxtest
