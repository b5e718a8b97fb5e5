/*
 * Connects the public white-list calls to the statement methods inherited from customer_info_db.
 * Caller records are converted on the way in, and loaded vehicles are converted back and passed
 * one by one to wlist_callback before the load returns. OpenDb sets the connected flag, and the
 * loads, the count and the import pass their results through CheckNeedReconnect, which clears it
 * when the connection is lost. GetEnumStrings runs no statement and answers from maps the object
 * holds.
 */
#include "session/wlist/white_list_inferface.h"

#include <algorithm>
#include <cstring>

#include "common/settings.h"
#include "session/wlist/white_list_convert.h"

namespace kxsdk {
namespace wlist {

ret_t WhiteListInferface::OpenDb(const tstring& host, int port) {
    const common::Settings& s = common::settings();
    ret_t r = open(host, port, s.sql_user, s.sql_password, "wlist");
    if (!r.ok)
        return r;
    // This map and the one below end with the call; GetEnumStrings reads data_type_map and
    // common_data_map instead.
    std::map<tstring, data_type_info_t> types;
    r = get_data_type_info(types);
    if (!r.ok)
        return r;
    std::map<tstring, std::vector<std::pair<int, tstring>>> texts;
    r = get_common_data_map(texts);
    // Reached only after the connection and the column types succeeded, so connected means that
    // all three steps worked.
    if (r.ok)
        connected = true;
    return r;
}

// Other errors leave the flag alone, and a good result does not set it again; that takes OpenDb.
// Returning ret unchanged lets callers wrap their return value.
ret_t WhiteListInferface::CheckNeedReconnect(const ret_t& ret) {
    if (ret.err == kConnectionLost)
        connected = false;
    return ret;
}

void WhiteListInferface::Deliver(const vehicle_info_t& vehicle) {
    // Without a callback a load still runs and reports its result, but the vehicles are dropped.
    if (wlist_callback == nullptr)
        return;
    // The record lives on this stack frame, so the callback must copy whatever it wants to keep.
    KX_LPR_WLIST_VEHICLE record;
    vehicle_info_to_KX_LPR_WLIST_VEHICLE(vehicle, &record);
    wlist_callback(KXLPRC_WLIST_CB_TYPE_VEHICLE, &record, nullptr, wlist_user);
}

ret_t WhiteListInferface::LoadVehicleByID(unsigned int id) {
    vehicle_info_t vehicle;
    const ret_t r = load_vehicle_by_id(static_cast<int>(id), vehicle);
    if (r.ok)
        Deliver(vehicle);
    return CheckNeedReconnect(r);
}

ret_t WhiteListInferface::LoadVehicleByCode(const char* code) {
    vehicle_info_t vehicle;
    const ret_t r = load_vehicle_by_code(code, vehicle);
    if (r.ok)
        Deliver(vehicle);
    return CheckNeedReconnect(r);
}

ret_t WhiteListInferface::LoadVehicleByPlateID(const char* plate) {
    vehicle_info_t vehicle;
    const ret_t r = load_vehicle_by_plateID(plate, vehicle);
    if (r.ok)
        Deliver(vehicle);
    return CheckNeedReconnect(r);
}

ret_t WhiteListInferface::LoadVehicle(const KX_LPR_WLIST_LOAD_CONDITIONS* conditions) {
    std::vector<search_constraint_t> constraints;
    SEARCH_TYPE type = 0;
    // conditions itself must not be null, but its searchWhere, limit and sort may be. Without
    // searchWhere the search has type 0 and no constraints.
    if (const KX_LPR_WLIST_SEARCH_WHERE* where = conditions->searchWhere) {
        type = where->searchType;
        search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(
            constraints, where->constraints, where->constraintCount);
    }
    limit_t limit;
    limit_from_KX_LPR_WLIST_LIMIT(limit, conditions->limit);
    sort_t sort;
    sort_type_from_KX_LPR_WLIST_SORT_TYPE(sort, conditions->sort);
    // All rows are collected before the first callback, so a failed load delivers none of them.
    std::vector<vehicle_info_t> vehicles;
    const ret_t r = load_vehicle(vehicles, limit, type, constraints, sort);
    if (r.ok)
        for (const vehicle_info_t& vehicle : vehicles)
            Deliver(vehicle);
    return CheckNeedReconnect(r);
}

// Both pointers must be set, unlike searchWhere in LoadVehicle. On failure *count keeps the
// caller's value.
ret_t WhiteListInferface::GetVehicleCount(unsigned int* count,
                                          const KX_LPR_WLIST_SEARCH_WHERE* where) {
    std::vector<search_constraint_t> constraints;
    search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(constraints, where->constraints,
                                                                    where->constraintCount);
    int n = 0;
    const ret_t r = get_vehicle_count(n, where->searchType, constraints);
    if (r.ok)
        *count = static_cast<unsigned int>(n);
    return CheckNeedReconnect(r);
}

bool WhiteListInferface::GetEnumStrings(const char* column, KX_LPR_WLIST_ENUM_VALUE* values,
                                        int* count) {
    auto definition = data_type_map.find(column);
    if (definition == data_type_map.end() || definition->second.Type != 1)
        return false;
    auto texts = common_data_map.find(column);
    // An enumeration column without texts is a success with no entries, not an unknown column.
    if (texts == common_data_map.end()) {
        *count = 0;
        return true;
    }
    const auto& pairs = texts->second;
    // Checked before anything is written, so a refusal leaves the array and *count alone. The sign
    // is tested first because -1 cast to size_t would pass as a huge capacity.
    if (*count < 0 || static_cast<size_t>(*count) < pairs.size())
        return false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::memset(&values[i], 0, sizeof(values[i]));
        values[i].valueId = pairs[i].first;
        // Leaves the last byte to the zero from memset, so a longer text is cut but still
        // terminated.
        const size_t n = std::min(pairs[i].second.size(), sizeof(values[i].text) - 1);
        std::memcpy(values[i].text, pairs[i].second.data(), n);
    }
    *count = static_cast<int>(pairs.size());
    return true;
}

vehicle_info_t WhiteListInferface::FromPublic(const KX_LPR_WLIST_VEHICLE* vehicle) {
    vehicle_info_t info;
    // The conversion fills only the column values, so the owner's id is set here. vehicle is
    // dereferenced first and must not be null.
    info.id = vehicle->CustomerID;
    vehicle_info_from_KX_LPR_WLIST_VEHICLE(info, vehicle);
    return info;
}

ret_t WhiteListInferface::InsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle) {
    // Changes the caller's record, so an id left over from an earlier load does not go into the
    // insert; the id column gets "-1".
    vehicle->keyIndex = static_cast<uint32_t>(-1);
    vehicle_info_t info = FromPublic(vehicle);
    return insert_vehicleinfo(info, true);
}

ret_t WhiteListInferface::UpdateVehicleByID(const KX_LPR_WLIST_VEHICLE* vehicle) {
    // The whole record is converted, not just changed fields: a Color left at 0 goes in as "0",
    // whereas an empty comment goes in as an empty text. The updates by code and by plate work
    // alike.
    vehicle_info_t info = FromPublic(vehicle);
    return update_vehicleinfo_by_id(info);
}

ret_t WhiteListInferface::UpdateVehicleByCode(const KX_LPR_WLIST_VEHICLE* vehicle) {
    vehicle_info_t info = FromPublic(vehicle);
    return update_vehicleinfo_by_code(info);
}

ret_t WhiteListInferface::UpdateVehicleByPlateID(const KX_LPR_WLIST_VEHICLE* vehicle) {
    vehicle_info_t info = FromPublic(vehicle);
    return update_vehicleinfo_by_plateID(info);
}

ret_t WhiteListInferface::DeleteVehicleByID(unsigned int id) {
    return delete_vehicleinfo_by_id(static_cast<int>(id));
}

ret_t WhiteListInferface::DeleteVehicleByPlateID(const char* plate) {
    return delete_vehicleinfo_by_plateID(plate);
}

ret_t WhiteListInferface::DeleteVehicleByCode(const char* code) {
    return delete_vehicleinfo_by_code(code);
}

ret_t WhiteListInferface::DeleteAllRows() {
    return delete_all_rows();
}

ret_t WhiteListInferface::ImportVehicles(unsigned int count, const KX_LPR_WLIST_ROW* rows,
                                         KX_LPR_WLIST_IMPORT_RESULT* results) {
    // The rows are handed on unconverted, unlike a single insert, and results goes to the same
    // call.
    return CheckNeedReconnect(insert_vehicles(count, rows, results));
}

}  // namespace wlist
}  // namespace kxsdk
