/*
 * Carries out the maintenance calls of one camera session by turning them into CGI requests under
 * /vb.htm or into commands on the session's command channel. Calls that reach the camera first
 * lock the weak session pointer and give -1 when the session is gone. Small helpers at the top
 * check texts before they enter a request and judge replies after it. Two pieces of state outlive
 * a call: the updater, which is started once and then polled or stopped, and the offline-check
 * flag with its generation counter, which lets a cancel win over an arming still in flight. The
 * centre-server settings share one path: fields joined by colons, base64 encoded on writing and
 * decoded and scanned on reading.
 */
#include "session/lpr_device/config/lpr_maintenance_module.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/json_util.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "protocol/hw_info_reply.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/config/lpr_param_check.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

// The same id goes into two different commands, the board version query and the saving of user
// defaults, so a change here alters both requests.
const int kBoardVersionId = 12345;
const int kOfflineInterval = 2;
// Longest composite device text, and longest request path of the centre-server writes.
const size_t kMaxCompositeText = 127;
// Counts the whole path, "/vb.htm?" and the setting's name included. A composite text of 127 bytes
// becomes 172 base64 characters, about 197 with the longest name used here, so for those the text
// bound bites first; for the backup host list this bound decides.
const size_t kMaxCenterServerPath = 255;

using FreeBuffer = std::unique_ptr<char, decltype(&free)>;

// A text that ends within its field.
bool Terminated(const char* text, size_t size) {
    // The search stops at the field's size, so a field without a NUL is not read past its end.
    // Callers run this before strchr, strlen or building a string, all of which rely on the NUL.
    return memchr(text, '\0', size) != nullptr;
}

// A text that would change the request it stands in unencoded.
bool UnsafeInPath(const std::string& text) {
    // The bytes are taken as unsigned: with a signed char, bytes from 0x80 up would be negative
    // and wrongly fall under the control-character test.
    for (unsigned char c : text) {
        if (c == '&' || c == '#' || c == '%' || c == ' ' || c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// A dotted IPv4 text ending within its 16-byte field.
bool DottedQuad(const char* text) {
    // The NUL must be confirmed first, because inet_pton reads up to the terminator.
    if (!Terminated(text, 16))
        return false;
    in_addr address;
    return inet_pton(AF_INET, text, &address) == 1;
}

// A JSON member that is absent reads as the fallback; one of another kind fails.
bool IntMember(const Json::Value& object, const char* name, int& out) {
    // An absent member and a stored 0 give the same result, so callers cannot tell them apart; a
    // false return means the member is there but is not usable as an integer.
    const Json::Value* member = common::JsonMember(object, name);
    if (member == nullptr) {
        out = 0;
        return true;
    }
    return common::JsonAsInt(*member, out);
}

// Takes a flag in either form, JSON true/false or a number where anything but 0 is true. The
// number form matters because SetWLFuzzy itself writes 1 or 0.
bool TruthMember(const Json::Value& object, const char* name, bool& out) {
    const Json::Value* member = common::JsonMember(object, name);
    if (member == nullptr) {
        out = false;
        return true;
    }
    int number = 0;
    if (common::JsonAsBool(*member, out))
        return true;
    if (!common::JsonAsInt(*member, number))
        return false;
    out = number != 0;
    return true;
}

// An accepted CGI reply with its body.
bool AcceptedBody(lpr_device& session, const std::string& path, std::string& body) {
    int status = 0;
    const bool done = session.get(path, body, status);
    return common::CgiAccepted(done, status, body);
}

// The event-server configuration of that name as a JSON object.
bool ReadObject(lpr_device& session, const char* name, Json::Value& config) {
    // The object test comes before any member lookup, so a reply that parses to an array or a bare
    // value counts as a failed read.
    return access::EventServerRead(session, name, config) && config.isObject();
}

// Whether a TCP connection to the camera's web port can be opened at all, within
// the connect wait: tells "nothing could be sent" from a link that broke later.
bool Reachable(const std::string& ip, int port) {
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        return false;
    // Non-blocking, so that connect returns at once and the poll below sets the time limit instead
    // of the system's much longer connect timeout.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // EINPROGRESS means the handshake is still running; any other error is final and leaves
    // connected false.
    if (!connected && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        const int wait = static_cast<int>(common::timings().connect_wait_ms.load());
        int error = 0;
        socklen_t length = sizeof(error);
        // A refused connection also makes the socket writable, so poll alone proves nothing:
        // SO_ERROR must read 0 as well. A timeout (poll gives 0) or an interrupted wait (-1)
        // counts as not reachable.
        connected = poll(&p, 1, wait) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    close(fd);
    return connected;
}

}  // namespace

// The module keeps only a weak reference and does not prolong the session's life. A call locks it
// into a shared pointer, which keeps the session alive until that call returns.
LprMaintenanceModule::LprMaintenanceModule(std::shared_ptr<lpr_device> session)
    : device_(session) {}

// ---- clock, versions, identity ----------------------------------------------

int LprMaintenanceModule::GetTime(KX_DATE_TIME_INFO* time) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || time == nullptr)
        return -1;
    std::vector<std::string> values;
    // Both queries travel in one request and the values come back in query order: the date first,
    // then the time.
    if (!access::CgiRead(*session, "/vb.htm?getdate&gettime", 2, values))
        return -1;
    // Starts from the caller's struct, so fields the reply does not cover keep their values, and
    // is copied back only once both texts have scanned. "2024-3-5" and "14:07:09" give year 2024,
    // month 3, day 5, hour 14, minute 7, second 9.
    KX_DATE_TIME_INFO read = *time;
    if (sscanf(values[0].c_str(), "%d-%d-%d", &read.year, &read.month, &read.day) != 3 ||
        sscanf(values[1].c_str(), "%d:%d:%d", &read.hour, &read.minute, &read.second) != 3)
        return -1;
    *time = read;
    return 0;
}

int LprMaintenanceModule::SetTime(const KX_DATE_TIME_INFO* time) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || !LprParamCheck::CheckDateTimeInfo(time))
        return -1;
    char path[128];
    // The camera takes the date with slashes here but GetTime reads it with hyphens. Six integers
    // of at most 11 characters plus 29 fixed ones make 95, so the path cannot be cut by the
    // 128-byte buffer.
    snprintf(path, sizeof(path), "/vb.htm?newdate=%d/%d/%d&newtime=%d:%d:%d", time->year,
             time->month, time->day, time->hour, time->minute, time->second);
    return access::CgiSet(*session, path) ? 0 : -1;
}

int LprMaintenanceModule::GetRemoteSoftWareVersion(int* part1, int* part2, int* part3, int* part4) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || !part1 || !part2 || !part3 || !part4)
        return -1;
    std::string body;
    if (!AcceptedBody(*session, "/vb.htm?paratest=softwareversion", body))
        return -1;
    int parts[4] = {0};
    if (sscanf(body.c_str(), "OK softwareversion=%d.%d.%d.%d", &parts[0], &parts[1], &parts[2],
               &parts[3]) != 4)
        return -1;
    *part1 = parts[0];
    *part2 = parts[1];
    *part3 = parts[2];
    *part4 = parts[3];
    return 0;
}

int LprMaintenanceModule::GetSystemVersion(char* buffer, unsigned int size) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || buffer == nullptr)
        return -1;
    std::string value;
    // Equality is refused too, because the NUL needs a byte: a buffer of 16 takes at most 15
    // characters, and a size of 0 fails whatever the value is.
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=systemversion", value) ||
        value.size() >= size)
        return -1;
    memcpy(buffer, value.c_str(), value.size() + 1);
    return 0;
}

int LprMaintenanceModule::GetHwInfo(int* state, char* mac, char* serial, int* value,
                                    _KX_FS_INFO_EX* info) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || !state || !mac || !serial || !value || !info)
        return -1;
    std::string body;
    int status = 0;
    const bool done = session->get("/vb.htm?gethwinfo", body, status);
    // Only an accepted reply is read; the probe's 404 rule does not apply here.
    if (!common::CgiAccepted(done, status, body))
        return -1;
    return protocol::ReadHwInfo(done, status, body, state, mac, serial, value, info);
}

int LprMaintenanceModule::GetSerialNumber(KX_DEV_SERIAL_NUM* serial) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || serial == nullptr)
        return -1;
    std::string body;
    // A reply containing "notwrite" is treated as having no serial number and fails before any
    // parsing.
    if (!AcceptedBody(*session, "/vb.htm?gethwinfo", body) ||
        body.find("notwrite") != std::string::npos)
        return -1;
    std::string value;
    if (!common::CgiOneValue(body, value))
        return -1;
    unsigned int m[6] = {0};
    unsigned int high = 0, low = 0, extra = 0;
    // All nine hexadecimal fields must be present, though only the two in the middle are kept; the
    // six leading bytes and the last field just prove the layout. "aa:bb:cc:dd:ee:ff^12-ab^01"
    // gives serialHigh 0x12 (18) and serialLow 0xab (171).
    if (sscanf(value.c_str(), "%02x:%02x:%02x:%02x:%02x:%02x^%x-%x^%02x", &m[0], &m[1], &m[2],
               &m[3], &m[4], &m[5], &high, &low, &extra) != 9)
        return -1;
    serial->serialHigh = high;
    serial->serialLow = low;
    return 0;
}

int LprMaintenanceModule::GetHwBoardVersion(int* version, int64_t* extra_size) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || version == nullptr || extra_size == nullptr)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "get_hw_board_version",
        CommondAnalysis::GetCommonRequst("get_hw_board_version", kBoardVersionId));
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, access::kCommandSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    // The parser takes a long long, which need not be the same type as int64_t, hence the local.
    // It starts with the caller's value and is copied back only when the parse succeeds.
    long long size = *extra_size;
    if (!CommondAnalysis::PraseHwBoardVersionRespond(reply->text, version, &size))
        return -1;
    *extra_size = size;
    return 0;
}

// The type is bits 12 to 23 of the board version: 0x7F123456 shifted right by 12 is 0x7F123, and
// the mask leaves 0x123, that is 291. A failed query stores -1 and returns -1; a version of 0 or
// below also stores -1, but the call then returns 0, so callers must look at the value too.
int LprMaintenanceModule::GetHwBoardType(int* type) {
    if (type == nullptr)
        return -1;
    int version = 0;
    int64_t extra = 0;
    if (GetHwBoardVersion(&version, &extra) == -1) {
        *type = -1;
        return -1;
    }
    *type = version <= 0 ? -1 : static_cast<int>((static_cast<uint32_t>(version) >> 12) & 0xFFF);
    return 0;
}

// ---- network, reboot, defaults, log ----------------------------------------------

int LprMaintenanceModule::Reboot() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?ipcamrestartcmd") ? 0 : -1;
}

int LprMaintenanceModule::GetNetConfig(KX_LPRC_NETCFG* config) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || config == nullptr)
        return -1;
    std::vector<std::string> values;
    // The order of the four queries must match the order of the fields array below, since the
    // values are assigned by position.
    if (!access::CgiRead(*session, "/vb.htm?getnetip&getnetmask&getgateway&getdnsip", 4, values))
        return -1;
    // A value that does not fit its field is refused rather than cut.
    for (const std::string& v : values) {
        // The size of netip stands for all four fields, so they must stay equally large. Equality
        // is refused to leave room for the NUL.
        if (v.size() >= sizeof(config->netip))
            return -1;
    }
    // Clearing comes after every check, so a failed call leaves the caller's struct as it was.
    memset(config, 0, sizeof(*config));
    // The port is the one this session uses, not one read from the camera's reply.
    config->httpport = static_cast<uint16_t>(session->GetPort());
    char* fields[4] = {config->netip, config->netmask, config->gateway, config->dnsip};
    for (int i = 0; i < 4; ++i)
        memcpy(fields[i], values[static_cast<size_t>(i)].c_str(),
               values[static_cast<size_t>(i)].size() + 1);
    return 0;
}

int LprMaintenanceModule::SetNetConfig(KX_LPRC_NETCFG* config) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || config == nullptr)
        return -1;
    // The texts stand in the request unencoded: only dotted quads may go (the DNS
    // server may be left empty).
    if (!LprParamCheck::CheckNetCfg(config) ||
        !(config->dnsip[0] == '\0' || DottedQuad(config->dnsip)))
        return -1;
    std::string path = std::string("/vb.htm?netip=") + config->netip +
                       "&netmask=" + config->netmask + "&gateway=" + config->gateway +
                       "&dnsip=" + config->dnsip;
    if (session->GetHandle() == 0)
        return -1;
    // Read before the request is sent: it decides whether a port change has to be part of the
    // request, and it is the port the reachability probe uses afterwards.
    const int port = session->GetPort();
    if (config->httpport != port)
        path += "&httpport=" + std::to_string(config->httpport);
    std::string body;
    int status = 0;
    // A completed exchange is judged by its reply alone, so a refusal from the camera gives -1.
    // Only a broken exchange falls through to the probe.
    if (session->get(path, body, status))
        return common::CgiAccepted(true, status, body) ? 0 : -1;
    // The camera may drop the link once it takes the new address: that is no
    // failure, while a camera that could not be reached at all is.
    return Reachable(session->GetDeviceIp(), port) ? 0 : -1;
}

int LprMaintenanceModule::RestoreConfig(int mode) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?democfg=" + std::to_string(mode)) ? 0 : -1;
}

int LprMaintenanceModule::SetUserDefaultCfg() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Unlike RestoreConfig, which is a CGI request, this goes out as a command on the session.
    return access::CommandSet(
               *session, "set_user_default_cfg",
               CommondAnalysis::GetCommonRequst("set_user_default_cfg", kBoardVersionId))
               ? 0
               : -1;
}

int LprMaintenanceModule::GetLog(int type, char* buffer, unsigned int* size) {
    // Only log type 0 is supported. On entry *size is the buffer's capacity, on success it becomes
    // the number of bytes written, and on failure it is unchanged.
    if (type != 0 || buffer == nullptr || size == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string body;
    int status = 0;
    if (!session->get("/watchdog.htm", body, status) || status != 200)
        return -1;
    // One byte more than the log is demanded although no NUL is written: a log of 100 bytes needs
    // a *size of at least 101.
    if (body.size() >= *size)
        return -1;
    // The log is handed over as bytes, without a NUL.
    memcpy(buffer, body.data(), body.size());  // NOLINT(bugprone-not-null-terminated-result)
    *size = static_cast<unsigned int>(body.size());
    return 0;
}

// ---- firmware update -----------------------------------------------------------

int LprMaintenanceModule::Update(char* path) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || path == nullptr)
        return -1;
    const std::string ip = session->GetDeviceIp();
    const std::string cookie = session->GetCookie();
    // The result tells only whether the update could be started; how it goes on and ends is read
    // through GetUpdateState and GetUpdateProgress.
    return updater_.Start(ip.c_str(), static_cast<unsigned short>(session->GetPort()),
                          "/cgi-bin/update.cgi", cookie.c_str(), path)
               ? 0
               : -1;
}

int LprMaintenanceModule::GetUpdateState() {
    // The state is read before the error on purpose. If the update ends between the two calls, the
    // older state is reported and the next poll sees the end; in the other order an ended state
    // could be paired with an error value from before the end.
    const int state = updater_.GetUpdateState();
    const int error = updater_.GetUpdateError();
    if (state == UPDATE_STATE_NOT_STARTED)
        return 0;
    // The error counts only once the state is ended. The codes are 0 not started, 1 succeeded, 2
    // uploading, 3 sent, 4 failed, and -1 for every other combination.
    if (state == UPDATE_STATE_ENDED && error == UPDATE_ERROR_SUCCESS)
        return 1;
    if (state == UPDATE_STATE_UPLOADING)
        return 2;
    if (state == UPDATE_STATE_SENT)
        return 3;
    if (state == UPDATE_STATE_ENDED &&
        (error == UPDATE_ERROR_WRITE || error == UPDATE_ERROR_TIMEOUT ||
         error == UPDATE_ERROR_FAILED))
        return 4;
    return -1;
}

int LprMaintenanceModule::StopUpdate() {
    return updater_.stop() ? 0 : -1;
}

int LprMaintenanceModule::GetUpdateProgress() {
    return updater_.GetProgress();
}

// ---- white-list match options ----------------------------------------------------

int LprMaintenanceModule::SetWLCheckMethod(int method) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The JSON stands in the request line unescaped, so it must stay free of blanks and line
    // breaks; the one inserted value is an integer, which cannot break it.
    const std::string path =
        "/vb.htm?eventservercfg={\"cmd_name\":\"white_list_check_method\",\"filter_enable\":" +
        std::to_string(method) + "}";
    return access::CgiSet(*session, path) ? 0 : -1;
}

int LprMaintenanceModule::GetWLCheckMethod(int* method) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || method == nullptr)
        return -1;
    Json::Value config;
    int value = 0;
    if (!ReadObject(*session, "white_list_check_method", config) ||
        !IntMember(config, "filter_enable", value))
        return -1;
    *method = value;
    return 0;
}

int LprMaintenanceModule::SetWLFuzzy(int type, int length, bool ignore_cc) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The flag is written as 1 or 0, not as true or false; TruthMember reads back either form.
    const std::string path =
        "/vb.htm?eventservercfg={\"cmd_name\":\"fuzzy_query\","
        "\"fuzzy_query_type\":" +
        std::to_string(type) + ",\"fuzzy_query_len\":" + std::to_string(length) +
        ",\"fuzzy_ignore_cc\":" + (ignore_cc ? "1" : "0") + "}";
    return access::CgiSet(*session, path) ? 0 : -1;
}

int LprMaintenanceModule::GetWLFuzzy(int* type, int* length, bool* ignore_cc) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session || !type || !length || !ignore_cc)
        return -1;
    Json::Value config;
    // Collected in locals so that the three outputs change together or not at all.
    int t = 0, l = 0;
    bool ignore = false;
    if (!ReadObject(*session, "fuzzy_query", config) || !IntMember(config, "fuzzy_query_type", t) ||
        !IntMember(config, "fuzzy_query_len", l) || !TruthMember(config, "fuzzy_ignore_cc", ignore))
        return -1;
    *type = t;
    *length = l;
    *ignore_cc = ignore;
    return 0;
}

// ---- offline check ---------------------------------------------------------------

bool LprMaintenanceModule::SendOfflineCancel(lpr_device& session) {
    // Sent without waiting for an answer, so true does not mean that the camera has confirmed the
    // cancel.
    return access::CommandNoWait(session, "offline", CommondAnalysis::offlineCancelRequest());
}

int LprMaintenanceModule::SetOfflineCheck() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Taken before the request goes out, so that a cancel arriving during the wait can be noticed.
    // With 4 read here, a cancel raises the counter to 5, the comparison below fails, the flag
    // stays unset and the call returns -1.
    const uint64_t generation = offline_generation_.load();
    auto request = std::make_shared<rpc::Request>(
        "offline", CommondAnalysis::setOfflineCheckRequest(kOfflineInterval));
    // The mutex is not held during this wait; otherwise CancelOfflineCheck would block until the
    // camera answers.
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, access::kCommandSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    std::string response;
    if (!CommondAnalysis::PrasesetOfflineCheckRespond(reply->text, response) || response != "ok")
        return -1;
    {
        // The comparison and the setting of the flag form one step under the lock that
        // CancelOfflineCheck also takes. Without it, a cancel falling between the two would have
        // its cleared flag overwritten with true.
        common::MutexGuard guard(offline_mutex_);
        if (offline_generation_.load() == generation) {
            offline_armed_ = true;
            return 0;
        }
    }
    // A cancel came while the camera was arming: it wins, on the camera too.
    SendOfflineCancel(*session);
    return -1;
}

int LprMaintenanceModule::CancelOfflineCheck() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    {
        common::MutexGuard guard(offline_mutex_);
        // The counter is raised and the flag cleared before the cancel is sent, so an arming in
        // flight sees it whatever happens to the send. If sending fails, the call returns -1 but
        // the check stays disarmed on this side.
        ++offline_generation_;
        offline_armed_ = false;
    }
    return SendOfflineCancel(*session) ? 0 : -1;
}

void LprMaintenanceModule::UpdateCheckLine() {
    // Renews the check while it is armed. The result is dropped: a failed renewal does not clear
    // the flag, so the next call tries again.
    if (offline_armed_.load())
        SetOfflineCheck();
}

// ---- centre-server settings ------------------------------------------------------

int LprMaintenanceModule::SetComposite(const char* name, const std::string& text) {
    std::shared_ptr<lpr_device> session = device_.lock();
    // The bound applies to the plain text with its flags and colons, before base64 makes it a
    // third longer.
    if (!session || text.size() > kMaxCompositeText)
        return -1;
    const std::string encoded = access::Base64(text);
    if (encoded.empty())
        return -1;
    // Flag 1 and word "ab" from SetCenterServerSerial arrive here as "1:ab", which in standard
    // base64 gives "/vb.htm?setcsserial=MTphYg==".
    const std::string path = std::string("/vb.htm?") + name + "=" + encoded;
    if (path.size() > kMaxCenterServerPath)
        return -1;
    return access::CgiSet(*session, path) ? 0 : -1;
}

// The name is the one used for reading, which can differ from the writing name by more than the
// "set": "setcsplateresult" is read back as "csalarmplateresult".
bool LprMaintenanceModule::GetComposite(lpr_device& session, const char* name, std::string& text) {
    std::string value;
    return access::CgiReadOne(session, std::string("/vb.htm?paratest=") + name, value) &&
           access::Base64Decode(value, text);
}

int LprMaintenanceModule::SetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) {
    // A colon in the host would shift the fields behind it when the text is read back, so it is
    // refused; this rules out IPv6 literals as well.
    if (param == nullptr || !Terminated(param->host, sizeof(param->host)) ||
        strchr(param->host, ':') != nullptr)
        return -1;
    const std::string text = std::string(param->host) + ":" + std::to_string(param->port) + ":" +
                             std::to_string(param->flag) + ":" + std::to_string(param->param1) +
                             ":" + std::to_string(param->param2);
    return SetComposite("setcenterserver", text);
}

int LprMaintenanceModule::GetCenterServerNet(KX_LPRC_CENTER_SERVER_NET* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string text;
    if (!GetComposite(*session, "getcenterserver", text))
        return -1;
    // Zero-filled and as large as the target field, so it can be copied whole with its padding and
    // no bytes of an earlier host remain.
    char host[sizeof(param->host)] = {0};
    int port = 0, flag = 0, param1 = 0, param2 = 0;
    // The width keeps the host within its field; a longer one fails the scan.
    if (sscanf(text.c_str(), "%199[^:]:%d:%d:%d:%d", host, &port, &flag, &param1, &param2) != 5)
        return -1;
    memcpy(param->host, host, sizeof(host));
    param->port = static_cast<uint16_t>(port);
    param->flag = flag != 0 ? 1 : 0;
    param->param1 = static_cast<uint16_t>(param1);
    param->param2 = static_cast<uint16_t>(param2);
    return 0;
}

// The length test here looks at the word alone, while SetComposite bounds the joined text. With
// four one-digit numbers the rest takes 8 bytes, so a word of at most 119 characters gets through.
int LprMaintenanceModule::SetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) {
    if (param == nullptr || !Terminated(param->text, sizeof(param->text)) ||
        strchr(param->text, ':') != nullptr || strlen(param->text) > kMaxCompositeText)
        return -1;
    std::string text = std::to_string(param->flag) + ":" + param->text + ":" +
                       std::to_string(param->param) + ":" + std::to_string(param->flag2) + ":" +
                       std::to_string(param->flag3);
    return SetComposite("setcsplateresult", text);
}

int LprMaintenanceModule::GetCenterServerPlate(KX_LPRC_CENTER_SERVER_PLATE* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string text;
    if (!GetComposite(*session, "csalarmplateresult", text))
        return -1;
    // The scan below writes up to 999 characters and a NUL, so its width and the size of this
    // field must change together. The zero fill lets the whole buffer be copied without leftovers.
    std::vector<char> word(sizeof(param->text), '\0');
    int flag = 0, number = 0, flag2 = 0, flag3 = 0;
    if (sscanf(text.c_str(), "%d:%999[^:]:%d:%d:%d", &flag, word.data(), &number, &flag2, &flag3) !=
        5)
        return -1;
    memcpy(param->text, word.data(), word.size());
    param->flag = flag != 0 ? 1 : 0;
    // Keeps the low eight bits: 300 is stored as 44.
    param->param = static_cast<uint8_t>(number & 0xFF);
    param->flag2 = flag2 != 0 ? 1 : 0;
    param->flag3 = flag3 != 0 ? 1 : 0;
    return 0;
}

int LprMaintenanceModule::SetWordSetting(const char* name, uint8_t flag, const char* text,
                                         size_t size) {
    // The order matters: strchr and strlen may run only once the NUL is known to lie within the
    // field. The flag and its colon count towards the limit in SetComposite, so a three-digit flag
    // leaves 123 characters for the word.
    if (!Terminated(text, size) || strchr(text, ':') != nullptr || strlen(text) > kMaxCompositeText)
        return -1;
    return SetComposite(name, std::to_string(flag) + ":" + text);
}

int LprMaintenanceModule::GetWordSetting(const char* name, uint8_t* flag, char* text, size_t size) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string decoded;
    if (!GetComposite(*session, name, decoded))
        return -1;
    int number = 0;
    // Shows whether the colon was there. The %n is not counted in the result of sscanf, so "12
    // abc" also returns 1, but used then stays 0 and the text is refused; "1:abc" sets it to 2,
    // the start of the word.
    int used = 0;
    if (sscanf(decoded.c_str(), "%d:%n", &number, &used) != 1 || used == 0)
        return -1;
    // One word: up to the first white space; it must fit its field.
    const char* begin = decoded.c_str() + used;
    // The cast is needed because isspace is undefined for negative values, which plain char can
    // give for bytes from 0x80 up.
    while (*begin != '\0' && isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    const char* end = begin;
    while (*end != '\0' && !isspace(static_cast<unsigned char>(*end)))
        ++end;
    const size_t length = static_cast<size_t>(end - begin);
    // An empty word, or one that leaves no byte for the NUL, fails before either output is
    // touched.
    if (length == 0 || length >= size)
        return -1;
    *flag = static_cast<uint8_t>(number & 0xFF);
    memcpy(text, begin, length);
    text[length] = '\0';
    return 0;
}

int LprMaintenanceModule::SetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) {
    // The null test must come first, since the arguments read the struct's fields. The size comes
    // from the struct's own text field, so each of these wrappers follows its own layout.
    return param ? SetWordSetting("setcsdevicereg", param->flag, param->text, sizeof(param->text))
                 : -1;
}

int LprMaintenanceModule::GetCenterServerDeviceReg(KX_LPRC_CENTER_SERVER_DEVICE_REG* param) {
    return param ? GetWordSetting("csdevicereg", &param->flag, param->text, sizeof(param->text))
                 : -1;
}

int LprMaintenanceModule::SetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) {
    return param ? SetWordSetting("setcsgioin", param->flag, param->text, sizeof(param->text)) : -1;
}

int LprMaintenanceModule::GetCenterServerGionin(KX_LPRC_CENTER_SERVER_GIONIN* param) {
    // The reading name is "csalarmgioin", not the writing name without its "set".
    return param ? GetWordSetting("csalarmgioin", &param->flag, param->text, sizeof(param->text))
                 : -1;
}

int LprMaintenanceModule::SetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) {
    return param ? SetWordSetting("setcsserial", param->flag, param->text, sizeof(param->text))
                 : -1;
}

int LprMaintenanceModule::GetCenterServerSerial(KX_LPRC_CENTER_SERVER_SERIAL* param) {
    return param ? GetWordSetting("csserial", &param->flag, param->text, sizeof(param->text)) : -1;
}

int LprMaintenanceModule::SetCenterServerHostBak(char* hosts) {
    if (hosts == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    Json::Value root(Json::objectValue);
    // Created as an array up front, so that an empty host list still sends an empty array and not
    // a missing member.
    root["IpExt"] = Json::Value(Json::arrayValue);
    const std::string list = hosts;
    size_t start = 0;
    // The bound includes the end of the text, where substr gives an empty piece instead of
    // failing. "a;b;" yields "a", "b" and an empty piece at position 4; then start becomes 5 and
    // the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string piece = list.substr(start, end - start);
        if (!piece.empty()) {
            // One unfit host refuses the whole list; nothing has been sent by then.
            if (UnsafeInPath(piece))
                return -1;
            Json::Value entry(Json::objectValue);
            entry["ipext"] = piece;
            root["IpExt"].append(entry);
        }
        start = end + 1;
    }
    // The styled text holds line feeds and blanks: escaped, so it can stand in
    // the request line.
    static const char kName[] = "/vb.htm?setcenterserverext=";
    // The name takes 27 characters of the 255, which leaves 228 bytes for this text, line feeds
    // and indentation included.
    const std::string styled = common::JsonWriteStyled(root);
    // The bound is the camera's, on the text it stores: the escapes do not count.
    if (sizeof(kName) - 1 + styled.size() > kMaxCenterServerPath)
        return -1;
    // The escaped text is held by a pointer that releases it with free on every way out; a null
    // result fails the call.
    FreeBuffer escaped(common::local_easy_escape(styled.c_str(), static_cast<int>(styled.size())),
                       &free);
    if (!escaped)
        return -1;
    return access::CgiSet(*session, std::string(kName) + escaped.get()) ? 0 : -1;
}

int LprMaintenanceModule::GetCenterServerHostBak(char* hosts) {
    if (hosts == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=getcenterserverext", value))
        return -1;
    // Cameras answer with the base64 of the JSON object or with the object itself.
    Json::Value root;
    std::string decoded;
    // A successful decode is not enough: the decoded text must also parse to an object, otherwise
    // the raw value is tried as JSON.
    if (!(access::Base64Decode(value, decoded) && common::JsonParse(decoded, root) &&
          root.isObject()) &&
        !(common::JsonParse(value, root) && root.isObject()))
        return -1;
    const Json::Value* entries = common::JsonMember(root, "IpExt");
    std::string list;
    // A missing or null list counts as no backup hosts, not as a failure.
    if (entries != nullptr && !entries->isNull()) {
        if (!entries->isArray())
            return -1;
        for (const Json::Value& entry : *entries) {
            std::string host;
            // One entry without a readable "ipext" fails the whole call rather than giving a
            // shortened list.
            if (!common::JsonGetString(entry, "ipext", host))
                return -1;
            // Each host gets a closing semicolon, so two hosts read "a;b;". SetCenterServerHostBak
            // skips empty pieces and therefore takes this form back unchanged.
            list += host + ";";
        }
    }
    // The limit leaves out the NUL, so the caller's buffer must hold kMaxHostList + 1 bytes.
    if (list.size() > kMaxHostList)
        return -1;
    // With no hosts the buffer is not touched, although the call returns 0; callers should set it
    // to an empty text beforehand.
    if (!list.empty())
        memcpy(hosts, list.c_str(), list.size() + 1);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
