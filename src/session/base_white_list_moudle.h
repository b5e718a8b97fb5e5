// White list and stored plate records. Operations 0 to 4 serve the session and the module itself,
// the rest the exported functions. The operations keep their fixed order: implementations and
// callers rely on it.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

// Abstract interface with no data of its own. Virtual functions are laid out in declaration order
// on the common ABIs, so a new operation belongs at the end: put in the middle, it would shift the
// slots after it, and code built against the old header would call the wrong one.
class BaseWhiteListMoudle {
  public:
    BaseWhiteListMoudle() = default;
    // Virtual so that deleting through a base pointer runs the implementation's destructor.
    virtual ~BaseWhiteListMoudle() = default;
    BaseWhiteListMoudle(const BaseWhiteListMoudle&) = delete;
    BaseWhiteListMoudle& operator=(const BaseWhiteListMoudle&) = delete;

    // Counting starts here at 0, past the destructor: AddRecvPlateId is 0, QueryLostPlates is 4,
    // and SetQueryPlateCallBack, at 5, is the first of the exported group.
    virtual int AddRecvPlateId(int id) = 0;
    virtual int DeleteLostPlateId(int id) = 0;
    // The one operation without a result, so a caller gets no failure code from it.
    virtual void LoadLostPlate() = 0;
    virtual int UpdatePlateId() = 0;
    virtual int QueryLostPlates() = 0;
    virtual int SetQueryPlateCallBack(PlateInfoCallBack callback, void* user) = 0;
    virtual int QueryPageRecordByTimeAndPlate(const char* begin, const char* end, const char* plate,
                                              int from, int to) = 0;
    virtual int QueryOfflineCountByTime(const char* begin, const char* end) = 0;
    virtual int QueryPageOfflineRecordByTime(const char* begin, const char* end, int from,
                                             int to) = 0;
    virtual int QueryPlateRecordByID(int id) = 0;
    virtual int QueryRecordByTimeAndPlate(const char* begin, const char* end,
                                          const char* plate) = 0;
    virtual int QueryCountByTimeAndPlate(const char* begin, const char* end, const char* plate) = 0;
    virtual int QueryNearestCountRecord(int count) = 0;
    virtual int WhiteListSetQueryCallBack(WhiteListQueryCallBack callback, void* user) = 0;
    virtual int WhiteListLoadVehicleByPlateID(const char* plate) = 0;
    virtual int WhiteListGetEnumStrings(const char* column, KX_LPR_WLIST_ENUM_VALUE* values,
                                        int* count) = 0;
    virtual int WhiteListLoadVehicleByID(unsigned int id) = 0;
    virtual int WhiteListLoadVehicleByCode(const char* code) = 0;
    // count comes first here but last in WhiteListGetEnumStrings, where it is a signed int.
    virtual int WhiteListGetVehicleCount(unsigned int* count, KX_LPR_WLIST_SEARCH_WHERE* where) = 0;
    virtual int WhiteListLoadVehicle(KX_LPR_WLIST_LOAD_CONDITIONS* conditions) = 0;
    virtual int WhiteListImportRows(unsigned int count, KX_LPR_WLIST_ROW* rows,
                                    KX_LPR_WLIST_IMPORT_RESULT* results) = 0;
    // The four update calls and the insert share one signature, so the compiler cannot catch a
    // mix-up between them.
    virtual int WhiteListUpdateVehicle(KX_LPR_WLIST_VEHICLE* vehicle) = 0;
    virtual int WhiteListUpdateVehicleByID(KX_LPR_WLIST_VEHICLE* vehicle) = 0;
    virtual int WhiteListUpdateVehicleByCode(KX_LPR_WLIST_VEHICLE* vehicle) = 0;
    virtual int WhiteListUpdateVehicleByPlateID(KX_LPR_WLIST_VEHICLE* vehicle) = 0;
    virtual int WhiteListInsertVehicle(KX_LPR_WLIST_VEHICLE* vehicle) = 0;
    // Plate and code are both plain const char*, so passing one where the other is meant still
    // compiles.
    virtual int WhiteListDeleteVehicle(const char* plate) = 0;
    virtual int WhiteListDeleteVehicleByPlateID(const char* plate) = 0;
    virtual int WhiteListDeleteVehicleByCode(const char* code) = 0;
    virtual int WhiteListDeleteVehicleByID(unsigned int id) = 0;
    virtual int WhiteListClearCustomersAndVehicles() = 0;
    virtual int SetOfflinePlateInfoCallBack(PlateInfoCallBack callback, void* user,
                                            int image_flag) = 0;
};

}  // namespace session
}  // namespace kxsdk
