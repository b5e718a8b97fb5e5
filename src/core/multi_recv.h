// The multicast receive thread of the device search: joins a group on every local
// IPv4 interface, hands each datagram to its callback and, when it has a search
// text, sends that text to the group at start and after each datagram.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/basic_thread.h"
#include "common/cond.h"

namespace kxsdk {
namespace core {

// (sender address text, data, length, user value)
typedef void (*MultiRecvCallBack)(const char* sender, const char* data, int length, void* user);

struct MultiRecvParam {
    std::string group;
    std::string search_text;
};

class MultiRecv : public common::BasicThread {
  public:
    struct NetworkInterfaceState {
        std::string name;
        uint32_t address = 0;  // IPv4, network byte order
        int state = 0;         // 0 not joined in this pass, 1 joined, 2 the join failed
    };

    MultiRecv() = default;
    ~MultiRecv() override;

    // Stops a running thread first; false when the thread does not start.
    bool StartFindDevice(const char* group, int port, const char* search_text,
                         MultiRecvCallBack callback, void* user);
    void StopFindDevice();
    // Sends to the group; nothing without a socket, for null data or length <= 0.
    void SendData(const char* data, int length);
    // Makes the socket, sets its option, binds and joins as the receive step does.
    bool CreateMultiSocket();

    void Run() override;
    void Exit() override;

    // Joins the group on every interface not joined yet; always 0.
    int ChangeMulticastMembership(int socket, const char* group);
    // The local IPv4 interfaces after a "localhost" entry of address 0; -1 when
    // none can be read.
    static int UpdateNetworkInterface(std::vector<NetworkInterfaceState>& list);

    // The stored interface list and the number of failed socket set-ups (for tests).
    std::vector<NetworkInterfaceState> Interfaces();
    uint64_t SocketFailures() const { return socket_failures_.load(); }

  private:
    // Socket, option and bind; -1 after reporting the failure.
    int OpenSocket();
    void ReportOnce(const char* text);
    void BackOff();

    std::atomic<int> socket_{-1};
    MultiRecvParam param_;
    int port_ = 0;
    sockaddr_in bind_addr_{};
    sockaddr_in dest_addr_{};
    std::vector<NetworkInterfaceState> interfaces_;
    common::Mutex interfaces_mutex_;
    MultiRecvCallBack callback_ = nullptr;
    void* user_ = nullptr;
    bool failing_ = false;  // inside a streak of socket failures
    std::atomic<uint64_t> socket_failures_{0};
    common::WaitCond backoff_;
    std::atomic<bool> exiting_{false};
};

}  // namespace core
}  // namespace kxsdk
