/*
 * Drives a camera's output lines, reads its inputs and outputs, and turns JSON messages pushed by
 * the camera into queued callback items. Outgoing calls lock the weak session, send an HTTP
 * request or an rpc::Request, and return 0 or -1. A push runs from an observer's Handle to the
 * matching parse method, which copies the callback and its user value under callback_mutex_ and
 * queues a run item on kNoticeWorker. A push that finds no callback set is parsed and then
 * dropped.
 */
#include "session/lpr_device/features/lpr_gpio_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "common/string_helpers.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/gpio_run_items.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
// Highest output SetIOOutput takes; switched on, it gives 15 * 16 + 1 = 241, which still fits one
// byte.
constexpr unsigned int kMaxOutput = 15;
// "value" 2 asks the camera to pulse the line for the delay.
constexpr int kPulse = 2;
// Device kind whose outputs are read through the event server.
constexpr int kEventServerKind = 1;

// The answer of a command that waits for one, or empty.
std::shared_ptr<rpc::Request::Reply> Ask(lpr_device& session, const char* name,
                                         const std::string& text) {
    auto request = std::make_shared<rpc::Request>(name, text);
    std::shared_ptr<rpc::Request::Reply> reply = session.Call(request, kRequestSeconds);
    // A request can end without an answer, so has_reply is tested too; callers may then read
    // reply->text after one null check.
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

bool Accepted(lpr_device& session, const char* name, const std::string& text) {
    std::shared_ptr<rpc::Request::Reply> reply = Ask(session, name, text);
    return reply && CommondAnalysis::PraseCommomRespond(reply->text, name);
}

// A path that stays on the camera: absolute, and nothing a URL or request line
// would read differently (a blank, a control byte, a backslash).
bool SafeCameraPath(const char* path) {
    // An empty path fails here, as its first byte is the terminator. The pointer must be non-null,
    // which HttpTransSend checks first.
    if (path[0] != '/')
        return false;
    // Bytes are compared as unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative
    // and fail the 0x20 test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
        if (*p <= 0x20 || *p == 0x7f || *p == '\\')
            return false;
    }
    return true;
}

// Cuts text that is too long and always ends the field with a zero byte. size must be at least 1,
// or size - 1 wraps around. With a 16-byte field and 20 characters, n is 15 and the terminator
// goes to index 15.
void CopyText(char* field, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

void LprGpioObserver::Handle(LprGpioModule& module, const char* body, uint32_t length) {
    module.Parse(body, length);
}

void LprAlarmPushObserver::Handle(LprGpioModule& module, const char* body, uint32_t length) {
    module.ParseAlarmPush(body, length);
}

void LprIoCtrlResultObserver::Handle(LprGpioModule& module, const char* body, uint32_t length) {
    module.ParseIoCtrlResult(body, length);
}

LprGpioModule::LprGpioModule(std::shared_ptr<lpr_device> session)
    : session_(session),
      gpio_observer_(std::make_shared<LprGpioObserver>("gpio_trigger", this)),
      alarm_observer_(std::make_shared<LprAlarmPushObserver>("alarm_push_message", this)),
      io_result_observer_(std::make_shared<LprIoCtrlResultObserver>("io_ctrl_result", this)) {
    // Registration waits for the constructor body, when the mutex and the null callbacks are ready
    // for a push. With a null session nothing is registered, and calls that need the camera return
    // -1.
    if (session) {
        session->RegsiterObserver(gpio_observer_);
        session->RegsiterObserver(alarm_observer_);
        session->RegsiterObserver(io_result_observer_);
    }
}

LprGpioModule::~LprGpioModule() {
    // The observers are shared and were given a raw pointer to this module, so they are detached
    // first, whether or not the session still exists. Unregistering needs a live session.
    gpio_observer_->Detach();
    alarm_observer_->Detach();
    io_result_observer_->Detach();
    if (auto session = session_.lock()) {
        session->UnregsiterObserver(gpio_observer_);
        session->UnregsiterObserver(alarm_observer_);
        session->UnregsiterObserver(io_result_observer_);
    }
}

int LprGpioModule::SetIOOutput(unsigned int io, int state) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || io > kMaxOutput)
        return -1;
    // The output number starts at bit 4 and the state is bit 0; any non-zero state means on.
    // Output 3 gives 49 when on and 48 when off.
    const unsigned int line = io * 16 + (state != 0 ? 1 : 0);
    char path[64];
    snprintf(path, sizeof(path), "/vb.htm?giodirectout0=%u", line);
    std::string body;
    int status = 0;
    const bool done = session->get(path, body, status);
    return common::CgiAccepted(done, status, body) ? 0 : -1;
}

int LprGpioModule::SetIOOutputAuto(unsigned int io, int delay) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "ioctl", CommondAnalysis::SetIoOutRequest(static_cast<int>(io), kPulse, delay));
    // No answer is asked for, so the result below tests sent rather than has_reply.
    // SetIOOutputAutoResp requests the same pulse but waits for the camera to accept it.
    request->set_need_ret(false);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    return reply && reply->sent ? 0 : -1;
}

// Reads one output over HTTP by a route chosen from the device kind: a JSON post to the event
// server, or a CGI get whose single value is converted to a number.
int LprGpioModule::GetIOOutput(unsigned int io, int* state) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || state == nullptr)
        return -1;
    std::string reply;
    int status = 0;
    if (session->GetDeviceKind() == kEventServerKind) {
        // Member order fixed by the camera's reader: written by hand.
        char text[128];
        snprintf(text, sizeof(text),
                 "{\"type\":\"evs_gpio_test_ctrl\",\"body\":{\"io_number\":%d,\"io_opera\":2,"
                 "\"io_type\":2}}",
                 static_cast<int>(io));
        if (!session->post("/evtjson.php", text, reply, status) || status != 200)
            return -1;
        Json::Value root;
        if (!common::JsonParse(reply, root))
            return -1;
        // This code is separate from the HTTP status; if the member is missing, the default 0
        // fails the test for 200.
        const int code = common::JsonIntOr(root, "state", 0);
        if (const Json::Value* body = common::JsonGetObject(root, "body"))
            common::JsonGetInt(*body, "io_status", *state);
        return code == 200 ? 0 : -1;
    }
    char path[64];
    snprintf(path, sizeof(path), "/vb.htm?paratest=giodirectout0.%d", static_cast<int>(io));
    if (!session->get(path, reply, status) || status != 200)
        return -1;
    std::string value;
    if (!common::CgiOneValue(reply, value))
        return -1;
    // The camera sends a number; anything else fails and leaves *state alone.
    const char* begin = value.c_str();
    char* end = nullptr;
    const long number = strtol(begin, &end, 10);
    // strtol leaves end at begin when it converts nothing, as with an empty value.
    if (end == begin)
        return -1;
    *state = static_cast<int>(number);
    return 0;
}

int LprGpioModule::SetIOOutputAutoResp(unsigned int io, int delay) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    return Accepted(
               *session, "ioctl_resp",
               CommondAnalysis::GeneratSetIOOutputAutoRespCmd(static_cast<int>(io), kPulse, delay))
               ? 0
               : -1;
}

int LprGpioModule::GetGpioValue(int gpio, int* value) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || value == nullptr)
        return -1;
    std::shared_ptr<rpc::Request::Reply> reply =
        Ask(*session, "get_gpio_value", CommondAnalysis::GetGpioRequest(gpio));
    if (!reply)
        return -1;
    return CommondAnalysis::PraseGpioRespond(reply->text, value) ? 0 : -1;
}

// Callback and user value change under one lock, so a push cannot pair a new callback with an old
// user value. A null callback stops delivery.
int LprGpioModule::SetGPIORecvCallBack(GPIORecvCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    gpio_callback_ = callback;
    gpio_user_ = user;
    return 0;
}

void LprGpioModule::SetAlarmPushCallBack(AlarmPushCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    alarm_callback_ = callback;
    alarm_user_ = user;
}

int LprGpioModule::EnableIoCtrlResult(int enable) {
    // The cast folds both bounds into one test: -1 becomes a huge unsigned value and is refused
    // just as 2 is.
    if (static_cast<unsigned int>(enable) > 1)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    return Accepted(*session, "io_ctrl_cfg", CommondAnalysis::SetIoCtrlResultEnableRequest(enable))
               ? 0
               : -1;
}

int LprGpioModule::SetIoCtrlRecvCallBack(IoCtrlRecvCallBack callback, void* user) {
    common::MutexGuard guard(callback_mutex_);
    io_result_callback_ = callback;
    io_result_user_ = user;
    return 0;
}

// Looks at the local callback, not at the switch last sent by EnableIoCtrlResult, so the two can
// differ.
int LprGpioModule::GetIsEnableCtrlResult() {
    common::MutexGuard guard(callback_mutex_);
    return io_result_callback_ != nullptr ? 1 : 0;
}

int LprGpioModule::HttpTransSend(const char* path, const char* body, char* reply, int reply_size) {
    if (path == nullptr || body == nullptr || reply == nullptr || reply_size < 1 ||
        !SafeCameraPath(path))
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    std::string answer;
    int status = 0;
    // The terminator needs a byte too: with reply_size 100, an answer of at most 99 bytes is
    // accepted. reply_size is known to be positive here, so the cast cannot turn a negative size
    // into a huge one.
    if (!session->post(path, body, answer, status) || status != 200 ||
        answer.size() >= static_cast<size_t>(reply_size))
        return -1;
    std::memcpy(reply, answer.c_str(), answer.size() + 1);
    return 0;
}

// Returns whether the message was a gpio_trigger, not whether it was delivered: without a session
// or callback the result is still true.
bool LprGpioModule::Parse(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, "gpio_trigger"))
        return false;
    const int gpio = common::JsonIntOr(root, "gpio", 0);
    const int value = common::JsonIntOr(root, "value", 0);
    std::shared_ptr<lpr_device> session = session_.lock();
    GPIORecvCallBack callback;
    void* user;
    {
        // The pair is copied here and used after the lock is released, so queueing does not hold
        // up a thread that sets a callback.
        common::MutexGuard guard(callback_mutex_);
        callback = gpio_callback_;
        user = gpio_user_;
    }
    if (session && callback != nullptr)
        session->QueueResult(
            kNoticeWorker,
            std::make_unique<GpioRunItem>(callback, session->GetHandle(), gpio, value, user),
            sizeof(gpio) + sizeof(value));
    return true;
}

bool LprGpioModule::ParseAlarmPush(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, "alarm_push_message"))
        return false;
    int type = 0;
    std::string content;
    // Without a body object the alarm is still delivered, with type 0 and empty content.
    if (const Json::Value* body = common::JsonGetObject(root, "body")) {
        common::JsonGetInt(*body, "type", type);
        common::JsonGetString(*body, "content", content);
    }
    std::shared_ptr<lpr_device> session = session_.lock();
    AlarmPushCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = alarm_callback_;
        user = alarm_user_;
    }
    if (session && callback != nullptr) {
        const size_t bytes = sizeof(type) + content.size();
        session->QueueResult(
            kNoticeWorker,
            std::make_unique<AlarmPushRunItem>(callback, session->GetHandle(), type, content, user),
            bytes);
    }
    return true;
}

bool LprGpioModule::ParseIoCtrlResult(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, "io_ctrl_result"))
        return false;
    KX_IO_RESULT record;
    // Gives absent fields a defined value and clears any padding, which matters because the
    // record's raw bytes are copied out below.
    std::memset(&record, 0, sizeof(record));
    common::JsonGetInt(root, "plate_id", record.plate_id);
    std::string text;
    if (common::JsonGetString(root, "plate", text))
        CopyText(record.plate, sizeof(record.plate), text);
    common::JsonGetInt(root, "wl_rlt", record.wl_rlt);
    if (common::JsonGetString(root, "time", text))
        CopyText(record.time, sizeof(record.time), text);
    const Json::Value* list = common::JsonGetArray(root, "io_ctrl");
    const unsigned int entries = sizeof(record.io_ctrl) / sizeof(record.io_ctrl[0]);
    // A list longer than the record's array is left out whole rather than cut; its entries stay
    // zero and the rest of the record is still delivered.
    if (list != nullptr && list->size() >= 1 && list->size() <= entries) {
        for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
            common::JsonGetInt((*list)[i], "io", record.io_ctrl[i].io);
            common::JsonGetInt((*list)[i], "ctrl_type", record.io_ctrl[i].ctrl_type);
        }
    }
    std::shared_ptr<lpr_device> session = session_.lock();
    IoCtrlRecvCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = io_result_callback_;
        user = io_result_user_;
    }
    // The record is a local, so its bytes travel in a std::string. The explicit length keeps zero
    // bytes inside the record from ending the copy.
    if (session && callback != nullptr)
        session->QueueResult(
            kNoticeWorker,
            std::make_unique<IoCtrlResultRunItem>(
                callback, session->GetHandle(),
                std::string(reinterpret_cast<const char*>(&record), sizeof(record)), user),
            sizeof(record));
    return true;
}

}  // namespace session
}  // namespace kxsdk
