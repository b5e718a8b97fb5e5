/*
 * Builds command texts for a camera's white list and stored plate records, sends them one at a
 * time through the device session, and passes the parsed replies to callbacks. Loaded vehicles
 * enter a cache under local ids, which the by-id update and delete calls turn back into plates, so
 * a load has to come before them. Record queries gather their results under request_lock_ and
 * deliver them after releasing it. Setting an offline callback notes the camera's newest record id
 * and binds a timer; from then on gaps are queued in recovery_ and fetched in batches. Methods
 * holding request_lock_ call others that take it again, so it must stay re-entrant;
 * callback_mutex_ is taken inside it and held just long enough to copy or set a pair.
 */
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "common/string_helpers.h"
#include "common/log.h"
#include "common/settings.h"
#include "protocol/commond_analysis.h"
#include "rpc/tcp_serialize.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

// Seconds Ask waits for an answer, by kind of request.
constexpr int kWhiteListSeconds = 4;
constexpr int kRecordSeconds = 10;
constexpr int kImageSeconds = 4;
constexpr int kDefaultLoadCount = 100;
const char kWhiteListCmd[] = "white_list_operator";
const char kRecordCmd[] = "ivs_result_operator";

// Reads the id straight out of the raw bytes, which are laid out as a ZR_PlateResult. memcpy is
// used because string data need not be aligned for an int. The record must reach past the uId
// field.
int RecordId(const std::string& record) {
    int32_t id = 0;
    std::memcpy(&id, record.data() + offsetof(ZR_PlateResult, uId), sizeof(id));
    return id;
}

}  // namespace

// The session is held weakly, so the module does not keep its device alive; operations lock it
// when they run and fail once it is gone. The hooks capture a plain this, since weak_from_this
// gives nothing usable during construction; they rely on recovery_ being destroyed before the
// other members.
LprCWhiteListMoudle::LprCWhiteListMoudle(std::shared_ptr<lpr_device> session)
    : session_(session),
      recovery_(
          session, [this] { return HasOfflineCallback(); }, [this] { ReloadLostPlates(); },
          [this] { QueryLostPlates(); }) {}

// recovery_ unbinds the timer and stops the fetch thread first.
LprCWhiteListMoudle::~LprCWhiteListMoudle() = default;

// ---- callbacks ---------------------------------------------------------------

LprCWhiteListMoudle::PlatePair LprCWhiteListMoudle::QueryPair() {
    // Returns a copy, so the callback can be called later without holding the mutex.
    common::MutexGuard guard(callback_mutex_);
    return query_;
}

LprCWhiteListMoudle::PlatePair LprCWhiteListMoudle::OfflinePair() {
    common::MutexGuard guard(callback_mutex_);
    return offline_;
}

bool LprCWhiteListMoudle::HasOfflineCallback() {
    return OfflinePair().callback != nullptr;
}

int LprCWhiteListMoudle::SetQueryPlateCallBack(PlateInfoCallBack callback, void* user) {
    // Callback and user change under one lock, so a reader cannot get the new function with the
    // old user pointer.
    common::MutexGuard guard(callback_mutex_);
    query_.callback = callback;
    query_.user = user;
    return 0;
}

int LprCWhiteListMoudle::WhiteListSetQueryCallBack(WhiteListQueryCallBack callback, void* user) {
    // Taking the request lock first waits for a white list load running on another thread, because
    // ParseWhiteListResult calls the callback with that lock held. After the return, such a load
    // no longer uses the old pair. The order, request lock and then callback mutex, is the same as
    // in ParseWhiteListResult and must stay so to avoid a deadlock.
    common::ThreadMutexGuard requests(request_lock_);
    common::MutexGuard guard(callback_mutex_);
    white_list_callback_ = callback;
    white_list_user_ = user;
    return 0;
}

int LprCWhiteListMoudle::SetOfflinePlateInfoCallBack(PlateInfoCallBack callback, void* user,
                                                     int image_flag) {
    {
        // The block ends before UpdatePlateId below, which reads the callbacks' mutex-free state
        // but may wait seconds for the camera; other threads can still read the pairs meanwhile.
        common::MutexGuard guard(callback_mutex_);
        offline_.callback = callback;
        offline_.user = user;
        offline_with_image_ = image_flag == 1;  // kept; missed records always carry images
    }
    // Clearing the callback leaves the timer bound; the fetch and reload steps test for a callback
    // themselves and do nothing without one.
    if (callback == nullptr)
        return 0;
    // Sets the starting point: records the camera already holds at this moment do not count as
    // missed.
    UpdatePlateId();
    // Bound once, outside every lock of ours: the timer thread calls into the
    // module with its own lock held.
    std::weak_ptr<LprCWhiteListMoudle> weak = weak_from_this();
    // The timer gets a weak reference, so a bound timer does not keep the module alive. The module
    // must already be owned by a shared_ptr, or this reference is empty.
    recovery_.BindTimerOnce([weak] { QueryLostPlateCallback(weak); });
    return 0;
}

// ---- requests ------------------------------------------------------------------

std::shared_ptr<rpc::Request::Reply> LprCWhiteListMoudle::Ask(
    const std::shared_ptr<lpr_device>& session, const char* name, const std::string& text,
    int seconds) {
    // Held for the whole wait, so this module has one request under way at a time and other
    // callers queue for up to the timeout.
    common::ThreadMutexGuard guard(request_lock_);
    auto request = std::make_shared<rpc::Request>(name, text);
    std::shared_ptr<rpc::Request::Reply> reply = session->Call(request, seconds);
    // A request that ended without an answer is turned into null too, so callers need just one
    // test.
    if (!reply || !reply->has_reply)
        return nullptr;
    return reply;
}

int LprCWhiteListMoudle::WhiteListCommand(const std::string& text) {
    common::ThreadMutexGuard guard(request_lock_);
    std::shared_ptr<lpr_device> session = session_.lock();
    // An empty text is refused here, before anything is sent; callers may therefore pass a
    // generator's result on unchecked.
    if (!session || text.empty())
        return -1;
    auto reply = Ask(session, kWhiteListCmd, text, kWhiteListSeconds);
    if (!reply)
        return -1;
    return CommondAnalysis::PraseCommomRespond(reply->text, kWhiteListCmd) ? 0 : -1;
}

// ---- vehicle cache (under requestLock) -------------------------------------------

void LprCWhiteListMoudle::ClearCache() {
    // Entries and plate index are emptied together, so an id in live_ids_ is always above
    // cache_base_. Ids go on counting: if 5 was the last one handed out, the base becomes 5 and
    // the next vehicle gets id 6 at position 6 - 5 - 1 = 0.
    vehicle_cache_.clear();
    live_ids_.clear();
    cache_base_ = next_local_id_;
}

KX_LPR_WLIST_VEHICLE* LprCWhiteListMoudle::CachedById(unsigned int id) {
    // With base 5 and two entries, ids 6 and 7 pass. Id 5 stops at the first test, which also
    // keeps the unsigned subtraction from wrapping, and id 8 stops at the second, as 3 > 2.
    if (id <= cache_base_ || id - cache_base_ > vehicle_cache_.size())
        return nullptr;
    KX_LPR_WLIST_VEHICLE& v = vehicle_cache_[id - cache_base_ - 1];
    // A deleted entry carries id 0, and an id that got this far is above 0, so the two cannot
    // match.
    return v.keyIndex == id ? &v : nullptr;
}

std::string LprCWhiteListMoudle::FindWlistPlate(unsigned int id) {
    // An empty result stands for "no such vehicle"; the by-id callers test for that.
    const KX_LPR_WLIST_VEHICLE* v = CachedById(id);
    return v != nullptr ? common::FieldText(v->PlateID) : std::string();
}

unsigned int LprCWhiteListMoudle::FindWlistIDByPlate(const char* plate) {
    auto it = live_ids_.find(plate);
    // 0 can mean "not found" because ids are incremented before use and start at 1.
    return it != live_ids_.end() ? it->second : 0;
}

int LprCWhiteListMoudle::ResetWlistPlateById(unsigned int id) {
    KX_LPR_WLIST_VEHICLE* v = CachedById(id);
    if (v == nullptr)
        return 0;
    // The key must be the same FieldText form that ParseWhiteListResult stored, or the plate would
    // still look live.
    live_ids_.erase(common::FieldText(v->PlateID));
    // The entry is marked and not erased: removing it would shift the later ones and break the
    // id-to-position rule.
    v->keyIndex = 0;
    return 1;
}

int LprCWhiteListMoudle::ResetWlistByPlate(const char* plate) {
    auto it = live_ids_.find(plate);
    if (it == live_ids_.end())
        return 0;
    // No range check is needed: ids in live_ids_ belong to the current cache, since both are
    // cleared together.
    vehicle_cache_[it->second - cache_base_ - 1].keyIndex = 0;
    live_ids_.erase(it);
    return 1;
}

// ---- white list ------------------------------------------------------------------

bool LprCWhiteListMoudle::ParseWhiteListResult(std::string& reply) {
    // Runs with the request lock held by QueryWlistByPlateAndPos, which protects the cache and the
    // id counter.
    std::shared_ptr<lpr_device> session = session_.lock();
    WhiteListQueryCallBack callback;
    void* user;
    {
        common::MutexGuard guard(callback_mutex_);
        callback = white_list_callback_;
        user = white_list_user_;
    }
    // Without a registered callback the load counts as failed and nothing is cached, even though
    // the camera has answered.
    if (!session || session->GetHandle() == 0 || callback == nullptr)
        return false;
    std::vector<KX_LPR_WLIST_VEHICLE> vehicles;
    if (!CommondAnalysis::ParseWhiteListVehicles(reply, vehicles))
        return false;
    for (auto& vehicle : vehicles) {
        const std::string plate = common::FieldText(vehicle.PlateID);
        const unsigned int known = FindWlistIDByPlate(plate.c_str());
        // A plate that is already live keeps its id, so overlapping pages do not add it twice. The
        // callback gets the data just received, while the cached entry stays as first loaded.
        if (known > 0) {
            vehicle.keyIndex = known;
        } else {
            // The new id and the push_back belong together: an id handed out without an entry
            // would put later ids one position off.
            vehicle.keyIndex = ++next_local_id_;
            vehicle_cache_.push_back(vehicle);
            live_ids_.emplace(plate, vehicle.keyIndex);
        }
        // The callback runs under the request lock but not under callback_mutex_. The pointer
        // leads into a local vector and is good only during the call.
        callback(KXLPRC_WLIST_CB_TYPE_VEHICLE, &vehicle, nullptr, user);
    }
    return true;
}

int LprCWhiteListMoudle::QueryWlistByPlateAndPos(const std::string& plate, int start, int count) {
    common::ThreadMutexGuard guard(request_lock_);
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    const std::string text = CommondAnalysis::GeneratQueryWhiteListCmd(plate, start, count);
    // An empty text means that the command could not be built.
    if (text.empty())
        return -1;
    auto reply = Ask(session, kWhiteListCmd, text, kWhiteListSeconds);
    if (!reply)
        return -1;
    return ParseWhiteListResult(reply->text) ? 0 : -1;
}

int LprCWhiteListMoudle::WhiteListLoadVehicleByPlateID(const char* plate) {
    if (plate == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    // A load by plate starts a new listing, so ids from earlier loads name nothing from here on.
    ClearCache();
    return QueryWlistByPlateAndPos(plate, 0, kDefaultLoadCount);
}

int LprCWhiteListMoudle::WhiteListGetEnumStrings(const char* column,
                                                 KX_LPR_WLIST_ENUM_VALUE* values, int* count) {
    if (column == nullptr || values == nullptr || count == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    // Answers without asking the camera: one value is written, whatever the column, so the caller
    // needs room for one entry.
    std::memset(&values[0], 0, sizeof(values[0]));
    values[0].valueId = 0;
    // Three bytes are one two-byte character and the closing zero.
    std::memcpy(values[0].text, "\xCE\xDE", 3);  // "none", GB2312
    *count = 1;
    return 0;
}

// Loading by id or by code is not offered: both return -1 without sending anything.
int LprCWhiteListMoudle::WhiteListLoadVehicleByID(unsigned int /*id*/) {
    common::ThreadMutexGuard guard(request_lock_);
    return -1;
}

int LprCWhiteListMoudle::WhiteListLoadVehicleByCode(const char* /*code*/) {
    common::ThreadMutexGuard guard(request_lock_);
    return -1;
}

int LprCWhiteListMoudle::WhiteListGetVehicleCount(unsigned int* count,
                                                  KX_LPR_WLIST_SEARCH_WHERE* where) {
    // where must be given but is not read further: the count command takes no filter. *count is
    // written only on success.
    if (count == nullptr || where == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    auto reply = Ask(session, kWhiteListCmd, CommondAnalysis::GeteratQueryWhiteListCountCmd(),
                     kWhiteListSeconds);
    if (!reply)
        return -1;
    int local = 0;
    if (!CommondAnalysis::ParseWhiteListCountRespond(reply->text, kWhiteListCmd, local))
        return -1;
    *count = static_cast<unsigned int>(local);
    return 0;
}

int LprCWhiteListMoudle::WhiteListLoadVehicle(KX_LPR_WLIST_LOAD_CONDITIONS* conditions) {
    if (conditions == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    std::string filter;
    const KX_LPR_WLIST_SEARCH_WHERE* where = conditions->searchWhere;
    // Just the value of the first constraint is used, as the plate filter; with no constraint the
    // filter stays empty.
    if (where != nullptr && where->constraints != nullptr && where->constraintCount != 0) {
        const KX_LPR_WLIST_SEARCH_CONSTRAINT& first = where->constraints[0];
        // strnlen stops at the field's end, so a value that fills it without a closing zero is
        // still read within bounds.
        filter.assign(first.value, strnlen(first.value, sizeof(first.value)));
    }
    int start = 0;
    int count = kDefaultLoadCount;
    if (conditions->limit != nullptr && conditions->limit->range != nullptr) {
        start = conditions->limit->range->start;
        count = conditions->limit->range->count;
        // Position 0 begins a new listing and drops the old one. Later pages add to it: after
        // loading 0/100 and then 100/100, ids from both pages can be used.
        if (start == 0)
            ClearCache();
    } else {
        ClearCache();
    }
    return QueryWlistByPlateAndPos(filter, start, count);
}

int LprCWhiteListMoudle::WhiteListImportRows(unsigned int count, KX_LPR_WLIST_ROW* rows,
                                             KX_LPR_WLIST_IMPORT_RESULT* results) {
    if (rows == nullptr || results == nullptr || count == 0)
        return -1;
    std::vector<const KX_LPR_WLIST_VEHICLE*> vehicles;
    vehicles.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        // Every row is checked before the first request, so a missing vehicle fails the import
        // with nothing sent.
        if (rows[i].vehicle == nullptr)
            return -1;
        vehicles.push_back(rows[i].vehicle);
    }
    common::ThreadMutexGuard guard(request_lock_);
    // As many rows per request as one frame holds, in row order.
    size_t first = 0;
    while (first < vehicles.size()) {
        std::string text;
        // One row has to fit by itself. If it cannot be built or is too long, the import stops
        // here, and batches sent earlier stay on the camera.
        if (!CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(&vehicles[first], 1, text) ||
            text.size() > TcpSerialize::kMaxSendBody)
            return -1;
        size_t n = 1;
        while (first + n < vehicles.size()) {
            std::string longer;
            // The text is built anew with one row more, since its length is known only once it is
            // built. text keeps the last version that fitted: with five rows of which three fit,
            // the first request carries rows 0 to 2 and the next starts at row 3.
            if (!CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(&vehicles[first],
                                                                 static_cast<int>(n + 1), longer))
                return -1;
            if (longer.size() > TcpSerialize::kMaxSendBody)
                break;
            text.swap(longer);
            ++n;
        }
        if (WhiteListCommand(text) != 0)
            return -1;
        // n is at least 1, so the loop always moves on.
        first += n;
    }
    return 0;
}

int LprCWhiteListMoudle::WhiteListInsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    const KX_LPR_WLIST_VEHICLE* one[1] = {vehicle};
    std::string text;
    // One command both adds and updates, which is why the update methods end here. The cache is
    // not touched; a new plate gets its local id when it is next loaded.
    if (!CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(one, 1, text))
        return -1;
    return WhiteListCommand(text);
}

int LprCWhiteListMoudle::WhiteListUpdateVehicle(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    return WhiteListInsertVehicle(vehicle);
}

int LprCWhiteListMoudle::WhiteListUpdateVehicleByID(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    // Id 0 adds. Any other id must name a vehicle of the cache: the camera
    // knows only plates, and without the old one the new would stand beside it.
    if (vehicle->keyIndex == 0)
        return WhiteListInsertVehicle(vehicle);
    const std::string old_plate = FindWlistPlate(vehicle->keyIndex);
    if (old_plate.empty())
        return -1;
    // The old plate goes first, and if that fails nothing is inserted. Say id 7 is cached as plate
    // A and the vehicle now carries B: A is deleted, entry 7 is marked and B is sent. Id 7 then
    // names nothing, and B has an id only after another load. With an unchanged plate, the insert
    // alone overwrites the entry.
    if (old_plate != common::FieldText(vehicle->PlateID) &&
        WhiteListDeleteVehicleByPlateID(old_plate.c_str()) != 0)
        return -1;
    return WhiteListInsertVehicle(vehicle);
}

int LprCWhiteListMoudle::WhiteListUpdateVehicleByCode(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    return WhiteListInsertVehicle(vehicle);
}

int LprCWhiteListMoudle::WhiteListUpdateVehicleByPlateID(KX_LPR_WLIST_VEHICLE* vehicle) {
    if (vehicle == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    const std::string plate = common::FieldText(vehicle->PlateID);
    if (FindWlistIDByPlate(plate.c_str()) == 0)
        WhiteListDeleteVehicleByPlateID(plate.c_str());
    return WhiteListInsertVehicle(vehicle);
}

// Deletes on the camera only. The by-plate and by-id variants call this and then mark the cached
// entry, each by the key it was given.
int LprCWhiteListMoudle::WhiteListDeleteVehicle(const char* plate) {
    if (plate == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    return WhiteListCommand(CommondAnalysis::GeneratDeleteWhiteListCmd(plate));
}

int LprCWhiteListMoudle::WhiteListDeleteVehicleByPlateID(const char* plate) {
    if (plate == nullptr)
        return -1;
    common::ThreadMutexGuard guard(request_lock_);
    const int result = WhiteListDeleteVehicle(plate);
    // The entry is marked only after the camera confirms, so a failed delete can be tried again
    // with the same id or plate.
    if (result == 0)
        ResetWlistByPlate(plate);
    return result;
}

int LprCWhiteListMoudle::WhiteListDeleteVehicleByCode(const char* /*code*/) {
    common::ThreadMutexGuard guard(request_lock_);
    return -1;
}

int LprCWhiteListMoudle::WhiteListDeleteVehicleByID(unsigned int id) {
    common::ThreadMutexGuard guard(request_lock_);
    // The camera is addressed by plate, so the id must be resolved while its entry is still live;
    // an unknown or already deleted id sends nothing.
    const std::string plate = FindWlistPlate(id);
    if (plate.empty())
        return -1;
    const int result = WhiteListDeleteVehicle(plate.c_str());
    if (result == 0)
        ResetWlistPlateById(id);
    return result;
}

int LprCWhiteListMoudle::WhiteListClearCustomersAndVehicles() {
    common::ThreadMutexGuard guard(request_lock_);
    return WhiteListCommand(CommondAnalysis::GeneratClearWhiteListCmd());
}

// ---- stored records ----------------------------------------------------------------

template <typename Fn>
int LprCWhiteListMoudle::WithRecords(AskedBy asked_by, Fn&& fn) {
    // fn fills this list under the request lock, and delivery starts after the inner block has
    // released it. User callbacks and image requests thus do not run inside the query's lock.
    // Callers must not hold the lock themselves, or it would stay held during delivery.
    std::vector<StoredPlate> records;
    int result;
    {
        common::ThreadMutexGuard guard(request_lock_);
        result = fn(records);
    }
    DeliverRecords(records, asked_by);
    return result;
}

int LprCWhiteListMoudle::QueryPageRecordByTimeAndPlate(const char* begin, const char* end,
                                                       const char* plate, int from, int to) {
    if (begin == nullptr || end == nullptr || plate == nullptr)
        return -1;
    // to is exclusive: 0 to 100 asks for 100 records. The difference is taken in 64 bits because
    // it can exceed an int: from -1 to 2147483647 gives 2147483648, which is refused.
    const long long count = static_cast<long long>(to) - from;
    if (count <= 0 || count > 0x7FFFFFFF)
        return -1;
    return WithRecords(AskedBy::kCaller, [&](std::vector<StoredPlate>& records) {
        std::shared_ptr<lpr_device> session = session_.lock();
        if (!session)
            return -1;
        const std::string text = CommondAnalysis::GeneratQueryPlateByTimeCmd(
            plate, begin, end, from, static_cast<int>(count));
        if (text.empty())
            return -1;
        auto reply = Ask(session, kRecordCmd, text, kRecordSeconds);
        if (!reply)
            return -1;
        return ParsePlateQueryResult(reply->text, false, records) ? 0 : -1;
    });
}

int LprCWhiteListMoudle::QueryOfflineCountByTime(const char* /*begin*/, const char* /*end*/) {
    common::ThreadMutexGuard guard(request_lock_);
    return 0;
}

int LprCWhiteListMoudle::QueryPageOfflineRecordByTime(const char* /*begin*/, const char* /*end*/,
                                                      int /*from*/, int /*to*/) {
    common::ThreadMutexGuard guard(request_lock_);
    return -1;
}

int LprCWhiteListMoudle::QueryPlateRecordByID(int id) {
    return WithRecords(AskedBy::kCaller, [&](std::vector<StoredPlate>& records) {
        std::shared_ptr<lpr_device> session = session_.lock();
        if (!session)
            return -1;
        auto reply =
            Ask(session, kRecordCmd, CommondAnalysis::GeneratQueryPlateByIdCmd(id), kRecordSeconds);
        if (!reply || !CommondAnalysis::PraseCommomRespond(reply->text, kRecordCmd))
            return -1;
        // The result reflects the camera's status, checked just above. Whether a record was read
        // does not change it; that shows only in the callback.
        ParsePlateQueryResult(reply->text, false, records);
        return 0;
    });
}

int LprCWhiteListMoudle::QueryRecordByTimeAndPlate(const char* begin, const char* end,
                                                   const char* plate) {
    if (begin == nullptr || end == nullptr || plate == nullptr)
        return -1;
    // Asks for the first page alone, positions 0 to 99; longer results need the paged call.
    return QueryPageRecordByTimeAndPlate(begin, end, plate, 0, kDefaultLoadCount);
}

int LprCWhiteListMoudle::QueryCountByTimeAndPlate(const char* begin, const char* end,
                                                  const char* plate) {
    if (begin == nullptr || end == nullptr || plate == nullptr)
        return 0;
    common::ThreadMutexGuard guard(request_lock_);
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return -1;
    const std::string text = CommondAnalysis::GeneratQueryPlateCountByTimeCmd(plate, begin, end);
    if (text.empty())
        return -1;
    auto reply = Ask(session, kRecordCmd, text, kRecordSeconds);
    // Starts at -1, so a missing answer reads as a failure and not as a count of zero.
    int count = -1;
    if (reply)
        CommondAnalysis::ParsePlateCountRespond(reply->text, kRecordCmd, count);
    return count;
}

int LprCWhiteListMoudle::QueryNearestCountRecord(int /*count*/) {
    return -1;
}

bool LprCWhiteListMoudle::ParsePlateQueryResult(std::string& reply, bool fetch,
                                                std::vector<StoredPlate>& records) {
    std::shared_ptr<lpr_device> session = session_.lock();
    // One of the two callbacks is enough here; which of them gets a record is settled at delivery.
    if (!session || session->GetHandle() == 0 ||
        (QueryPair().callback == nullptr && OfflinePair().callback == nullptr))
        return false;
    std::string form;
    std::vector<std::string> texts;
    bool complete = false;
    if (!CommondAnalysis::ParsePlateQueryRecords(reply, form, texts, &complete))
        return false;
    // A missed-record fetch takes only a full answer: any other leaves the
    // queue as it was, as a lost reply does.
    if (fetch && !complete)
        return false;
    const std::string ip = session->GetDeviceIp();
    for (std::string& text : texts) {
        StoredPlate plate;
        // The id is read before the text is moved away in the next step.
        plate.id = RecordId(text);
        plate.record = std::move(text);
        // The form named in the reply tells an answer to the SQL query, which QueryLostByIDS
        // sends, from the other query forms.
        plate.lost = form == "select_by_sql";
        if (plate.lost) {
            char line[256] = {0};
            std::snprintf(line, sizeof(line), "recv lost 车牌id:%d", plate.id);
            KXLOG(ip) << line;
            // Taken out of the queue before delivery, so the next fetch does not ask for it again.
            DeleteLostPlateId(plate.id);
        }
        records.push_back(std::move(plate));
    }
    return true;
}

void LprCWhiteListMoudle::DeliverRecords(const std::vector<StoredPlate>& records,
                                         AskedBy asked_by) {
    // Both pairs are copied once for the batch, so a callback changed during delivery takes effect
    // from the next batch. Images are loaded through LoadImageById, which takes the request lock
    // for one request at a time, so other calls can get in between two images.
    const PlatePair query = QueryPair();
    const PlatePair offline = OfflinePair();
    DeliverStoredPlates(
        session_, asked_by, records, {query.callback, query.user}, QueriedPlates::kRecord,
        {offline.callback, offline.user}, kImageBufferSize,
        [this](int id, void* buffer, int* length) { return LoadImageById(id, buffer, length); });
}

int LprCWhiteListMoudle::LoadImageById(int id, void* buffer, int* length) {
    std::shared_ptr<lpr_device> session = session_.lock();
    // buffer and length belong to the caller and are filled by the reply parser; -1 covers a lost
    // session, no answer and an unreadable one alike.
    if (!session || buffer == nullptr || length == nullptr)
        return -1;
    auto reply = Ask(session, "get_offline_image",
                     CommondAnalysis::GetCommonRequst("get_offline_image", id), kImageSeconds);
    if (!reply)
        return -1;
    return CommondAnalysis::PraseLoadImageByIdRespond(reply->text, buffer, length) ? 0 : -1;
}

// ---- missed records ----------------------------------------------------------------

bool LprCWhiteListMoudle::GetMaxPlateID(int& max_id) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return false;
    auto reply = Ask(session, "get_max_rec_id",
                     CommondAnalysis::GeneratCommonCmd("get_max_rec_id", "123124"), kRecordSeconds);
    int value = 0;
    if (!reply || !CommondAnalysis::ParseGetMaxPlateIDRespond(reply->text, value))
        return false;
    // A negative id becomes 0 because the reload code reads -1 as "no id known yet" and would then
    // skip its work. max_id is left untouched on failure.
    max_id = value < 0 ? 0 : value;
    return true;
}

int LprCWhiteListMoudle::UpdatePlateId() {
    int max_id = 0;
    // An unanswered query keeps what is known: 0 would queue every record again.
    if (GetMaxPlateID(max_id))
        recovery_.Ids().SetLast(max_id);
    // Returns the newest id known, whether or not the camera has just answered.
    return recovery_.Ids().Last();
}

int LprCWhiteListMoudle::AddRecvPlateId(int id) {
    // Without an offline callback there is nobody to deliver to, so gaps are not collected.
    if (HasOfflineCallback())
        recovery_.QueueGap(id, false);
    return 0;
}

int LprCWhiteListMoudle::DeleteLostPlateId(int id) {
    recovery_.Ids().Remove(id);
    return 0;
}

void LprCWhiteListMoudle::LoadLostPlate() {
    std::shared_ptr<lpr_device> session = session_.lock();
    // With no last id there is no point to count missed records from.
    if (!session || !HasOfflineCallback() || recovery_.Ids().Last() == -1)
        return;
    // The max-id question waits behind a running fetch: never on worker 0.
    recovery_.RequestReload(weak_from_this());
}

void LprCWhiteListMoudle::ReloadLostPlates() {
    std::shared_ptr<lpr_device> session = session_.lock();
    // Tested again because this runs later, through recovery_: the session or the callback may
    // have gone since the reload was requested.
    if (!session || !HasOfflineCallback())
        return;
    const int last = recovery_.Ids().Last();
    if (last == -1)
        return;
    KXLOG_WARN(session->GetDeviceIp()) << "装载丢失车牌:" << last << "之后的记录";
    int max_id = 0;
    // If the camera does not answer, queue and last id stay as they are, so a later reload still
    // starts from the same point.
    if (GetMaxPlateID(max_id))
        recovery_.QueueGap(max_id, true);
}

int LprCWhiteListMoudle::QueryLostPlates() {
    // The lock is held from choosing the ids until the answer is booked, so two fetches cannot ask
    // for the same ids at once.
    return WithRecords(AskedBy::kFetchThread, [&](std::vector<StoredPlate>& records) {
        if (!HasOfflineCallback())
            return 0;
        // At most kLostPerFetch ids, oldest first; what remains waits for later fetches.
        std::vector<int> ids = recovery_.Ids().Oldest(kLostPerFetch);
        if (ids.empty())
            return 0;
        return QueryLostByIDS(ids.data(), static_cast<int>(ids.size()), records);
    });
}

// count must be at least 1, since ids[0] is read unconditionally; QueryLostPlates returns earlier
// when the queue is empty.
int LprCWhiteListMoudle::QueryLostByIDS(int* ids, int count, std::vector<StoredPlate>& records) {
    std::shared_ptr<lpr_device> session = session_.lock();
    if (!session)
        return 1;
    std::string sql = "select * from ivs_result where id = " + std::to_string(ids[0]) + " ";
    // Ids 4 and 9 give a condition of the form "id = 4 or id = 9", so one request covers the
    // batch.
    for (int i = 1; i < count; ++i)
        sql += " or id = " + std::to_string(ids[i]);
    auto reply =
        Ask(session, kRecordCmd, CommondAnalysis::GeneratQueryPlateBySqlCmd(sql), kRecordSeconds);
    // No answer leaves the queue unchanged, so the same ids are asked for again.
    if (!reply)
        return 0;
    // Each record takes its own id out of the queue; the ids a full answer
    // left out go behind the others, and in the end away.
    const size_t before = records.size();
    if (!ParsePlateQueryResult(reply->text, true, records))
        return 0;
    std::set<int> returned;
    for (size_t i = before; i < records.size(); ++i)
        returned.insert(records[i].id);
    // Gets both the ids asked for and those that came back: with 4 and 9 asked and only 4
    // returned, 9 is the one left out.
    recovery_.Answered(std::vector<int>(ids, ids + count), returned);
    return 1;
}

// ---- fetch thread ------------------------------------------------------------------

void LprCWhiteListMoudle::QueryLostPlateCallback(const std::weak_ptr<LprCWhiteListMoudle>& weak) {
    // The locked reference keeps the module alive for the length of the tick; once the module is
    // gone, a late tick does nothing.
    if (std::shared_ptr<LprCWhiteListMoudle> module = weak.lock())
        module->recovery_.Tick(module);
}

// ---- test views ----------------------------------------------------------------------

std::vector<int> LprCWhiteListMoudle::LostIds() {
    return recovery_.Ids().All();
}

int LprCWhiteListMoudle::LastRecordId() {
    return recovery_.Ids().Last();
}

bool LprCWhiteListMoudle::FetchBusy() {
    return recovery_.FetchBusy();
}

}  // namespace session
}  // namespace kxsdk
