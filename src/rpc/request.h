// One command sent on a channel, and the reply it waits for. Replies carry no
// request id: a reply is recognised by its packet name alone.
#pragma once

#include <time.h>

#include <cstddef>
#include <memory>
#include <string>

#include "common/cond.h"
#include "common/mutex.h"

namespace kxsdk {
namespace rpc {

class Request {
  public:
    class Reply {
      public:
        Reply() = default;
        virtual ~Reply() = default;
        // Stores exactly length bytes as the text and marks the reply answered.
        virtual bool ParseBuffer(const char* text, int length);
        virtual bool ToParam(void* /*param*/) { return false; }

        bool has_reply = false;  // the device answered
        std::string text;        // the whole body of the reply frame
        // The frame was written to the connection (the answer to a call that
        // needs no reply).
        bool sent = false;
    };

    // Whether a frame of the reply name answers this request; a frame declined
    // goes on to the observers only.
    using Accept = bool (*)(const char* body, size_t length);

    // reply_name: the packet name of the expected reply; json: the command text.
    Request(const std::string& reply_name, const std::string& json);
    virtual ~Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Fills the reply under the request's mutex; true.
    virtual bool parse(const char* text, int length);
    virtual const std::string& get_serial_num() const { return reply_name_; }
    // Until the reply arrived, WakeUp was called, or the time-out passed (one
    // "second" is the request_second_ms timing). 0 when answered or woken.
    virtual int Wait(int seconds);
    // The same, up to an absolute monotonic deadline.
    int WaitUntil(const timespec& deadline);
    virtual void WakeUp();

    void set_need_ret(bool need) { need_ret_ = need; }
    // Null (the default) accepts every frame of the reply name.
    void set_accept(Accept accept) { accept_ = accept; }
    bool accepts(const char* body, size_t length) const {
        return !accept_ || accept_(body, length);
    }
    bool need_ret() const { return need_ret_; }
    const std::string& get_json() const { return json_; }
    // The request's own reply, as filled so far.
    std::shared_ptr<Reply> CreateReply() { return reply_; }
    // A copy of the reply as it stands now, taken under the request's mutex: what
    // a caller is handed, unchanged by frames that arrive later.
    std::shared_ptr<Reply> Snapshot();
    // Clears the reply and the wake-up mark before the request is sent (again).
    void Rearm();
    void MarkSent();

  private:
    std::string reply_name_;
    std::string json_;
    bool need_ret_ = true;
    Accept accept_ = nullptr;
    common::Mutex mutex_;
    common::Cond cond_;
    bool woken_ = false;  // under mutex_
    std::shared_ptr<Reply> reply_;
};

using RequestPtr = std::shared_ptr<Request>;
using ReplyPtr = std::shared_ptr<Request::Reply>;

}  // namespace rpc
}  // namespace kxsdk
