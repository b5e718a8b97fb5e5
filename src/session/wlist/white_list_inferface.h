// The white-list database as the service-backed module sees it: opens it and
// loads its schema, converts the caller's records for each statement and
// hands loaded vehicles to the white-list callback on the calling thread.
#pragma once

#include "KxLPRSDK.h"
#include "session/wlist/customer_info_db.h"

namespace kxsdk {
namespace wlist {

class WhiteListInferface : public customer_info_db {
  public:
    // Connects with the SQL-service account of the settings and loads the
    // schema; a database whose schema tables are empty counts as not opened.
    ret_t OpenDb(const tstring& host, int port);
    void Close() { close(); }
    // Clears connected on a lost connection; gives ret back.
    ret_t CheckNeedReconnect(const ret_t& ret);
    bool IsConnected() const { return connected; }

    ret_t LoadVehicleByID(unsigned int id);
    ret_t LoadVehicleByCode(const char* code);
    ret_t LoadVehicleByPlateID(const char* plate);
    ret_t LoadVehicle(const KX_LPR_WLIST_LOAD_CONDITIONS* conditions);
    ret_t GetVehicleCount(unsigned int* count, const KX_LPR_WLIST_SEARCH_WHERE* where);
    // From the caches of the last OpenDb: false for an unknown or plain column
    // or an array smaller than the texts; *count 0 for no texts.
    bool GetEnumStrings(const char* column, KX_LPR_WLIST_ENUM_VALUE* values, int* count);
    // Sets the record's keyIndex to -1 first, whatever the outcome.
    ret_t InsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle);
    ret_t UpdateVehicleByID(const KX_LPR_WLIST_VEHICLE* vehicle);
    ret_t UpdateVehicleByCode(const KX_LPR_WLIST_VEHICLE* vehicle);
    ret_t UpdateVehicleByPlateID(const KX_LPR_WLIST_VEHICLE* vehicle);
    ret_t DeleteVehicleByID(unsigned int id);
    ret_t DeleteVehicleByPlateID(const char* plate);
    ret_t DeleteVehicleByCode(const char* code);
    ret_t DeleteAllRows();
    ret_t ImportVehicles(unsigned int count, const KX_LPR_WLIST_ROW* rows,
                         KX_LPR_WLIST_IMPORT_RESULT* results);

    // Set by the module under its mutex.
    WhiteListQueryCallBack wlist_callback = nullptr;
    void* wlist_user = nullptr;

  private:
    void Deliver(const vehicle_info_t& vehicle);
    static vehicle_info_t FromPublic(const KX_LPR_WLIST_VEHICLE* vehicle);

    bool connected = false;
};

}  // namespace wlist
}  // namespace kxsdk
