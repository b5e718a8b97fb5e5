/*
 * Carries serial data to and from the camera's ports, and text messages over a separate push
 * channel. A channel is opened with SerialStart, used with SerialSend and closed with SerialStop;
 * its state and callback live in slots_, guarded by mutex_. Payloads travel as base64 inside JSON,
 * built by the free functions here and decoded in PraseSerial. Both kinds of push arrive through
 * observers and are queued on kNoticeWorker for the caller.
 */
#include "session/lpr_device/features/lpr_ttransmission.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/json_util.h"
#include "common/multi_dispatch.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "protocol/reply_check.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/transmission_run_items.h"

namespace kxsdk {
namespace session {

namespace {

constexpr int kRequestSeconds = 4;
constexpr char kSerialCmd[] = "ttransmission";
constexpr char kPushCmd[] = "opensdk_push_message";

// Channels count from 0 and port names from 1, so channel 0 becomes "rs485-1". The longest name a
// short can give is 12 characters, well inside the buffer.
std::string PortName(short channel) {
    char name[20];
    snprintf(name, sizeof(name), "rs485-%d", channel + 1);
    return name;
}

bool ValidChannel(int channel) {
    return channel >= 0 && channel < LprTtransmission::kChannels;
}

bool SubcmdIs(const Json::Value& root, const char* name) {
    std::string text;
    return common::JsonGetString(root, "subcmd", text) && text == name;
}

// A push body as the caller's text: strings as they are, scalars as their
// JSON text, nothing for an absent or null body, other values compact.
std::string BodyText(const Json::Value& root) {
    const Json::Value* body = common::JsonMember(root, "body");
    if (body == nullptr || body->isNull())
        return std::string();
    // asString gives a string without its JSON quotes, and turns true into "true" and 5 into "5".
    if (body->isString() || body->isNumeric() || body->isBool())
        return body->asString();
    std::string text = common::JsonWriteCompact(*body);
    // The compact text may end in a line break that is not part of the value, so one is removed.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

std::string OpenLprTtransmissionChanelText(short channel) {
    const std::string port = PortName(channel);
    Json::Value root(Json::objectValue);
    root["cmd"] = kSerialCmd;
    root["subcmd"] = "init";
    // The open command names the port in "data", with its length in "len" (7 for "rs485-1"),
    // whereas send and close name it in "comm".
    root["data"] = port;
    root["len"] = static_cast<int>(port.size());
    return common::JsonWriteStyled(root);
}

std::string SendLprTtransmissionChanelText(short channel, const std::string& data) {
    std::string encoded;
    // Empty data skips the encoder and still yields a complete message. An empty return value
    // therefore means that encoding failed, which is what SerialSend tests for.
    if (!data.empty()) {
        char* text = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()));
        if (text == nullptr)
            return std::string();
        encoded = text;
        free(text);
    }
    Json::Value root(Json::objectValue);
    root["cmd"] = kSerialCmd;
    root["subcmd"] = "send";
    root["comm"] = PortName(channel);
    root["data"] = encoded;
    // The length counts the raw bytes, not the base64 text: "hello" is sent as 8 characters with a
    // datalen of 5.
    root["datalen"] = static_cast<Json::UInt64>(data.size());
    return common::JsonWriteStyled(root);
}

std::string CloseLprTtransmissionChanelText(short channel) {
    Json::Value root(Json::objectValue);
    root["cmd"] = kSerialCmd;
    root["subcmd"] = "uninit";
    root["comm"] = PortName(channel);
    return common::JsonWriteStyled(root);
}

// Accepts two answer forms. A "response" member decides alone and must be "ok"; "state_code" is
// looked at only when "response" is absent, and must then be 200.
bool ParseTransmissionRepondText(const std::string& answer) {
    Json::Value root;
    if (!common::JsonParse(answer, root) || !protocol::CmdIs(root, kSerialCmd))
        return false;
    if (const Json::Value* response = common::JsonMember(root, "response")) {
        std::string text;
        return common::JsonAsString(*response, text) && text == "ok";
    }
    if (const Json::Value* code = common::JsonMember(root, "state_code")) {
        int value = 0;
        return common::JsonAsInt(*code, value) && value == 200;
    }
    return false;
}

void LprTtransmissionObserver::Handle(LprTtransmission& module, const char* body, uint32_t length) {
    module.PraseSerial(body, length);
}

void LprTcpServerObserver::Handle(LprTtransmission& module, const char* body, uint32_t length) {
    module.PraseTcpServer(body, length);
}

LprTtransmission::LprTtransmission(std::shared_ptr<lpr_device> session)
    : serial_observer_(std::make_shared<LprTtransmissionObserver>(kSerialCmd, this)),
      push_observer_(std::make_shared<LprTcpServerObserver>(kPushCmd, this)),
      session_(session) {
    if (session) {
        session->RegsiterObserver(serial_observer_);
        session->RegsiterObserver(push_observer_);
    }
}

LprTtransmission::~LprTtransmission() {
    // The shared observers hold a raw pointer to this module, so they are detached even when the
    // session has already gone.
    serial_observer_->Detach();
    push_observer_->Detach();
    if (auto session = session_.lock()) {
        session->UnregsiterObserver(serial_observer_);
        session->UnregsiterObserver(push_observer_);
    }
}

// Does not check the index: callers must test ValidChannel first, as the order of their conditions
// does.
bool LprTtransmission::IsOpen(int channel) {
    common::MutexGuard guard(mutex_);
    return slots_[channel].open;
}

bool LprTtransmission::Exchange(lpr_device& session, const std::string& text) {
    auto request = std::make_shared<rpc::Request>(kSerialCmd, text);
    std::shared_ptr<rpc::Request::Reply> reply = session.Call(request, kRequestSeconds);
    return reply && reply->has_reply && ParseTransmissionRepondText(reply->text);
}

int LprTtransmission::SerialStart(int channel, int serial_handle, SerialRecvCallBack callback,
                                  void* user) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || !ValidChannel(channel) || IsOpen(channel))
        return -1;
    if (!Exchange(*session, OpenLprTtransmissionChanelText(static_cast<short>(channel))))
        return -1;
    // The slot is filled only after the camera has agreed, so a refused open leaves it unchanged.
    // The lock is not held during the exchange, which can wait for seconds while PraseSerial needs
    // the same mutex.
    common::MutexGuard guard(mutex_);
    Slot& slot = slots_[channel];
    slot.open = true;
    slot.serial_handle = serial_handle;
    slot.callback = callback;
    slot.user = user;
    return 0;
}

int LprTtransmission::SerialSend(int channel, std::string data) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || !ValidChannel(channel) || !IsOpen(channel))
        return -1;
    const std::string text = SendLprTtransmissionChanelText(static_cast<short>(channel), data);
    if (text.empty())
        return -1;
    auto request = std::make_shared<rpc::Request>(kSerialCmd, text);
    // Serial data is sent without waiting for an answer, so 0 means the request was sent, not that
    // the camera accepted it.
    request->set_need_ret(false);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    return reply && reply->sent ? 0 : -1;
}

int LprTtransmission::SerialStop(int channel) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || !ValidChannel(channel) || !IsOpen(channel))
        return -1;
    // If the camera refuses or does not answer, the channel stays marked open and the stop can be
    // tried again.
    if (!Exchange(*session, CloseLprTtransmissionChanelText(static_cast<short>(channel))))
        return -1;
    // The callback stays: data still in flight for the port reaches it.
    common::MutexGuard guard(mutex_);
    slots_[channel].open = false;
    return 0;
}

// Answers to this class's own commands carry the same cmd, so the "send" subcmd marks incoming
// data. From there on the result is true even when nothing can be delivered, because the message
// was recognised.
bool LprTtransmission::PraseSerial(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, kSerialCmd) || !SubcmdIs(root, "send"))
        return false;
    // An absent "comm" is channel 0; one that is not a number names no channel.
    int channel = 0;
    // The push gives the channel as a number counted from 0, not as a port name: 1 selects
    // slots_[1], which SerialSend addresses as "rs485-2".
    if (common::JsonMember(root, "comm") != nullptr && !common::JsonGetInt(root, "comm", channel))
        return true;
    std::string encoded;
    if (!ValidChannel(channel) || !common::JsonGetString(root, "data", encoded) || encoded.empty())
        return true;
    Slot slot;
    {
        common::MutexGuard guard(mutex_);
        // Copying the slot keeps callback, handle and user value consistent and lets decoding run
        // without the lock. The open flag is not tested, so data arriving after SerialStop is
        // still delivered.
        slot = slots_[channel];
    }
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || slot.callback == nullptr)
        return true;
    int count = 0;
    char* bytes = kx_encrypt::base64_decode(encoded.c_str(), &count);
    std::string decoded;
    if (bytes != nullptr) {
        // A count below 1 gives an empty string; cast directly, a negative one would become a huge
        // length. If decoding returns null, the callback still gets an item, with no data.
        decoded.assign(bytes, count > 0 ? static_cast<size_t>(count) : 0);
        free(bytes);
    }
    // Taken before the call because argument evaluation order is not fixed: decoded could already
    // be moved from when its size is read.
    const size_t size = decoded.size();
    session->QueueResult(kNoticeWorker,
                         std::make_unique<TtransmissionRunItem>(slot.callback, slot.serial_handle,
                                                                std::move(decoded), slot.user),
                         size);
    return true;
}

int LprTtransmission::RegisterTcpServerChannal() {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "register_push_channel", CommondAnalysis::RegisterTcpServerChannalRequest());
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseCommomRespond(reply->text, "register_push_channel") ? 0 : -1;
}

// Uses the same mutex as the serial slots, so PraseTcpServer reads a matching callback and user
// value. A null callback stops delivery.
int LprTtransmission::SetTcpServerRecvCallBack(TcpServerRecvCallBack callback, void* user) {
    common::MutexGuard guard(mutex_);
    push_callback_ = callback;
    push_user_ = user;
    return 0;
}

int LprTtransmission::SendTcpServerData(char* data, int length) {
    if (data == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session || length == 0)
        return -1;
    auto request = std::make_shared<rpc::Request>("push_msg_to_opensdk",
                                                  CommondAnalysis::SendTcpServerDataRequest(data));
    // Unlike SerialSend, this waits for the camera's answer, and success needs its acceptance.
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, kRequestSeconds);
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::PraseCommomRespond(reply->text, "push_msg_to_opensdk") ? 0 : -1;
}

bool LprTtransmission::PraseTcpServer(const char* data, unsigned int length) {
    Json::Value root;
    if (data == nullptr || !common::JsonParse(data, length, root) ||
        !protocol::CmdIs(root, kPushCmd))
        return false;
    // An absent or null body gives empty text, and the callback is still queued with it.
    const std::string text = BodyText(root);
    std::shared_ptr<lpr_device> session = session_.lock();
    TcpServerRecvCallBack callback;
    void* user;
    {
        common::MutexGuard guard(mutex_);
        callback = push_callback_;
        user = push_user_;
    }
    if (session && callback != nullptr)
        session->QueueResult(
            kNoticeWorker,
            std::make_unique<TcpServerRunItem>(callback, session->GetHandle(), text, user),
            text.size());
    return true;
}

}  // namespace session
}  // namespace kxsdk
