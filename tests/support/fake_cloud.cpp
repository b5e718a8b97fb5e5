/*
 * Resolves a serial and camera port to a canned HTTP reply, looked up in a map under a joined text
 * key. Tests edit the map under the mutex that the lookup handler also takes, so mappings can
 * change while the server runs. The ports asked are read back from the HTTP device's request log,
 * so they include lookups that found nothing.
 */
#include "support/fake_cloud.h"

#include <cstdlib>

namespace kxtest {

namespace {

HttpReply Reply(int status, const std::string& body) {
    HttpReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // An escape needs two characters after the percent sign, so "%3A" becomes a colon while a
        // cut-off "%3" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string QueryValue(const std::string& query, const std::string& name) {
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(pos, end - pos);
        // Including the equals sign in the comparison keeps "port" from matching a longer name
        // such as "portal=1".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return PercentDecode(pair.substr(name.size() + 1));
        pos = end + 1;
    }
    return std::string();
}

}  // namespace

FakeCloud::FakeCloud(const std::string& address) : address_(address) {
    http_.SetHandler("/yelt", [this](const HttpRequestRecord& r) { return Lookup(r); });
}

bool FakeCloud::Start(uint16_t port) {
    return http_.Start(address_, port);
}

void FakeCloud::Map(const std::string& sn, int device_port, const std::string& body, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[sn + "|" + std::to_string(device_port)] = Reply(status, body);
}

void FakeCloud::Unmap(const std::string& sn, int device_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.erase(sn + "|" + std::to_string(device_port));
}

std::vector<int> FakeCloud::AskedPorts() const {
    std::vector<int> ports;
    for (const auto& r : http_.Requests())
        ports.push_back(atoi(QueryValue(r.query, "port").c_str()));
    return ports;
}

HttpReply FakeCloud::Lookup(const HttpRequestRecord& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The port is compared as text, so it must be written as std::to_string writes it: "08131"
    // would miss an entry for 8131.
    const auto it =
        map_.find(QueryValue(request.query, "sn") + "|" + QueryValue(request.query, "port"));
    if (it == map_.end())
        return Reply(404, "");
    return it->second;
}

}  // namespace kxtest
