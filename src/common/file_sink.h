// Log files: one sink per device address plus "global", under a folder the
// caller created. Logging is off unless start-up finds "./log/" usable.
#pragma once

#include <glog/logging.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/mutex.h"

class FileSink : public google::LogSink {
  public:
    FileSink(const std::string& folder, const std::string& name);
    ~FileSink() override;

    void send(google::LogSeverity severity, const char* full_filename, const char* base_filename,
              int line, const google::LogMessageTime& logmsgtime, const char* message,
              size_t message_len) override;

    const std::string& GetFilename() const { return name_; }
    // The path of the open file, empty when none is open.
    const std::string& GetPath() const { return path_; }
    // Size of an open file, its position unchanged; -1 for none.
    static long filesize(FILE* file);

    // Longest record written; longer ones are dropped whole.
    static constexpr size_t kMaxRecord = 20479;

  private:
    void CreateFile(const std::tm& now);
    void WriteHead(const std::tm& now);

    std::string folder_;
    std::string name_;
    std::string path_;
    FILE* file_ = nullptr;
    std::string date_;
};

class FileSinkManage {
  public:
    static FileSinkManage* GetInstance();

    void SetOutputFlag(bool on);
    bool GetOutputFlag() const { return output_; }
    void SetFilePath(const std::string& folder);
    // The sink of that name, made on first use; null for an empty name.
    FileSink* GetSink(const std::string& name);
    void DestoryAllSink();
    // Changes each time DestoryAllSink runs: a user that keeps a sink looks it up
    // again when this differs from what it saw.
    uint64_t Generation() const { return generation_.load(); }

  private:
    FileSinkManage();

    common::Mutex mutex_;
    std::vector<std::unique_ptr<FileSink>> sinks_;
    std::string folder_ = "./";
    std::atomic<bool> output_{false};
    std::atomic<uint64_t> generation_{0};
};

// Writes one ERROR record to "global" when logging is on; the form of glog's
// failure writer (google::InstallFailureWriter), though nothing installs it.
void ParagramCrashCallback(const char* data, size_t size);

// A sink name made safe for a file name: bytes outside [0-9A-Za-z._:-] become
// '_' and a leading dot is replaced.
std::string SafeSinkName(const std::string& name);
