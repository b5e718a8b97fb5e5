// The white list and the stored plate records of an LPR camera: thin entries
// over the session's white-list module.
#include <cstring>

#include "KxLPRSDK.h"
#include "common/exception_guard.h"
#include "core/forward.h"
#include "session/base_white_list_moudle.h"

using kxsdk::core::Forward;
using kxsdk::session::BaseDevice;
using kxsdk::session::BaseWhiteListMoudle;

namespace {

// The getter shared by the forwarding entries of this file. Together with the alias M it reduces
// an entry to its method and arguments, which makes the method pointer the one part to check when
// adding an entry by copying another.
constexpr auto kWlist = &BaseDevice::GetBaseWhiteListMoudle;
using M = BaseWhiteListMoudle;

}  // namespace

// ---- stored plate records ----------------------------------------------------

int KxLPRClient_SetQueryPlateCallBack(long handle, PlateInfoCallBack callback, void* user) try {
    // The query entries below take neither a callback nor an output buffer for records; the
    // callback is set apart from them, through this call. The user pointer travels with it, so
    // whatever it points to should outlive the registration.
    return Forward(handle, kWlist, &M::SetQueryPlateCallBack, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_SetOfflinePlateInfoCallBack(long handle, PlateInfoCallBack callback, void* user,
                                            int image_flag) try {
    return Forward(handle, kWlist, &M::SetOfflinePlateInfoCallBack, callback, user, image_flag);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryPlateRecordByID(long handle, int id) try {
    // The integer is all that this call itself hands back; there is no parameter through which a
    // record could be returned.
    return Forward(handle, kWlist, &M::QueryPlateRecordByID, id);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryRecordByTimeAndPlate(long handle, const char* begin, const char* end,
                                          const char* plate) try {
    return Forward(handle, kWlist, &M::QueryRecordByTimeAndPlate, begin, end, plate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryCountByTimeAndPlate(long handle, const char* begin, const char* end,
                                         const char* plate) try {
    // Callers read the result as a count: without a session there are none.
    const std::shared_ptr<BaseDevice> device = kxsdk::core::FindConnected(handle);
    // Both lookups are written out here, not left to Forward, so that a missing device and a
    // missing module can each give 0. The handler passes 0 as its fallback for the same reason: a
    // caller that loops up to the result must not meet -1.
    if (!device)
        return 0;
    const std::shared_ptr<M> module = device->GetBaseWhiteListMoudle();
    if (!module)
        return 0;
    return module->QueryCountByTimeAndPlate(begin, end, plate);
} catch (...) {
    return common::Escaped(__func__, 0);
}

int KxLPRClient_QueryPageRecordByTimeAndPlate(long handle, const char* begin, const char* end,
                                              const char* plate, int first_row, int end_row) try {
    // Both row numbers are passed on as given, without reordering or clamping, so the caller is
    // responsible for a sensible range.
    return Forward(handle, kWlist, &M::QueryPageRecordByTimeAndPlate, begin, end, plate, first_row,
                   end_row);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryOfflineCountByTime(long handle, const char* begin, const char* end) try {
    // Unlike QueryCountByTimeAndPlate, the fallback here is -1, so a caller must test for a
    // negative result before using it as a count.
    return Forward(handle, kWlist, &M::QueryOfflineCountByTime, begin, end);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryPageOfflineRecordByTime(long handle, const char* begin, const char* end,
                                             int first_row, int end_row) try {
    return Forward(handle, kWlist, &M::QueryPageOfflineRecordByTime, begin, end, first_row,
                   end_row);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_QueryNearestCountRecord(long handle, int count) try {
    return Forward(handle, kWlist, &M::QueryNearestCountRecord, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// ---- white list ----------------------------------------------------------------

int KxLPRClient_WhiteListSetQueryCallBack(long handle, WhiteListQueryCallBack callback,
                                          void* user) try {
    return Forward(handle, kWlist, &M::WhiteListSetQueryCallBack, callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListLoadVehicle(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions) try {
    // The conditions structure holds pointers to further structures, as the plate query below
    // shows, so everything it refers to must stay valid during the call as well.
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, conditions);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListLoadRow(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions) try {
    // Loading rows is the same operation as loading vehicles: both entries call
    // WhiteListLoadVehicle, so a change to that method affects both, and the plate query below
    // too.
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, conditions);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListQueryVehicleByPlate(long handle, const char* plate) try {
    // The text must fit the constraint's value with its NUL.
    if (plate == nullptr)
        return -1;
    // Left uninitialised until the length is known; the sizeof below reads only the type, not the
    // content.
    KX_LPR_WLIST_SEARCH_CONSTRAINT constraint;
    // strnlen looks at no more bytes than the field holds, so an overlong plate is not scanned to
    // its end. A result equal to the field size means that no NUL was found within it. For a field
    // of N bytes, N - 1 characters are accepted and N are refused; nothing is cut short silently.
    const size_t length = strnlen(plate, sizeof(constraint.value));
    if (length >= sizeof(constraint.value))
        return -1;
    // Clearing the whole structure supplies the NUL after the plate, because the copy below moves
    // only the characters. It also keeps stray stack bytes out of the unused parts.
    std::memset(&constraint, 0, sizeof(constraint));
    std::memcpy(constraint.key, KXLPRC_WLIST_COL_LP, sizeof(KXLPRC_WLIST_COL_LP));
    std::memcpy(constraint.value, plate, length);
    // One constraint on the plate column, wrapped in a search, wrapped in the load conditions. All
    // three live in this stack frame and point to each other, so they are valid only until the
    // forwarded call returns; a module that kept the pointer for later would read dead memory.
    KX_LPR_WLIST_SEARCH_WHERE where;
    where.searchType = 0;
    where.constraintCount = 1;
    where.constraints = &constraint;
    KX_LPR_WLIST_LOAD_CONDITIONS conditions;
    conditions.searchWhere = &where;
    // Set to null explicitly: the structure is not cleared beforehand, so a field left out here
    // would hold an indeterminate pointer.
    conditions.limit = nullptr;
    conditions.sort = nullptr;
    return Forward(handle, kWlist, &M::WhiteListLoadVehicle, &conditions);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListGetVehicleCount(long handle, unsigned int* count,
                                         KX_LPR_WLIST_SEARCH_WHERE* where) try {
    // The number comes back through the pointer and the return value is separate from it, whereas
    // QueryCountByTimeAndPlate returns the count itself.
    return Forward(handle, kWlist, &M::WhiteListGetVehicleCount, count, where);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListLoadVehicleByPlateID(long handle, const char* plate) try {
    // Uses the module's own lookup by plate ID. It does not build a search as
    // WhiteListQueryVehicleByPlate does, so the length check there does not apply here.
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByPlateID, plate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListLoadVehicleByID(long handle, unsigned int id) try {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByID, id);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListLoadVehicleByCode(long handle, const char* code) try {
    return Forward(handle, kWlist, &M::WhiteListLoadVehicleByCode, code);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListGetEnumStrings(long handle, const char* column,
                                        KX_LPR_WLIST_ENUM_VALUE* values, int* count) try {
    return Forward(handle, kWlist, &M::WhiteListGetEnumStrings, column, values, count);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListImportRows(long handle, unsigned int count, KX_LPR_WLIST_ROW* rows,
                                    KX_LPR_WLIST_IMPORT_RESULT* results) try {
    // One count travels with both arrays, so a smaller capacity for the results cannot be
    // expressed. A caller should provide room for as many results as rows.
    return Forward(handle, kWlist, &M::WhiteListImportRows, count, rows, results);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListInsertVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle) try {
    return Forward(handle, kWlist, &M::WhiteListInsertVehicle, vehicle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListUpdateVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle) try {
    // The four update entries take the same vehicle structure, and only the method pointer decides
    // which of its fields selects the entry. Since the signatures match, a mixed-up pointer would
    // compile and update by the wrong key.
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicle, vehicle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListUpdateVehicleByID(long handle, KX_LPR_WLIST_VEHICLE* vehicle) try {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByID, vehicle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListUpdateVehicleByCode(long handle, KX_LPR_WLIST_VEHICLE* vehicle) try {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByCode, vehicle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListUpdateVehicleByPlateID(long handle, KX_LPR_WLIST_VEHICLE* vehicle) try {
    return Forward(handle, kWlist, &M::WhiteListUpdateVehicleByPlateID, vehicle);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListDeleteVehicle(long handle, const char* plate) try {
    // The same care is needed with the deletes: plate, plate ID and code are all plain text to the
    // compiler, so it cannot tell these three methods apart. Only the delete by numeric ID has a
    // different parameter type.
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicle, plate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListDeleteVehicleByPlateID(long handle, const char* plate) try {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByPlateID, plate);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListDeleteVehicleByCode(long handle, const char* code) try {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByCode, code);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListDeleteVehicleByID(long handle, unsigned int id) try {
    return Forward(handle, kWlist, &M::WhiteListDeleteVehicleByID, id);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_WhiteListClearCustomersAndVehicles(long handle) try {
    // The handle is the only input: there is no filter to narrow what is cleared.
    return Forward(handle, kWlist, &M::WhiteListClearCustomersAndVehicles);
} catch (...) {
    return common::Escaped(__func__, -1);
}

// ---- customers, rows, disconnect plates, open authorisation ----------------------
// No operation stands behind these: they look at nothing and send nothing.

int KxLPRClient_WhiteListGetCustomerCount(long, unsigned int*, KX_LPR_WLIST_SEARCH_WHERE*) {
    // The count is not written, so the caller's variable keeps its earlier value; the -1 is the
    // only sign of that. The unnamed parameters keep the exported signature without
    // unused-parameter warnings.
    return -1;
}
int KxLPRClient_WhiteListLoadCustomer(long, KX_LPR_WLIST_LOAD_CONDITIONS*) {
    return -1;
}
int KxLPRClient_WhiteListLoadCustomerByID(long, unsigned int) {
    return -1;
}
int KxLPRClient_WhiteListLoadCustomerByCode(long, const char*) {
    return -1;
}
int KxLPRClient_WhiteListLoadCustomersByName(long, const char*) {
    return -1;
}
int KxLPRClient_WhiteListLoadCustomerVehicles(long, unsigned int) {
    return -1;
}
int KxLPRClient_WhiteListInsertCustomer(long, KX_LPR_WLIST_CUSTOMER*) {
    return -1;
}
int KxLPRClient_WhiteListUpdateCustomer(long, KX_LPR_WLIST_CUSTOMER*) {
    return -1;
}
int KxLPRClient_WhiteListUpdateCustomerByID(long, KX_LPR_WLIST_CUSTOMER*) {
    return -1;
}
int KxLPRClient_WhiteListUpdateCustomerByCode(long, KX_LPR_WLIST_CUSTOMER*) {
    return -1;
}
int KxLPRClient_WhiteListDeleteCustomer(long, const char*) {
    return -1;
}
int KxLPRClient_WhiteListDeleteCustomerByID(long, unsigned int) {
    return -1;
}
int KxLPRClient_WhiteListDeleteCustomerByCode(long, const char*) {
    return -1;
}
// Answers -1 without touching any vehicle, while WhiteListClearCustomersAndVehicles above does
// reach the module.
int KxLPRClient_WhiteListDeleteCustomerAndVehiclesByCustomerID(long, unsigned int) {
    return -1;
}
int KxLPRClient_WhiteListDeleteVehicleByCustomerID(long, unsigned int) {
    return -1;
}
int KxLPRClient_WhiteListGetRowCount(long, unsigned int*, KX_LPR_WLIST_SEARCH_WHERE*) {
    return -1;
}
// The callback is not stored, so registering it here never leads to a call.
int KxLPRClient_SetDisconnectPlatesCallBack(long, PlateInfoCallBack, void*) {
    return -1;
}
int KxLPRClient_LoadDisconnectPlates(long) {
    return -1;
}
int KxLPRClient_OpenAuth(const char*, int, const char*, const char*) {
    return -1;
}
// Returns 0 where its neighbours return -1, and leaves the output buffer untouched, so the result
// does not mean that a version was written.
int KxLPRClient_GetUpdateFileVersion(const char*, char*, int) {
    return 0;
}
