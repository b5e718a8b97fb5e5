/*
 * Reads and writes a camera's settings over its HTTP interface. Methods that need the camera lock
 * the weak session pointer, build a "/vb.htm" query or a command body, pass it through the access
 * helpers or the session, and turn the outcome into 0 or -1; GetHwInfoData instead returns a
 * length, or -2 for a small buffer. Plain single numbers share ReadCgiValue and WriteCgiValue with
 * one table of names, while grouped settings travel as packed pairs, encoded colon lists or
 * several parameters in one request. The constructor registers an observer that passes pushed
 * export results to the module, and the destructor detaches it before unregistering it.
 */
#include "session/lpr_device/config/lpr_hardware_param_module.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/commond_analysis.h"
#include "session/lpr_device/config/camera_access.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/config/lpr_param_check.h"

namespace kxsdk {
namespace session {

namespace {

// Single settings that travel as one decimal CGI value on channel 0.
struct CgiValue {
    // The same name serves both directions: "paratest=<name>.0" reads the setting and
    // "<name>=<value>.0" writes it.
    const char* name;
    bool zero_without_number;  // a read without digits stores 0 instead of leaving the output
};

// These values index kCgiValues directly, so a new entry must take the same position in both
// lists. Nothing checks this when compiling, and a mismatch would read or write another setting.
enum CgiValueId {
    kFrameSizeRaw,
    kFrameRate,
    kRateControl,
    kBitRate,
    kEncodeType,
    kImageQuality,
    kFrequency,
    kShutter,
    kFlip,
};

constexpr CgiValue kCgiValues[] = {
    {"videosizexy", true},     // kFrameSizeRaw
    {"framerate", false},      // kFrameRate
    {"ratecontrol", false},    // kRateControl
    {"bitrate", false},        // kBitRate
    {"mainencodetype", true},  // kEncodeType
    {"imagequality", true},    // kImageQuality
    {"frquency", false},       // kFrequency (the camera's spelling)
    {"shutter", false},        // kShutter
    {"flip", false},           // kFlip
};

// Returns 0 once the request succeeds, even if the reply holds no number. In that case kEncodeType
// stores 0, while kFrameRate leaves *out as the caller set it, so callers should initialize the
// output if they need to notice a missing number.
int ReadCgiValue(const std::shared_ptr<lpr_device>& session, CgiValueId id, int* out) {
    // The getters pass device_.lock() and their output pointer straight in, so this is their only
    // check for a session that is gone or a null output.
    if (out == nullptr || !session)
        return -1;
    const CgiValue& v = kCgiValues[id];
    std::string value;
    if (!access::CgiReadOne(*session, std::string("/vb.htm?paratest=") + v.name + ".0", value))
        return -1;
    // Parsing into a local keeps *out untouched until a number has really been read.
    int32_t number = 0;
    if (access::ReadDecimal(value, number))
        *out = number;
    else if (v.zero_without_number)
        *out = 0;
    return 0;
}

// A frame rate of 25 becomes "/vb.htm?framerate=25.0", where the ".0" is the channel suffix and
// not a decimal fraction. The value is sent as passed, without a range check; -1 means no session
// or a failed request.
int WriteCgiValue(const std::shared_ptr<lpr_device>& session, CgiValueId id, int value) {
    if (!session)
        return -1;
    return access::CgiSet(*session, std::string("/vb.htm?") + kCgiValues[id].name + "=" +
                                        std::to_string(value) + ".0")
               ? 0
               : -1;
}

// Frame-size index <-> packed width << 16 | height.
struct FrameSize {
    int index;
    int32_t width;
    int32_t height;
};
// The index is the number callers use, not the position in the array: 1 is absent here because it
// belongs to the fallback below.
constexpr FrameSize kFrameSizes[] = {{0, 704, 576}, {2, 1280, 720}, {3, 1920, 1080}};
// Stands in for whatever the table does not list, in both directions: an unlisted size reads back
// as index 1, and an unlisted index writes 352x288.
constexpr FrameSize kOtherFrameSize = {1, 352, 288};

std::string Decimal(int32_t value) {
    return std::to_string(value);
}

std::string Unsigned(uint8_t value) {
    return std::to_string(static_cast<unsigned>(value));
}

}  // namespace

// The module reference stays valid for the whole call, because the module's destructor waits in
// Detach until a running push is done.
void LprParaExportObserver::Handle(LprHardwareParamModule& module, const char* body,
                                   uint32_t length) {
    module.ParseParaExportResult(body, length);
}

// The session is held weakly, so the module does not keep it alive. A null session is accepted:
// nothing is registered, and the methods that lock the session then return -1.
LprHardwareParamModule::LprHardwareParamModule(std::shared_ptr<lpr_device> session)
    : device_(session), para_export_observer_(std::make_shared<LprParaExportObserver>(this)) {
    if (session)
        session->RegsiterObserver(para_export_observer_);
}

// The observer is shared with the session and may outlive this module, so Detach must come first;
// unregistering alone would not cover a push already under way.
LprHardwareParamModule::~LprHardwareParamModule() {
    // A push running now finishes first; later ones never reach this module.
    para_export_observer_->Detach();
    // When the session is already gone there is no registration left to remove.
    if (std::shared_ptr<lpr_device> session = device_.lock())
        session->UnregsiterObserver(para_export_observer_);
}

// ---- serial port --------------------------------------------------------------

int LprHardwareParamModule::SetSerialParameter(int port, const KX_SERIAL_PARAMETER* param) {
    // The check has to run before the fields are read below, since param is dereferenced there
    // without another test.
    if (!LprParamCheck::CheckSerialParam(param))
        return -1;
    // The locked pointer keeps the session alive until the method returns, even if its other
    // owners release it during the request.
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The four numbers are joined in a fixed order, for example "9600:0:8:1" for baud rate 9600,
    // check bit 0, 8 data bits and 1 stop bit. GetSerialParameter relies on the same order.
    const std::string fields = Decimal(param->baudrate) + ":" + Decimal(param->checkbit) + ":" +
                               Decimal(param->databit) + ":" + Decimal(param->stopbit);
    const std::string encoded = access::Base64(fields);
    // The joined text always contains three colons, so an empty result can only mean that encoding
    // failed.
    if (encoded.empty())
        return -1;
    // The suffix after the dot is the port here, not the fixed channel 0 that the single settings
    // use.
    return access::CgiSet(*session, "/vb.htm?uart=" + encoded + "." + Decimal(port)) ? 0 : -1;
}

int LprHardwareParamModule::GetSerialParameter(int port, KX_SERIAL_PARAMETER* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    std::vector<std::string> fields;
    // A failed request or a value that does not split into four fields returns before param is
    // touched.
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=uart." + Decimal(port), value) ||
        !access::FieldList(value, 4, fields))
        return -1;
    // The order of these pointers must match the order in which SetSerialParameter joins the
    // fields.
    int32_t* const out[4] = {&param->baudrate, &param->checkbit, &param->databit, &param->stopbit};
    for (size_t i = 0; i < 4; ++i) {
        int32_t number = 0;
        if (!access::ReadDecimal(fields[i], number))
            return -1;  // the fields before stay stored
        *out[i] = number;
    }
    return 0;
}

// ---- lens and focus --------------------------------------------------------------

int LprHardwareParamModule::DoAutoFocus() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Devices of kind 1 take a CGI request; the others get the "auto_focus" command, sent without
    // waiting, so a 0 from that branch does not tell that focusing has finished.
    if (session->GetDeviceKind() == 1)
        return access::CgiSet(*session, "/vb.htm?autofocusatfterzoom") ? 0 : -1;
    return access::CommandNoWait(*session, "auto_focus",
                                 CommondAnalysis::GetCommonRequst("auto_focus", 12345))
               ? 0
               : -1;
}

int LprHardwareParamModule::DoFastFocus() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?autofocus") ? 0 : -1;
}

int LprHardwareParamModule::CtrlLens(KX_LENS_OPT operation) {
    const int op = access::EnumValue(operation);
    // The cast turns negative values into large unsigned ones, so one comparison rejects both
    // ends: -1 becomes 4294967295 and fails, while 0 to 4 pass.
    if (static_cast<unsigned>(op) > 4u)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?focusandzoom=" + Decimal(op)) ? 0 : -1;
}

// ---- LED light -------------------------------------------------------------------

int LprHardwareParamModule::GetLEDLightStatus(int* state, int* level) {
    if (state == nullptr || level == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=ledlight", value))
        return -1;
    int32_t high = 0, low = 0;
    // State and level share one number, state in the high half and level in the low half: 65539 is
    // 1 * 65536 + 3 and gives state 1, level 3. A reply without a number counts as 0 and gives 0
    // for both.
    access::UnpackPair(access::DecimalOr0(value), high, low);
    *state = high;
    *level = low;
    return 0;
}

// Sends the level as a plain number, unlike the read above, which gets state and level packed
// together.
int LprHardwareParamModule::SetLEDLightLevel(int level) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?ledlight=" + Decimal(level)) ? 0 : -1;
}

int LprHardwareParamModule::GetLEDLightControlMode(KX_LED_CTRL* mode) {
    if (mode == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=ledswitch", value))
        return -1;
    // The camera's number as it is, also outside the named modes.
    static_assert(sizeof(KX_LED_CTRL) == sizeof(int32_t), "mode is stored as an int");
    const int32_t number = access::DecimalOr0(value);
    // Copying the bytes stores the number without converting it to the enum type; the assertion
    // above guarantees that the copy fills the enum exactly.
    std::memcpy(mode, &number, sizeof number);
    return 0;
}

int LprHardwareParamModule::SetLEDLightControlMode(KX_LED_CTRL mode) {
    const int value = access::EnumValue(mode);
    // As in CtrlLens, the unsigned comparison also rejects negative values; 0 to 3 are accepted.
    if (static_cast<unsigned>(value) > 3u)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiSet(*session, "/vb.htm?ledswitch=" + Decimal(value)) ? 0 : -1;
}

// ---- OSD ---------------------------------------------------------------------------

int LprHardwareParamModule::SetOsdParam(KX_LPRC_OSD_Param* param) {
    if (!LprParamCheck::CheckOsdParam(param))
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string text;
    // The length is bounded by the array because the text may fill it without a terminator. An
    // empty text skips the encoder and goes out as an empty overlaytext value, so it is not
    // treated as an encoding failure.
    if (strnlen(param->overlaytext, sizeof param->overlaytext) != 0 &&
        !access::EncodeText(param->overlaytext, sizeof param->overlaytext, text))
        return -1;
    // A position travels as one number with x in the high half and y in the low half: x 10, y 20
    // becomes 10 * 65536 + 20 = 655380.
    const auto pack = [](int32_t x, int32_t y) { return Decimal(access::PackPair(x, y)); };
    // All settings go out in one request, so a caller who wants to change a single one should
    // first fill the structure with GetOsdParam. Each value ends in the channel suffix ".0", and
    // detailinfo is sent as 1 whatever param holds.
    const std::string path = "/vb.htm?datestampenable=" + Unsigned(param->datestampenable) +
                             ".0&timestampenable=" + Unsigned(param->timestampenable) +
                             ".0&logoenable=" + Unsigned(param->logoenable) +
                             ".0&logoposition=" + pack(param->logox, param->logoy) +
                             ".0&textenable=" + Unsigned(param->textenable) +
                             ".0&textposition=" + pack(param->textx, param->texty) +
                             ".0&overlaytext=" + text +
                             ".0&detailinfo=1.0&dateformat=" + Decimal(param->dateformat) +
                             ".0&dateposition=" + pack(param->datex, param->datey) +
                             ".0&tstampformat=" + Decimal(param->tstampformat) +
                             ".0&timeposition=" + pack(param->timex, param->timey) + ".0";
    return access::CgiSet(*session, path) ? 0 : -1;
}

int LprHardwareParamModule::GetOsdParam(KX_LPRC_OSD_Param* param) {
    if (param == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // From here on the caller's old contents are lost, even if the request then fails. Clearing
    // first means that a field whose value cannot be read ends up as 0 instead of a stale value.
    std::memset(param, 0, sizeof *param);
    std::vector<std::string> v;
    // The replies are picked by position below, so the order of the names, the count 11 and the
    // indexes v[0] to v[10] must change together.
    if (!access::CgiRead(*session,
                         "/vb.htm?paratest=datestampenable.0&paratest=timestampenable.0&"
                         "paratest=logoenable.0&paratest=logoposition.0&paratest=textenable.0&"
                         "paratest=textposition.0&paratest=overlaytext.0&paratest=dateformat.0&"
                         "paratest=dateposition.0&paratest=tstampformat.0&paratest=timeposition.0",
                         11, v))
        return -1;
    const auto number = [](const std::string& text, int32_t& out) {
        int32_t n = 0;
        if (access::ReadDecimal(text, n))
            out = n;
    };
    // Only the low byte survives, so 257 is stored as 1 and 256 as 0.
    const auto flag = [](const std::string& text, uint8_t& out) {
        int32_t n = 0;
        if (access::ReadDecimal(text, n))
            out = static_cast<uint8_t>(n);  // the low byte
    };
    const auto position = [](const std::string& text, int32_t& x, int32_t& y) {
        int32_t n = 0;
        if (access::ReadDecimal(text, n))
            access::UnpackPair(n, x, y);
    };
    flag(v[0], param->datestampenable);
    flag(v[1], param->timestampenable);
    flag(v[2], param->logoenable);
    position(v[3], param->logox, param->logoy);
    flag(v[4], param->textenable);
    position(v[5], param->textx, param->texty);
    std::string text;
    // Text that cannot be decoded leaves overlaytext empty from the clearing above, and the call
    // still returns 0.
    if (access::DecodeText(v[6], text))
        access::CopyText(text, param->overlaytext, sizeof param->overlaytext);
    number(v[7], param->dateformat);
    position(v[8], param->datex, param->datey);
    number(v[9], param->tstampformat);
    position(v[10], param->timex, param->timey);
    return 0;
}

// ---- video stream and picture --------------------------------------------------------

int LprHardwareParamModule::GetVideoFrameSizeIndex(int* index) {
    if (index == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=videosizexy.0", value))
        return -1;
    int32_t width = 0, height = 0;
    // 1280x720 arrives as 1280 * 65536 + 720 = 83886800 and is split back into its two halves. A
    // reply without a number counts as 0x0, which matches no entry.
    access::UnpackPair(access::DecimalOr0(value), width, height);
    *index = kOtherFrameSize.index;
    // Index 1 is already stored, so it remains when nothing matches; it therefore stands for
    // 352x288 and for every size outside the table, such as 640x480.
    for (const FrameSize& size : kFrameSizes)
        if (size.width == width && size.height == height)
            *index = size.index;
    return 0;
}

int LprHardwareParamModule::SetVideoFrameSizeIndex(int index) {
    FrameSize chosen = kOtherFrameSize;  // every other index sets the smallest size
    for (const FrameSize& size : kFrameSizes)
        if (size.index == index)
            chosen = size;
    // Index 3, for example, sends 1920 * 65536 + 1080 = 125830200. A session that is gone is
    // caught inside WriteCgiValue.
    return WriteCgiValue(device_.lock(), kFrameSizeRaw,
                         access::PackPair(chosen.width, chosen.height));
}

// Gives the packed size itself instead of a table index: for 1920x1080 it stores 125830200, where
// GetVideoFrameSizeIndex would store 3.
int LprHardwareParamModule::GetVideoFrameSizeIndexEx(int* index) {
    return ReadCgiValue(device_.lock(), kFrameSizeRaw, index);
}

// Expects the packed width and height, not a small index; passing 2 would send 2 as the size and
// would not select 1280x720.
int LprHardwareParamModule::SetVideoFrameSizeIndexEx(int index) {
    return WriteCgiValue(device_.lock(), kFrameSizeRaw, index);
}

// If the camera answers without a number, this returns 0 and leaves *rate unchanged. The compress
// mode, bit rate, frequency, shutter and flip getters behave the same way.
int LprHardwareParamModule::GetVideoFrameRate(int* rate) {
    return ReadCgiValue(device_.lock(), kFrameRate, rate);
}

int LprHardwareParamModule::SetVideoFrameRate(int rate) {
    return WriteCgiValue(device_.lock(), kFrameRate, rate);
}

int LprHardwareParamModule::GetVideoCompressMode(int* mode) {
    return ReadCgiValue(device_.lock(), kRateControl, mode);
}

int LprHardwareParamModule::SetVideoCompressMode(int mode) {
    return WriteCgiValue(device_.lock(), kRateControl, mode);
}

int LprHardwareParamModule::GetVideoCBR(int* rate, int* option) {
    if (option == nullptr)  // required, though nothing is written to it
        return -1;
    return ReadCgiValue(device_.lock(), kBitRate, rate);
}

// Writes the bit rate only; the rate control mode is a separate setting, changed through
// SetVideoCompressMode.
int LprHardwareParamModule::SetVideoCBR(int rate) {
    return WriteCgiValue(device_.lock(), kBitRate, rate);
}

// An answer without a number is stored as 0, so a 0 here can mean either a reported 0 or a missing
// value. GetVideoVBR does the same.
int LprHardwareParamModule::GetVideoEncodeType(int* type) {
    return ReadCgiValue(device_.lock(), kEncodeType, type);
}

int LprHardwareParamModule::SetVideoEncodeType(int type) {
    return WriteCgiValue(device_.lock(), kEncodeType, type);
}

int LprHardwareParamModule::GetVideoVBR(int* quality) {
    return ReadCgiValue(device_.lock(), kImageQuality, quality);
}

// Writes the image quality only and, like SetVideoCBR, leaves the rate control mode alone.
int LprHardwareParamModule::SetVideoVBR(int quality) {
    return WriteCgiValue(device_.lock(), kImageQuality, quality);
}

int LprHardwareParamModule::GetFrequency(int* frequency) {
    return ReadCgiValue(device_.lock(), kFrequency, frequency);
}

int LprHardwareParamModule::SetFrequency(int frequency) {
    return WriteCgiValue(device_.lock(), kFrequency, frequency);
}

int LprHardwareParamModule::SetShutter(int shutter) {
    return WriteCgiValue(device_.lock(), kShutter, shutter);
}

int LprHardwareParamModule::GetShutter(int* shutter) {
    return ReadCgiValue(device_.lock(), kShutter, shutter);
}

int LprHardwareParamModule::SetFlip(int flip) {
    return WriteCgiValue(device_.lock(), kFlip, flip);
}

int LprHardwareParamModule::GetFlip(int* flip) {
    return ReadCgiValue(device_.lock(), kFlip, flip);
}

int LprHardwareParamModule::GetVideoPara(int* brightness, int* contrast, int* saturation,
                                         int* sharpness) {
    // All four outputs are required, and they are checked before the request so that a null one
    // costs no traffic.
    if (brightness == nullptr || contrast == nullptr || saturation == nullptr ||
        sharpness == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::vector<std::string> v;
    if (!access::CgiRead(*session,
                         "/vb.htm?paratest=brightness.0&paratest=contrast.0&paratest=saturation.0&"
                         "paratest=sharpness.0",
                         4, v))
        return -1;
    // The pointers follow the order of the names in the request, which is also the order of the
    // values in v.
    int* const out[4] = {brightness, contrast, saturation, sharpness};
    for (size_t i = 0; i < 4; ++i) {
        int32_t number = 0;
        // A value without a number leaves that one output as the caller set it; the others are
        // still stored and the call returns 0.
        if (access::ReadDecimal(v[i], number))
            *out[i] = number;
    }
    return 0;
}

int LprHardwareParamModule::SetVideoPara(int brightness, int contrast, int saturation,
                                         int sharpness) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // The four values always go together in one request, so a caller changing only one must pass
    // the current values of the other three.
    return access::CgiSet(*session, "/vb.htm?brightness=" + Decimal(brightness) + ".0&contrast=" +
                                        Decimal(contrast) + ".0&saturation=" + Decimal(saturation) +
                                        ".0&sharpness=" + Decimal(sharpness) + ".0")
               ? 0
               : -1;
}

// ---- draw mode and device name ---------------------------------------------------------

int LprHardwareParamModule::SetDrawMode(_KX_LPRC_DRAWMODE* mode) {
    if (mode == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    // Five switches are sent whatever the device kind, for example "1:0:1:0:0", although
    // GetDrawMode expects only four back from some devices.
    const std::string fields = Unsigned(mode->drawflag1) + ":" + Unsigned(mode->drawflag2) + ":" +
                               Unsigned(mode->drawflag3) + ":" + Unsigned(mode->drawflag4) + ":" +
                               Unsigned(mode->drawflag5);
    const std::string encoded = access::Base64(fields);
    // The joined text always holds four colons, so an empty result means that encoding failed.
    if (encoded.empty())
        return -1;
    return access::CgiSet(*session, "/vb.htm?setdrawmodel1=" + encoded + ".0") ? 0 : -1;
}

int LprHardwareParamModule::GetDrawMode(_KX_LPRC_DRAWMODE* mode) {
    if (mode == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value, decoded;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=drawmode.0", value) ||
        !access::Base64Decode(value, decoded))
        return -1;
    // Cameras that keep their white list report five switches, the others four.
    int f[5] = {0, 0, 0, 0, 0};
    const int wanted = session->GetDeviceKind() == 1 ? 5 : 4;
    const int got =
        wanted == 5
            ? std::sscanf(decoded.c_str(), "%d:%d:%d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4])
            : std::sscanf(decoded.c_str(), "%d:%d:%d:%d", &f[0], &f[1], &f[2], &f[3]);
    // sscanf returns how many numbers it converted before the first mismatch, so "1:0:1" gives 3
    // and is refused. Nothing has been written to mode at this point.
    if (got != wanted)
        return -1;
    mode->drawflag1 = static_cast<uint8_t>(f[0]);
    mode->drawflag2 = static_cast<uint8_t>(f[1]);
    mode->drawflag3 = static_cast<uint8_t>(f[2]);
    mode->drawflag4 = static_cast<uint8_t>(f[3]);
    // Devices that report four switches leave f[4] at its initial 0, so drawflag5 becomes 0 for
    // them.
    mode->drawflag5 = static_cast<uint8_t>(f[4]);
    return 0;
}

int LprHardwareParamModule::SetDeviceName(const char* name) {
    // The camera's path buffer holds 180 bytes of UTF-8 name; a GB2312 text of
    // more than 180 bytes never converts to less.
    constexpr size_t kMaxName = 180;
    // Looking at one byte more than the limit tells a name of exactly 180 bytes from a longer one,
    // without reading further into an overlong string.
    if (name == nullptr || strnlen(name, kMaxName + 1) > kMaxName)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string encoded;
    // The second limit applies after conversion, because UTF-8 can be longer than GB2312: 180
    // bytes make 240 Base64 characters. Sixty Chinese characters grow from 120 to 180 bytes and
    // fit; ninety pass the first check with 180 bytes but grow to 270, which needs 360 characters,
    // and are refused.
    if (!access::EncodeText(name, kMaxName, encoded) || encoded.size() > kMaxName / 3 * 4)
        return -1;
    return access::CgiSet(*session, "/vb.htm?title=" + encoded) ? 0 : -1;
}

// The signature carries no buffer size, so the caller must supply at least 256 bytes.
int LprHardwareParamModule::GetDeviceName(char* name) {
    constexpr size_t kNameBuffer = 256;
    if (name == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string value, text;
    if (!access::CgiReadOne(*session, "/vb.htm?paratest=title", value) ||
        !access::DecodeText(value, text))
        return -1;
    // The name is copied only after both the request and the decoding succeed, so on failure the
    // caller's buffer keeps its contents.
    access::CopyText(text, name, kNameBuffer);
    return 0;
}

// ---- denoise -------------------------------------------------------------------------------

int LprHardwareParamModule::GetDenoise(int* mode, int* strength) {
    if (mode == nullptr || strength == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    rpc::ReplyPtr reply = access::Command(*session, "get_denoise",
                                          CommondAnalysis::GetCommonRequst("get_denoise", 12345));
    if (!reply)
        return -1;
    // A reply alone is not enough: it must also parse as a denoise answer for the call to succeed.
    return CommondAnalysis::PraseDenoiseRespond(reply->text, mode, strength) ? 0 : -1;
}

int LprHardwareParamModule::SetDenoise(int mode, int strength) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CommandSet(*session, "set_denoise",
                              CommondAnalysis::SetDenoiseRequst(mode, strength))
               ? 0
               : -1;
}

// ---- store, recycle, device information -----------------------------------------------------

int LprHardwareParamModule::CleanFlash() {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    return access::CgiStatus200(*session, "/vb.htm?releasediskallpic") ? 0 : -1;
}

int LprHardwareParamModule::SetRecycleControl(int control) {
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    const std::string body =
        "{\"type\":\"AVS_RECYCLE_CONTROL\",\"body\":{\"control\":" + Decimal(control) + "}}";
    std::string reply;
    int status = 0;
    session->post("/getvoiceinfo.php?channel=0", body, reply, status);
    // The result is taken from the reply text, which starts out empty, so an exchange that
    // delivers no text returns -1.
    return reply.find("200") != std::string::npos ? 0 : -1;
}

// The caller's address buffer must hold 32 bytes, as its size cannot be passed in.
int LprHardwareParamModule::GetHttpInfo(char* address, int* port) {
    constexpr size_t kAddressBuffer = 32;
    if (address == nullptr || port == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    *port = session->GetPort();
    const std::string ip = session->GetDeviceIp();
    // One byte is kept for the terminator, so at most 31 characters are copied and a longer
    // address is cut.
    const size_t n = ip.size() < kAddressBuffer - 1 ? ip.size() : kAddressBuffer - 1;
    std::memcpy(address, ip.data(), n);
    address[n] = '\0';
    return 0;
}

// Returns the number of bytes stored without the terminator, -1 for a null buffer, a missing
// session or a failed request, and -2 when the buffer is too small. The size is tested only after
// the reply has arrived, so a retry after -2 sends the request again.
int LprHardwareParamModule::GetHwInfoData(char* buffer, int size) {
    if (buffer == nullptr)
        return -1;
    std::shared_ptr<lpr_device> session = device_.lock();
    if (!session)
        return -1;
    std::string reply;
    int status = 0;
    if (!session->post("/systemjson.php", "{\"type\":\"get_device_info\"}", reply, status) ||
        status != 200)
        return -1;
    // The comparison leaves room for the terminator: a reply of 100 bytes needs a size of at least
    // 101. Testing size <= 0 first keeps a negative size from turning into a huge unsigned value
    // in the cast.
    if (size <= 0 || reply.size() >= static_cast<size_t>(size))
        return -2;
    std::memcpy(buffer, reply.data(), reply.size());
    buffer[reply.size()] = '\0';
    return static_cast<int>(reply.size());
}

}  // namespace session
}  // namespace kxsdk
