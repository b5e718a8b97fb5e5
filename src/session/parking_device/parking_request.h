// The two request shapes every parking-guidance operation uses.
#pragma once

#include <string>

namespace kxsdk {
namespace session {

class parking_device;

// The paths of the command families.
constexpr char kAvsPath[] = "/avs_request_message.php";
constexpr char kSysPath[] = "/sys_request_message.php";
constexpr char kSysBroadcastPath[] = "/sys_broadcast_message.php";
constexpr char kBusPath[] = "/bus_request_message.php";
constexpr char kBusBroadcastPath[] = "/bus_broadcast_message.php";
constexpr char kHttpPath[] = "/http_request_message.php";
constexpr char kTcpPath[] = "/tcp_request_message.php";

// Posts the text; true with the reply when the exchange completed.
bool PostFor(parking_device& device, const char* path, const std::string& text, std::string& reply,
             bool sensitive = false);
// A command that sets something or makes the device act: 0 when the device
// accepted it, else -1.
int PostCommon(parking_device& device, const char* path, const std::string& text,
               bool sensitive = false);

}  // namespace session
}  // namespace kxsdk
