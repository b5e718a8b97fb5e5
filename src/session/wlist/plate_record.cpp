/*
 * Builds the SQL text of the record searches, runs it through DBAM and hands the rows to a
 * callback. The searches assemble a statement from ids, a row range or the clauses of Condition,
 * and those whose length depends on the caller's texts or id list check it with Fits before
 * sending. Row searches end in CPlateRecord::Query, counts in QueryTotalCount. The database must
 * be open first, and the callback runs synchronously, before the search returns.
 */
#include "session/wlist/plate_record.h"

#include <cstring>
#include <memory>

#include "common/settings.h"
#include "session/wlist/sql_text.h"

namespace kxsdk {
namespace wlist {

namespace {

// A null or empty text means that the criterion is left out. The clauses rely on this check,
// because they turn the pointer into a std::string, which must not be built from null.
bool Present(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Seconds since 1970 of a time text, as the service's clock reads it.
std::string Seconds(const char* text, const char* name) {
    return "(select strftime('%s',datetime(" + SqlLiteral(text) + ")) as " + name + ")";
}

// Here from is a zero-based offset and to is exclusive: 20 and 30 give " limit 20, 10", rows 20 to
// 29. The subtraction is done in long long so that extreme int bounds cannot overflow.
std::string Limit(int from, int to) {
    const long long count = static_cast<long long>(to) - from;
    return " limit " + std::to_string(from) + ", " + std::to_string(count);
}

bool Fits(const std::string& statement) {
    return statement.size() <= platerecord_interface::kMaxStatement;
}

}  // namespace

// Zeroing both buffers makes the text getters return empty strings until a setter runs.
CPlateRecordItem::CPlateRecordItem() : id_(0), has_id_(false), offline_(false), time_(0) {
    std::memset(ivs_struct_, 0, sizeof(ivs_struct_));
    std::memset(ivs_path_, 0, sizeof(ivs_path_));
}

// Keeps at most 511 bytes and cuts the rest silently. Null leaves the previous text in place,
// while an empty text clears it.
void CPlateRecordItem::SetIvsStruct(const char* text) {
    if (text == nullptr)
        return;
    std::memset(ivs_struct_, 0, sizeof(ivs_struct_));
    // strncpy adds no terminator when the text fills the limit; the last byte, zeroed above,
    // supplies it.
    std::strncpy(ivs_struct_, text, sizeof(ivs_struct_) - 1);
}

void CPlateRecordItem::SetIvsPath(const char* text) {
    if (text == nullptr)
        return;
    std::memset(ivs_path_, 0, sizeof(ivs_path_));
    std::strncpy(ivs_path_, text, sizeof(ivs_path_) - 1);
}

ret_t CPlateRecord::open(const tstring& host, int port, const tstring& user,
                         const tstring& password, const tstring& database) {
    return Open(host, port, user, password, database);
}

void CPlateRecord::close() {
    Close();
}

// Ends in one of three ways: a failed query returns DBAM's error with answered false, an empty
// result gives ok false with answered true, and one or more rows give ok true.
ret_t CPlateRecord::Query(const std::string& statement, PlateRecordCallback callback, void* user,
                          bool* answered) {
    if (answered != nullptr)
        *answered = false;
    ret_t r;
    if (callback == nullptr || statement.empty())
        return r;
    CDBQuery* raw = nullptr;
    r = ExecuteQuery(statement, &raw);
    if (!r.ok)
        return r;
    // Takes ownership at once, so the result is freed on every way out, even if the callback
    // throws.
    std::unique_ptr<CDBQuery> result(raw);
    if (answered != nullptr)
        *answered = true;
    // From here ok means that a row was delivered, no longer that the query succeeded.
    r.ok = false;
    CPlateRecordItem item;
    while (result->next()) {
        // The item is shared by all rows, so a missing id must be cleared explicitly or an earlier
        // one would remain.
        if (result->Has("id"))
            item.SetID(result->GetInt("id"));
        else
            item.ClearID();
        item.SetIvsStruct(result->GetString("ivs_struct").c_str());
        item.SetIvsPath(result->GetString("ivs_path").c_str());
        item.SetIvsOffline(result->GetBool("ivs_offline"));
        item.SetIvsTime(result->GetInt("ivs_time"));
        callback(item, user);
        r.ok = true;
    }
    return r;
}

int CPlateRecord::QueryTotalCount(const std::string& statement) {
    CDBQuery* raw = nullptr;
    if (!ExecuteQuery(statement, &raw).ok)
        return 0;
    std::unique_ptr<CDBQuery> result(raw);
    return result->next() ? result->GetInt("TotalCount") : 0;
}

// A failed query leaves the initial 0, so callers who must tell it from an empty table need
// TryQueryMaxID.
int CPlateRecord::QueryMaxID() {
    int max_id = 0;
    TryQueryMaxID(max_id);
    return max_id;
}

bool CPlateRecord::TryQueryMaxID(int& max_id) {
    CDBQuery* raw = nullptr;
    if (!ExecuteQuery("select max(id) as MaxID from ivs_result", &raw).ok)
        return false;
    std::unique_ptr<CDBQuery> result(raw);
    max_id = result->next() ? result->GetInt("MaxID") : 0;
    return true;
}

ret_t platerecord_interface::OpenDb(const tstring& host, int port) {
    const common::Settings& s = common::settings();
    return open(host, port, s.sql_user, s.sql_password, "ivs_log");
}

void platerecord_interface::CloseDb() {
    close();
}

ret_t platerecord_interface::QueryByID(PlateRecordCallback callback, void* user, int id,
                                       bool* answered) {
    return Query("select * from ivs_result where id = " + std::to_string(id), callback, user,
                 answered);
}

ret_t platerecord_interface::QueryByIDS(PlateRecordCallback callback, void* user, const int* ids,
                                        int count, bool* answered) {
    // Cleared here as well because the early returns below never reach Query, which would
    // otherwise do it.
    if (answered != nullptr)
        *answered = false;
    if (ids == nullptr || count < 1)
        return ret_t();
    if (count == 1)
        return QueryByID(callback, user, ids[0], answered);
    std::string statement = "select * from ivs_result where id = " + std::to_string(ids[0]) + " ";
    // Ids 3 and 7 give "where id = 3  or id = 7". A long list can outgrow kMaxStatement and is
    // then refused whole, not split.
    for (int i = 1; i < count; ++i)
        statement += " or id = " + std::to_string(ids[i]);
    if (!Fits(statement))
        return ret_t();
    return Query(statement, callback, user, answered);
}

ret_t platerecord_interface::QueryByStartTimeAndID(PlateRecordCallback callback, void* user,
                                                   int seconds, int id) {
    // The space after the minus sign matters: with negative seconds, two adjacent hyphens would
    // start an SQL comment.
    return Query(
        "select * from ivs_result where ivs_time > ( (select "
        "strftime('%s',datetime()) as time_now) - " +
            std::to_string(seconds) + " ) and id > " + std::to_string(id) + " limit 0, 100",
        callback, user);
}

ret_t platerecord_interface::QueryNearestByCount(PlateRecordCallback callback, void* user,
                                                 int count) {
    return Query("select * from ivs_result order by id desc limit 0, " + std::to_string(count),
                 callback, user);
}

std::string platerecord_interface::Condition(const char* begin, const char* end, const char* plate,
                                             bool offline) {
    std::string condition;
    // The first part gets "where", later ones "and", so any subset of criteria joins correctly:
    // only begin and offline give "where ivs_time >= ... and ivs_offline = 1".
    auto add = [&condition](const std::string& part) {
        condition += condition.empty() ? "where " : " and ";
        condition += part;
    };
    if (Present(begin))
        add("ivs_time >= " + Seconds(begin, "time_begin"));
    if (Present(end))
        add("ivs_time <= " + Seconds(end, "time_end"));
    if (Present(plate))
        add(SqlContains("ivs_license", plate));
    if (offline)
        add("ivs_offline = 1");
    return condition;
}

ret_t platerecord_interface::QueryByTimeAndPlate(PlateRecordCallback callback, void* user,
                                                 const char* begin, const char* end,
                                                 const char* plate, int from, int to) {
    std::string statement = "select * from ivs_result";
    const std::string condition = Condition(begin, end, plate, false);
    if (!condition.empty())
        statement += " " + condition;
    statement += Limit(from, to);
    if (!Fits(statement))
        return ret_t();
    return Query(statement, callback, user);
}

int platerecord_interface::QueryCountByTimeAndPlate(const char* begin, const char* end,
                                                    const char* plate) {
    std::string statement = "select count(*) as TotalCount from ivs_result";
    const std::string condition = Condition(begin, end, plate, false);
    if (!condition.empty())
        statement += " " + condition;
    return Fits(statement) ? QueryTotalCount(statement) : 0;
}

int platerecord_interface::QueryOfflineCountByTime(const char* begin, const char* end) {
    // Passing offline as true means the condition is never empty, so it is appended without the
    // check that the plate searches make.
    const std::string statement =
        "select count(*) as TotalCount from ivs_result " + Condition(begin, end, nullptr, true);
    return Fits(statement) ? QueryTotalCount(statement) : 0;
}

ret_t platerecord_interface::QueryOfflineByTime(PlateRecordCallback callback, void* user,
                                                const char* begin, const char* end, int from,
                                                int to) {
    const std::string statement =
        "select * from ivs_result " + Condition(begin, end, nullptr, true) + Limit(from, to);
    if (!Fits(statement))
        return ret_t();
    return Query(statement, callback, user);
}

}  // namespace wlist
}  // namespace kxsdk
