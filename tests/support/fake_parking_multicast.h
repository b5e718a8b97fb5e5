// A parking-guidance device's side of the multicast exchange (group 228.5.6.2,
// port 23100), for tests inside a private network namespace only: it records
// every datagram on the group and answers a search request with its "dev_bro"
// announcement, sent to the group from its own loopback address.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

struct MulticastDatagram {
    std::string sender;
    std::string bytes;
};

class FakeParkingMulticast {
  public:
    // address: 127.0.0.N, present on lo in the namespace.
    FakeParkingMulticast(std::string address, std::string name, std::string sn);
    ~FakeParkingMulticast();
    FakeParkingMulticast(const FakeParkingMulticast&) = delete;
    FakeParkingMulticast& operator=(const FakeParkingMulticast&) = delete;

    // Call on the namespace's thread (sockets belong to the namespace they are made in).
    bool Start();
    void Stop();

    // Datagrams heard from others (its own announcements left out).
    std::vector<MulticastDatagram> Heard() const;
    bool WaitForHeard(size_t count, int timeout_ms) const;

  private:
    void Serve();

    std::string address_;
    std::string name_;
    std::string sn_;
    int listen_ = -1;
    int send_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<MulticastDatagram> heard_;
};

}  // namespace kxtest
