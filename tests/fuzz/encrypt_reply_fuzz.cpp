// The camera's replies of the result-encryption and login-challenge exchange.
//
// Must hold: the method count stays within 0..16, every text field of the
// record is NUL-terminated within it and nothing around the record or the key
// buffer is written; a key is copied only with its NUL inside the key room.
#include <cstdint>
#include <cstring>
#include <string>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "protocol/commond_analysis.h"
#include "protocol/encrypt_analysis.h"

namespace {

template <typename T>
struct Guarded {
    unsigned char before[32];
    T value;
    unsigned char after[32];
};

template <typename G>
void Fill(G& g) {
    std::memset(&g, 0xa5, sizeof g);
    std::memset(&g.value, 0, sizeof g.value);
}

template <typename G>
void CheckGuards(const G& g) {
    for (unsigned char c : g.before)
        FUZZ_CHECK(c == 0xa5);
    for (unsigned char c : g.after)
        FUZZ_CHECK(c == 0xa5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);

    Guarded<KX_LPRC_ACTIVE_ENCRYPT> ems;
    Fill(ems);
    std::string text = reply;
    std::string signature;
    int active = 0;
    if (CommondAnalysis::PraseEmsRespond(text, &ems.value, &active, signature)) {
        const KX_LPRC_ACTIVE_ENCRYPT& r = ems.value;
        FUZZ_CHECK(r.ems_num >= 0 && r.ems_num <= 16);
        FUZZ_CHECK(strnlen(r.signature, sizeof r.signature) < sizeof r.signature);
        for (int i = 0; i < 16; ++i)
            FUZZ_CHECK(strnlen(r.ems[i].name, sizeof r.ems[i].name) < sizeof r.ems[i].name);
        FUZZ_CHECK(r.active_id == active);
    }
    CheckGuards(ems);
    FUZZ_CHECK(text == reply);

    Guarded<char[kxsdk::protocol::kMaxEncryptKeyBytes]> key;
    Fill(key);
    if (CommondAnalysis::PraseEncryptKeyRepond(text, key.value))
        FUZZ_CHECK(strnlen(key.value, sizeof key.value) < sizeof key.value);
    CheckGuards(key);

    CommondAnalysis::PraseCommomSignRespond(text, "set_encrypt", signature);
    FUZZ_CHECK(text == reply);
    return 0;
}
