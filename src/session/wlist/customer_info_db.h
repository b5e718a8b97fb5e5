// The statement layer of the camera's white-list database. The database
// describes its own columns (tabdatatypeinfo) and enumeration texts
// (tabcommondatainfo); both are cached and every vehicle statement is built
// from them. Values enter statements only as quote-doubled literals; column
// names only when they are plain identifiers, and a caller's column only when
// the schema or the library knows it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "session/wlist/netsqliteconnector.h"
#include "session/wlist/white_list_records.h"

namespace kxsdk {
namespace wlist {

struct compare_by_id {
    bool operator()(const data_type_info_t* a, const data_type_info_t* b) const {
        return a->ShowIndex < b->ShowIndex;
    }
};

// The schema cache.
class CDbCommonData {
  public:
    // {1: the category-1 columns, CustomerID and keyIndex}.
    std::map<int, std::set<tstring>> GetVehicleKeys() const;

    std::map<tstring, data_type_info_t> data_type_map;
    std::map<tstring, std::vector<std::pair<int, tstring>>> common_data_map;
    // Columns of category 0 or 1, one per ShowIndex (the first in name order).
    std::set<const data_type_info_t*, compare_by_id> data_type_set;

  protected:
    void RebuildSets();
};

class customer_info_db : public DBAM, public CDbCommonData {
  public:
    // Statements longer than this are refused, never cut (the import excepted:
    // it is built to any length).
    static constexpr size_t kMaxStatement = 10047;
    static constexpr int kImportChunk = 300;

    ret_t open(const tstring& host, int port, const tstring& user, const tstring& password,
               const tstring& database);
    void close();
    bool isOpen() const;

    // Schema loads: ok when at least one usable row was read.
    ret_t get_data_type_info(std::map<tstring, data_type_info_t>& map);
    ret_t get_common_data_map(std::map<tstring, std::vector<std::pair<int, tstring>>>& map);
    // ok false with err 2006.
    static bool parse_db_ret(const ret_t& ret);

    // One vehicle.
    ret_t find_plateID(const char* plate, int& customer);
    ret_t load_vehicle_by_id(int id, vehicle_info_t& vehicle);
    ret_t load_vehicle_by_code(const char* code, vehicle_info_t& vehicle);
    ret_t load_vehicle_by_plateID(const char* plate, vehicle_info_t& vehicle);
    ret_t insert_vehicleinfo(vehicle_info_t& vehicle, bool check);
    ret_t update_vehicleinfo_by_id(vehicle_info_t& vehicle);
    ret_t update_vehicleinfo_by_plateID(vehicle_info_t& vehicle);
    ret_t update_vehicleinfo_by_code(vehicle_info_t& vehicle);
    ret_t delete_vehicleinfo_by_id(int id);
    ret_t delete_vehicleinfo_by_plateID(const char* plate);
    ret_t delete_vehicleinfo_by_code(const char* code);
    // Both tables; ok only when both statements succeeded.
    ret_t delete_all_rows();

    // Many vehicles. The condition starts with a blank (" where ..."), empty
    // without a term; false for a caller column that is not known.
    bool get_search_constraints(SEARCH_TYPE type, const std::vector<search_constraint_t>& c,
                                tstring& condition);
    ret_t get_vehicle_count(int& count, SEARCH_TYPE type,
                            const std::vector<search_constraint_t>& c);
    ret_t load_vehicle(std::vector<vehicle_info_t>& out, const limit_t& limit, SEARCH_TYPE type,
                       const std::vector<search_constraint_t>& c, const sort_t& sort);
    // 300 rows per statement, in row order; ok only when every row was stored.
    ret_t insert_vehicles(unsigned int count, const KX_LPR_WLIST_ROW* rows,
                          KX_LPR_WLIST_IMPORT_RESULT* results);
    ret_t insert_vehicle_from_rang(const KX_LPR_WLIST_ROW* rows,
                                   KX_LPR_WLIST_IMPORT_RESULT* results, int first, int end);
    // The column list of a vehicle insert ("0" without a plate).
    tstring get_vehicleinfo_key(const data_info_t& record) const;

    // [A-Za-z_][A-Za-z0-9_]*
    static bool IsIdentifier(const std::string& name);

  private:
    int CategoryOf(const tstring& name) const;
    bool IsReadOnly(const tstring& name) const;
    bool IsVehicleColumn(const tstring& name) const;  // CustomerID or category 1
    // A caller's column: an identifier the schema or the library knows.
    bool IsKnownColumn(const tstring& name) const;
    ret_t Query(const std::string& statement, CDBQuery** result);
    ret_t NonQuery(const std::string& statement);
    ret_t LoadOneVehicle(const std::string& statement, vehicle_info_t& vehicle);
    // "a = 'x', b = NULL" of the chosen columns; skip: a key column left out.
    std::string SetList(const vehicle_info_t& vehicle, const char* skip, bool skip_read_only) const;
    ret_t Update(vehicle_info_t& vehicle, const char* key, const char* skip, bool skip_read_only);

    std::map<tstring, int> data_type_category_map;
};

}  // namespace wlist
}  // namespace kxsdk
