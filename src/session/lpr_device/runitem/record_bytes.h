// A run item's own copy of a record, kept at an address that suits any record
// type (a std::string's bytes need not be), so the callback may read it as the
// record it is.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace kxsdk {
namespace session {

class RecordBytes {
  public:
    explicit RecordBytes(const std::string& bytes)
        : size_(bytes.size()), words_((bytes.size() + sizeof(Word) - 1) / sizeof(Word) + 1) {
        if (size_ != 0)
            std::memcpy(words_.data(), bytes.data(), size_);
    }
    void* data() { return words_.data(); }
    size_t size() const { return size_; }

  private:
    using Word = std::max_align_t;
    size_t size_;
    std::vector<Word> words_;  // one word more than needed: never empty
};

}  // namespace session
}  // namespace kxsdk
