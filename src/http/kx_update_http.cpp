/*
 * Uploads one file as a multipart form on a separate thread and turns the outcome into a state and
 * an error that the owner can poll. Start stores the request and launches the thread, whose Run
 * calls Upload once and afterwards idles until joined. Upload checks the input, lets FormPost do
 * the transfer and reports through Finish. During the transfer libcurl calls OnProgress, which
 * updates the percentages and answers stop requests. api_mutex_ serialises Start, stop and the
 * destructor, while the atomics carry what both threads share.
 */
#include "http/kx_update_http.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "common/exception_guard.h"
#include "common/settings.h"
#include "http/curl_common.h"

namespace {
constexpr size_t kUrlBuffer = 512;
constexpr size_t kAnswerBytes = 4095;
constexpr int64_t kIdleWaitMs = 1000;

// A regular file we can open for reading. libcurl would send the request even for a
// missing file, so the check comes first.
bool Readable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Asking the open descriptor checks the very file that was opened. A directory can be opened
    // for reading too, and S_ISREG turns it away.
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}
}  // namespace

// A different function from the writeBody in kxsdk::http, which casts to another class. The
// constructor must register this one, or the cast would hit the wrong type.
size_t writeBody(char* data, size_t size, size_t count, void* object) {
    const size_t n = size * count;
    auto* self = static_cast<KxUpdateHttp*>(object);
    if (!self)
        return n;
    // 0 is a write error: the answer was too large to store
    return kxsdk::http::AppendCapped(self->body_, data, n, kxsdk::http::kMaxReplyBody) ? n : 0;
}

size_t writeHeader(char* data, size_t size, size_t count, void* object) {
    const size_t n = size * count;
    auto* self = static_cast<KxUpdateHttp*>(object);
    if (!self)
        return n;
    return kxsdk::http::AppendCapped(self->head_, data, n, kxsdk::http::kMaxReplyHead) ? n : 0;
}

int update_progress_callback(void* object, curl_off_t /*download_total*/, curl_off_t downloaded,
                             curl_off_t upload_total, curl_off_t uploaded) try {
    auto* self = static_cast<KxUpdateHttp*>(object);
    if (!self)
        return 0;
    return self->OnProgress(downloaded, upload_total, uploaded);
} catch (...) {
    return common::Escaped(__func__, 1);  // nothing unwinds through libcurl: abort the transfer
}

// With 2000 of 8000 bytes sent the upload percentage is 25, and GetProgress shows 25 / 2 = 12. The
// upper half comes only with the reply.
int KxUpdateHttp::OnProgress(curl_off_t downloaded, curl_off_t upload_total, curl_off_t uploaded) {
    if (destroying_.load())
        return 1;
    // A total of zero says nothing about progress and would divide by zero.
    if (upload_total > 0) {
        curl_off_t percent = uploaded * 100 / upload_total;
        if (percent < 0)
            percent = 0;
        if (percent > 100)
            percent = 100;
        upload_percent_.store(static_cast<int>(percent));
        // A stop counts only while part of the upload is unsent; after that the transfer goes on
        // to fetch the device's answer.
        if (uploaded < upload_total && stop_requested_.load())
            return 1;
        if (uploaded >= upload_total && downloaded == 0 && state_.load() != UPDATE_STATE_SENT)
            state_.store(UPDATE_STATE_SENT);
    }
    // The first reply byte counts as the whole download half, so a complete upload then shows 50 +
    // 50 = 100.
    if (downloaded > 0)
        download_percent_.store(100);
    return 0;
}

KxUpdateHttp::KxUpdateHttp() {
    kxsdk::http::GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_)
        return;
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &writeHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    kxsdk::http::ApplyTlsAndResolve(curl_, &resolve_);
    kxsdk::http::ApplyReplyLimit(curl_);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(common::timings().upload_timeout_ms.load()));
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kxsdk::http::kUserAgent);
    // libcurl calls the progress function only with this switched off, and both stopping and the
    // destructor's abort depend on that function.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &update_progress_callback);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http");
}

// The flags come before the join, so a running transfer aborts at its next progress call instead
// of lasting until its time-out. The handle is freed after the join because the thread uses it.
KxUpdateHttp::~KxUpdateHttp() {
    {
        std::lock_guard<std::mutex> g(api_mutex_);
        destroying_.store(true);
        stop_requested_.store(true);
        common::BasicThread::Stop();  // wakes an idle thread through Exit, then joins
    }
    if (curl_)
        curl_easy_cleanup(curl_);
    curl_slist_free_all(resolve_);
}

bool KxUpdateHttp::Start(const char* host, unsigned short port, const char* path,
                         const char* cookie, const char* file) {
    if (!host || !path || !file)
        return false;
    std::lock_guard<std::mutex> g(api_mutex_);
    if (upload_running_.load() || destroying_.load())
        return false;
    // The join must come before the fields below change, since the old thread may still be leaving
    // Upload, which reads them.
    if (IsRun())
        common::BasicThread::Stop();  // the thread of the previous upload, idle by now
    host_ = host;
    port_ = port;
    path_ = path;
    cookie_ = cookie ? cookie : "";
    file_ = file;
    stop_requested_.store(false);
    upload_percent_.store(0);
    download_percent_.store(0);
    state_.store(UPDATE_STATE_NOT_STARTED);
    {
        // Cleared after the join above, so that a request to the old thread does not end the new
        // one's idle wait.
        common::MutexGuard lock(idle_.mutex());
        exit_requested_.store(false);
    }
    // Both flags are set before the thread exists, so its first Run finds the upload. If the
    // thread cannot start they are taken back, or later calls would be refused.
    upload_pending_.store(true);
    upload_running_.store(true);
    if (!common::BasicThread::Start()) {
        upload_pending_.store(false);
        upload_running_.store(false);
        return false;
    }
    return true;
}

// True means only that the request was noted: if the last bytes leave before the next progress
// call, the upload still ends with the device's answer.
bool KxUpdateHttp::stop() {
    std::lock_guard<std::mutex> g(api_mutex_);
    if (!upload_running_.load())
        return false;
    const int state = state_.load();
    if (state != UPDATE_STATE_NOT_STARTED && state != UPDATE_STATE_UPLOADING)
        return false;
    stop_requested_.store(true);
    return true;
}

void KxUpdateHttp::GetResponseCode(long* out) const {
    if (out)
        *out = status_.load();
}

void KxUpdateHttp::Exit() {
    {
        // Set under the mutex of the wait, so the change cannot slip in between the waiter's check
        // and its sleep.
        common::MutexGuard lock(idle_.mutex());
        exit_requested_.store(true);
    }
    idle_.WakeUp();
}

void KxUpdateHttp::Run() {
    // The exchange claims the upload, so later calls of Run go to the idle wait.
    if (upload_pending_.exchange(false)) {
        common::FaultPoint("update_http.upload");  // a test may hold the thread here
        Upload();
        // Finish has cleared this already. The second store cannot undo a new Start, which joins
        // this thread before setting the flag.
        upload_running_.store(false);
        return;
    }
    idle_.WaitFor(kIdleWaitMs, [this] { return exit_requested_.load(); });
}

void KxUpdateHttp::Finish(int state, int error) {
    error_.store(error);  // the error first: whoever reads the final state reads its error
    // A caller that sees the end may start the next upload at once; Start joins
    // this thread before it touches anything the run still holds.
    upload_running_.store(false);
    state_.store(state);
}

// Each path through here ends in exactly one Finish, which lets the owner see the end and start
// again.
void KxUpdateHttp::Upload() {
    state_.store(UPDATE_STATE_UPLOADING);
    error_.store(UPDATE_ERROR_NONE);
    // Leaves only this upload's answer to be searched below.
    body_.clear();
    status_.store(0);

    char url[kUrlBuffer];
    if (!curl_ || !kxsdk::http::ValidHost(host_.c_str()) ||
        !kxsdk::http::ValidPath(path_.c_str()) || !kxsdk::http::ValidHeaderText(cookie_.c_str())) {
        Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED);
        return;
    }
    const int n =
        std::snprintf(url, sizeof url, "http://%s:%d%s", host_.c_str(), port_, path_.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof url) {
        Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED);
        return;
    }
    if (!Readable(file_)) {
        Finish(UPDATE_STATE_INCOMPLETE, UPDATE_ERROR_FILE_READ);
        return;
    }

    const CURLcode rc = FormPost(url, file_, cookie_);
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    // Stored before Finish, so an owner that sees the final state also reads this upload's status;
    // it is 0 when no response came.
    status_.store(status);
    const std::string answer = body_.substr(0, kAnswerBytes);

    switch (rc) {
        case CURLE_OK:
            // Status 200 alone is not success: the text of the answer decides. The phrases are
            // matched letter for letter, the spelling "Unkown" included.
            if (status != 200)
                Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED);
            else if (answer.find("All update success") != std::string::npos)
                Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_SUCCESS);
            else if (answer.find("Unkown file format") != std::string::npos)
                Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_UNKNOWN_FORMAT);
            else
                Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_OTHER_ANSWER);
            break;
        case CURLE_WRITE_ERROR:
            Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_WRITE);
            break;
        case CURLE_READ_ERROR:
            Finish(UPDATE_STATE_INCOMPLETE, UPDATE_ERROR_FILE_READ);
            break;
        case CURLE_OPERATION_TIMEDOUT:
            Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_TIMEOUT);
            break;
        // Comes from a non-zero return of the progress callback, as after a stop request.
        case CURLE_ABORTED_BY_CALLBACK:
            Finish(UPDATE_STATE_INCOMPLETE, UPDATE_ERROR_STOPPED);
            break;
        default:
            Finish(UPDATE_STATE_ENDED, UPDATE_ERROR_FAILED);
            break;
    }
}

CURLcode KxUpdateHttp::FormPost(const char* url, const std::string& file,
                                const std::string& cookie) {
    error_text_[0] = '\0';
    // Read again for each upload, so a changed setting applies without a new object.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(common::timings().upload_timeout_ms.load()));
    curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str());
    // A header name without a value removes the header: libcurl then sends the body without first
    // waiting for a "100 Continue".
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_mime* form = curl_mime_init(curl_);
    curl_mimepart* part = form ? curl_mime_addpart(form) : nullptr;
    // Stands for any failure to build the list, the form or the named part, when no transfer is
    // tried.
    CURLcode rc = CURLE_OUT_OF_MEMORY;
    if (headers && part && curl_mime_name(part, "file") == CURLE_OK) {
        rc = curl_mime_filedata(part, file.c_str());  // the part's file name is the base name
        if (rc == CURLE_OK) {
            curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl_, CURLOPT_MIMEPOST, form);
            curl_easy_setopt(curl_, CURLOPT_URL, url);
            rc = curl_easy_perform(curl_);
        }
    }
    // The handle must let go of the form and the list before they are freed. Both free functions
    // accept null, so a half-built request takes the same way out.
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_mime_free(form);
    curl_slist_free_all(headers);
    return rc;
}
