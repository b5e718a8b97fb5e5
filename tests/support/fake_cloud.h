// A fake cloud locating service on a loopback address, built on the fake HTTP
// device.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_http_device.h"

namespace kxtest {

// A fake cloud locating service: "/yelt?sn=<sn>&port=<port>" answers the public
// "address:port" mapped for that camera port.
class FakeCloud {
  public:
    explicit FakeCloud(const std::string& address = "127.0.0.9");
    bool Start(uint16_t port = 0);
    void Stop() { http_.Stop(); }
    const std::string& address() const { return address_; }
    uint16_t port() const { return http_.port(); }

    // Maps a camera port of the serial to a reply body (normally "a.b.c.d:port")
    // with a status; an unmapped port answers 404.
    void Map(const std::string& sn, int device_port, const std::string& body, int status = 200);
    void Unmap(const std::string& sn, int device_port);
    // The "port" values asked so far, in order.
    std::vector<int> AskedPorts() const;
    std::vector<HttpRequestRecord> Requests() const { return http_.Requests(); }
    void ClearRequests() { http_.ClearRequests(); }

  private:
    HttpReply Lookup(const HttpRequestRecord& request);

    std::string address_;
    FakeHttpDevice http_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpReply> map_;  // "sn|port" -> reply
};

}  // namespace kxtest
