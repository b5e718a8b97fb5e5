/*
 * Holds one command's reply under a mutex and blocks the caller until an answer or a wake-up.
 * parse only stores the reply, so WakeUp must follow it to rouse a waiter.
 */
#include "rpc/request.h"

#include <cerrno>

#include "common/settings.h"

namespace kxsdk {
namespace rpc {

bool Request::Reply::ParseBuffer(const char* text, int length) {
    has_reply = true;
    if (text && length > 0)
        this->text.assign(text, static_cast<size_t>(length));
    else
        this->text.clear();
    return true;
}

Request::Request(const std::string& reply_name, const std::string& json)
    : reply_name_(reply_name), json_(json), reply_(std::make_shared<Reply>()) {}

bool Request::parse(const char* text, int length) {
    common::MutexGuard g(mutex_);
    return reply_->ParseBuffer(text, length);
}

int Request::Wait(int seconds) {
    if (seconds < 0)
        seconds = 0;
    // Widened before multiplying so a long wait cannot overflow int.
    const int64_t ms = static_cast<int64_t>(seconds) * common::timings().request_second_ms.load();
    return WaitUntil(common::MonotonicDeadline(ms));
}

int Request::WaitUntil(const timespec& deadline) {
    common::MutexGuard g(mutex_);
    while (!reply_->has_reply && !woken_) {
        // The deadline is absolute, so spurious wake-ups don't lengthen the wait; a reply stored
        // just as time ran out still returns 0.
        if (cond_.TimeWait(&mutex_, deadline) == ETIMEDOUT)
            return (reply_->has_reply || woken_) ? 0 : ETIMEDOUT;
    }
    return 0;
}

void Request::WakeUp() {
    common::MutexGuard g(mutex_);
    // Stays set until Rearm, so a wake-up that comes before the wait is not lost.
    woken_ = true;
    cond_.Broadcast();
}

std::shared_ptr<Request::Reply> Request::Snapshot() {
    common::MutexGuard g(mutex_);
    auto copy = std::make_shared<Reply>();
    copy->has_reply = reply_->has_reply;
    copy->text = reply_->text;
    copy->sent = reply_->sent;
    return copy;
}

void Request::Rearm() {
    common::MutexGuard g(mutex_);
    woken_ = false;
    // Cleared after the send, this could erase a reply already stored.
    reply_->has_reply = false;
    reply_->text.clear();
    reply_->sent = false;
}

void Request::MarkSent() {
    common::MutexGuard g(mutex_);
    reply_->sent = true;
}

}  // namespace rpc
}  // namespace kxsdk
