// The client of a camera's SQL service over ZeroMQ: one request socket per
// database, the "open:" login, "query:" and "nonquery:" requests, replies of
// comma-separated base64 rows, and DBAM, the layer the stores derive from, which
// turns every failure into a ret_t. Exceptions never leave this file's classes
// except from NetSqliteClient to DBAM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kxsdk {
namespace wlist {

// err 2006: the connection to the service was lost.
struct ret_t {
    bool ok = false;
    int err = 0;
};
constexpr int kConnectionLost = 2006;

enum NetSqliteCode {
    NET_SQLITE_NOT_OPEN = 1,
    NET_SQLITE_NOT_SEND = 2,
    NET_SQLITE_TIME_OUT = 3,
    NET_SQLITE_NO_RIGHT = 4,
    NET_SQLITE_NOT_RECEIVE = 5,
    NET_SQLITE_QUERY_ERROR = 6,
    NET_SQLITE_NONEQUERY_ERROR = 7,
    NET_SQLITE_PARSE_QUERY_ERROR = 8,
    NET_SQLITE_QUERY_FAILED = 9,
    NET_SQLITE_NONEQUERY_FAILED = 10,
};

class NetSqliteException {
  public:
    static constexpr size_t kMaxMessage = 10023;
    NetSqliteException(int code, const std::string& detail);
    virtual ~NetSqliteException() = default;
    NetSqliteException(const NetSqliteException&) = default;
    NetSqliteException& operator=(const NetSqliteException&) = default;

    int getErrorCode() const { return code_; }
    const std::string& errorMessage() const { return message_; }
    static const char* errorCodeAsString(int code);

  private:
    int code_;
    std::string message_;  // "[code]:name, detail", at most kMaxMessage characters
};

// The rows of one query reply, read where they stand: the result keeps the
// reply's complete rows and finds a field when it is asked for, so it costs
// the reply's size whatever the reply holds (no text of its own per field or
// row). Row 0 holds the column names; next() steps to the data rows.
class CDBQuery {
  public:
    // Column names looked up at most; fields after them read as empty. The
    // service's SQL engine gives no more columns in one result by default.
    static constexpr size_t kMaxColumns = 2000;
    // The dump is cut here: a log record holds no more.
    static constexpr size_t kMaxDump = 30000;

    bool from_csv(const char* data, size_t length);
    // To the next data row; false past the last.
    bool next();
    // "" before the first next, past the last row, for an unknown name or a
    // short row.
    std::string GetString(const std::string& name) const;
    // The current row has a field under this column name.
    bool Has(const std::string& name) const;
    int GetInt(const std::string& name) const;
    bool GetBool(const std::string& name) const;  // the text is "1"
    void ToString(std::string& text) const;       // a dump for the log
    // Bytes the result holds: its rows and their index.
    size_t HeldBytes() const;

  private:
    // The fields of the row that starts at begin: the starts of the first
    // `keep` of them into starts, the position of its line feed into end;
    // gives how many fields it has.
    size_t ScanRow(size_t begin, size_t keep, std::vector<size_t>& starts, size_t& end) const;
    // Where the field that starts at start ends (its comma or line feed).
    size_t FieldEnd(size_t start) const;
    std::string Field(size_t start) const;

    std::string rows_;  // the complete rows, each with its line feed
    std::map<std::string, size_t> column_index_;
    bool on_row_ = false;         // a data row is current
    size_t next_row_ = 0;         // where the row after the current one starts
    std::vector<size_t> fields_;  // starts of the current row's fields, at most kMaxColumns
};

// Appends every field of every row of a reply body (exactly length bytes);
// always 0. Queries do not use it: CDBQuery reads its rows in place.
int read_csv_from_mem(std::vector<std::vector<std::string>>& rows, const char* data, size_t length);

class zmq_client {
  public:
    // The largest reply taken; a larger one is lost (the service's
    // connection is dropped) and its request fails as one whose reply never
    // came. The library's own queries ask for at most 100 rows: even with
    // every field at its longest readable 1023 characters that is a few
    // hundred KiB. What a caller sizes is larger: a whole white list (a
    // vehicle row is about 200 bytes, 14 columns) or a page of stored records
    // (about 350 bytes a row, the 168-byte result alone 224 characters).
    // 32 MiB carries 150 000 such vehicles or 90 000 records in one reply.
    static constexpr int64_t kMaxReply = int64_t{32} * 1024 * 1024;

    zmq_client() = default;
    virtual ~zmq_client();
    zmq_client(const zmq_client&) = delete;
    zmq_client& operator=(const zmq_client&) = delete;

    bool open(const std::string& host, int port);
    void close();
    bool is_Open() const { return open_; }
    // One request and its reply (the reply's bytes, then a NUL). A request
    // whose reply never came leaves the socket unusable: the next exchange
    // reopens it first (see needs_reopen).
    bool send_and_recv(const char* data, size_t length, std::vector<char>& reply, int& code);

  protected:
    // The socket is waiting for a reply that will not come.
    bool needs_reopen() const { return stuck_; }
    bool reopen();

  private:
    bool make_socket();
    void drop_socket(int linger_ms);

    void* context_ = nullptr;
    void* socket_ = nullptr;
    bool open_ = false;
    bool stuck_ = false;
    std::string endpoint_;
};

class NetSqliteClient : public zmq_client {
  public:
    ~NetSqliteClient() override;
    // Connects and logs in; false (and closed) when either fails.
    bool open(const std::string& host, int port, const std::string& user,
              const std::string& password);
    void close();
    bool VerifyUser(const std::string& user, const std::string& password, int& code);
    bool executeCmd(const char* prefix, const std::string& statement, std::vector<char>& reply,
                    int& code);
    // Throw NetSqliteException on failure.
    CDBQuery* executeQuery(const std::string& statement);
    bool executeNonQuery(const std::string& statement);

    static CDBQuery* parseQueryResult(const std::vector<char>& reply, int& code,
                                      std::string& detail);
    static bool parseNonQueryResult(const std::vector<char>& reply, int& code, std::string& detail);

  private:
    void DropCredentials();

    std::string user_;
    std::string password_;
    std::string host_;  // set by a successful login; names the log
};

// The database-access layer: statements in GB2312, sent as UTF-8.
class DBAM {
  public:
    DBAM() = default;
    virtual ~DBAM() = default;
    DBAM(const DBAM&) = delete;
    DBAM& operator=(const DBAM&) = delete;

    ret_t Open(const std::string& host, int port, const std::string& user,
               const std::string& password, const std::string& database);
    void Close();
    bool IsOpen() const;
    // On ok the caller owns *result.
    ret_t ExecuteQuery(const std::string& statement, CDBQuery** result);
    ret_t ExecuteNonQuery(const std::string& statement);

  private:
    NetSqliteClient client_;
};

// The column of the current row, converted to GB2312; an empty value is an
// empty text. False (text unchanged) when it does not convert.
bool get_string_from_res(const std::string& name, const CDBQuery& query, std::string& text);
bool get_int_from_res(const std::string& name, const CDBQuery& query, int& value);

}  // namespace wlist
}  // namespace kxsdk
