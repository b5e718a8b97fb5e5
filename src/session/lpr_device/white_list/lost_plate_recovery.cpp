#include "session/lpr_device/white_list/lost_plate_recovery.h"

#include <string>
#include <utility>

#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/pool_buffer.h"
#include "common/settings.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/runitem/plate_run_item.h"
#include "session/lpr_device/runitem/session_release_run_item.h"

namespace kxsdk {
namespace session {

void DeliverStoredPlates(const std::weak_ptr<lpr_device>& session_ref, AskedBy asked_by,
                         const std::vector<StoredPlate>& records, PlateCallbackPair query,
                         QueriedPlates queried_as, PlateCallbackPair offline,
                         unsigned int buffer_size, const LoadStoredImage& load) {
    std::shared_ptr<lpr_device> session = session_ref.lock();
    if (!session || records.empty())
        return;
    const int handle = session->GetHandle();
    const std::string ip = session->GetDeviceIp();
    for (const StoredPlate& plate : records) {
        if (asked_by == AskedBy::kFetchThread)
            session->WaitForResultRoom();
        if (!plate.lost && queried_as == QueriedPlates::kRecord) {
            session->QueueResult(kNoticeWorker,
                                 std::make_unique<PlateQueryRunItem>(handle, query.first,
                                                                     plate.record, query.second),
                                 plate.record.size());
            continue;
        }
        if (!plate.lost) {
            session->QueueResult(
                kResultWorker,
                std::make_unique<PlateRunItem>(query.first, handle, ip, plate.record, PoolBuffer(),
                                               PoolBuffer(), query.second, 0, false),
                plate.record.size());
            continue;
        }
        PoolBuffer image(buffer_size);
        int length = static_cast<int>(buffer_size);
        if (image.empty() || load(plate.id, image.data(), &length) != 0)
            length = 0;
        image.Truncate(static_cast<unsigned int>(length));
        const size_t bytes = plate.record.size() + image.size();
        session->QueueResult(kResultWorker,
                             std::make_unique<PlateRunItem>(offline.first, handle, ip, plate.record,
                                                            std::move(image), PoolBuffer(),
                                                            offline.second, 1, false),
                             bytes);
    }
}

LostPlateRecovery::LostPlateRecovery(std::weak_ptr<lpr_device> session,
                                     std::function<bool()> has_offline,
                                     std::function<void()> reload, std::function<void()> fetch)
    : session_(std::move(session)),
      has_offline_(std::move(has_offline)),
      reload_(std::move(reload)),
      fetch_(std::move(fetch)) {}

LostPlateRecovery::~LostPlateRecovery() {
    // No tick may start once the module is going (a running one holds its own
    // reference and only finds the module gone).
    const int timer = timer_id_.load();
    if (timer != -1)
        CMultiDispatch::GetInstance()->UnbindTimerItem(timer);
    fetcher_.reset();
}

void LostPlateRecovery::QueueGap(int up_to, bool through, const std::set<int>* skip) {
    if (ids_.QueueGap(up_to, through, skip))
        return;
    std::shared_ptr<lpr_device> session = session_.lock();
    KXLOG_WARN(session ? session->GetDeviceIp() : std::string("global"))
        << "missed-record gap too big to queue; resuming at " << up_to;
}

void LostPlateRecovery::Answered(const std::vector<int>& asked, const std::set<int>& returned) {
    const std::vector<int> dropped = ids_.LeftOut(asked, returned);
    if (dropped.empty())
        return;
    std::shared_ptr<lpr_device> session = session_.lock();
    const std::string ip = session ? session->GetDeviceIp() : std::string("global");
    for (int id : dropped)
        KXLOG(ip) << "drop lost 车牌id:" << id;
}

void LostPlateRecovery::BindTimerOnce(std::function<void()> tick) {
    bool unbound = false;
    if (timer_bound_.compare_exchange_strong(unbound, true))
        timer_id_.store(CMultiDispatch::GetInstance()->BindTimerItem(
            static_cast<unsigned int>(common::timings().lost_fetch_period_ms.load()),
            std::move(tick)));
}

void LostPlateRecovery::RequestReload(const std::weak_ptr<void>& owner) {
    reload_requested_.store(true);
    if (LostPlateFetcher* fetcher = Fetcher(owner))
        fetcher->Schedule(true);
}

void LostPlateRecovery::Tick(const std::weak_ptr<void>& owner) {
    if (!has_offline_())
        return;
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return;
    KXLOG_WARN(session->GetDeviceIp()) << "请求查询丢失车牌";
    // A tick while a fetch runs is dropped: the next one asks again.
    if (LostPlateFetcher* fetcher = Fetcher(owner)) {
        if (!fetcher->Busy()) {
            fetch_requested_.store(true);
            fetcher->Schedule();
        }
    }
}

bool LostPlateRecovery::FetchBusy() {
    LostPlateFetcher* fetcher = nullptr;
    {
        common::MutexGuard guard(fetch_mutex_);
        fetcher = fetcher_.get();
    }
    return fetcher != nullptr && fetcher->Busy();
}

LostPlateFetcher* LostPlateRecovery::Fetcher(const std::weak_ptr<void>& owner) {
    common::MutexGuard guard(fetch_mutex_);
    if (!fetcher_) {
        if (owner.expired())
            return nullptr;
        // The module, and this with it, lives while the run holds it. Its end
        // (and the session's) may come with the run: never on the fetch thread,
        // which then goes on alone and which nobody, clean-up included, waits for.
        fetcher_.reset(new LostPlateFetcher([owner, this] {
            std::shared_ptr<void> module = owner.lock();
            if (!module)
                return;
            Run();
            ReleaseOnWorker(std::move(module));
        }));
    }
    return fetcher_.get();
}

void LostPlateRecovery::Run() {
    for (;;) {
        const bool reload = reload_requested_.exchange(false);
        const bool fetch = fetch_requested_.exchange(false);
        if (!reload && !fetch)
            return;
        // The session lives for the whole run.
        std::shared_ptr<lpr_device> session = session_.lock();
        if (!session)
            return;
        if (reload)
            reload_();
        if (fetch)
            fetch_();
        ReleaseOnWorker(std::move(session));
    }
}

}  // namespace session
}  // namespace kxsdk
