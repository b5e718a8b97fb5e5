#include "common/exception_guard.h"

#include <exception>

#include "common/log.h"

namespace common {

void LogEscaped(const char* where) noexcept {
    const char* name = where != nullptr ? where : "";
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            KXLOG_WARN("global") << name << ": exception caught: " << e.what();
        } catch (...) {
            KXLOG_WARN("global") << name << ": unknown exception caught";
        }
    } catch (...) {
        // Logging itself failed (out of memory): nothing more can be done.
    }
}

}  // namespace common
