// Drops a session reference on a worker. A callback that runs on the event-loop
// thread may close its own session; the session must not then be destroyed
// inside its own channel's read, so its last reference goes here instead. A
// thread that nobody joins hands over its session and module references too.
#pragma once

#include <memory>

#include "common/base_run_item.h"
#include "common/multi_dispatch.h"

namespace kxsdk {
namespace session {

class SessionReleaseRunItem : public CBaseRunItem {
  public:
    explicit SessionReleaseRunItem(std::shared_ptr<void> session) : session_(std::move(session)) {}
    void operator()() override { session_.reset(); }

  private:
    std::shared_ptr<void> session_;
};

inline void ReleaseOnWorker(std::shared_ptr<void> session) {
    CMultiDispatch::GetInstance()->BindRunItem(
        std::make_unique<SessionReleaseRunItem>(std::move(session)), 0, kNoticeWorker);
}

}  // namespace session
}  // namespace kxsdk
