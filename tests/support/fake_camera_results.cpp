/*
 * Builds the byte bodies a plate camera would push and answers a client's commands on the framed
 * channel from state a test sets beforehand. The constructor registers the handlers with the
 * framed device; each takes mutex_ and replies from the stored settings. The encryption commands
 * share one signature: a client reads it, proves a key over it, and gets the next one when a
 * change is accepted. Streaming runs on its own thread with a separate mutex, which is released
 * during each push.
 */
#include "support/fake_camera_results.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include "common/json_util.h"
#include "support/wait_until.h"

namespace kxtest {

namespace {

std::string Compact(const Json::Value& v) {
    std::string text = common::JsonWriteCompact(v);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool Request(const ReceivedFrame& frame, Json::Value& root) {
    return common::JsonParse(frame.body, root) && root.isObject();
}

std::string Text(const Json::Value& root, const char* name) {
    return common::JsonStringOr(root, name, std::string());
}

std::string Base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0)
        return std::string();
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0)
        return std::string();
    // EVP_DecodeBlock counts padding as decoded zero bytes, so each '=' takes one byte off. A
    // 24-character text ending in "==" decodes to 18 and is cut to the 16 bytes of an AES block.
    size_t pad = 0;
    if (text[text.size() - 1] == '=')
        ++pad;
    if (text[text.size() - 2] == '=')
        ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

// Shifts rather than copies memory, so the order doesn't depend on the host: 0x01020304 is
// appended as 04 03 02 01.
void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string Base64Of(const std::string& bytes) {
    // The extra byte is for the NUL that EVP_EncodeBlock writes after the text, and the resize
    // drops it: 20 bytes need 4 * 7 = 28 characters, so the buffer is 29.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// The raw 20-byte digest is encoded, not its hex form, so a proof is 28 characters long and an
// empty field can't match one.
std::string ProofOf(const std::string& key, const std::string& signature) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signature.data()), signature.size(), mac, &n);
    return Base64Of(std::string(reinterpret_cast<char*>(mac), n));
}

std::string OpenSealedKey(const std::string& sealed, const std::string& key) {
    if (sealed.empty() || sealed.size() % 24 != 0)
        return std::string();
    unsigned char k[16] = {0};
    std::memcpy(k, key.data(), key.size() < 16 ? key.size() : 16);
    std::string plain;
    for (size_t off = 0; off < sealed.size(); off += 24) {
        // Each 24-character group is base64 text of its own, ending in its own "==". Decoding the
        // whole string at once would meet padding in the middle.
        std::string block = Base64Decode(sealed.substr(off, 24));
        if (block.size() != 16)
            return std::string();
        unsigned char out[32];
        int n = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, k, nullptr);
        // With padding on, OpenSSL would hold back the last block until a final call, and out
        // would stay unfilled after the update.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(block.data()), 16);
        EVP_CIPHER_CTX_free(ctx);
        plain.append(reinterpret_cast<char*>(out), 16);
    }
    // Cuts at the first zero byte: a 20-character key fills two blocks, and the 12 zeros behind it
    // go. If the very first byte is zero the key is empty, which the change and reset commands
    // refuse.
    plain.resize(strnlen(plain.c_str(), plain.size()));
    return plain;
}

// The images follow each other without a separator, so a reader can split them only by the
// fullImgSize and clipImgSize in the JSON. Nothing here compares those numbers with the images;
// the caller must make them agree.
std::string PlateResultBody(const std::string& json, const std::string& full,
                            const std::string& clip) {
    std::string body = json;
    body.push_back('\0');
    body += full;
    body += clip;
    return body;
}

std::string PlateResultJson(const PlateJson& p) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "ivs_result";
    root["id"] = p.id;
    root["timeString"] = p.time_string;
    root["fullImgSize"] = static_cast<Json::Int64>(p.full_size);
    root["clipImgSize"] = static_cast<Json::Int64>(p.clip_size);
    Json::Value& plate = root["PlateResult"];
    plate["license"] = p.license;
    if (!p.color_value.empty())
        plate["colorValue"] = p.color_value;
    plate["colorType"] = p.color_type;
    plate["triggerType"] = p.trigger_type;
    plate["confidence"] = 90;
    plate["enable_encrypt"] = p.enable_encrypt;
    return Compact(root);
}

// The record goes out as its in-memory bytes, so the receiver must share the struct's layout. It
// starts at offset 8 and the image at 16 + sizeof(record), with two zero bytes, the kind, a zero
// byte and the length between them.
std::string IrRecordBody(const ZR_PlateResult& record, const std::string& image, uint8_t image_kind,
                         long long record_size, long long image_length) {
    std::string body = "IR";
    body.push_back('\x01');
    body.push_back('\0');
    // An override changes only the number written; the whole record still follows, so a test can
    // announce a size that disagrees with the data.
    PutLe32(body, static_cast<uint32_t>(record_size < 0 ? sizeof(record) : record_size));
    body.append(reinterpret_cast<const char*>(&record), sizeof(record));
    body.append(2, '\0');
    body.push_back(static_cast<char>(image_kind));
    body.push_back('\0');
    PutLe32(body, static_cast<uint32_t>(image_length < 0 ? image.size() : image_length));
    body += image;
    return body;
}

std::string RoadSiteBody(const std::string& json, const std::string& images) {
    std::string body = json;
    body.push_back('\0');
    body += images;
    return body;
}

std::string EnterLeaveBody(int state, const std::string& license) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "trigger_video_record";
    root["body"]["trigger_state"] = state;
    root["body"]["license"] = license;
    return Compact(root);
}

FakeCameraResults::FakeCameraResults(FakeFramedDevice& framed) : framed_(framed) {
    framed_.SetResponder("ivsresult", [this](const ReceivedFrame& f) { return Subscribe(f); });
    framed_.SetResponder("get_snapshot", [this](const ReceivedFrame& f) { return Snapshot(f); });
    framed_.SetResponder("get_offline_image",
                         [this](const ReceivedFrame& f) { return ImageById(f); });
    framed_.SetResponder("get_image_by_path",
                         [this](const ReceivedFrame& f) { return ImageByPath(f); });
    for (const char* cmd : {"get_ems", "start_login", "enable_encrypt", "change_encrypt_key",
                            "reset_encrypt_key", "get_encrypt_key", "login_authentication"})
        framed_.SetResponder(cmd, [this](const ReceivedFrame& f) { return Encryption(f); });
}

FakeCameraResults::~FakeCameraResults() {
    StopStreaming();
}

void FakeCameraResults::StartStreaming(const std::string& body, std::chrono::milliseconds gap) {
    // Assigning to or destroying a joinable std::thread ends the process, so an earlier stream is
    // joined first, as in the destructor. The flag is cleared afterwards because StopStreaming
    // leaves it set.
    StopStreaming();
    {
        std::lock_guard<std::mutex> g(stream_mutex_);
        stream_stop_ = false;
    }
    streamer_ = std::thread([this, body, gap] {
        std::unique_lock<std::mutex> lock(stream_mutex_);
        while (!stream_stop_) {
            // The push runs unlocked so that StopStreaming can set the flag even while the push is
            // blocked.
            lock.unlock();
            if (framed_.PushFrame(body, 0))
                ++streamed_;
            lock.lock();
            // Waits out the gap but wakes at once on a stop; the predicate also catches a stop set
            // during the push, before the wait began.
            stream_cv_.wait_for(lock, gap, [this] { return stream_stop_; });
        }
    });
}

void FakeCameraResults::StopStreaming() {
    {
        std::lock_guard<std::mutex> g(stream_mutex_);
        stream_stop_ = true;
    }
    stream_cv_.notify_all();
    if (!streamer_.joinable())
        return;
    // A push blocked on a session that reads nothing gives up once the
    // connections are closed.
    EXPECT_TRUE(ReturnsWithin(
        std::chrono::milliseconds(5000), [this] { streamer_.join(); },
        [this] { framed_.CloseConnections(); }))
        << "the streamer still pushed 5 s after its stop: the session read nothing";
}

void FakeCameraResults::SetAck(Ack ack) {
    std::lock_guard<std::mutex> g(mutex_);
    ack_ = ack;
}

// The body stays set, so it goes out ahead of each later acknowledgement until an empty one
// replaces it.
void FakeCameraResults::PushBeforeAck(const std::string& body) {
    std::lock_guard<std::mutex> g(mutex_);
    before_ack_ = body;
}

bool FakeCameraResults::PushPlate(const std::string& body, uint8_t frame_type) {
    return framed_.PushFrame(body, frame_type);
}

Answer FakeCameraResults::Subscribe(const ReceivedFrame&) {
    std::lock_guard<std::mutex> g(mutex_);
    std::string ack;
    switch (ack_) {
        case Ack::kOk:
            ack = "{\"cmd\":\"ivsresult\",\"state_code\":200}";
            break;
        case Ack::kStateText:
            ack = "{\"cmd\":\"ivsresult\",\"state_code\":\"200\"}";
            break;
        case Ack::kState500:
            ack = "{\"cmd\":\"ivsresult\",\"state_code\":500}";
            break;
        case Ack::kWrongCmd:
            ack = "{\"cmd\":\"ivsresult_x\",\"state_code\":200}";
            break;
        case Ack::kNone:
            // Leaves before the bodies are assembled, so a result set with PushBeforeAck is held
            // back as well.
            return Answer::NoReply();
    }
    Answer answer;
    if (!before_ack_.empty())
        answer.bodies.push_back(before_ack_);
    answer.bodies.push_back(ack);
    return answer;
}

// state_code_json is pasted in as raw JSON: 500 gives a number, while "200" with its quotes gives
// a string. format isn't escaped either, so it must not contain quotes or backslashes.
void FakeCameraResults::SetSnapshot(const std::string& image, const std::string& format,
                                    const std::string& state_code_json) {
    std::string reply = "{\"cmd\":\"get_snapshot\",\"state_code\":" + state_code_json +
                        ",\"imgformat\":\"" + format + "\",\"imgdata\":\"" + Base64Of(image) +
                        "\"}";
    std::lock_guard<std::mutex> g(mutex_);
    snapshot_reply_ = reply;
}

Answer FakeCameraResults::Snapshot(const ReceivedFrame&) {
    std::lock_guard<std::mutex> g(mutex_);
    if (snapshot_reply_.empty())
        return Answer::NoReply();
    return Answer::Reply(snapshot_reply_);
}

void FakeCameraResults::SetImageById(int id, const std::string& image, long long size) {
    std::lock_guard<std::mutex> g(mutex_);
    by_id_[id] = {image, size < 0 ? static_cast<long long>(image.size()) : size};
}

void FakeCameraResults::SetImageByPath(const std::string& path, const std::string& image,
                                       long long size) {
    std::lock_guard<std::mutex> g(mutex_);
    by_path_[path] = {image, size < 0 ? static_cast<long long>(image.size()) : size};
}

std::vector<std::string> FakeCameraResults::RequestedPaths() const {
    std::lock_guard<std::mutex> g(mutex_);
    return paths_;
}

Answer FakeCameraResults::ImageById(const ReceivedFrame& frame) {
    Json::Value root;
    int id = 0;
    if (!Request(frame, root) || !common::JsonGetInt(root, "id", id))
        return Answer::NoReply();
    std::lock_guard<std::mutex> g(mutex_);
    auto it = by_id_.find(id);
    if (it == by_id_.end())
        return Answer::NoReply();
    std::string body = "{\"cmd\":\"get_image\",\"size\":" + std::to_string(it->second.second) + "}";
    body.push_back('\0');
    body += it->second.first;
    return Answer::Reply(body);
}

Answer FakeCameraResults::ImageByPath(const ReceivedFrame& frame) {
    Json::Value root;
    if (!Request(frame, root))
        return Answer::NoReply();
    std::string path = Text(root, "image_path");
    std::lock_guard<std::mutex> g(mutex_);
    // Recorded before the lookup, so RequestedPaths also lists paths that have no image and got no
    // answer.
    paths_.push_back(path);
    auto it = by_path_.find(path);
    if (it == by_path_.end())
        return Answer::NoReply();
    std::string body =
        "{\"cmd\":\"get_image_by_path\",\"size\":" + std::to_string(it->second.second) + "}";
    body.push_back('\0');
    body += it->second.first;
    return Answer::Reply(body);
}

void FakeCameraResults::SetEncryptState(const EncryptState& state) {
    std::lock_guard<std::mutex> g(mutex_);
    encrypt_ = state;
}

FakeCameraResults::EncryptState FakeCameraResults::GetEncryptState() const {
    std::lock_guard<std::mutex> g(mutex_);
    return encrypt_;
}

std::string FakeCameraResults::Signature() const {
    std::lock_guard<std::mutex> g(mutex_);
    return signature_;
}

void FakeCameraResults::SetOmitSignature(bool omit) {
    std::lock_guard<std::mutex> g(mutex_);
    omit_signature_ = omit;
}

std::vector<int> FakeCameraResults::LoginConnections() const {
    std::lock_guard<std::mutex> g(mutex_);
    return logins_;
}

// Counts more than wrong proofs: a new key that can't be opened or an enable_encrypt without a
// readable m_id is counted too. A command never rejected gives 0.
size_t FakeCameraResults::RejectedCount(const std::string& cmd) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = rejected_.find(cmd);
    return it == rejected_.end() ? 0 : it->second;
}

// The caller must hold mutex_, which isn't recursive. The serial starts at 1 beside "sig-1", so
// the first rotation gives "sig-2".
void FakeCameraResults::Rotate() {
    signature_ = "sig-" + std::to_string(++signature_serial_);
}

Answer FakeCameraResults::Encryption(const ReceivedFrame& frame) {
    Json::Value request;
    if (!Request(frame, request))
        return Answer::NoReply();
    const std::string cmd = frame.cmd;
    std::lock_guard<std::mutex> g(mutex_);
    Json::Value reply(Json::objectValue);
    reply["cmd"] = cmd;
    bool accepted = false;
    if (cmd == "get_ems" || cmd == "start_login") {
        if (cmd == "start_login")
            Rotate();  // every login gets a fresh challenge
        reply["active_id"] = cmd == "get_ems" ? encrypt_.active_id : encrypt_.login_active_id;
        Json::Value& ems = reply["ems"];
        ems = Json::Value(Json::arrayValue);
        for (unsigned int id : {1u, 2u}) {
            Json::Value m(Json::objectValue);
            m["m_id"] = id;
            m["name"] = id == 1 ? "AES-128" : "AES-128-LOGIN";
            ems.append(m);
        }
        // Also applies to start_login, which has already rotated by now; a test can still read the
        // new value through Signature().
        if (!omit_signature_)
            reply["signature"] = signature_;
        return Answer::Reply(Compact(reply));
    }
    if (cmd == "enable_encrypt") {
        uint32_t method = 0;
        accepted = Text(request, "encrypt_key") == ProofOf(encrypt_.key, signature_) &&
                   common::JsonGetUInt32(request, "m_id", method);
        if (accepted) {
            encrypt_.encrypt_on = true;
            encrypt_.method = method;
        }
    } else if (cmd == "change_encrypt_key") {
        accepted = Text(request, "encrypt_key") == ProofOf(encrypt_.key, signature_);
        if (accepted) {
            // The new key comes sealed under the key it replaces, the same one the proof used.
            // Once stored, later enable and change requests must use it.
            std::string key = OpenSealedKey(Text(request, "new_encrypt_key"), encrypt_.key);
            accepted = !key.empty();
            if (accepted)
                encrypt_.key = key;
        }
    } else if (cmd == "reset_encrypt_key") {
        accepted = Text(request, "prime_key") == ProofOf(encrypt_.prime_key, signature_);
        if (accepted) {
            // Here the prime key serves for both proof and unsealing, so the result key can be
            // replaced without knowing the current one. The prime key itself stays unchanged.
            std::string key = OpenSealedKey(Text(request, "new_encrypt_key"), encrypt_.prime_key);
            accepted = !key.empty();
            if (accepted)
                encrypt_.key = key;
        }
    } else if (cmd == "get_encrypt_key") {
        // The reader takes the key whatever the state code: a wrong prime key
        // is answered without one.
        if (Text(request, "prime_key") == encrypt_.prime_key) {
            reply["encrypt_key"] = encrypt_.key;
            reply["state_code"] = 200;
        } else {
            reply["state_code"] = 401;
            ++rejected_[cmd];
        }
        return Answer::Reply(Compact(reply));
    } else if (cmd == "login_authentication") {
        // The method sent must equal the login_active_id that start_login reported; -1 is the
        // fallback when none can be read.
        accepted =
            Text(request, "authentication") == ProofOf(encrypt_.login_password, signature_) &&
            common::JsonIntOr(request, "encrypt_method", -1) == encrypt_.login_active_id;
        if (accepted)
            logins_.push_back(frame.connection);
        // A refusal here is 401, not the 500 of the key commands, and neither outcome rotates the
        // signature; the next start_login does.
        reply["state_code"] = accepted ? 200 : 401;
        if (!accepted)
            ++rejected_[cmd];
        return Answer::Reply(Compact(reply));
    }
    if (accepted) {
        // The reply must carry the new signature, so the rotation comes first. After a proof over
        // "sig-1" is accepted, the next has to be over "sig-2"; a refused request leaves the
        // signature alone, so the client can try again with it.
        Rotate();
        reply["state_code"] = 200;
        reply["signature"] = signature_;
    } else {
        reply["state_code"] = 500;
        ++rejected_[cmd];
    }
    return Answer::Reply(Compact(reply));
}

}  // namespace kxtest
