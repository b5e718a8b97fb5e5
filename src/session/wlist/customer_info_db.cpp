/*
 * Builds the SQL text for the vehicle tables, sends it through the inherited DBAM calls and turns
 * result rows into records. The schema and enumeration texts have to be loaded first: the column
 * filters, the searches and the column lists read the caches that get_data_type_info and
 * get_common_data_map fill. A caller's record or search term is filtered against those caches,
 * joined into a statement, size-checked and executed, and the CDBQuery that comes back is owned
 * and read here. Failures travel as ret_t, where parse_db_ret separates a lost connection, which
 * ends a longer operation at once, from a refusal.
 */
#include "session/wlist/customer_info_db.h"

#include <algorithm>
#include <memory>

#include "session/wlist/sql_text.h"
#include "session/wlist/white_list_convert.h"

namespace kxsdk {
namespace wlist {

namespace {

// Columns the code names itself, so IsKnownColumn accepts these four even when the schema table
// does not list them.
const char kCustomerId[] = "CustomerID";
const char kKeyIndex[] = "keyIndex";
const char kPlateId[] = "PlateID";
const char kVehicleCode[] = "VehicleCode";

// An empty value is NULL in value lists and SET terms.
std::string Value(const tstring& text) {
    return text.empty() ? std::string("NULL") : SqlLiteral(text);
}

// Unlike Value, an empty or null text becomes an empty literal here, because these texts go into
// where clauses and "= NULL" matches no row in SQL.
std::string Text(const char* text) {
    return SqlLiteral(text != nullptr ? text : "");
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// A missing column and an empty one look the same to the caller, so one empty() test covers both.
tstring ValueOf(const data_info_t& info, const char* name) {
    auto it = info.values.find(name);
    return it == info.values.end() ? tstring() : it->second;
}

// The default err of 0 keeps a refusal from being taken for a lost connection by parse_db_ret.
ret_t Refused(int err = 0) {
    ret_t r;
    r.err = err;
    return r;
}

}  // namespace

// ---- schema cache -----------------------------------------------------------------

void CDbCommonData::RebuildSets() {
    // The set holds pointers into data_type_map, so it has to be rebuilt after that map is
    // assigned and before the set is read again. It is ordered by ShowIndex, so changing that
    // field of an entry in place would break the order.
    data_type_set.clear();
    for (const auto& entry : data_type_map) {
        const int category = entry.second.DataTypeCategory;
        if (category == 0 || category == 1)
            data_type_set.insert(&entry.second);
    }
}

std::map<int, std::set<tstring>> CDbCommonData::GetVehicleKeys() const {
    std::set<tstring> names;
    for (const data_type_info_t* info : data_type_set)
        if (info->DataTypeCategory == 1)
            names.insert(info->DataType);
    // Added without asking the schema, so before a schema load the result is just these two names.
    names.insert(kCustomerId);
    names.insert(kKeyIndex);
    return {{1, names}};
}

bool customer_info_db::IsIdentifier(const std::string& name) {
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit may not lead: "a1" passes and "1a" is refused. The ranges are plain ASCII, so
        // the locale has no say.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

ret_t customer_info_db::open(const tstring& host, int port, const tstring& user,
                             const tstring& password, const tstring& database) {
    return Open(host, port, user, password, database);
}

void customer_info_db::close() {
    Close();
}

bool customer_info_db::isOpen() const {
    return IsOpen();
}

bool customer_info_db::parse_db_ret(const ret_t& ret) {
    return !ret.ok && ret.err == kConnectionLost;
}

ret_t customer_info_db::Query(const std::string& statement, CDBQuery** result) {
    // The length is taken before DBAM converts the text to UTF-8, so the bytes sent can be more.
    // On refusal result is left as it was, which is why callers start with a null pointer.
    if (statement.size() > kMaxStatement)
        return Refused();
    return ExecuteQuery(statement, result);
}

ret_t customer_info_db::NonQuery(const std::string& statement) {
    if (statement.size() > kMaxStatement)
        return Refused();
    return ExecuteNonQuery(statement);
}

// Rows are added to what map already holds, and the whole of it then becomes the cache. A caller
// may pass data_type_map itself.
ret_t customer_info_db::get_data_type_info(std::map<tstring, data_type_info_t>& map) {
    CDBQuery* raw = nullptr;
    ret_t r = Query("SELECT * FROM tabdatatypeinfo order by ShowIndex", &raw);
    if (!r.ok)
        return r;
    // Takes ownership of the result, so the early exits below release it too.
    std::unique_ptr<CDBQuery> q(raw);
    int read = 0;
    while (q->next()) {
        data_type_info_t info;
        std::string name, display;
        // This fails when a text does not convert; a column that is absent or empty reads as an
        // empty text, which IsIdentifier then refuses for the name.
        if (!get_string_from_res("DataType", *q, name) ||
            !get_string_from_res("DataTypeName", *q, display))
            continue;
        // Column names go into statements as they are: only plain identifiers.
        if (!IsIdentifier(name))
            continue;
        info.DataType = name;
        info.DataTypeName = display;
        get_int_from_res("ShowIndex", *q, info.ShowIndex);
        get_int_from_res("Enable", *q, info.Enable);
        get_int_from_res("DataTypeCategory", *q, info.DataTypeCategory);
        get_int_from_res("ShowList", *q, info.ShowList);
        get_int_from_res("Type", *q, info.Type);
        get_int_from_res("DefaultNull", *q, info.DefaultNull);
        get_int_from_res("ReadOnly", *q, info.ReadOnly);
        map[info.DataType] = info;
        // The category is kept in a map of its own, which is what CategoryOf reads when a record
        // is filtered.
        data_type_category_map[info.DataType] = info.DataTypeCategory;
        ++read;
    }
    // Without a usable row the cached schema stays as it was. Otherwise the assignment comes
    // before RebuildSets, since it can free the entries that the set still points to.
    if (read > 0) {
        if (&map != &data_type_map)
            data_type_map = map;
        RebuildSets();
    }
    // An empty table gives ok false with err 0, so it is not mistaken for a lost connection.
    r.ok = read > 0;
    r.err = 0;
    return r;
}

ret_t customer_info_db::get_common_data_map(
    std::map<tstring, std::vector<std::pair<int, tstring>>>& map) {
    CDBQuery* raw = nullptr;
    ret_t r = Query("SELECT * FROM tabcommondatainfo", &raw);
    if (!r.ok)
        return r;
    std::unique_ptr<CDBQuery> q(raw);
    int read = 0;
    while (q->next()) {
        int id = 0;
        std::string type, text;
        if (!get_string_from_res("DataType", *q, type) || !get_string_from_res("Value", *q, text))
            continue;
        get_int_from_res("ValueID", *q, id);
        // Several texts share one type, so pairs are appended; loading again into a filled map
        // repeats them.
        map[type].emplace_back(id, text);
        ++read;
    }
    if (read > 0) {
        if (&map != &common_data_map)
            common_data_map = map;
        RebuildSets();
    }
    r.ok = read > 0;
    r.err = 0;
    return r;
}

// An unknown column reports category 0 and therefore fails the category 1 test in IsVehicleColumn.
int customer_info_db::CategoryOf(const tstring& name) const {
    auto it = data_type_category_map.find(name);
    return it == data_type_category_map.end() ? 0 : it->second;
}

bool customer_info_db::IsReadOnly(const tstring& name) const {
    auto it = data_type_map.find(name);
    return it != data_type_map.end() && it->second.ReadOnly == 1;
}

bool customer_info_db::IsVehicleColumn(const tstring& name) const {
    return name == kCustomerId || CategoryOf(name) == 1;
}

bool customer_info_db::IsKnownColumn(const tstring& name) const {
    if (!IsIdentifier(name))
        return false;
    return data_type_map.count(name) != 0 || name == kKeyIndex || name == kPlateId ||
           name == kCustomerId || name == kVehicleCode;
}

// ---- one vehicle -------------------------------------------------------------------

ret_t customer_info_db::find_plateID(const char* plate, int& customer) {
    // ok is false both when the search fails and when no row has the plate; parse_db_ret tells a
    // lost connection from the rest. customer is written when a row was found.
    CDBQuery* raw = nullptr;
    ret_t r = Query(
        "select CustomerID from tabvehicleinfo where PlateID = " + Text(plate) + " limit 1", &raw);
    if (!r.ok)
        return r;
    std::unique_ptr<CDBQuery> q(raw);
    r.ok = q->next();
    if (r.ok)
        get_int_from_res(kCustomerId, *q, customer);
    return r;
}

ret_t customer_info_db::LoadOneVehicle(const std::string& statement, vehicle_info_t& vehicle) {
    CDBQuery* raw = nullptr;
    ret_t r = Query(statement, &raw);
    if (!r.ok)
        return r;
    std::unique_ptr<CDBQuery> q(raw);
    // The keys come from the schema cache, so a vehicle gets the category 1 columns plus
    // CustomerID and keyIndex, whatever else "select *" returns.
    const std::set<tstring> keys = GetVehicleKeys()[1];
    bool read = false;
    while (q->next()) {
        get_int_from_res(kCustomerId, *q, vehicle.id);
        // With several matching rows the later one overwrites the earlier. A text that does not
        // convert ends the load with vehicle partly filled.
        for (const tstring& key : keys) {
            std::string text;
            if (!get_string_from_res(key, *q, text))
                return Refused();
            vehicle.values[key] = text;
        }
        read = true;
    }
    r.ok = read;
    return r;
}

ret_t customer_info_db::load_vehicle_by_id(int id, vehicle_info_t& vehicle) {
    // The id searched for is keyIndex, while vehicle.id receives CustomerID from the row; the two
    // are different numbers.
    return LoadOneVehicle(
        "select * from tabvehicleinfo where keyIndex = '" + std::to_string(id) + "'", vehicle);
}

ret_t customer_info_db::load_vehicle_by_code(const char* code, vehicle_info_t& vehicle) {
    return LoadOneVehicle("select * from tabvehicleinfo where VehicleCode = " + Text(code),
                          vehicle);
}

ret_t customer_info_db::load_vehicle_by_plateID(const char* plate, vehicle_info_t& vehicle) {
    return LoadOneVehicle("select * from tabvehicleinfo where PlateID = " + Text(plate), vehicle);
}

// Changes the caller's record: CustomerID in its values is overwritten from vehicle.id before the
// statement is built.
ret_t customer_info_db::insert_vehicleinfo(vehicle_info_t& vehicle, bool check) {
    const tstring plate = ValueOf(vehicle, kPlateId);
    if (plate.empty())
        return Refused();
    if (check) {
        int owner = -1;
        const ret_t found = find_plateID(plate.c_str(), owner);
        // A lost connection is passed on as it is, while a search that found no row is the wanted
        // case and leads on to the insert.
        if (parse_db_ret(found))
            return found;
        if (found.ok)
            return Refused(kPlateAlreadyStored);
    }
    tstring id;
    id.from_int(vehicle.id);
    vehicle.values[kCustomerId] = id;
    std::vector<std::string> columns, values;
    // Values of columns outside category 1, CustomerID excepted, are dropped without an error.
    for (const auto& entry : vehicle.values) {
        if (!IsVehicleColumn(entry.first))
            continue;
        columns.push_back(entry.first);
        // Pushed in step with the column name, so both lists keep the same order and length.
        values.push_back(Value(entry.second));
    }
    return NonQuery("insert into tabvehicleinfo (" + Join(columns, ", ") + ") values (" +
                    Join(values, ", ") + ")");
}

// Applies the same column filter as the insert, so an update cannot name a column the insert would
// leave out.
std::string customer_info_db::SetList(const vehicle_info_t& vehicle, const char* skip,
                                      bool skip_read_only) const {
    std::vector<std::string> terms;
    for (const auto& entry : vehicle.values) {
        if (!IsVehicleColumn(entry.first))
            continue;
        if (skip != nullptr && entry.first == skip)
            continue;
        if (skip_read_only && IsReadOnly(entry.first))
            continue;
        terms.push_back(entry.first + " = " + Value(entry.second));
    }
    return Join(terms, ", ");
}

ret_t customer_info_db::Update(vehicle_info_t& vehicle, const char* key, const char* skip,
                               bool skip_read_only) {
    const std::string set = SetList(vehicle, skip, skip_read_only);
    // With no column left to change there would be nothing after "set" and the statement would not
    // parse, so this counts as done and nothing is sent.
    if (set.empty()) {
        ret_t r;
        r.ok = true;
        return r;
    }
    // The key value uses SqlLiteral and not Value, because a comparison with NULL would match no
    // row.
    return NonQuery("update tabvehicleinfo set " + set + " where " + key + " = " +
                    SqlLiteral(ValueOf(vehicle, key)));
}

ret_t customer_info_db::update_vehicleinfo_by_id(vehicle_info_t& vehicle) {
    // The key column is not skipped here and read-only columns are written as well, unlike in the
    // two updates below.
    return Update(vehicle, kKeyIndex, nullptr, false);
}

ret_t customer_info_db::update_vehicleinfo_by_plateID(vehicle_info_t& vehicle) {
    // The plate selects the row, so it is left out of the SET list, as are columns the schema
    // marks read-only.
    return Update(vehicle, kPlateId, kPlateId, true);
}

ret_t customer_info_db::update_vehicleinfo_by_code(vehicle_info_t& vehicle) {
    return Update(vehicle, kVehicleCode, kVehicleCode, true);
}

ret_t customer_info_db::delete_vehicleinfo_by_id(int id) {
    // SQLite compares column names without regard to case, so KeyIndex is the same column as
    // keyIndex elsewhere.
    return NonQuery("DELETE FROM tabvehicleinfo where KeyIndex = '" + std::to_string(id) + "'");
}

ret_t customer_info_db::delete_vehicleinfo_by_plateID(const char* plate) {
    return NonQuery("delete from tabvehicleinfo where PlateID = " + Text(plate));
}

ret_t customer_info_db::delete_vehicleinfo_by_code(const char* code) {
    return NonQuery("delete from tabvehicleinfo where VehicleCode = " + Text(code));
}

ret_t customer_info_db::delete_all_rows() {
    const ret_t vehicles = NonQuery("DELETE FROM tabvehicleinfo");
    // Only a lost connection stops here. After another failure the second table is still emptied,
    // and the combined ok below stays false.
    if (parse_db_ret(vehicles))
        return vehicles;
    ret_t customers = NonQuery("DELETE FROM tabcustomerinfo");
    customers.ok = vehicles.ok && customers.ok;
    return customers;
}

// ---- many vehicles ------------------------------------------------------------------

bool customer_info_db::get_search_constraints(SEARCH_TYPE type,
                                              const std::vector<search_constraint_t>& c,
                                              tstring& condition) {
    condition.clear();
    // Type 0 searches for contained text and joins the terms with "or"; other types compare whole
    // values and join with "and".
    const bool fuzzy = type == 0;
    std::vector<std::string> terms;
    for (const search_constraint_t& one : c) {
        if (!IsKnownColumn(one.key))
            return false;
        auto definition = data_type_map.find(one.key);
        // A column without a schema entry, such as keyIndex when it is not listed, is compared by
        // its text like an ordinary column.
        if (definition == data_type_map.end() || definition->second.Type != 1) {
            terms.push_back(fuzzy ? SqlContains(one.key, one.value)
                                  : one.key + " = " + SqlLiteral(one.value));
            continue;
        }
        // An enumeration column stores ids: the values whose texts contain the
        // text, each compared whole.
        auto texts = common_data_map.find(one.key);
        if (texts == common_data_map.end())
            continue;
        std::vector<std::string> ids;
        for (const auto& pair : texts->second)
            if (pair.second.find(one.value) != std::string::npos)
                ids.push_back(one.key + " = " + std::to_string(pair.first));
        if (ids.empty())
            continue;
        // With 1 "red", 2 "dark red" and 3 "blue", a search for "red" in column Color gives
        // "(Color = 1 or Color = 2)". The brackets keep the "or" together when terms are joined
        // with "and".
        terms.push_back(ids.size() == 1 ? ids[0] : "(" + Join(ids, " or ") + ")");
    }
    if (!terms.empty())
        condition = " where " + Join(terms, fuzzy ? " or " : " and ");
    return true;
}

ret_t customer_info_db::get_vehicle_count(int& count, SEARCH_TYPE type,
                                          const std::vector<search_constraint_t>& c) {
    tstring condition;
    if (!get_search_constraints(type, c, condition))
        return Refused();
    CDBQuery* raw = nullptr;
    // The alias gives the count a column name to read it back by. The condition brings its own
    // leading blank.
    ret_t r = Query("select count(*) as num from tabvehicleinfo" + condition, &raw);
    if (!r.ok)
        return r;
    std::unique_ptr<CDBQuery> q(raw);
    r.ok = q->next();
    if (r.ok)
        get_int_from_res("num", *q, count);
    return r;
}

ret_t customer_info_db::load_vehicle(std::vector<vehicle_info_t>& out, const limit_t& limit,
                                     SEARCH_TYPE type, const std::vector<search_constraint_t>& c,
                                     const sort_t& sort) {
    if (!limit.valid)
        return Refused();
    tstring condition;
    if (!get_search_constraints(type, c, condition))
        return Refused();
    // Columns are named one by one rather than with "*", and the same list reads the rows back
    // below.
    std::set<tstring> columns = GetVehicleKeys()[1];
    columns.insert(kPlateId);
    columns.insert(kCustomerId);
    std::string order = " order by keyIndex asc";
    if (!sort.second.empty()) {
        if (!IsKnownColumn(sort.second))
            return Refused();
        order = " order by " + sort.second + (sort.first == 1 ? " asc" : " desc");
    }
    // Type 0 asks for one row and type 2 for a page: start 20 and count 10 give " limit 20, 10",
    // which skips 20 rows and returns up to 10. Another type leaves the range empty, so the result
    // is not limited.
    std::string range;
    if (limit.type == 0)
        range = " limit 1";
    else if (limit.type == 2)
        range = " limit " + std::to_string(limit.start) + ", " + std::to_string(limit.count);
    const std::vector<std::string> names(columns.begin(), columns.end());
    CDBQuery* raw = nullptr;
    ret_t r = Query(
        "select " + Join(names, ", ") + " from tabvehicleinfo" + condition + order + range, &raw);
    if (!r.ok)
        return r;
    std::unique_ptr<CDBQuery> q(raw);
    bool appended = false;
    while (q->next()) {
        vehicle_info_t vehicle;
        get_int_from_res(kCustomerId, *q, vehicle.id);
        // A text that does not convert ends the load as refused; the vehicles appended before it
        // stay in out.
        for (const std::string& name : names) {
            std::string text;
            if (!get_string_from_res(name, *q, text))
                return Refused();
            vehicle.values[name] = text;
        }
        out.push_back(vehicle);
        appended = true;
    }
    // A search or page without rows reports ok false, so callers cannot read ok as "the query
    // ran".
    r.ok = appended;
    return r;
}

tstring customer_info_db::get_vehicleinfo_key(const data_info_t& record) const {
    if (ValueOf(record, kPlateId).empty())
        return "0";
    std::vector<std::string> names;
    for (const auto& entry : record.values)
        if (IsVehicleColumn(entry.first))
            names.push_back(entry.first);
    return Join(names, ",");
}

ret_t customer_info_db::insert_vehicle_from_rang(const KX_LPR_WLIST_ROW* rows,
                                                 KX_LPR_WLIST_IMPORT_RESULT* /*results*/, int first,
                                                 int end) {
    // The range is half open: end is the row after the last one.
    if (rows == nullptr || first >= end)
        return Refused();
    std::vector<data_info_t> records;
    bool refused = false;
    for (int i = first; i < end; ++i) {
        if (rows[i].vehicle == nullptr)
            return Refused();  // nothing of this chunk is sent
        // A fresh record per row: nothing of the previous row carries over.
        data_info_t record;
        vehicle_info_from_KX_LPR_WLIST_VEHICLE(record, rows[i].vehicle);
        if (ValueOf(record, kPlateId).empty()) {
            refused = true;  // refused alone; the other rows are stored
            continue;
        }
        // As the single insert stores it: an owner-less vehicle gets -1, so
        // every row has the same columns.
        if (record.values.count(kCustomerId) == 0)
            record.values[kCustomerId] = "-1";
        records.push_back(record);
    }
    if (records.empty())
        return Refused(kImportRowWithoutPlate);
    // The first accepted row decides the columns for the whole statement. The names below are
    // collected with the same walk and filter, so values line up with this list; change both
    // together.
    const tstring columns = get_vehicleinfo_key(records[0]);
    std::vector<std::string> names;
    for (const auto& entry : records[0].values)
        if (IsVehicleColumn(entry.first))
            names.push_back(entry.first);
    std::string statement =
        "BEGIN TRANSACTION;INSERT OR REPLACE INTO tabvehicleinfo (" + columns + ") values ";
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<std::string> values;
        // A column this row does not have gives an empty text and so NULL; a column missing from
        // the first row is not stored for this one.
        for (const std::string& name : names)
            values.push_back(Value(ValueOf(records[i], name.c_str())));
        statement += (i == 0 ? "(" : ",(") + Join(values, ",") + ")";
    }
    statement += ";END TRANSACTION";
    ret_t r = ExecuteNonQuery(statement);  // built to any length
    // The accepted rows are stored by now; the error still tells the caller that at least one row
    // had no plate.
    if (r.ok && refused)
        return Refused(kImportRowWithoutPlate);
    return r;
}

ret_t customer_info_db::insert_vehicles(unsigned int count, const KX_LPR_WLIST_ROW* rows,
                                        KX_LPR_WLIST_IMPORT_RESULT* results) {
    if (count == 0 || rows == nullptr)
        return Refused();
    ret_t result;
    bool failed = false;
    // 650 rows go out as 0 to 300, 300 to 600 and 600 to 650, one statement for each range.
    for (unsigned int first = 0; first < count; first += kImportChunk) {
        const unsigned int end = std::min(count, first + static_cast<unsigned int>(kImportChunk));
        const ret_t r =
            insert_vehicle_from_rang(rows, results, static_cast<int>(first), static_cast<int>(end));
        // A lost connection ends the import at once and is reported even when an earlier chunk
        // failed for another reason. Chunks already sent stay stored.
        if (parse_db_ret(r))
            return r;
        // Any failed chunk fails the import; the first failure is reported.
        if (!r.ok && !failed) {
            failed = true;
            result = r;
        }
        // Without a failure the result is that of the last chunk.
        if (!failed)
            result = r;
    }
    return result;
}

}  // namespace wlist
}  // namespace kxsdk
