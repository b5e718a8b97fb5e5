// The missed-record scheduling a white-list module shares: the id queue, the
// fetch timer and the fetch thread that runs the module's reload and fetch.
// The module keeps the camera work; this decides when and where it runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "session/lpr_device/white_list/lost_plate_fetcher.h"
#include "session/lpr_device/white_list/lost_plate_ids.h"

namespace kxsdk {
namespace session {

class lpr_device;

// A stored plate record read from the camera, handed to its callback only once
// the module's locks are free: the fetch thread's hand-over may wait for the
// session's backlog, and a callback may call into the module meanwhile.
struct StoredPlate {
    std::string record;  // the 168 record bytes
    int id = 0;
    bool lost = false;  // a missed record (offline callback), else a queried one
};

// Loads a stored record's image into buffer (length: its room, then the bytes
// written); 0 on success.
using LoadStoredImage = std::function<int(int id, void* buffer, int* length)>;
using PlateCallbackPair = std::pair<PlateInfoCallBack, void*>;

// How a module hands over a queried (not missed) record: the bare record on
// the notice worker, or a plate result without images on the result worker.
enum class QueriedPlates { kRecord, kResult };

// Who asked for the records of one operation. The caller's query never waits
// at the session's backlog bound: the caller may hold a lock its callbacks
// take, and its page and the reply's limit bound the records. The library's
// own fetch thread waits there until the backlog has halved.
enum class AskedBy { kCaller, kFetchThread };

// Hands the records one operation read to their callbacks, in order: a queried
// one to query; a missed one to offline on the result worker with its image,
// read by load straight into a lent buffer of buffer_size bytes (none: without).
// Call it outside the module's locks.
void DeliverStoredPlates(const std::weak_ptr<lpr_device>& session, AskedBy asked_by,
                         const std::vector<StoredPlate>& records, PlateCallbackPair query,
                         QueriedPlates queried_as, PlateCallbackPair offline,
                         unsigned int buffer_size, const LoadStoredImage& load);

class LostPlateRecovery {
  public:
    // The hooks call into the owning module; they run only while a run or a
    // tick holds the module.
    LostPlateRecovery(std::weak_ptr<lpr_device> session, std::function<bool()> has_offline,
                      std::function<void()> reload, std::function<void()> fetch);
    // Unbinds the timer, then stops the fetch thread (safe from inside a run).
    ~LostPlateRecovery();
    LostPlateRecovery(const LostPlateRecovery&) = delete;
    LostPlateRecovery& operator=(const LostPlateRecovery&) = delete;

    LostPlateIds& Ids() { return ids_; }
    // LostPlateIds::QueueGap, logging a gap too big to queue.
    void QueueGap(int up_to, bool through, const std::set<int>* skip = nullptr);
    // A fetch for asked was answered with the records of returned:
    // LostPlateIds::LeftOut, logging each id dropped. Not for a reply that
    // never came or was no answer: that tells nothing of the ids.
    void Answered(const std::vector<int>& asked, const std::set<int>& returned);

    // Binds tick as the fetch timer once. Call outside every module lock: the
    // timer thread calls into the module with its own lock held.
    void BindTimerOnce(std::function<void()> tick);
    // owner: the module, held by each run for its whole length.
    void RequestReload(const std::weak_ptr<void>& owner);
    // One timer tick: asks for a fetch unless one is pending or running.
    void Tick(const std::weak_ptr<void>& owner);
    // A fetch or a reload is pending or running.
    bool FetchBusy();

  private:
    LostPlateFetcher* Fetcher(const std::weak_ptr<void>& owner);
    void Run();

    std::weak_ptr<lpr_device> session_;
    std::function<bool()> has_offline_;
    std::function<void()> reload_;
    std::function<void()> fetch_;

    LostPlateIds ids_;

    common::Mutex fetch_mutex_;  // the fetcher below
    std::atomic<bool> timer_bound_{false};
    std::atomic<int> timer_id_{-1};
    std::unique_ptr<LostPlateFetcher> fetcher_;
    std::atomic<bool> reload_requested_{false};
    std::atomic<bool> fetch_requested_{false};
};

}  // namespace session
}  // namespace kxsdk
