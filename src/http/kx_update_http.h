// Upload of one file to a device as a multipart POST on a thread of its own. The
// owner starts it, polls state, error and progress, and may ask it to stop.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "common/basic_thread.h"
#include "common/cond.h"

enum UPDATE_STATE : int {
    UPDATE_STATE_NOT_STARTED = 0,
    UPDATE_STATE_UPLOADING = 1,
    UPDATE_STATE_SENT = 2,        // whole file sent, answer awaited
    UPDATE_STATE_INCOMPLETE = 3,  // stopped, or the file could not be read
    UPDATE_STATE_ENDED = 4,       // the error tells how
};

enum UPDATE_ERROR : int {
    UPDATE_ERROR_NONE = 0,
    UPDATE_ERROR_SUCCESS = 1,
    UPDATE_ERROR_STOPPED = 2,
    UPDATE_ERROR_UNKNOWN_FORMAT = 3,
    UPDATE_ERROR_OTHER_ANSWER = 4,
    UPDATE_ERROR_FILE_READ = 5,
    UPDATE_ERROR_WRITE = 6,
    UPDATE_ERROR_TIMEOUT = 7,
    UPDATE_ERROR_FAILED = 8,
};

// libcurl sinks; object is the KxUpdateHttp. Both return size * count.
size_t writeBody(char* data, size_t size, size_t count, void* object);
size_t writeHeader(char* data, size_t size, size_t count, void* object);
// The progress rule; non-zero aborts the transfer.
int update_progress_callback(void* object, curl_off_t download_total, curl_off_t downloaded,
                             curl_off_t upload_total, curl_off_t uploaded);

class KxUpdateHttp : public common::BasicThread {
  public:
    KxUpdateHttp();
    // Requests an abort in any state and joins the thread.
    ~KxUpdateHttp() override;

    // False while an upload runs, on a null host, path or file, or when the thread
    // cannot start. A null cookie sends none.
    bool Start(const char* host, unsigned short port, const char* path, const char* cookie,
               const char* file);
    // True when the abort was requested: an upload runs and its state is 0 or 1.
    bool stop();

    int GetUpdateState() const { return state_.load(); }
    int GetUpdateError() const { return error_.load(); }
    int GetProgress() const { return upload_percent_.load() / 2 + download_percent_.load() / 2; }
    void GetResponseCode(long* out) const;
    CURL* GetCurlHandler() const { return curl_; }
    bool GetOpertorFlag() const { return upload_running_.load(); }

    void Run() override;
    void Exit() override;

  private:
    using common::BasicThread::Start;
    friend size_t writeBody(char*, size_t, size_t, void*);
    friend size_t writeHeader(char*, size_t, size_t, void*);
    friend int update_progress_callback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    void Upload();
    CURLcode FormPost(const char* url, const std::string& file, const std::string& cookie);
    int OnProgress(curl_off_t downloaded, curl_off_t upload_total, curl_off_t uploaded);
    void Finish(int state, int error);

    CURL* curl_ = nullptr;
    curl_slist* resolve_ = nullptr;
    std::string host_;
    unsigned short port_ = 0;
    std::string path_;
    std::string cookie_;
    std::string file_;
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> destroying_{false};
    std::atomic<int> upload_percent_{0};
    std::atomic<int> download_percent_{0};
    std::atomic<int> state_{UPDATE_STATE_NOT_STARTED};
    std::atomic<int> error_{UPDATE_ERROR_NONE};
    std::atomic<long> status_{0};
    std::string head_;
    std::string body_;
    char error_text_[CURL_ERROR_SIZE] = {};

    // The thread performs one upload per Start, then idles until it is joined.
    std::mutex api_mutex_;  // Start, stop and the destructor
    std::atomic<bool> upload_running_{false};
    std::atomic<bool> upload_pending_{false};
    std::atomic<bool> exit_requested_{false};
    common::WaitCond idle_;
};
