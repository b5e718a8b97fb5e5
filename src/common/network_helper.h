// Host address helpers and the network-change datagram that gives a camera in
// another subnet a new address by multicast.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Sends the datagram in both byte orders from every local IPv4 address (local port
// 23456) to group:port. The addresses are in network order, as inet_addr returns
// them; only the low 32 bits of each argument are sent. 0 when every entry went out,
// 1 when any entry failed (the others are still served).
int ChangeDeviceNetwork(unsigned long serial_high, unsigned long serial_low, const char* group,
                        unsigned short port, unsigned long address, unsigned long gateway,
                        unsigned long mask);

// 1 when a text is not dotted IPv4 (255.255.255.255 included) or the gateway lies
// outside the address's subnet; else 0.
int VerifyIpaddrGatawayCorrect(const char* address, const char* gateway, const char* mask);

// Appends "127.0.0.1", then every IPv4 address of the interface list in its order.
void fetchIPAddress(std::vector<std::string>& addresses);
void getIP(std::vector<std::string>& addresses);

// "255.0.0.0", "255.255.0.0" or "255.255.255.0" by the first octet; the last also
// for an invalid text.
const char* GetRecommendSubnetMask(const char* address);

// The 20 datagram bytes: form A (big_endian) or form B.
std::array<uint8_t, 20> MakeNetworkChangeDatagram(unsigned long serial_high,
                                                  unsigned long serial_low, unsigned long address,
                                                  unsigned long gateway, unsigned long mask,
                                                  bool big_endian);
