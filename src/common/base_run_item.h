// Base of every unit of callback work queued on a dispatcher worker. An item is
// made on the heap, filled with copies of what its callback needs, and handed to
// CMultiDispatch::BindRunItem; from then on the dispatcher owns it and destroys it
// after running it, or unrun when it is dropped at stop. Items that own buffers
// therefore release them in their destructors as well.
#pragma once

#include <utility>

#include "common/backlog.h"

class CBaseRunItem {
  public:
    CBaseRunItem() = default;
    virtual ~CBaseRunItem() = default;
    CBaseRunItem(const CBaseRunItem&) = delete;
    CBaseRunItem& operator=(const CBaseRunItem&) = delete;

    virtual void operator()() {}

    // A result counted in its session's backlog until the item is gone.
    void HoldTicket(common::BacklogTicket ticket) { ticket_ = std::move(ticket); }
    // The backlog the item counts in (null for none): names its session's items.
    const common::Backlog* backlog_owner() const { return ticket_.owner(); }
    // Dropped unrun when its session closes. Only results are: a result for a
    // closed session is never delivered, while notices and data still reach
    // their callbacks with the closed handle.
    virtual bool GoesWithItsSession() const { return false; }

  private:
    common::BacklogTicket ticket_;
};
