// Opening devices: the probe, the open calls that choose the session class by
// board type, and the calls that reach a device without a session (serial
// number, board version, re-addressing).
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "common/log.h"
#include "common/network_helper.h"
#include "core/frame.h"
#include "protocol/hw_info_reply.h"
#include "common/string_helpers.h"
#include "http/kx_http.h"
#include "session/camera_device/camera_device.h"
#include "session/lpr_device/commond_fun.h"
#include "session/lpr_device/lpr_device.h"
#include "session/parking_device/parking_device.h"
#include "session/session_manager.h"

using kxsdk::session::BaseDevice;
using kxsdk::session::camera_device;
using kxsdk::session::lpr_device;

namespace {

// The board types that OpenByAddress tells apart: 13 and 20 open an lpr_device, 21 opens a
// camera_device when no command port is given, and other values open a parking_device.
constexpr int kBoardLpr = 13;
constexpr int kBoardFaceCamera = 20;
constexpr int kBoardVideoCamera = 21;
// Values for SetDeviceKind. Finish may set both in turn, and the face camera kind then comes last.
constexpr int kKindKeepsWhiteList = 1;
constexpr int kKindFaceCamera = 2;

// One GET with a fresh client: transfer outcome, status, body.
bool HttpGet(const char* address, unsigned short port, const char* path, long& status,
             std::string& body) {
    // Status and body are copied out even when the transfer failed, so a caller has to check the
    // returned flag before it relies on them. The client lives for this one request.
    kxsdk::http::KxHttp http;
    const bool done = http.Get(address, port, path);
    status = http.GetResponseCode();
    http.GetRecvBody(body);
    return done;
}

// Receives the answers of KxLPRClient_GetHwInfoEx. The open calls use only info from it: boardType
// picks the session class and extInfo[3] the set of modules. The other fields are here because the
// probe refuses null pointers.
struct Probe {
    int state = 0;
    char mac[24] = {0};
    char serial[24] = {0};
    int value = 0;
    _KX_FS_INFO_EX info;
    // Zeroed so that a field the reply leaves unfilled reads as 0 and not as leftover stack data.
    // A boardType of 0, for instance, leads OpenByAddress to a parking_device.
    Probe() { memset(&info, 0, sizeof(info)); }
    bool KeepsWhiteList() const { return info.extInfo[3] == 1; }
};

// Modules, kind, notify sink, registration. The handle, or 0 (the session is
// logged out again when it cannot be registered).
long Finish(const std::shared_ptr<BaseDevice>& session, int handle, const Probe& probe,
            bool face_kind) {
    // The modules are generated before put_session, so code that finds the session through the
    // manager does not meet it half set up.
    if (probe.KeepsWhiteList()) {
        session->GeneratorModule(1);
        session->SetDeviceKind(kKindKeepsWhiteList);
    } else {
        session->GeneratorModule(0);
    }
    // Runs after the white list step on purpose of order: for board 20 with extInfo[3] == 1 the
    // kind is first set to 1 and then to 2, while the modules stay those of GeneratorModule(1).
    if (face_kind && probe.info.boardType == kBoardFaceCamera)
        session->SetDeviceKind(kKindFaceCamera);
    session->set_isn(kxsdk::core::NotifySink());
    // The login has already succeeded here, so a refused registration must log out again; the
    // caller gets 0 and would have no handle to close the session with.
    if (!kxsdk::session::SessionManager::instance()->put_session(handle, session)) {
        session->Unlogin();
        return 0;
    }
    // The sign of the 32-bit handle is kept in the wider long: 0x80000001 comes out as
    // -2147483647. A caller therefore has to compare with 0 and not test for a positive value.
    return static_cast<long>(static_cast<int32_t>(handle));
}

// The video camera session: the channel alone, on the camera's default port.
long OpenVideoCamera(const char* address, unsigned short port, const char* user,
                     const char* password, const Probe& probe) {
    // A std::string must not be built from a null pointer, so a null address is logged as empty
    // text.
    const std::string log_name = address ? address : "";
    KXLOG(log_name) << "tov_device start";
    auto session = std::make_shared<camera_device>();
    KXLOG(log_name) << "tov_device end";
    KXLOG(log_name) << "sess->Login start";
    const int handle = session->Login(address, port, user, password);
    KXLOG(log_name) << "sess->Login handle:" << handle;
    // A handle of 0 means the login failed. Nothing has been registered yet, so there is no entry
    // to take back.
    if (handle == 0)
        return 0;
    // The handle that Login gave becomes the key in the session manager; passing false leaves out
    // the check for the face camera board.
    return Finish(session, handle, probe, false);
}

// A parking-guidance session for every board type that names no camera.
long OpenParking(const char* address, unsigned short port, const char* user, const char* password,
                 const Probe& probe) {
    const std::string log_name = address ? address : "";
    auto session = std::make_shared<kxsdk::session::parking_device>();
    KXLOG(log_name) << "sess->Login start";
    const int handle = session->Login(address, port, user, password);
    KXLOG(log_name) << "sess->Login handle:" << handle;
    if (handle == 0)
        return 0;
    return Finish(session, handle, probe, true);
}

// The open by address; without set_tcp the camera's default command port stays.
long OpenByAddress(const char* address, unsigned short port, const char* user, const char* password,
                   bool set_tcp, int tcp_port) {
    const std::string log_name = address ? address : "";
    KXLOG(log_name) << "KxLPRClient_GetHwInfoEx start";
    Probe probe;
    // The probe comes first because the board type decides which class to create. It also rejects
    // a null address with -1, so such a call ends here with 0 and no login is tried.
    if (KxLPRClient_GetHwInfoEx(address, port, &probe.state, probe.mac, probe.serial, &probe.value,
                                &probe.info) != 0)
        return 0;
    KXLOG(log_name) << "KxLPRClient_GetHwInfoEx end";
    const int board = probe.info.boardType;
    // Only the plain open knows video cameras; the open with a command port
    // takes board 21 for a parking-guidance device.
    if (board == kBoardVideoCamera && !set_tcp)
        return OpenVideoCamera(address, port, user, password, probe);
    // Board 21 with set_tcp gets past the test above and lands here, as does an unknown type.
    // tcp_port is not passed on to OpenParking, so it has an effect only for boards 13 and 20.
    if (board != kBoardLpr && board != kBoardFaceCamera)
        return OpenParking(address, port, user, password, probe);
    KXLOG(log_name) << "lpr_device start";
    auto session = std::make_shared<lpr_device>();
    KXLOG(log_name) << "lpr_device end";
    // The choice hangs on set_tcp and not on the number, so a tcp_port of 0 from
    // KxLPRClient_OpenEx2 is set as well. It is set before Login.
    if (set_tcp)
        session->SetTcpPort(tcp_port);
    KXLOG(log_name) << "sess->Login start";
    const int handle = session->Login(address, port, user, password);
    KXLOG(log_name) << "sess->Login handle:" << handle;
    if (handle == 0)
        return 0;
    return Finish(session, handle, probe, true);
}

// The cloud lookup of one camera port into a zeroed address buffer.
bool Lookup(const char* host, unsigned short cloud_port, const char* serial,
            unsigned short device_port, char (&address)[32], unsigned short& public_port) {
    // The reference to a char[32] lets sizeof give the full 32 bytes; with a plain pointer it
    // would be the pointer's size. Clearing the buffer also removes text from an earlier use.
    memset(address, 0, sizeof(address));
    return CommondFun::GetNetworkByYELT(host, cloud_port, serial, device_port, address,
                                        &public_port) != -1;
}

}  // namespace

// Asks the device for its hardware data without a session; the open calls in this file run it
// before they create one. Every pointer is required, and -1 is the answer to a null one. Otherwise
// the result is that of ReadHwInfo, and a nonzero result stops an open.
int KxLPRClient_GetHwInfoEx(const char* address, unsigned short http_port, int* state, char* mac,
                            char* serial, int* value, _KX_FS_INFO_EX* info) try {
    if (address == nullptr || state == nullptr || mac == nullptr || serial == nullptr ||
        value == nullptr || info == nullptr)
        return -1;
    long status = 0;
    std::string body;
    // A failed transfer is not handled here: done, status and body go to ReadHwInfo together,
    // which makes the decision.
    const bool done = HttpGet(address, http_port, "/vb.htm?gethwinfo", status, body);
    return kxsdk::protocol::ReadHwInfo(done, status, body, state, mac, serial, value, info);
} catch (...) {
    // Parameters can still be used in the handler of a function try block, but the locals of the
    // body are already destroyed, so only the function name and the fallback result are passed on.
    return common::Escaped(__func__, -1);
}

// Opens with the default command port: set_tcp is false, so the 0 after it is not read. Returns
// the handle, or 0 when the probe, the login or the registration fails.
long KxLPRClient_OpenEx(const char* address, unsigned short http_port, const char* user,
                        const char* password, int /*reserved*/) try {
    return OpenByAddress(address, http_port, user, password, false, 0);
} catch (...) {
    return common::Escaped(__func__, 0);
}

long KxLPRClient_Open(const char* address, unsigned short http_port, const char* user,
                      const char* password) try {
    return KxLPRClient_OpenEx(address, http_port, user, password, 0);
} catch (...) {
    return common::Escaped(__func__, 0);
}

// Unlike KxLPRClient_OpenEx this passes set_tcp as true, which changes two things: the lpr_device
// gets tcp_port, and board 21 opens as a parking_device.
long KxLPRClient_OpenEx2(const char* address, unsigned short http_port, const char* user,
                         const char* password, int /*reserved*/, int tcp_port) try {
    return OpenByAddress(address, http_port, user, password, true, tcp_port);
} catch (...) {
    return common::Escaped(__func__, 0);
}

// Opens a camera through the cloud host, which maps each device port to a public address and port.
// The result has two failure values: -1 for a null argument, a failed lookup or a failed probe,
// and 0 for a failed login, a failed registration or an exception. Callers have to treat both as
// no handle.
long KxLPRClient_OpenV2(const char* cloud_host, unsigned short cloud_port, const char* user,
                        const char* password, unsigned short http_port, int /*reserved*/,
                        const char* serial) try {
    if (cloud_host == nullptr || user == nullptr || password == nullptr || serial == nullptr)
        return -1;
    // 8557 is the port of the second row below, so replacing it keeps the web row from asking for
    // the same port. A caller that passes 0 gets 80 too.
    if (http_port == 0 || http_port == 8557)
        http_port = 80;
    // The row order is fixed by the index uses further down: 0 web, 1 RTSP, 2 command, 3 white
    // list, 4 record. A new row belongs at the end, or those indexes must change with it.
    struct Mapped {
        unsigned short device_port;
        char address[32];
        unsigned short port;
    } mapped[5] = {
        {http_port, {0}, 0}, {8557, {0}, 0}, {8131, {0}, 0}, {5566, {0}, 0}, {5567, {0}, 0}};
    // One port without a mapping fails the whole open. The lookups run before a session exists, so
    // there is nothing to undo.
    for (auto& m : mapped) {
        if (!Lookup(cloud_host, cloud_port, serial, m.device_port, m.address, m.port))
            return -1;
    }
    // Only the web row's address is used, for the probe and the login. The other rows contribute
    // just their public ports.
    const Mapped& web = mapped[0];
    Probe probe;
    if (KxLPRClient_GetHwInfoEx(web.address, web.port, &probe.state, probe.mac, probe.serial,
                                &probe.value, &probe.info) != 0)
        return -1;

    auto session = std::make_shared<lpr_device>();
    // The session gets its public ports and the cloud data before Login, so they are in place when
    // the login starts.
    session->SetTcpPort(mapped[2].port);
    session->SetRtspPort(mapped[1].port);
    session->SetWlistPort(mapped[3].port);
    session->SetRecordPort(mapped[4].port);
    session->SetCloudHost(cloud_host);
    session->SetCloudPort(cloud_port);
    session->SetByCloud(true);
    // This is the port on the camera itself, while Login gets the public one. With http_port 0 the
    // session stores 80 here and logs in on web.port.
    session->SetDeviceHttpPort(http_port);
    session->SetSerialNumber(serial);
    const int handle = session->Login(web.address, web.port, user, password);
    if (handle == 0)
        return 0;
    // The same steps as in Finish, written out because the RTSP port is still to be settled
    // between them and the registration.
    if (probe.KeepsWhiteList()) {
        session->GeneratorModule(1);
        session->SetDeviceKind(kKindKeepsWhiteList);
    } else {
        session->GeneratorModule(0);
    }
    session->set_isn(kxsdk::core::NotifySink());

    // The camera may serve RTSP on a port of its own: map that one instead.
    int rtsp_port = 8557;
    // The result of the call is not checked. If rtsp_port still holds its starting value of 8557,
    // the mapping made above stays in use.
    session->GetDeviceRtspPort(rtsp_port);
    // The range is checked before the cast to unsigned short, which would otherwise wrap: 70000
    // would become 4464 and a wrong port would be looked up.
    if (rtsp_port != 8557 && rtsp_port > 0 && rtsp_port <= 0xFFFF) {
        char address[32];
        unsigned short port = 0;
        // A failed lookup is no failure of the open here: the session keeps the public port that
        // was mapped for 8557.
        if (Lookup(cloud_host, cloud_port, serial, static_cast<unsigned short>(rtsp_port), address,
                   port)) {
            // Only the RTSP port changes. The three calls after it repeat the values that were set
            // before Login.
            session->SetRtspPort(port);
            session->SetTcpPort(mapped[2].port);
            session->SetWlistPort(mapped[3].port);
            session->SetRecordPort(mapped[4].port);
        }
    }
    if (!kxsdk::session::SessionManager::instance()->put_session(handle, session)) {
        session->Unlogin();
        return 0;
    }
    return static_cast<long>(static_cast<int32_t>(handle));
} catch (...) {
    return common::Escaped(__func__, 0);
}

// Reads the two halves of the serial number from the same page as the probe, but parses the value
// itself. Returns 0 only when the whole pattern matched.
int KxLPRClient_GetSerialNo(const char* address, unsigned short http_port,
                            unsigned int* serial_high, unsigned int* serial_low) try {
    if (address == nullptr || serial_high == nullptr || serial_low == nullptr)
        return -1;
    long status = 0;
    std::string body, value;
    const bool done = HttpGet(address, http_port, "/vb.htm?gethwinfo", status, body);
    if (!done || status != 200 || body.find("notwrite") != std::string::npos)
        return -1;
    if (!kxsdk::protocol::OneCgiValue(body, value))
        return -1;
    unsigned int m[6] = {0};
    // Six MAC bytes, a caret and two hex numbers make eight conversions. "00:11:22:33:44:55^1a-2b"
    // gives serial_high 26 and serial_low 43. sscanf writes straight to the caller's variables, so
    // without the "-2b" serial_high is already changed although the result is -1.
    if (sscanf(value.c_str(), "%02x:%02x:%02x:%02x:%02x:%02x^%x-%x", &m[0], &m[1], &m[2], &m[3],
               &m[4], &m[5], serial_high, serial_low) != 8)
        return -1;
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Reads one decimal number from the device. The outputs are meaningful only together with the
// result, and the 404 case needs care by the caller.
int KxLPRClient_GetBoardVersionInfo(const char* address, unsigned short http_port,
                                    int* version) try {
    if (address == nullptr || version == nullptr)
        return -1;
    long status = 0;
    std::string body, value;
    const bool done = HttpGet(address, http_port, "/vb.htm?getboardversioninfo", status, body);
    // Tested before CgiAccepted so that a device without this page counts as success. *version is
    // not written in that case, so a caller should give it a starting value.
    if (status == 404)
        return 0;
    if (!common::CgiAccepted(done, status, body))
        return -1;
    // The text is then read by strtol, which stops at the first character that is no digit: "12a"
    // gives 12, and text without a leading number gives 0.
    if (!kxsdk::protocol::OneCgiValue(body, value))
        return -1;
    *version = static_cast<int>(strtol(value.c_str(), nullptr, 10));
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

// Gives a device a new address, gateway and mask through a multicast group, so its present address
// is not needed; the two serial number halves are passed along with the new settings.
int KxLPRClient_UpdateNetworkParam(unsigned int serial_high, unsigned int serial_low,
                                   const char* address, const char* gateway, const char* mask) try {
    if (address == nullptr || gateway == nullptr || mask == nullptr)
        return -1;
    // The three texts are checked together before they are converted, because inet_addr reports
    // bad text only through the value that also stands for 255.255.255.255.
    if (VerifyIpaddrGatawayCorrect(address, gateway, mask) != 0)
        return -1;
    // inet_addr yields the numbers in network byte order. A nonzero result of ChangeDeviceNetwork
    // is reported as -1, so its exact value is lost to the caller.
    return ChangeDeviceNetwork(serial_high, serial_low, "228.5.6.2", 24100, inet_addr(address),
                               inet_addr(gateway), inet_addr(mask)) == 0
               ? 0
               : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}
