// The camera's stored plate records (table ivs_result of its record database):
// one row type, a query runner that hands each row to a callback, and the
// record queries the service-backed white-list module asks.
#pragma once

#include <string>

#include "session/wlist/netsqliteconnector.h"
#include "session/wlist/time_texts.h"

namespace kxsdk {
namespace wlist {

class CPlateRecordItem {
  public:
    CPlateRecordItem();
    void SetID(int id) {
        id_ = id;
        has_id_ = true;
    }
    // A row without an id column: the record's own id counts.
    void ClearID() {
        id_ = 0;
        has_id_ = false;
    }
    void SetIvsStruct(const char* text);
    void SetIvsPath(const char* text);
    void SetIvsOffline(bool offline) { offline_ = offline; }
    void SetIvsTime(int time) { time_ = time; }
    int GetID() const { return id_; }
    bool HasID() const { return has_id_; }
    const char* GetIvsStruct() const { return ivs_struct_; }
    const char* GetIvsPath() const { return ivs_path_; }
    bool GetIvsOffline() const { return offline_; }
    int GetIvsTime() const { return time_; }

  private:
    int id_;
    bool has_id_;
    char ivs_struct_[512];
    char ivs_path_[256];
    bool offline_;
    int time_;
};

// The item is reused for every row; valid only during the call.
using PlateRecordCallback = void (*)(CPlateRecordItem& item, void* user);

class CPlateRecord : public DBAM {
  public:
    ret_t open(const tstring& host, int port, const tstring& user, const tstring& password,
               const tstring& database);
    void close();
    // ok when the callback was called at least once. answered, when given:
    // the service sent a result (with rows or none), not an error or nothing.
    ret_t Query(const std::string& statement, PlateRecordCallback callback, void* user,
                bool* answered = nullptr);
    int QueryMaxID();
    // The same, telling a failed query (false, max_id untouched) from an empty
    // table (0).
    bool TryQueryMaxID(int& max_id);
    // Column TotalCount of the statement's first row; 0 on any failure.
    int QueryTotalCount(const std::string& statement);
};

class platerecord_interface : public CPlateRecord {
  public:
    // Statements longer than this are refused (ok false, err 0), never cut.
    static constexpr size_t kMaxStatement = 10047;

    // The SQL-service account of the settings; the database name is not sent.
    ret_t OpenDb(const tstring& host, int port);
    void CloseDb();
    // answered: as for Query.
    ret_t QueryByID(PlateRecordCallback callback, void* user, int id, bool* answered = nullptr);
    ret_t QueryByIDS(PlateRecordCallback callback, void* user, const int* ids, int count,
                     bool* answered = nullptr);
    // At most 100 records above id whose time is later than the service's
    // clock less seconds.
    ret_t QueryByStartTimeAndID(PlateRecordCallback callback, void* user, int seconds, int id);
    ret_t QueryNearestByCount(PlateRecordCallback callback, void* user, int count);
    ret_t QueryByTimeAndPlate(PlateRecordCallback callback, void* user, const char* begin,
                              const char* end, const char* plate, int from, int to);
    int QueryCountByTimeAndPlate(const char* begin, const char* end, const char* plate);
    int QueryOfflineCountByTime(const char* begin, const char* end);
    ret_t QueryOfflineByTime(PlateRecordCallback callback, void* user, const char* begin,
                             const char* end, int from, int to);

    // The condition of a search: "where ..." or "" (no caller text: no condition).
    static std::string Condition(const char* begin, const char* end, const char* plate,
                                 bool offline);
};

}  // namespace wlist
}  // namespace kxsdk
