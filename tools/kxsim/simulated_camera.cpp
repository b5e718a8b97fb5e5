/*
 * Simulates a camera that pushes plate results over the framed channel. Control writes, framed
 * "trigger" messages, direct Trigger calls and the interval timer all end in one queue, pending_.
 * A single worker thread, Run, empties it in order, and PushOne builds and sends each result.
 * mutex_ guards the queue, the stop flag, the next id and the push count, but is released while a
 * result is drawn, sent and reported.
 */
#include "simulated_camera.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "crypto/charset.h"

namespace kxsim {

namespace {

// Province symbols in GB2312: 京 沪 粤 浙 苏 川 鲁.
const char* const kProvinces[] = {"\xbe\xa9", "\xbb\xa6", "\xd4\xc1", "\xd5\xe3",
                                  "\xcb\xd5", "\xb4\xa8", "\xc2\xb3"};
// Colour texts of the colour indexes 1..5 in GB2312: 蓝色 黄色 白色 黑色 绿色.
const char* const kColours[] = {"\xc0\xb6\xc9\xab", "\xbb\xc6\xc9\xab", "\xb0\xd7\xc9\xab",
                                "\xba\xda\xc9\xab", "\xc2\xcc\xc9\xab"};
// Plates use no I and no O.
const char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
const char kDigits[] = "0123456789";

std::string NowText() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

// The plate depends on the serial alone, so the same id always gives the same plate. Serial 1
// takes the second province (1 % 7 = 1), the letter P (index 13) and colour index 2 (1 % 5 + 1).
SimulatedPlate PlateForSerial(int serial) {
    // Unsigned arithmetic wraps by definition and keeps every remainder below non-negative, so the
    // table indexes stay in range even for a negative serial.
    const uint32_t n = static_cast<uint32_t>(serial);
    // A small mixing step, so that neighbouring serials look unrelated.
    uint32_t h = n * 2654435761u + 12345u;
    SimulatedPlate p;
    const std::string province = kProvinces[n % 7];
    std::string tail;
    tail.push_back(kLetters[(h >> 3) % 24]);
    for (int i = 0; i < 5; ++i) {
        // Each place gets a fresh h. In the last two places a multiple of 5 in h >> 16 picks a
        // letter, so the digits 0 and 5 never appear there.
        h = h * 1103515245u + 12345u;
        // Mostly digits, now and then a letter in the last places.
        if (i >= 3 && ((h >> 16) % 5) == 0)
            tail.push_back(kLetters[(h >> 8) % 24]);
        else
            tail.push_back(kDigits[(h >> 16) % 10]);
    }
    p.color_index = static_cast<int>(n % 5) + 1;
    p.color_gb2312 = kColours[p.color_index - 1];
    p.license_gb2312 = province + tail;
    p.look.province_gb2312 = province;
    p.look.tail = tail;
    p.look.color_index = p.color_index;
    p.look.vehicle = static_cast<int>(n);
    return p;
}

std::string Gb2312ToUtf8(const std::string& gb) {
    std::vector<char> out(gb.size() * 3 / 2 + 4, '\0');
    if (!gb.empty() && kx_encrypt::code_convert("GB2312", "UTF-8", gb.data(), gb.size(), out.data(),
                                                out.size() - 1) == 1)
        return out.data();
    std::string ascii;
    for (char c : gb)
        ascii.push_back((static_cast<unsigned char>(c) < 0x80) ? c : '?');
    return ascii;
}

// any_address is not passed on, so an "auto" address must be settled before the constructor runs.
kxtest::FakeCameraOptions SimulatedCamera::CameraOptions(const SimOptions& options) {
    kxtest::FakeCameraOptions o;
    o.address = options.address;
    o.http_port = options.http_port;
    o.tcp_port = options.tcp_port;
    o.user = options.user;
    o.password = options.password;
    return o;
}

SimulatedCamera::SimulatedCamera(const SimOptions& options)
    : options_(options),
      camera_(CameraOptions(options)),
      results_(camera_.framed()),
      next_id_(options.first_id) {
    // Both callbacks capture this, so the object must stay at one address; copying is deleted in
    // the class.
    camera_.http().SetHandler(
        "/ivsctrl.php", [this](const kxtest::HttpRequestRecord& r) { return ControlWrite(r); });
    // The TCP trigger is written without waiting for a reply.
    camera_.framed().SetResponder("trigger", [this](const kxtest::ReceivedFrame&) {
        Trigger(kSoftTriggerBits);
        return kxtest::Answer::NoReply();
    });
}

// Destroying a std::thread that is still joinable ends the program, so the worker must be joined
// here. A second Stop finds nothing to join.
SimulatedCamera::~SimulatedCamera() {
    Stop();
}

bool SimulatedCamera::Start() {
    if (!camera_.Start()) {
        camera_.Stop();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the thread exists, otherwise a restart after Stop would leave Run at
        // once. Call Start again only after Stop, since assigning over a joinable thread
        // terminates the program.
        stop_ = false;
    }
    worker_ = std::thread([this] { Run(); });
    return true;
}

// The worker is joined before the camera stops, so a push in progress still finds it running. Do
// not call this from the listener: the worker would be joining itself.
void SimulatedCamera::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    camera_.Stop();
}

// Only queues the request, so the callbacks do not wait for drawing. Stop does not clear the
// queue; entries left over are pushed after the next Start.
void SimulatedCamera::Trigger(int trigger_bits) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(trigger_bits);
    }
    wake_.notify_all();
}

int SimulatedCamera::PushedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
}

// Control write "/ivsctrl.php": "command:length:base64 data". Only command 1,
// the software trigger, is simulated; it needs a logged-in caller.
kxtest::HttpReply SimulatedCamera::ControlWrite(const kxtest::HttpRequestRecord& request) {
    kxtest::HttpReply reply;
    if (!camera_.IsLoggedIn(request)) {
        reply.status = 401;
        reply.body = "Unauthorized";
        return reply;
    }
    unsigned long command = 0, length = 0;
    char colon = 0;
    // Reading the second colon with %c makes it mandatory: "1:0:" yields three fields and passes,
    // "1:0" yields two and gets ERR.
    if (sscanf(request.body.c_str(), "%lu:%lu%c", &command, &length, &colon) != 3 || colon != ':' ||
        command != 1) {
        reply.body = "ERR";
        return reply;
    }
    Trigger(kSoftTriggerBits);
    reply.body = "OK";
    return reply;
}

void SimulatedCamera::Run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::seconds(options_.interval_seconds);
    auto due = Clock::now() + period;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (pending_.empty()) {
            if (options_.interval_seconds > 0) {
                // The wait may also end through a trigger, a stop or a spurious wake-up. Then
                // nothing is added, and the loop looks at the state again with due unchanged.
                if (wake_.wait_until(lock, due) == std::cv_status::timeout && pending_.empty() &&
                    !stop_) {
                    pending_.push_back(kAutoTriggerBits);
                    // Counted from the previous due time, not from now, so the schedule does not
                    // drift. After a slow push, overdue results follow at once until it has caught
                    // up.
                    due += period;
                }
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        const int bits = pending_.front();
        pending_.pop_front();
        // PushOne locks mutex_ itself and would deadlock if it were still held. The listener may
        // call Trigger or PushedCount for the same reason, though the count does not yet include
        // the result it is given.
        lock.unlock();
        const PushedResult pushed = PushOne(bits);
        if (listener_)
            listener_(pushed);
        lock.lock();
        pushed_++;
    }
}

PushedResult SimulatedCamera::PushOne(int trigger_bits) {
    PushedResult out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The id is used up even when nobody is subscribed. It also selects the plate, so
        // --first-id sets where the plate sequence begins.
        out.id = next_id_++;
    }
    SimulatedPlate plate = PlateForSerial(out.id);
    out.license_gb2312 = plate.license_gb2312;
    out.color_gb2312 = plate.color_gb2312;
    out.color_index = plate.color_index;
    out.trigger_bits = trigger_bits;
    out.time_text = NowText();
    // The picture and the JSON share one time text, so they cannot differ by a second.
    plate.look.time_text = out.time_text;

    const ScenePictures scene = DrawScene(plate.look);
    const std::string full = EncodeJpeg(scene.full);
    const std::string clip = EncodeJpeg(scene.clip);
    out.full_size = full.size();
    out.clip_size = clip.size();

    kxtest::PlateJson json;
    json.id = out.id;
    json.license = plate.license_gb2312;
    json.color_value = plate.color_gb2312;
    json.color_type = plate.color_index;
    json.trigger_type = trigger_bits;
    json.time_string = out.time_text;
    // The JSON carries the sizes of the encoded JPEGs, so encoding has to come first.
    json.full_size = static_cast<long long>(full.size());
    json.clip_size = static_cast<long long>(clip.size());
    const std::string body = kxtest::PlateResultBody(kxtest::PlateResultJson(json), full, clip);

    // Results go to the connections that subscribed; a camera sends nothing
    // to the others.
    std::set<int> subscribed;
    // The set holds each connection once, so one that subscribed twice still gets a single copy.
    for (const kxtest::ReceivedFrame& f : camera_.framed().Frames())
        if (f.cmd == "ivsresult")
            subscribed.insert(f.connection);
    // Only successful pushes count: with two subscribers and one failed push, connections is 1.
    for (int connection : subscribed)
        if (camera_.framed().PushFrame(body, 0, connection))
            out.connections++;
    return out;
}

}  // namespace kxsim
