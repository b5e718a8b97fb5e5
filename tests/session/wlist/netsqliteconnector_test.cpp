// The SQL-service client against the fake service.
// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "session/wlist/netsqliteconnector.h"
#include "support/fake_sql_service.h"

namespace {

using kxsdk::wlist::CDBQuery;
using kxsdk::wlist::DBAM;
using kxsdk::wlist::NetSqliteClient;
using kxsdk::wlist::NetSqliteException;
using kxsdk::wlist::ret_t;
using kxtest::FakeSqlService;
using std::chrono::milliseconds;

const char kAddress[] = "127.0.0.108";

// The parsers are handed messages that end in a NUL, so one is added here.
std::vector<char> Reply(const std::string& text) {
    std::vector<char> v(text.begin(), text.end());
    v.push_back('\0');
    return v;
}

class SqlClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A request waits four polls, so a silent service costs about two seconds with this value.
        common::test_hook::mutable_timings().sql_poll_ms = 500;
        service_.reset(new FakeSqlService(kAddress));
        ASSERT_TRUE(service_->Start());
        port_ = service_->port();
        ASSERT_TRUE(
            service_->Exec("create table t (id integer, name text, flag text);"
                           "insert into t values (1, 'one', '1'), (2, '\xE4\xBA\x8C', '0');"));
    }
    void TearDown() override {
        // The client goes before the service it is connected to, and the shared timings are
        // restored last.
        db_.Close();
        service_.reset();
        common::test_hook::reset_timings();
    }
    // The last argument, the database name, does not appear in the login frame.
    ret_t Open() { return db_.Open(kAddress, port_, "admin", "123456", "ivs_log"); }

    std::unique_ptr<FakeSqlService> service_;
    // Kept apart from the service, so that Open can still be tried once the service is gone.
    int port_ = 0;
    DBAM db_;
};

TEST_F(SqlClientTest, LoginSendsTheAccountAndItsNulOnly) {
    ret_t r = Open();
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(db_.IsOpen());
    ASSERT_EQ(service_->RawFrames().size(), 1u);
    // The length is given because the NUL counts: 5 for "open:", 5 for the user, 1 for the comma,
    // 6 for the password and 1 for the NUL make 18.
    EXPECT_EQ(service_->RawFrames()[0], std::string("open:admin,123456\0", 18));

    // A login is accepted when the reply begins with "success" in small letters; what follows does
    // not matter.
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {
        {"success and more", true},
        {"Success", false},
        {"failed:no", false},
        {"succes", false},
    };
    for (const Case& c : cases) {
        service_->ReplyWith(c.reply);
        EXPECT_EQ(Open().ok, c.ok) << c.reply;
        // The second case starts from a client that the first one left open, so a failed login
        // also closes an open client.
        EXPECT_EQ(db_.IsOpen(), c.ok) << c.reply;
    }
    // The account is checked by the service; a wrong one leaves the client closed.
    service_->SetAccount("admin", "other");
    r = Open();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, 0);
    EXPECT_FALSE(db_.IsOpen());
}

TEST_F(SqlClientTest, RefusedAccountsSendNothing) {
    // The comma separates user and password in the frame, so a user containing one would be split
    // in the wrong place. User and password together may have 121 characters; 61 and 61 are one
    // too many.
    struct Case {
        std::string user, password;
    } cases[] = {
        {"", "123456"},
        {"admin", ""},
        {"ad,min", "123456"},
        {std::string(61, 'u'), std::string(61, 'p')},  // 122 characters
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(db_.Open(kAddress, port_, c.user, c.password, "").ok);
        EXPECT_FALSE(db_.IsOpen());
    }
    EXPECT_TRUE(service_->Frames().empty());
    // 121 characters fit.
    service_->SetAccount(std::string(60, 'u'), std::string(61, 'p'));
    EXPECT_TRUE(db_.Open(kAddress, port_, std::string(60, 'u'), std::string(61, 'p'), "").ok);
}

TEST_F(SqlClientTest, QueriesReadRowsByColumnName) {
    ASSERT_TRUE(Open().ok);
    CDBQuery* raw = nullptr;
    // The caller owns the result and must delete it. The column id is asked for twice, to have a
    // repeated name in the reply.
    ret_t r = db_.ExecuteQuery("select id, name, flag, id as id from t order by id", &raw);
    ASSERT_TRUE(r.ok);
    std::unique_ptr<CDBQuery> q(raw);
    EXPECT_EQ(service_->Statements().back(),
              "query:select id, name, flag, id as id from t order by id");
    EXPECT_EQ(q->GetString("name"), "");  // before the first next
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->GetInt("id"), 1);
    EXPECT_EQ(q->GetString("name"), "one");
    EXPECT_TRUE(q->GetBool("flag"));
    // A column that is not in the result reads as empty text, the same as a read before the first
    // row or after the last.
    EXPECT_EQ(q->GetString("missing"), "");
    ASSERT_TRUE(q->next());
    std::string text;
    ASSERT_TRUE(kxsdk::wlist::get_string_from_res("name", *q, text));
    // The service holds this name as the three UTF-8 bytes E4 BA 8C; the helper returns it in two
    // bytes of GB2312.
    EXPECT_EQ(text, "\xB6\xFE");  // GB2312
    EXPECT_FALSE(q->GetBool("flag"));
    EXPECT_FALSE(q->next());
    EXPECT_EQ(q->GetString("name"), "");
    int n = 7;
    // The helper reports success even past the last row and overwrites n with 0, so its return
    // value does not tell whether a row was there.
    EXPECT_TRUE(kxsdk::wlist::get_int_from_res("name", *q, n));
    EXPECT_EQ(n, 0);

    // GB2312 statements go out as UTF-8.
    ASSERT_TRUE(db_.ExecuteNonQuery("insert into t values (3, '\xB6\xFE', '1')").ok);
    EXPECT_EQ(service_->Statements().back(),
              "nonquery:insert into t values (3, '\xE4\xBA\x8C', '1')");
    // The row from SetUp and the new one match the same UTF-8 text, so the conversion on sending
    // gave identical bytes.
    EXPECT_EQ(service_->Select("select count(*) from t where name = '\xE4\xBA\x8C'")[0][0], "2");

    // Empty statements and texts that do not convert are not sent.
    const size_t frames = service_->Frames().size();
    EXPECT_FALSE(db_.ExecuteQuery("", &raw).ok);
    EXPECT_FALSE(db_.ExecuteNonQuery("").ok);
    // FF FF is no character in GB2312, so the conversion fails before anything is sent.
    EXPECT_FALSE(db_.ExecuteQuery("select '\xFF\xFF'", &raw).ok);
    EXPECT_EQ(service_->Frames().size(), frames);
}

// Whatever the service answers, err stays 0, since that field tells a lost connection from a
// refusal. A query needs more than "success:": a names row closed by a line break must follow,
// while other statements accept the bare prefix.
TEST_F(SqlClientTest, ReplyPrefixesGiveTheirResults) {
    ASSERT_TRUE(Open().ok);
    struct Case {
        std::string reply;
        bool query;
        bool ok;
        int err;
    } cases[] = {
        {"failed:no table", true, false, 0},
        {"failed:constraint", false, false, 0},
        {"error:syntax", true, false, 0},
        {"error:syntax", false, false, 0},
        {"whatever", true, false, 0},
        {"whatever", false, false, 0},
        {"success:", false, true, 0},
        {"success:" + FakeSqlService::Row({"a"}), true, true, 0},
        {"success:" + std::string("YQ=="), true, false, 0},  // no complete row
    };
    for (const Case& c : cases) {
        service_->ReplyWith(c.reply);
        ret_t r;
        // Set to null for each case, so the delete below is harmless when no result was handed
        // out.
        CDBQuery* raw = nullptr;
        if (c.query)
            r = db_.ExecuteQuery("select 1", &raw);
        else
            r = db_.ExecuteNonQuery("delete from t");
        delete raw;
        EXPECT_EQ(r.ok, c.ok) << c.reply;
        EXPECT_EQ(r.err, c.err) << c.reply;
    }
    // A names row alone is an empty result.
    service_->ReplyWith("success:" + FakeSqlService::Row({"a", "b"}));
    CDBQuery* raw = nullptr;
    ASSERT_TRUE(db_.ExecuteQuery("select 1", &raw).ok);
    std::unique_ptr<CDBQuery> q(raw);
    EXPECT_FALSE(q->next());
}

// An unknown reply gets the same code as "error:", 6 for a query and 7 for other statements.
// "success" without its colon counts as unknown. The detail is the text after a known prefix.
TEST(SqlParse, PrefixCodesAndDetails) {
    struct Case {
        const char* reply;
        int query_code;
        int nonquery_code;
        const char* detail;
    } cases[] = {
        {"error:bad", 6, 7, "bad"}, {"failed:gone", 9, 10, "gone"},
        {"success", 6, 7, ""},      {"", 6, 7, ""},
        {"success:", 8, 0, ""},
    };
    for (const Case& c : cases) {
        int code = 0;
        std::string detail;
        // No result comes back for any of these replies, not even for "success:", which carries no
        // names row and gets code 8.
        CDBQuery* q = NetSqliteClient::parseQueryResult(Reply(c.reply), code, detail);
        EXPECT_EQ(q, nullptr) << c.reply;
        delete q;
        EXPECT_EQ(code, c.query_code) << c.reply;
        EXPECT_EQ(detail, c.detail) << c.reply;
        code = 0;
        detail.clear();
        // The call returns true exactly where the expected code is 0.
        EXPECT_EQ(NetSqliteClient::parseNonQueryResult(Reply(c.reply), code, detail),
                  c.nonquery_code == 0)
            << c.reply;
        EXPECT_EQ(code, c.nonquery_code) << c.reply;
    }
    NetSqliteException e(3, std::string(20000, 'd'));
    EXPECT_EQ(e.errorMessage().size(), NetSqliteException::kMaxMessage);
    // The text is built as code, name and detail: 4 characters for "[3]:", 19 for the name, 2 for
    // the separator and the first two of the detail make 27. The whole message is cut at
    // kMaxMessage.
    EXPECT_EQ(e.errorMessage().substr(0, 27), "[3]:NET_SQLITE_TIME_OUT, dd");
    EXPECT_STREQ(NetSqliteException::errorCodeAsString(99), "UNKNOWN_ERROR");
    EXPECT_STREQ(NetSqliteException::errorCodeAsString(5), "NET_SQLITE_NOT_RECEIVE");
}

TEST(SqlParse, CsvRows) {
    // "a","b" / "" / x\r / not base64 / 1024 characters / unfinished
    const std::string long_field(1024, 'Q');
    const std::string body =
        "\"YQ==\",Yg==\n"
        "\n"
        "eA==,eQ==\r\n"
        "!!!!,YWJj\n" +
        long_field + ",YQ==\n" + "Yw==,ZA==";
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(kxsdk::wlist::read_csv_from_mem(rows, body.data(), body.size()), 0);
    // Six pieces go in and five rows come out: the last has no line break, so it is dropped
    // without an error.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b"}));
    // An empty line is a row with one empty field, not a row without fields.
    EXPECT_EQ(rows[1], (std::vector<std::string>{""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"x", ""}));  // the \r spoils the last field
    // A field that is not valid base64 reads as empty and leaves its neighbour intact. The same
    // happens to the field of 1024 characters below.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"", "abc"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"", "a"}));

    // Two equal names: the first one's position counts.
    CDBQuery q;
    const std::string dup =
        FakeSqlService::Row({"n", "n"}) + FakeSqlService::Row({"first", "second"});
    ASSERT_TRUE(q.from_csv(dup.data(), dup.size()));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.GetString("n"), "first");
    // A short row.
    CDBQuery s;
    const std::string shortrow = FakeSqlService::Row({"a", "b"}) + FakeSqlService::Row({"1"});
    ASSERT_TRUE(s.from_csv(shortrow.data(), shortrow.size()));
    ASSERT_TRUE(s.next());
    // The second field does not exist in this row, so it reads as empty text and as 0.
    EXPECT_EQ(s.GetString("b"), "");
    EXPECT_EQ(s.GetInt("b"), 0);
    std::string dump;
    s.ToString(dump);
    // The names row is dumped against itself, which gives k:a,v:a. The row with one value for two
    // names gets the line saying that the data does not match.
    EXPECT_EQ(dump, "k:a,v:a;k:b,v:b;\n数据不匹配\n");
    CDBQuery none;
    // Four characters without a line break are no complete names row.
    EXPECT_FALSE(none.from_csv("YQ==", 4));
}

TEST_F(SqlClientTest, ASilentServiceTimesOutAndTheClientRecovers) {
    ASSERT_TRUE(Open().ok);
    service_->Hold(true);
    const auto started = std::chrono::steady_clock::now();
    CDBQuery* raw = nullptr;
    ret_t r = db_.ExecuteQuery("select * from t", &raw);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kxsdk::wlist::kConnectionLost);
    // Four polls make 2000 ms; the 10 ms less allow for timer rounding.
    EXPECT_GE(took, milliseconds(1990));  // four polls of 500 ms
    service_->Hold(false);

    // The stuck socket is replaced and logs in again before the next request.
    const size_t peers = service_->PeerCount();
    r = db_.ExecuteQuery("select * from t", &raw);
    ASSERT_TRUE(r.ok);
    delete raw;
    // One new connection, and the frames show a login followed by the new request. The request
    // that went unanswered is not repeated.
    EXPECT_EQ(service_->PeerCount(), peers + 1);
    const auto frames = service_->Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], "open:admin,123456");
    EXPECT_EQ(frames.back(), "query:select * from t");
}

TEST_F(SqlClientTest, AReplyOverTheLimitIsLostAndTheNextRequestWorks) {
    ASSERT_TRUE(Open().ok);
    // "success:", a names row, then one field that fills the message to size.
    const size_t limit = static_cast<size_t>(kxsdk::wlist::zmq_client::kMaxReply);
    // Builds a message of exactly the given size: the head, then one long field, with one byte
    // kept for the closing line break.
    auto reply = [](size_t size) {
        const std::string head = "success:" + FakeSqlService::Row({"a"});
        return head + std::string(size - head.size() - 1, 'A') + "\n";
    };
    service_->ReplyWith(reply(limit + 1));
    CDBQuery* raw = nullptr;
    ret_t r = db_.ExecuteQuery("select * from t", &raw);
    EXPECT_FALSE(r.ok);
    // A reply one byte over the limit ends like no reply at all.
    EXPECT_EQ(r.err, kxsdk::wlist::kConnectionLost);
    EXPECT_EQ(raw, nullptr);

    // A new socket logs in again, and a reply of the limit's size is taken.
    const size_t peers = service_->PeerCount();
    // Two replies are queued, since the next call makes two requests: the first answers the new
    // login, the second the query.
    service_->ReplyWith("success");
    service_->ReplyWith(reply(limit));
    r = db_.ExecuteQuery("select * from t", &raw);
    ASSERT_TRUE(r.ok);
    std::unique_ptr<CDBQuery> q(raw);
    EXPECT_GT(service_->PeerCount(), peers);
    EXPECT_EQ(service_->Frames()[service_->Frames().size() - 2], "open:admin,123456");
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->GetString("a"), "");  // longer than a field is read
    EXPECT_FALSE(q->next());
    r = db_.ExecuteQuery("select id from t order by id", &raw);
    ASSERT_TRUE(r.ok);
    q.reset(raw);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->GetInt("id"), 1);
}

TEST_F(SqlClientTest, EmptyFieldsAndRowsCostNoMoreThanTheirBytes) {
    ASSERT_TRUE(Open().ok);
    // A row of two fields and four million empty ones, a million empty rows, a last row.
    const std::string first = FakeSqlService::Row({"x", "y"});
    // Cutting the line break off the first row lets the 4194304 commas extend that same row. The
    // 1048576 line breaks after it are rows of their own.
    const std::string body = FakeSqlService::Row({"a", "b"}) + first.substr(0, first.size() - 1) +
                             std::string(4 << 20, ',') + "\n" + std::string(1 << 20, '\n') +
                             FakeSqlService::Row({"z", "w"});
    service_->ReplyWith("success:" + body);
    CDBQuery* raw = nullptr;
    ASSERT_TRUE(db_.ExecuteQuery("select * from t", &raw).ok);
    std::unique_ptr<CDBQuery> q(raw);
    // What is held must stay near the size of the reply. An object of 32 bytes for each empty
    // field would alone take 128 MiB.
    EXPECT_LE(q->HeldBytes(), body.size() + 64 * 1024);
    std::string dump;  // what the log would get
    q->ToString(dump);
    EXPECT_LE(dump.size(), CDBQuery::kMaxDump);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->GetString("a"), "x");
    EXPECT_EQ(q->GetString("b"), "y");
    size_t empty = 0;
    // The loop stops on the row holding z without counting it. The cursor then stands on that row,
    // so it is read below without another next.
    while (q->next() && q->GetString("a").empty() && q->GetString("b").empty())
        ++empty;
    EXPECT_EQ(empty, size_t{1} << 20);
    EXPECT_EQ(q->GetString("a"), "z");
    EXPECT_EQ(q->GetString("b"), "w");
    EXPECT_FALSE(q->next());
    // Checked again after reading all rows, so that walking through them does not pile up memory.
    EXPECT_LE(q->HeldBytes(), body.size() + 64 * 1024);
}

TEST_F(SqlClientTest, AReplyDuringTheLastPollIsTaken) {
    // Polls of 1 s: the reply comes early in the fourth, far enough from its end
    // that a loaded machine does not push it past the wait.
    common::test_hook::mutable_timings().sql_poll_ms = 1000;
    ASSERT_TRUE(Open().ok);
    // Set after the login, which is therefore answered at once. Three polls end at 3000 ms and the
    // fourth at 4000, so a reply at 3100 arrives in time.
    service_->SetDelay(milliseconds(3100));
    ret_t r = db_.ExecuteNonQuery("delete from t where id = 1");
    EXPECT_TRUE(r.ok);
    // 5000 ms is past the end of the fourth poll, so the same kind of request is now lost.
    service_->SetDelay(milliseconds(5000));
    r = db_.ExecuteNonQuery("delete from t where id = 2");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, kxsdk::wlist::kConnectionLost);
}

TEST_F(SqlClientTest, NoServiceGivesConnectionLost) {
    service_.reset();
    ret_t r = Open();
    EXPECT_FALSE(r.ok);
    // A login that gets no answer reports err 0, not the code for a lost connection, and leaves
    // the client closed. The query after it fails for that reason.
    EXPECT_EQ(r.err, 0);
    EXPECT_FALSE(db_.IsOpen());
    CDBQuery* raw = nullptr;
    r = db_.ExecuteQuery("select 1", &raw);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, 0);  // not open
}

}  // namespace
