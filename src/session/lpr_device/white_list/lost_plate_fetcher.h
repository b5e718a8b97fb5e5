// The thread on which a white-list module fetches the records it missed. A
// fetch waits on the camera for seconds; on the shared timer thread or a
// dispatcher worker it would hold up every session's keep-alive and notices,
// so the timer only asks for a run here.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace kxsdk {
namespace session {

class LostPlateFetcher {
  public:
    // job runs one fetch; it is called on the fetcher's thread only.
    explicit LostPlateFetcher(std::function<void()> job);
    // Stops the thread. Safe from inside the job (the module may die with the
    // session reference its job held): the thread then ends on its own.
    ~LostPlateFetcher();
    LostPlateFetcher(const LostPlateFetcher&) = delete;
    LostPlateFetcher& operator=(const LostPlateFetcher&) = delete;

    // Asks for one run. False while a run is pending, or running (one at a
    // time; with after_running a run then follows the running one), or when the
    // thread cannot start.
    bool Schedule(bool after_running = false);
    // A run is pending or running.
    bool Busy() const;

  private:
    struct State;
    static void Loop(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace session
}  // namespace kxsdk
