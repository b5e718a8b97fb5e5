// A file under /tmp holding given bytes, removed when the test is done with it
// (uploads read a real file).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kxtest {

class TempFile {
  public:
    // prefix: the start of the file's name ("kx_wave" gives /tmp/kx_wave_XXXXXX).
    TempFile(const char* prefix, std::string content) : content_(std::move(content)) {
        std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
        const int fd = mkstemp(&name[0]);
        if (fd < 0)
            return;
        size_t done = 0;
        while (done < content_.size()) {
            const ssize_t n = write(fd, content_.data() + done, content_.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        path_ = name;
        ok_ = done == content_.size();
    }
    ~TempFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // False when the file could not be made or written whole.
    bool ok() const { return ok_; }
    // Writable, for calls that take a char*.
    char* path() { return &path_[0]; }
    const std::string& content() const { return content_; }

  private:
    std::string content_;
    std::string path_;
    bool ok_ = false;
};

}  // namespace kxtest
