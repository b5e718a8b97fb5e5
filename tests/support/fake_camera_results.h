// The results side of a fake LPR camera, installed on its framed channel: the
// "ivsresult" subscription acknowledgement, pushes of plate results (JSON with
// images, IR binary records, either frame type), road-site results and
// enter/leave messages, the snapshot and stored-image replies, and a stateful
// encryption peer that checks Base64(HMAC-SHA1(key, signature)) proofs, hands
// out a new signature after every accepted change and decrypts new keys.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "support/fake_framed_device.h"

namespace kxtest {

// The proof the peer expects: Base64(HMAC-SHA1(key, signature)), over OpenSSL.
std::string ProofOf(const std::string& key, const std::string& signature);
// The camera's reading of a key sent under another key: the 24-character base64
// blocks decrypted (AES-128-ECB, key text's first 16 bytes zero-padded), zero
// padding cut off. Empty when the text is not made of whole blocks.
std::string OpenSealedKey(const std::string& sealed, const std::string& key);
std::string Base64Of(const std::string& bytes);

// A plate result push body: JSON text, NUL, full image, clip image.
std::string PlateResultBody(const std::string& json, const std::string& full = std::string(),
                            const std::string& clip = std::string());
// An "ivs_result" JSON text with the usual members; the sizes are written as given.
struct PlateJson {
    int id = 1;
    std::string license = "A12345";
    std::string color_value;  // "colorValue"; omitted when empty
    int color_type = 1;
    int trigger_type = 0;
    std::string time_string = "2020-01-02 03:04:05";
    long long full_size = 0;
    long long clip_size = 0;
    int enable_encrypt = 0;
};
std::string PlateResultJson(const PlateJson& plate);
// An IR record body: "IR", 1, 0, record size, the record, image kind, length, image.
// record_size and image_length override the written fields when not negative.
std::string IrRecordBody(const ZR_PlateResult& record, const std::string& image,
                         uint8_t image_kind = 2, long long record_size = -1,
                         long long image_length = -1);
// A "roadsite_result" body: JSON text, NUL, then the images back to back.
std::string RoadSiteBody(const std::string& json, const std::string& images);
// A "trigger_video_record" push text.
std::string EnterLeaveBody(int state, const std::string& license);

class FakeCameraResults {
  public:
    enum class Ack {
        kOk,         // "state_code": 200
        kStateText,  // "state_code": "200"
        kState500,
        kWrongCmd,  // "cmd": "ivsresult_x"
        kNone,      // no reply
    };

    explicit FakeCameraResults(FakeFramedDevice& framed);
    ~FakeCameraResults();
    FakeCameraResults(const FakeCameraResults&) = delete;
    FakeCameraResults& operator=(const FakeCameraResults&) = delete;

    // Subscription. A result pushed before the acknowledgement (a camera that
    // was already sending) is set with PushBeforeAck.
    void SetAck(Ack ack);
    void PushBeforeAck(const std::string& body);  // empty: none
    size_t SubscriptionCount() const { return framed_.CountFrames("ivsresult"); }

    // Pushes on the newest connection.
    bool PushPlate(const std::string& body, uint8_t frame_type = 0);
    // A camera that streams results whatever it was asked: body pushed every
    // gap on the newest connection until StopStreaming (or destruction).
    void StartStreaming(const std::string& body, std::chrono::milliseconds gap);
    void StopStreaming();
    size_t StreamedCount() const { return streamed_.load(); }
    bool PushRoadSite(const std::string& body) { return framed_.PushFrame(body, 0); }
    bool PushEnterLeave(const std::string& body) { return framed_.PushFrame(body, 0); }

    // Snapshot: "get_snapshot" answers with the image in base64.
    void SetSnapshot(const std::string& image, const std::string& format = "jpg",
                     const std::string& state_code_json = "200");
    // Stored images: by record id ("get_offline_image", answered as "get_image")
    // and by path ("get_image_by_path"); "size" as given, or the length when < 0.
    void SetImageById(int id, const std::string& image, long long size = -1);
    void SetImageByPath(const std::string& path, const std::string& image, long long size = -1);
    std::vector<std::string> RequestedPaths() const;

    // Encryption peer.
    struct EncryptState {
        std::string key;        // the current result key
        std::string prime_key;  // the factory key that resets it
        std::string login_password;
        int active_id = 1;        // reported by get_ems
        int login_active_id = 2;  // reported by start_login
        bool encrypt_on = false;
        unsigned int method = 0;
    };
    void SetEncryptState(const EncryptState& state);
    EncryptState GetEncryptState() const;
    std::string Signature() const;
    // get_ems omits "signature" while this is set.
    void SetOmitSignature(bool omit);
    // Accepted login_authentication answers, with the connection each came on.
    std::vector<int> LoginConnections() const;
    // Proofs that did not match, by command.
    size_t RejectedCount(const std::string& cmd) const;

  private:
    Answer Subscribe(const ReceivedFrame& frame);
    Answer Snapshot(const ReceivedFrame& frame);
    Answer ImageById(const ReceivedFrame& frame);
    Answer ImageByPath(const ReceivedFrame& frame);
    Answer Encryption(const ReceivedFrame& frame);
    void Rotate();  // lock held

    FakeFramedDevice& framed_;
    mutable std::mutex mutex_;
    Ack ack_ = Ack::kOk;
    std::string before_ack_;
    std::string snapshot_reply_;
    std::map<int, std::pair<std::string, long long>> by_id_;
    std::map<std::string, std::pair<std::string, long long>> by_path_;
    std::vector<std::string> paths_;
    EncryptState encrypt_;
    std::string signature_ = "sig-1";
    int signature_serial_ = 1;
    bool omit_signature_ = false;
    std::vector<int> logins_;
    std::map<std::string, size_t> rejected_;

    std::mutex stream_mutex_;
    std::condition_variable stream_cv_;
    bool stream_stop_ = false;
    std::atomic<size_t> streamed_{0};
    std::thread streamer_;
};

}  // namespace kxtest
