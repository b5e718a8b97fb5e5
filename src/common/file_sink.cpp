/*
 * Writes glog records to dated text files, one sink per name. A log statement asks the manager for
 * a sink; glog then calls that sink's send, which builds its own prefix, escapes the message,
 * changes files when the record's date differs from the open file's, and flushes each line it
 * writes. The manager owns the sinks and gives out plain pointers that end with DestoryAllSink, so
 * a holder must compare the generation counter. A folder set by SetFilePath reaches only sinks
 * made after it.
 */
#include "common/file_sink.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

// Gives 2024-3-7 for 7 March 2024; send compares this text with date_ to notice a new day.
std::string DateText(const std::tm& t) {
    char buf[64];
    snprintf(buf, sizeof buf, "%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

// Control bytes would let a device's text forge records or break lines.
void AppendEscaped(std::string& out, const char* msg, size_t len) {
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(msg[i]);
        // A line feed, 0x0a, becomes the four characters \x0a. Bytes from 0x80 up pass unchanged,
        // so multi-byte text survives.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

std::string SafeSinkName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '.' || c == '_' || c == ':' || c == '-';
        // A slash is replaced too, so a name cannot select another directory: "../a" becomes
        // ".._a" here and "_._a" below.
        if (!ok)
            c = '_';
    }
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out;
}

FileSink::FileSink(const std::string& folder, const std::string& name)
    : folder_(folder), name_(name) {
    time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    CreateFile(t);
    if (file_)
        WriteHead(t);
}

FileSink::~FileSink() {
    if (file_)
        fclose(file_);
}

void FileSink::CreateFile(const std::tm& t) {
    // An open file is kept, so send must close the old one and null file_ before it calls here.
    if (file_)
        return;
    char stamp[96];
    snprintf(stamp, sizeof stamp, ".%d.%d.%d_.%d.%d.%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    // The folder is joined as it stands, so it must end in a slash to name a directory.
    path_ = folder_ + SafeSinkName(name_) + stamp;
    file_ = fopen(path_.c_str(), "a");
    if (!file_)
        path_.clear();
    // Set even when the open failed: send then tries again only when a record brings another date,
    // not on every record.
    date_ = DateText(t);
}

void FileSink::WriteHead(const std::tm& t) {
    fprintf(file_, "Log file created at: %d/%d/%d %d:%d:%d\n", t.tm_year + 1900, t.tm_mon + 1,
            t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    fprintf(file_, "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n");
    fflush(file_);
}

void FileSink::send(google::LogSeverity severity, const char* /*full_filename*/,
                    const char* base_filename, int line, const google::LogMessageTime& tm,
                    const char* message, size_t message_len) {
    // glog's own prefix carries the year by default; the header promises "mmdd".
    static const char kLetters[] = "IWEF";
    char prefix[160];
    char sev = (severity >= 0 && severity < 4) ? kLetters[severity] : 'I';
    int usec = tm.usec();
    if (usec < 0 || usec > 999999)  // a time built from a bare std::tm carries none
        usec = 0;
    snprintf(prefix, sizeof prefix, "%c%02d%02d %02d:%02d:%02d.%06d %ld %s:%d] ", sev,
             tm.month() + 1, tm.day(), tm.hour(), tm.min(), tm.sec(), usec,
             static_cast<long>(syscall(SYS_gettid)), base_filename ? base_filename : "", line);
    std::string record(prefix);
    AppendEscaped(record, message, message_len);

    // A new date opens a new file, named after the record's own time, so a file
    // never holds records of two dates.
    std::string date = DateText(tm.tm());
    if (date != date_) {
        if (file_) {
            fclose(file_);
            file_ = nullptr;
        }
        CreateFile(tm.tm());
        if (file_)
            WriteHead(tm.tm());
    }
    // The limit counts the prefix and the escapes but not the line feed added below: 20479 bytes
    // pass, 20480 are dropped. The date change is already done here, so even a dropped record can
    // open the new day's file.
    if (!file_ || record.size() > kMaxRecord)
        return;
    record += '\n';
    fwrite(record.data(), 1, record.size(), file_);
    fflush(file_);
}

long FileSink::filesize(FILE* file) {
    if (!file)
        return -1;
    long pos = ftell(file);
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, pos, SEEK_SET);
    return size;
}

FileSinkManage::FileSinkManage() {
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = 10;
}

FileSinkManage* FileSinkManage::GetInstance() {
    static FileSinkManage instance;
    return &instance;
}

void FileSinkManage::SetOutputFlag(bool on) {
    output_ = on;
}

void FileSinkManage::SetFilePath(const std::string& folder) {
    common::MutexGuard g(mutex_);
    folder_ = folder;
}

FileSink* FileSinkManage::GetSink(const std::string& name) {
    if (name.empty())
        return nullptr;
    common::MutexGuard g(mutex_);
    for (auto& s : sinks_) {
        if (s->GetFilename() == name)
            return s.get();
    }
    // Made under the lock, so two threads asking for the same new name share one sink. Growth of
    // the vector moves only the owning pointers, and sinks given out earlier stay where they are.
    sinks_.push_back(std::make_unique<FileSink>(folder_, name));
    return sinks_.back().get();
}

void FileSinkManage::DestoryAllSink() {
    common::MutexGuard g(mutex_);
    sinks_.clear();
    generation_.fetch_add(1);
}

void ParagramCrashCallback(const char* data, size_t size) {
    FileSinkManage* m = FileSinkManage::GetInstance();
    if (!m->GetOutputFlag() || !data || size == 0)
        return;
    // Built from data and size, so the text need not end in a NUL.
    google::LogMessage(__FILE__, __LINE__, google::GLOG_ERROR, m->GetSink("global"), false).stream()
        << std::string(data, size);
}
