// The cloud locating service's list replies (devices, groups) and the account
// reply, read into the public records.
//
// Must hold: the count stays within 0..KX_LPRC_YELT_LIST_MAX; every text field
// of a listed entry is NUL-terminated within its field; entries past the count
// and the bytes around the record are not written.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "protocol/commond_analysis.h"

namespace {

template <typename T>
struct Guarded {
    // The record between two guard bands.
    unsigned char before[64];
    T record;
    unsigned char after[64];
};

template <typename T>
std::unique_ptr<Guarded<T>> NewGuarded() {
    std::unique_ptr<Guarded<T>> g(new Guarded<T>);
    std::memset(g.get(), 0, sizeof(Guarded<T>));
    std::memset(g->before, 0xa5, sizeof g->before);
    std::memset(g->after, 0xa5, sizeof g->after);
    return g;
}

template <typename T>
void CheckGuards(const Guarded<T>& g) {
    for (unsigned char c : g.before)
        FUZZ_CHECK(c == 0xa5);
    for (unsigned char c : g.after)
        FUZZ_CHECK(c == 0xa5);
}

bool AllZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

bool Terminated(const char* field, size_t size) {
    return strnlen(field, size) < size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    {
        auto g = NewGuarded<KX_LPRC_YELT_DEVICE_LIST>();
        const bool ok = CommondAnalysis::ParseGetDeviceResponse(reply, &g->record);
        CheckGuards(*g);
        const int count = g->record.nCount;
        FUZZ_CHECK(count >= 0 && count <= KX_LPRC_YELT_LIST_MAX);
        if (!ok)
            FUZZ_CHECK(AllZero(&g->record, sizeof g->record));
        for (int i = 0; i < KX_LPRC_YELT_LIST_MAX; ++i) {
            const KX_LPRC_YELT_DEVICE_INFO& d = g->record.devices[i];
            if (i >= count) {
                FUZZ_CHECK(AllZero(&d, sizeof d));
                continue;
            }
            FUZZ_CHECK(Terminated(d.szDeviceAddr, sizeof d.szDeviceAddr));
            FUZZ_CHECK(Terminated(d.szDeviceName, sizeof d.szDeviceName));
            FUZZ_CHECK(Terminated(d.szSerialNum, sizeof d.szSerialNum));
        }
    }
    {
        auto g = NewGuarded<KX_LPRC_YELT_GROUP_LIST>();
        const bool ok = CommondAnalysis::ParseGetGroupResponse(reply, &g->record);
        CheckGuards(*g);
        const int count = g->record.nCount;
        FUZZ_CHECK(count >= 0 && count <= KX_LPRC_YELT_LIST_MAX);
        if (!ok)
            FUZZ_CHECK(AllZero(&g->record, sizeof g->record));
        for (int i = 0; i < KX_LPRC_YELT_LIST_MAX; ++i) {
            const KX_LPRC_YELT_GROUP_INFO& e = g->record.groups[i];
            if (i >= count) {
                FUZZ_CHECK(AllZero(&e, sizeof e));
                continue;
            }
            FUZZ_CHECK(Terminated(e.szName, sizeof e.szName));
        }
    }
    {
        std::string text = reply;
        std::string appkey = "k", appid = "i";
        CommondAnalysis::ParseAccountResponse(text, appkey, appid);
        FUZZ_CHECK(text == reply);
    }
    return 0;
}
