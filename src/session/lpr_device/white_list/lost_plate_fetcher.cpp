#include "session/lpr_device/white_list/lost_plate_fetcher.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "common/exception_guard.h"

namespace kxsdk {
namespace session {

// Shared with the thread, so the thread may outlive the fetcher.
struct LostPlateFetcher::State {
    std::function<void()> job;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool running = false;
    bool stop = false;
};

LostPlateFetcher::LostPlateFetcher(std::function<void()> job) : state_(std::make_shared<State>()) {
    state_->job = std::move(job);
}

LostPlateFetcher::~LostPlateFetcher() {
    {
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void LostPlateFetcher::Loop(std::shared_ptr<State> state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->pending || state->stop; });
        if (state->stop)
            return;
        state->pending = false;
        state->running = true;
        lock.unlock();
        try {
            state->job();
        } catch (...) {
            common::Escaped("LostPlateFetcher");  // the run is dropped; the thread goes on
        }
        lock.lock();
        state->running = false;
    }
}

bool LostPlateFetcher::Schedule(bool after_running) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->stop || state_->pending || (state_->running && !after_running))
        return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&LostPlateFetcher::Loop, state_);
        } catch (const std::system_error&) {
            return false;
        }
    }
    state_->pending = true;
    state_->wake.notify_all();
    return true;
}

bool LostPlateFetcher::Busy() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->pending || state_->running;
}

}  // namespace session
}  // namespace kxsdk
