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
#include "fuzz_record.h"
#include "protocol/commond_analysis.h"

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
            FUZZ_CHECK(Terminated(d.szDeviceAddr));
            FUZZ_CHECK(Terminated(d.szDeviceName));
            FUZZ_CHECK(Terminated(d.szSerialNum));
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
            FUZZ_CHECK(Terminated(e.szName));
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
