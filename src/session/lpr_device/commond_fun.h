// Cloud lookup of a camera port and the taking apart of RTSP addresses.
#pragma once

#include <cstddef>
#include <string>

class CommondFun {
  public:
    // Asks the cloud locating service for the public address and port of one
    // camera port. 0 on success with address (32 bytes) and port filled; -1 with
    // both untouched otherwise.
    static int GetNetworkByYELT(const char* host, unsigned short service_port, const char* sn,
                                unsigned short device_port, char* address, unsigned short* port);

    // Takes "user:password" out of "rtsp://user:password@host...". User and
    // password keep their values when the address carries no such pair.
    static void ParseUrl(std::string url, std::string& user, std::string& password);

    // Pieces of the lookup, apart for their own use and for tests.
    // Path "/yelt?sn=%s&port=%d" with the serial percent-escaped; false when the
    // serial is empty or the path would not fit its buffer.
    static bool BuildYeltPath(const char* sn, unsigned short device_port, std::string& path);
    // A lookup reply counts only as "dotted IPv4:port" with the port in 1..65535
    // and the address shorter than the buffer; otherwise false, outputs untouched.
    static bool ParseYeltReply(const std::string& body, char* address, size_t address_size,
                               unsigned short* port);
    // The host of an "rtsp://[user:password@]host[:port][/path]" address; empty
    // when the text is not such an address.
    static std::string RtspHost(const std::string& url);
};
