// The white list and the stored plate records of an LPR camera: thin entries
// over the session's white-list module.
#include <cstring>

#include "KxLPRSDK.h"
#include "core/forward.h"
#include "session/base_white_list_moudle.h"

using kxsdk::core::Forward;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseWhiteListMoudle;

namespace {

constexpr auto kWlist = &BaseDevice::GetBaseWhiteListMoudle;
using M = BaseWhiteListMoudle;

}  // namespace

// ---- stored plate records ----------------------------------------------------

int KxLPRClient_SetQueryPlateCallBack(long handle, PlateInfoCallBack callback, void* user) {
    return Forward(handle, kWlist, &M::SetQueryPlateCallBack, callback, user);
}

int KxLPRClient_SetOfflinePlateInfoCallBack(long handle, PlateInfoCallBack callback, void* user,
                                            int image_flag) {
    return Forward(handle, kWlist, &M::SetOfflinePlateInfoCallBack, callback, user, image_flag);
}

int KxLPRClient_QueryPlateRecordByID(long handle, int id) {
    return Forward(handle, kWlist, &M::QueryPlateRecordByID, id);
}

int KxLPRClient_QueryRecordByTimeAndPlate(long handle, const char* begin, const char* end,
                                          const char* plate) {
    return Forward(handle, kWlist, &M::QueryRecordByTimeAndPlate, begin, end, plate);
}

int KxLPRClient_QueryCountByTimeAndPlate(long handle, const char* begin, const char* end,
                                         const char* plate) {
    // Callers read the result as a count: without a session there are none.
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindConnected(handle);
    if (!device)
        return 0;
    const std::shared_ptr<M> module = device->GetBaseWhiteListMoudle();
    if (!module)
        return 0;
    return module->QueryCountByTimeAndPlate(begin, end, plate);
}

int KxLPRClient_QueryPageRecordByTimeAndPlate(long handle, const char* begin, const char* end,
                                              const char* plate, int first_row, int end_row) {
    return Forward(handle, kWlist, &M::QueryPageRecordByTimeAndPlate, begin, end, plate, first_row,
                   end_row);
}

int KxLPRClient_QueryOfflineCountByTime(long handle, const char* begin, const char* end) {
    return Forward(handle, kWlist, &M::QueryOfflineCountByTime, begin, end);
}

int KxLPRClient_QueryPageOfflineRecordByTime(long handle, const char* begin, const char* end,
                                             int first_row, int end_row) {
    return Forward(handle, kWlist, &M::QueryPageOfflineRecordByTime, begin, end, first_row,
                   end_row);
}

int KxLPRClient_QueryNearestCountRecord(long handle, int count) {
    return Forward(handle, kWlist, &M::QueryNearestCountRecord, count);
}

// ---- white list ----------------------------------------------------------------

int KxLPRClient_WhiteListSetQueryCallBack(long handle, WhiteListQueryCallBack callback,
                                          void* user) {
    return Forward(handle, kWlist, &M::WhiteListSetQueryCallBack, callback, user);
}

int KxLPRClient_WhiteListLoadVehicle(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions) {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, conditions);
}

int KxLPRClient_WhiteListLoadRow(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions) {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, conditions);
}

int KxLPRClient_WhiteListQueryVehicleByPlate(long handle, const char* plate) {
    // The text must fit the constraint's value with its NUL.
    if (plate == nullptr)
        return -1;
    KX_LPR_WLIST_SEARCH_CONSTRAINT constraint;
    const size_t length = strnlen(plate, sizeof(constraint.value));
    if (length >= sizeof(constraint.value))
        return -1;
    std::memset(&constraint, 0, sizeof(constraint));
    std::memcpy(constraint.key, KXLPRC_WLIST_COL_LP, sizeof(KXLPRC_WLIST_COL_LP));
    std::memcpy(constraint.value, plate, length);
    KX_LPR_WLIST_SEARCH_WHERE where;
    where.searchType = 0;
    where.constraintCount = 1;
    where.constraints = &constraint;
    KX_LPR_WLIST_LOAD_CONDITIONS conditions;
    conditions.searchWhere = &where;
    conditions.limit = nullptr;
    conditions.sort = nullptr;
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, &conditions);
}

int KxLPRClient_WhiteListGetVehicleCount(long handle, unsigned int* count,
                                         KX_LPR_WLIST_SEARCH_WHERE* where) {
    return Forward(handle, kWlist, &M::WhiteListGetVehicleCount, count, where);
}

int KxLPRClient_WhiteListLoadVehicleByPlateID(long handle, const char* plate) {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByPlateID, plate);
}

int KxLPRClient_WhiteListLoadVehicleByID(long handle, unsigned int id) {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByID, id);
}

int KxLPRClient_WhiteListLoadVehicleByCode(long handle, const char* code) {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByCode, code);
}

int KxLPRClient_WhiteListGetEnumStrings(long handle, const char* column,
                                        KX_LPR_WLIST_ENUM_VALUE* values, int* count) {
    return Forward(handle, kWlist, &M::WhiteListGetEnumStrings, column, values, count);
}

int KxLPRClient_WhiteListImportRows(long handle, unsigned int count, KX_LPR_WLIST_ROW* rows,
                                    KX_LPR_WLIST_IMPORT_RESULT* results) {
    return Forward(handle, kWlist, &M::WhiteListImportRows, count, rows, results);
}

int KxLPRClient_WhiteListInsertVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle) {
    return Forward(handle, kWlist, &M::WhiteListInsertVehicle, vehicle);
}

int KxLPRClient_WhiteListUpdateVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle) {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicle, vehicle);
}

int KxLPRClient_WhiteListUpdateVehicleByID(long handle, KX_LPR_WLIST_VEHICLE* vehicle) {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByID, vehicle);
}

int KxLPRClient_WhiteListUpdateVehicleByCode(long handle, KX_LPR_WLIST_VEHICLE* vehicle) {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByCode, vehicle);
}

int KxLPRClient_WhiteListUpdateVehicleByPlateID(long handle, KX_LPR_WLIST_VEHICLE* vehicle) {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByPlateID, vehicle);
}

int KxLPRClient_WhiteListDeleteVehicle(long handle, const char* plate) {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicle, plate);
}

int KxLPRClient_WhiteListDeleteVehicleByPlateID(long handle, const char* plate) {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByPlateID, plate);
}

int KxLPRClient_WhiteListDeleteVehicleByCode(long handle, const char* code) {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByCode, code);
}

int KxLPRClient_WhiteListDeleteVehicleByID(long handle, unsigned int id) {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByID, id);
}

int KxLPRClient_WhiteListClearCustomersAndVehicles(long handle) {
    return Forward(handle, kWlist, &M::WhiteListClearCustomersAndVehicles);
}
