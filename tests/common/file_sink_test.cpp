/*
 * Checks the log sinks: when a file is created, how it is named, what its lines look like and
 * which records are refused. Some cases go through the KXLOG macros and FileSinkManage, which
 * keeps one sink per name; others build a FileSink directly and feed it records with chosen times
 * through Send. Results are read back from disk in a temporary folder. The manager is shared by
 * the process, so the fixture switches output off, destroys the sinks and resets the path after
 * each case.
 */
#include "common/file_sink.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"

namespace {

// The names are sorted because readdir promises no order. A folder that cannot be opened gives an
// empty list, the same as an empty folder.
std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                out.push_back(n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Newlines are stripped, and one at the end of the text adds no empty last line, so the size is
// the number of written lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        out.push_back(line);
    return out;
}

// A tm counts years from 1900 and months from 0, so 2031-01-02 is stored as 131, 0, 2. The -1 lets
// mktime work out daylight saving time itself.
std::tm Day(int year, int month, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    return t;
}

const char kFormatLine[] = "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg";

class FileSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be a writable array, as mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/kx_log_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        folder_ = dir_ + "/";
        FileSinkManage::GetInstance()->SetOutputFlag(false);
        FileSinkManage::GetInstance()->SetFilePath(folder_);
    }
    void TearDown() override {
        FileSinkManage::GetInstance()->SetOutputFlag(false);
        // The sinks go before their files are unlinked, and the files before rmdir, which removes
        // only an empty directory.
        FileSinkManage::GetInstance()->DestoryAllSink();
        FileSinkManage::GetInstance()->SetFilePath("./");
        for (const std::string& n : ListDir(dir_))
            unlink((folder_ + n).c_str());
        rmdir(dir_.c_str());
    }
    // Sends one record as glog would, at a chosen time.
    static void Send(FileSink& sink, const std::tm& when, const std::string& msg,
                     google::LogSeverity sev = google::GLOG_INFO) {
        // mktime may change its argument, so it works on a copy. The added quarter second appears
        // in the written line as .250000.
        std::tm copy = when;
        time_t stamp = mktime(&copy);
        google::LogMessageTime t(stamp, static_cast<google::WallTime>(stamp) + 0.25);
        sink.send(sev, "/src/x/dev.cpp", "dev.cpp", 42, t, msg.data(), msg.size());
    }

    std::string dir_;
    std::string folder_;
};

TEST_F(FileSinkTest, OffWritesNothing) {
    KXLOG("127.0.0.2") << "not written";
    KXLOG_GLOBAL << "not written";
    EXPECT_TRUE(ListDir(dir_).empty());
}

TEST_F(FileSinkTest, FirstRecordCreatesNamedFileWithHeader) {
    FileSinkManage::GetInstance()->SetOutputFlag(true);
    KXLOG("127.0.0.5") << "hello " << 7;
    std::vector<std::string> files = ListDir(dir_);
    ASSERT_EQ(files.size(), 1u);
    std::smatch m;
    // The six groups are year, month, day, hour, minute and second. The same numbers must come
    // back in the "created at" header line.
    std::regex name_re(R"(^127\.0\.0\.5\.(\d+)\.(\d+)\.(\d+)_\.(\d+)\.(\d+)\.(\d+)$)");
    ASSERT_TRUE(std::regex_match(files[0], m, name_re)) << files[0];
    for (int i = 1; i <= 6; ++i)  // no leading zeros
        EXPECT_TRUE(m[i].str() == "0" || m[i].str()[0] != '0') << files[0];
    std::vector<std::string> lines = Lines(ReadFile(folder_ + files[0]));
    // Two header lines and the record; later records add one line each.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Log file created at: " + m[1].str() + "/" + m[2].str() + "/" + m[3].str() +
                            " " + m[4].str() + ":" + m[5].str() + ":" + m[6].str());
    EXPECT_EQ(lines[1], kFormatLine);
    EXPECT_TRUE(std::regex_match(
        lines[2],
        std::regex(R"(^I\d{4} \d\d:\d\d:\d\d\.\d{6} \d+ file_sink_test\.cpp:\d+\] hello 7$)")))
        << lines[2];

    // The same sink keeps its file.
    KXLOG("127.0.0.5") << "again";
    EXPECT_EQ(ListDir(dir_).size(), 1u);
    EXPECT_EQ(Lines(ReadFile(folder_ + files[0])).size(), 4u);
    KXLOG_WARN("127.0.0.5") << "warn";
    EXPECT_EQ(Lines(ReadFile(folder_ + files[0])).back()[0], 'W');
}

// The macro has to behave as a single statement, or the else would not compile or would bind to
// the wrong if. The loop takes each branch once, and each logs to its own name, so two files mean
// that both ran.
TEST_F(FileSinkTest, StatementFitsUnbracedIf) {
    FileSinkManage::GetInstance()->SetOutputFlag(true);
    for (bool on : {false, true})
        if (on)
            KXLOG("127.0.0.3") << "on";
        else
            KXLOG("127.0.0.4") << "else branch";
    std::vector<std::string> files = ListDir(dir_);
    ASSERT_EQ(files.size(), 2u);
}

TEST_F(FileSinkTest, EmptyNameHasNoSink) {
    FileSinkManage::GetInstance()->SetOutputFlag(true);
    EXPECT_EQ(FileSinkManage::GetInstance()->GetSink(""), nullptr);
    KXLOG("") << "dropped";
    EXPECT_TRUE(ListDir(dir_).empty());
}

TEST_F(FileSinkTest, SinksAreSharedByNameAndRemadeAfterDestroy) {
    FileSinkManage* m = FileSinkManage::GetInstance();
    FileSink* a = m->GetSink("global");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m->GetSink("global"), a);
    EXPECT_EQ(a->GetFilename(), "global");
    EXPECT_NE(m->GetSink("127.0.0.9"), a);
    m->DestoryAllSink();
    FileSink* b = m->GetSink("global");
    ASSERT_NE(b, nullptr);
    // The new sink may land at the old address, so the name is checked and not that the pointers
    // differ.
    EXPECT_EQ(b->GetFilename(), "global");
}

// The date of the record, not the clock, decides the file. The constructor has already opened one
// for today; the record of 2 January opens a second, 23:59:59 on that day stays in it, and
// midnight on the 3rd opens a third.
TEST_F(FileSinkTest, DateChangeRollsToNewFile) {
    FileSink sink(folder_, "10.1.1.1");
    std::string first = sink.GetPath();
    ASSERT_FALSE(first.empty());
    std::string before = ReadFile(first);

    Send(sink, Day(2031, 1, 2, 0, 0, 1), "after midnight");
    std::string second = sink.GetPath();
    EXPECT_EQ(second, folder_ + "10.1.1.1.2031.1.2_.0.0.1");
    EXPECT_EQ(ReadFile(first), before);  // the old file is left alone
    std::vector<std::string> lines = Lines(ReadFile(second));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Log file created at: 2031/1/2 0:0:1");
    EXPECT_EQ(lines[1], kFormatLine);
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(R"(^I0102 00:00:01\.250000 \d+ dev\.cpp:42\] after midnight$)")))
        << lines[2];

    Send(sink, Day(2031, 1, 2, 23, 59, 59), "same day", google::GLOG_WARNING);
    EXPECT_EQ(sink.GetPath(), second);
    lines = Lines(ReadFile(second));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 15), "W0102 23:59:59.");

    Send(sink, Day(2031, 1, 3, 0, 0, 0), "next day");
    EXPECT_EQ(sink.GetPath(), folder_ + "10.1.1.1.2031.1.3_.0.0.0");
    EXPECT_EQ(Lines(ReadFile(second)).size(), 4u);
    EXPECT_EQ(ListDir(dir_).size(), 3u);
}

TEST_F(FileSinkTest, RecordLimit) {
    FileSink sink(folder_, "limit");
    const std::tm day = Day(2032, 3, 4, 5, 6, 7);
    Send(sink, day, "x");
    const std::string path = sink.GetPath();
    std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    // The message was one character, so the rest of the line is the prefix. It keeps its length
    // for the later records, which have the same time, source and thread.
    const size_t prefix = lines[2].size() - 1;

    struct Case {
        size_t record;
        // The limit applies to prefix and message together: 20479 characters are still written,
        // 20480 are dropped. The shorter record after the first drop shows that the sink goes on
        // working.
        bool written;
    } cases[] = {{20479, true}, {20480, false}, {20478, true}, {30000, false}};
    size_t expected = 3;
    for (const Case& c : cases) {
        Send(sink, day, std::string(c.record - prefix, 'a'));
        expected += c.written;
        lines = Lines(ReadFile(path));
        ASSERT_EQ(lines.size(), expected) << c.record;
        if (c.written) {
            EXPECT_EQ(lines.back().size(), c.record);
        }
    }
}

// An escaped newline keeps each record on one line, so text in a message cannot pass for a record
// of its own, and back() returns the whole record.
TEST_F(FileSinkTest, ControlBytesAreEscaped) {
    FileSink sink(folder_, "esc");
    const std::tm day = Day(2033, 5, 6, 7, 8, 9);
    struct Case {
        std::string msg;
        std::string written;
    } cases[] = {
        {"a\nI0101 forged", "a\\x0aI0101 forged"},        {"cr\r\ttab", "cr\\x0d\\x09tab"},
        {std::string("nul\0x", 5), "nul\\x00x"},          {"del\x7f", "del\\x7f"},
        {"\xd6\xd0\xce\xc4 raw", "\xd6\xd0\xce\xc4 raw"},  // GB2312 bytes stay as they are
    };
    for (const Case& c : cases) {
        Send(sink, day, c.msg);
        std::string last = Lines(ReadFile(sink.GetPath())).back();
        // Cuts after the first "] ", the end of the prefix, which leaves just the message.
        std::string tail = last.substr(last.find("] ") + 2);
        EXPECT_EQ(tail, c.written);
    }
}

// Letters, digits, dots, colons, hyphens and underscores stay, except that a leading dot becomes
// an underscore. Other bytes are replaced one for one: "../../etc/passwd" loses its first dot and
// its three slashes but keeps the inner dots, and a two-byte character gives two underscores.
TEST(SafeSinkName, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"192.168.1.100", "192.168.1.100"},
        {"fe80::1", "fe80::1"},
        {"global", "global"},
        {"host-name_1", "host-name_1"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"a b\n", "a_b_"},
        {"\xd6\xd0", "__"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeSinkName(c.in), c.out) << c.in;
}

TEST_F(FileSinkTest, UnsafeNameStaysInFolder) {
    FileSinkManage::GetInstance()->SetOutputFlag(true);
    KXLOG("../escape") << "x";
    std::vector<std::string> files = ListDir(dir_);
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the time stamp
    // that follows varies.
    EXPECT_EQ(files[0].rfind("_._escape.", 0), 0u) << files[0];
}

// The sink does not create the folder. Its path stays empty, also after a record with another
// date, and nothing appears in the parent folder.
TEST_F(FileSinkTest, MissingFolderDropsRecords) {
    FileSink sink(folder_ + "absent/", "x");
    EXPECT_TRUE(sink.GetPath().empty());
    Send(sink, Day(2034, 1, 1, 0, 0, 0), "dropped");
    EXPECT_TRUE(sink.GetPath().empty());
    EXPECT_TRUE(ListDir(dir_).empty());
}

TEST_F(FileSinkTest, CrashCallbackWritesErrorToGlobal) {
    ParagramCrashCallback("bo\nom", 5);  // off: nothing
    EXPECT_TRUE(ListDir(dir_).empty());
    FileSinkManage::GetInstance()->SetOutputFlag(true);
    // The length counts the newline as one byte; it is written escaped, like in other records, on
    // an error line in the "global" file.
    ParagramCrashCallback("bo\nom", 5);
    std::vector<std::string> files = ListDir(dir_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("global.", 0), 0u);
    std::vector<std::string> lines = Lines(ReadFile(folder_ + files[0]));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2][0], 'E');
    EXPECT_NE(lines[2].find("] bo\\x0aom"), std::string::npos) << lines[2];
}

TEST(FileSinkSize, KeepsPosition) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("0123456789", f);
    // Position 3 is neither the start nor the end, so a size query that moved the position and
    // left it there would be caught.
    fseek(f, 3, SEEK_SET);
    EXPECT_EQ(FileSink::filesize(f), 10);
    EXPECT_EQ(ftell(f), 3);
    fclose(f);
    EXPECT_EQ(FileSink::filesize(nullptr), -1);
}

}  // namespace
