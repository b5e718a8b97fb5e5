/*
 * Talks to a remote SQLite service over a ZeroMQ request socket and turns its replies into rows. A
 * statement goes from DBAM, which converts it to UTF-8, to NetSqliteClient, which prefixes it and
 * passes it to zmq_client for one send and one reply. The reply's prefix decides between an error
 * and a CDBQuery, which keeps the text and decodes a field when it is read. Errors travel upwards
 * as NetSqliteException until DBAM turns them into ret_t. The connection has to be opened and
 * logged in first, and a socket left without its reply is replaced before the next statement.
 */
#include "session/wlist/netsqliteconnector.h"

#include <string.h>
#include <zmq.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "common/log.h"
#include "common/settings.h"
#include "crypto/base64.h"
#include "crypto/charset.h"

namespace kxsdk {
namespace wlist {

namespace {

// Number of waits for one reply; the length of each comes from the sql_poll_ms setting.
constexpr int kPolls = 4;
constexpr int kLingerMs = 100;
constexpr size_t kMaxEndpoint = 63;
constexpr size_t kMaxField = 1023;    // base64 characters of one reply field
constexpr size_t kLoginBuffer = 128;  // "open:user,password" and its NUL

// The size is tested first, so a reply shorter than the prefix is not read past its end.
bool StartsWith(const std::vector<char>& reply, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return reply.size() >= n && std::memcmp(reply.data(), prefix, n) == 0;
}

// The text after a prefix, up to the NUL that ends the reply.
std::string After(const std::vector<char>& reply, size_t prefix) {
    if (reply.size() <= prefix)
        return std::string();
    const char* begin = reply.data() + prefix;
    return std::string(begin, strnlen(begin, reply.size() - prefix));
}

// The text of the field at begin (it ends at a comma, a line feed or end):
// its characters but double quotes, read as base64 and cut at the first NUL;
// empty when they are more than kMaxField or not base64.
std::string FieldText(const char* begin, const char* end) {
    std::string field;
    for (const char* p = begin; p != end && *p != ',' && *p != '\n'; ++p) {
        if (*p == '"')
            continue;
        // Reached when one more character arrives after 1023 are held: 1023 pass, and the 1024th
        // makes the whole field empty instead of cutting it.
        if (field.size() == kMaxField)
            return std::string();
        field.push_back(*p);
    }
    if (field.empty())
        return std::string();
    int length = 0;
    char* bytes = kx_encrypt::base64_decode(field.c_str(), &length);
    if (bytes == nullptr)
        return std::string();
    // The decoder returns a length, but the text ends at a NUL inside it, if there is one.
    std::string text(bytes, strnlen(bytes, static_cast<size_t>(length)));
    std::free(bytes);
    return text;
}

// Comma and line feed are not base64 characters, so a separator cannot be part of an encoded value
// and no quoting rules are needed.
const char* FieldEndIn(const char* p, const char* end) {
    while (p != end && *p != ',' && *p != '\n')
        ++p;
    return p;
}

}  // namespace

// ---- exception -----------------------------------------------------------------

NetSqliteException::NetSqliteException(int code, const std::string& detail) : code_(code) {
    // Gives "[code]:NAME, detail"; the detail comes last, so cutting at kMaxMessage loses the end
    // of it first.
    message_ = "[" + std::to_string(code) + "]:" + errorCodeAsString(code) + ", " + detail;
    if (message_.size() > kMaxMessage)
        message_.resize(kMaxMessage);
}

const char* NetSqliteException::errorCodeAsString(int code) {
    switch (code) {
        case NET_SQLITE_NOT_OPEN:
            return "NET_SQLITE_NOT_OPEN";
        case NET_SQLITE_NOT_SEND:
            return "NET_SQLITE_NOT_SEND";
        case NET_SQLITE_TIME_OUT:
            return "NET_SQLITE_TIME_OUT";
        case NET_SQLITE_NO_RIGHT:
            return "NET_SQLITE_NO_RIGHT";
        case NET_SQLITE_NOT_RECEIVE:
            return "NET_SQLITE_NOT_RECEIVE";
        case NET_SQLITE_QUERY_ERROR:
            return "NET_SQLITE_QUERY_ERROR";
        case NET_SQLITE_NONEQUERY_ERROR:
            return "NET_SQLITE_NONEQUERY_ERROR";
        case NET_SQLITE_PARSE_QUERY_ERROR:
            return "NET_SQLITE_PARSE_QUERY_ERROR";
        case NET_SQLITE_QUERY_FAILED:
            return "NET_SQLITE_QUERY_FAILED";
        case NET_SQLITE_NONEQUERY_FAILED:
            return "NET_SQLITE_NONEQUERY_FAILED";
        default:
            return "UNKNOWN_ERROR";
    }
}

// ---- rows ----------------------------------------------------------------------

int read_csv_from_mem(std::vector<std::vector<std::string>>& rows, const char* data,
                      size_t length) {
    // Bytes after the last line feed are an unfinished row: dropped.
    const char* last = static_cast<const char*>(memrchr(data, '\n', length));
    if (last == nullptr)
        return 0;
    const char* end = last + 1;
    std::vector<std::string> row;
    for (const char* p = data; p != end;) {
        // The data ends with a line feed, so a separator is found before end and stepping over it
        // is valid. "a,\n" therefore gives two fields, the second one empty.
        const char* stop = FieldEndIn(p, end);
        row.push_back(FieldText(p, end));
        if (*stop == '\n') {
            rows.push_back(std::move(row));
            row.clear();
        }
        p = stop + 1;
    }
    return 0;
}

// Leaves the query before its first data row: the first line is taken as column names, and next()
// must be called before a value can be read.
bool CDBQuery::from_csv(const char* data, size_t length) {
    rows_.clear();
    column_index_.clear();
    on_row_ = false;
    next_row_ = 0;
    fields_.clear();
    const char* last = static_cast<const char*>(memrchr(data, '\n', length));
    if (last == nullptr)
        return false;
    // Text after the last line feed is left out, and with it the NUL that send_and_recv appends.
    // Rows therefore end in a line feed, which ScanRow relies on to stop.
    rows_.assign(data, static_cast<size_t>(last - data) + 1);
    std::vector<size_t> names;
    size_t end = 0;
    ScanRow(0, kMaxColumns, names, end);
    for (size_t i = 0; i < names.size(); ++i)
        column_index_.emplace(Field(names[i]), i);  // the first of two equal names counts
    // With a header line alone this equals the size of rows_: a valid result whose first next()
    // returns false.
    next_row_ = end + 1;
    return true;
}

// Positions are offsets into rows_ and not pointers, so they stay valid if its storage moves.
size_t CDBQuery::FieldEnd(size_t start) const {
    return static_cast<size_t>(FieldEndIn(rows_.data() + start, rows_.data() + rows_.size()) -
                               rows_.data());
}

std::string CDBQuery::Field(size_t start) const {
    return FieldText(rows_.data() + start, rows_.data() + rows_.size());
}

// Returns the number of fields in the row at begin, but stores at most keep of their starts. For
// "ab,c\n" at 0 the starts are 0 and 3, end is 4, and the count is 2 even if keep is 0.
size_t CDBQuery::ScanRow(size_t begin, size_t keep, std::vector<size_t>& starts,
                         size_t& end) const {
    starts.clear();
    size_t count = 0;
    size_t at = begin;
    for (;;) {
        ++count;
        if (starts.size() < keep)
            starts.push_back(at);
        at = FieldEnd(at);
        if (rows_[at] == '\n')
            break;
        ++at;
    }
    end = at;
    return count;
}

// Steps to the next row and notes where its fields start, decoding nothing yet. Past the last row
// the old positions are cleared, so the getters return empty values.
bool CDBQuery::next() {
    if (next_row_ >= rows_.size()) {
        on_row_ = false;
        fields_.clear();
        return false;
    }
    size_t end = 0;
    ScanRow(next_row_, kMaxColumns, fields_, end);
    next_row_ = end + 1;
    on_row_ = true;
    return true;
}

// A row that is not current, an unknown column and a row too short to hold the column all give an
// empty text; Has tells these from a value that is empty.
std::string CDBQuery::GetString(const std::string& name) const {
    if (!on_row_)
        return std::string();
    auto it = column_index_.find(name);
    if (it == column_index_.end() || it->second >= fields_.size())
        return std::string();
    return Field(fields_[it->second]);
}

bool CDBQuery::Has(const std::string& name) const {
    if (!on_row_)
        return false;
    auto it = column_index_.find(name);
    return it != column_index_.end() && it->second < fields_.size();
}

int CDBQuery::GetInt(const std::string& name) const {
    const std::string text = GetString(name);
    // Text that is not a number gives 0, and "12abc" gives 12. The clamping below matters where
    // long is wider than int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool CDBQuery::GetBool(const std::string& name) const {
    return GetString(name) == "1";
}

void CDBQuery::ToString(std::string& text) const {
    text.clear();
    if (rows_.empty())
        return;
    std::vector<size_t> none;
    size_t end = 0;
    // Called with keep 0: the header's field count is wanted here, not the positions.
    const size_t names = ScanRow(0, 0, none, end);
    for (size_t row = 0; row < rows_.size() && text.size() < kMaxDump; row = end + 1) {
        // The walk below moves through header and row in step, so a row with another field count
        // would run out of the header or leave names over; it gets a fixed line instead. Row 0 is
        // the header itself, printed against its own names.
        if (ScanRow(row, 0, none, end) != names) {
            text += "数据不匹配\n";
            continue;
        }
        // Each field beside the name of its position.
        for (size_t name = 0, value = row;;
             name = FieldEnd(name) + 1, value = FieldEnd(value) + 1) {
            text += "k:" + Field(name) + ",v:" + Field(value) + ";";
            if (rows_[FieldEnd(value)] == '\n' || text.size() >= kMaxDump)
                break;
        }
        text += "\n";
    }
    // The loops stop after the piece that reaches the limit, so the text can be longer than
    // kMaxDump before this cut.
    if (text.size() > kMaxDump)
        text.resize(kMaxDump);
}

size_t CDBQuery::HeldBytes() const {
    // Counts capacity and not size, with an allowance of four pointers for each column entry, so
    // the sum is an estimate.
    size_t bytes = rows_.capacity() + fields_.capacity() * sizeof(size_t);
    for (const auto& column : column_index_)
        bytes += sizeof(column) + 4 * sizeof(void*) + column.first.capacity();
    return bytes;
}

// ---- request socket --------------------------------------------------------------

zmq_client::~zmq_client() {
    zmq_client::close();
}

bool zmq_client::make_socket() {
    socket_ = zmq_socket(context_, ZMQ_REQ);
    if (socket_ == nullptr)
        return false;
    // Limits how long closing may wait for a request that has not been sent yet.
    const int linger = kLingerMs;
    zmq_setsockopt(socket_, ZMQ_LINGER, &linger, sizeof(linger));
    // A reply larger than this is not accepted by the socket. If the limit cannot be set, the
    // socket is given up rather than used without one.
    const int64_t max_reply = kMaxReply;
    if (zmq_setsockopt(socket_, ZMQ_MAXMSGSIZE, &max_reply, sizeof(max_reply)) != 0) {
        drop_socket(0);
        return false;
    }
    // ZeroMQ connects in the background, so success here does not show that the service is there;
    // the login exchange does.
    if (zmq_connect(socket_, endpoint_.c_str()) != 0) {
        drop_socket(0);
        return false;
    }
    return true;
}

void zmq_client::drop_socket(int linger_ms) {
    if (socket_ == nullptr)
        return;
    // A negative value keeps the linger time make_socket set, and 0 discards what is still unsent.
    if (linger_ms >= 0)
        zmq_setsockopt(socket_, ZMQ_LINGER, &linger_ms, sizeof(linger_ms));
    zmq_close(socket_);
    socket_ = nullptr;
}

// Refuses while already open, so a caller has to close first; DBAM::Open does that.
bool zmq_client::open(const std::string& host, int port) {
    if (open_)
        return false;
    endpoint_ = "tcp://" + host + ":" + std::to_string(port);
    if (endpoint_.size() > kMaxEndpoint)
        return false;
    context_ = zmq_ctx_new();
    if (context_ == nullptr)
        return false;
    zmq_ctx_set(context_, ZMQ_IO_THREADS, 1);
    // open_ is still false here, and close() frees the context made above.
    if (!make_socket()) {
        close();
        return false;
    }
    open_ = true;
    stuck_ = false;
    return true;
}

void zmq_client::close() {
    // A request without its reply must not hold the close for the linger time.
    drop_socket(stuck_ ? 0 : -1);
    // Terminating the context blocks until its sockets are closed, so the socket has to go first.
    if (context_ != nullptr) {
        zmq_ctx_term(context_);
        context_ = nullptr;
    }
    open_ = false;
    stuck_ = false;
}

bool zmq_client::reopen() {
    if (!open_)
        return false;
    // The context is kept and only the socket is replaced. The old request is discarded unsent if
    // it still waits in the queue.
    drop_socket(0);
    stuck_ = false;
    if (!make_socket()) {
        close();
        return false;
    }
    return true;
}

// One request and one reply, as a ZeroMQ REQ socket demands. On success reply holds the bytes plus
// an added NUL; on failure code is set.
bool zmq_client::send_and_recv(const char* data, size_t length, std::vector<char>& reply,
                               int& code) {
    if (!open_ || socket_ == nullptr) {
        code = NET_SQLITE_NOT_OPEN;
        return false;
    }
    // ZMQ_DONTWAIT makes a send that cannot go out fail at once instead of blocking the caller.
    if (stuck_ || zmq_send(socket_, data, length, ZMQ_DONTWAIT) < 0) {
        code = NET_SQLITE_NOT_SEND;
        return false;
    }
    const long poll_ms = static_cast<long>(common::timings().sql_poll_ms.load());
    // Waits up to four times the poll setting: at 500 ms that is 2 seconds. A poll that ends
    // without a message goes on to the next round.
    for (int i = 0; i < kPolls; ++i) {
        zmq_pollitem_t item;
        std::memset(&item, 0, sizeof(item));
        item.socket = socket_;
        item.events = ZMQ_POLLIN;
        const int polled = zmq_poll(&item, 1, poll_ms);
        if (polled < 0)
            break;
        if (polled == 0 || (item.revents & ZMQ_POLLIN) == 0)
            continue;
        zmq_msg_t message;
        zmq_msg_init(&message);
        const int received = zmq_msg_recv(&message, socket_, 0);
        // An empty message counts as no reply, and like a receive error it ends the wait with the
        // time-out code.
        if (received <= 0) {
            zmq_msg_close(&message);
            break;
        }
        const char* bytes = static_cast<const char*>(zmq_msg_data(&message));
        const size_t size = zmq_msg_size(&message);
        reply.clear();
        reply.reserve(size + 1);  // one copy of the reply, not one and a half
        reply.assign(bytes, bytes + size);
        reply.push_back('\0');
        zmq_msg_close(&message);
        return true;
    }
    // The socket still waits for this reply: it takes no other request.
    stuck_ = true;
    code = NET_SQLITE_TIME_OUT;
    return false;
}

// ---- login and requests ------------------------------------------------------------

NetSqliteClient::~NetSqliteClient() {
    NetSqliteClient::close();
}

// The password is overwritten before clear(), which by itself would leave the characters in
// memory.
void NetSqliteClient::DropCredentials() {
    if (!password_.empty())
        explicit_bzero(&password_[0], password_.size());
    password_.clear();
    user_.clear();
}

void NetSqliteClient::close() {
    zmq_client::close();
    DropCredentials();
    host_.clear();
}

bool NetSqliteClient::open(const std::string& host, int port, const std::string& user,
                           const std::string& password) {
    if (!zmq_client::open(host, port))
        return false;
    int code = 0;
    // The login is the first real exchange with the service, so it also finds one that does not
    // answer. A failure closes the connection again, and no half-open client remains.
    if (!VerifyUser(user, password, code)) {
        close();
        return false;
    }
    host_ = host;
    return true;
}

bool NetSqliteClient::VerifyUser(const std::string& user, const std::string& password, int& code) {
    // "open:user,password" and its NUL must fit the login buffer; the service
    // splits at the comma, so the name cannot hold one.
    if (user.empty() || password.empty() || user.find(',') != std::string::npos ||
        user.size() + password.size() + 7 > kLoginBuffer)
        return false;
    // executeCmd passes the stored members themselves. The address tests keep DropCredentials from
    // wiping the password this call is about to send.
    if (&user != &user_)
        user_ = user;
    if (&password != &password_) {
        DropCredentials();
        // DropCredentials has just cleared the name as well, so it is stored again.
        user_ = user;
        password_ = password;
    }
    std::string login = "open:" + user_ + "," + password_;
    std::vector<char> reply;
    const bool answered = send_and_recv(login.c_str(), login.size() + 1, reply, code);
    // The login line is a second copy of the password, so it is wiped whether or not an answer
    // came.
    explicit_bzero(&login[0], login.size());
    if (!answered)
        return false;
    if (!StartsWith(reply, "success")) {
        code = NET_SQLITE_NO_RIGHT;
        return false;
    }
    return true;
}

bool NetSqliteClient::executeCmd(const char* prefix, const std::string& statement,
                                 std::vector<char>& reply, int& code) {
    // A socket left waiting by a lost reply is replaced, and the new
    // connection logs in again before it asks anything.
    if (needs_reopen()) {
        // A statement whose reply was lost is not sent again; the socket is replaced when the next
        // statement comes.
        if (!reopen()) {
            code = NET_SQLITE_NOT_SEND;
            return false;
        }
        if (!VerifyUser(user_, password_, code)) {
            if (code == NET_SQLITE_NO_RIGHT)
                code = NET_SQLITE_NOT_SEND;
            // A login refused on the new connection has been turned into NOT_SEND, which DBAM
            // reports as a lost connection; NO_RIGHT would look like an ordinary failure.
            return false;
        }
    }
    const std::string text = std::string(prefix) + statement;
    return send_and_recv(text.c_str(), text.size() + 1, reply, code);
}

// The caller owns the returned query. On null, code is set, and detail holds the service's text
// when the reply began with "error:" or "failed:".
CDBQuery* NetSqliteClient::parseQueryResult(const std::vector<char>& reply, int& code,
                                            std::string& detail) {
    if (StartsWith(reply, "error:")) {
        code = NET_SQLITE_QUERY_ERROR;
        detail = After(reply, 6);
        return nullptr;
    }
    if (StartsWith(reply, "failed:")) {
        code = NET_SQLITE_QUERY_FAILED;
        detail = After(reply, 7);
        return nullptr;
    }
    if (!StartsWith(reply, "success:")) {
        code = NET_SQLITE_QUERY_ERROR;
        return nullptr;
    }
    auto* query = new CDBQuery();
    // 8 is the length of "success:". A reply without a single complete line, not even column
    // names, is a parse error and not an empty result.
    if (!query->from_csv(reply.data() + 8, reply.size() - 8)) {
        delete query;
        code = NET_SQLITE_PARSE_QUERY_ERROR;
        return nullptr;
    }
    return query;
}

bool NetSqliteClient::parseNonQueryResult(const std::vector<char>& reply, int& code,
                                          std::string& detail) {
    if (StartsWith(reply, "error:")) {
        code = NET_SQLITE_NONEQUERY_ERROR;
        detail = After(reply, 6);
        return false;
    }
    if (StartsWith(reply, "failed:")) {
        code = NET_SQLITE_NONEQUERY_FAILED;
        detail = After(reply, 7);
        return false;
    }
    if (StartsWith(reply, "success:"))
        return true;
    // A reply with an unknown prefix counts as an error, with no detail to show.
    code = NET_SQLITE_NONEQUERY_ERROR;
    return false;
}

CDBQuery* NetSqliteClient::executeQuery(const std::string& statement) {
    KXLOG(host_) << statement;
    std::vector<char> reply;
    int code = 0;
    if (!executeCmd("query:", statement, reply, code))
        throw NetSqliteException(code, "");
    std::string detail;
    CDBQuery* query = parseQueryResult(reply, code, detail);
    if (query == nullptr) {
        KXLOG(host_) << "解析数据库返回数据出错";
        throw NetSqliteException(code, detail);
    }
    // The dump decodes the rows once more, so it is built only while log output is switched on.
    if (FileSinkManage::GetInstance()->GetOutputFlag()) {
        std::string dump;
        query->ToString(dump);
        KXLOG(host_) << "数据库查询结果:" << dump;
    }
    return query;
}

// Returns true or throws; false is not a result.
bool NetSqliteClient::executeNonQuery(const std::string& statement) {
    std::vector<char> reply;
    int code = 0;
    if (!executeCmd("nonquery:", statement, reply, code))
        throw NetSqliteException(code, "");
    std::string detail;
    if (!parseNonQueryResult(reply, code, detail))
        throw NetSqliteException(code, detail);
    return true;
}

// ---- DBAM ------------------------------------------------------------------------

namespace {

// The statement as the service reads it; false when it is empty or does not convert.
bool ToUtf8(const std::string& statement, std::string& out) {
    if (statement.empty())
        return false;
    // The converter gets a writable copy that ends in a NUL, and returns memory that has to be
    // released with free().
    std::vector<char> copy(statement.begin(), statement.end());
    copy.push_back('\0');
    char* converted = kx_encrypt::gb2312_to_utf8(copy.data());
    if (converted == nullptr)
        return false;
    out = converted;
    std::free(converted);
    return true;
}

ret_t Lost(int code) {
    ret_t r;
    // No answer or no send means the connection is gone, which parse_db_ret recognises. Other
    // codes, such as a statement the service refused, give err 0.
    r.err = (code == NET_SQLITE_NOT_SEND || code == NET_SQLITE_TIME_OUT) ? kConnectionLost : 0;
    return r;
}

}  // namespace

ret_t DBAM::Open(const std::string& host, int port, const std::string& user,
                 const std::string& password, const std::string& /*database*/) {
    // The client refuses to open twice, so an earlier connection is dropped first, even if the new
    // one then fails.
    Close();
    ret_t r;
    try {
        r.ok = client_.open(host, port, user, password);
    } catch (const std::exception&) {
        client_.close();
        r.ok = false;
    }
    return r;
}

void DBAM::Close() {
    client_.close();
}

bool DBAM::IsOpen() const {
    return client_.is_Open();
}

// Exceptions of the client end here and come out as ret_t. When ok is true the caller owns
// *result; otherwise it is null, provided result itself was not.
ret_t DBAM::ExecuteQuery(const std::string& statement, CDBQuery** result) {
    ret_t r;
    if (result == nullptr)
        return r;
    *result = nullptr;
    std::string text;
    if (!ToUtf8(statement, text))
        return r;
    try {
        *result = client_.executeQuery(text);
        r.ok = *result != nullptr;
    } catch (const NetSqliteException& e) {
        return Lost(e.getErrorCode());
    } catch (const std::exception&) {
        return r;
    }
    return r;
}

ret_t DBAM::ExecuteNonQuery(const std::string& statement) {
    ret_t r;
    std::string text;
    if (!ToUtf8(statement, text))
        return r;
    // A refused statement arrives as an exception too, so ok becomes true only after a "success:"
    // reply.
    try {
        r.ok = client_.executeNonQuery(text);
    } catch (const NetSqliteException& e) {
        return Lost(e.getErrorCode());
    } catch (const std::exception&) {
        return r;
    }
    return r;
}

// The way back from ToUtf8: stored text is UTF-8, callers work with GB2312. False means the text
// did not convert, and text is then left unchanged; a missing column is not a failure.
bool get_string_from_res(const std::string& name, const CDBQuery& query, std::string& text) {
    const std::string value = query.GetString(name);
    if (value.empty()) {
        text.clear();
        return true;
    }
    std::vector<char> copy(value.begin(), value.end());
    copy.push_back('\0');
    char* converted = kx_encrypt::utf8_to_gb2312(copy.data());
    if (converted == nullptr)
        return false;
    text = converted;
    std::free(converted);
    return true;
}

bool get_int_from_res(const std::string& name, const CDBQuery& query, int& value) {
    // A missing or empty column writes 0, replacing whatever default value held.
    value = query.GetInt(name);
    return true;
}

}  // namespace wlist
}  // namespace kxsdk
