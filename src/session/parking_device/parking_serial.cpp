// Serial ports of the device: port 2's line settings and transparent data, the
// extended settings, the RS-485 push protocol and the halt switch.
#include <climits>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

// Accepts only the listed baud rates, 7 or 8 data bits, parity codes 0 to 2 and 1 or 2 stop bits.
// SetSerialPortParam relies on it to turn down a null pointer as well.
bool ParkingBusinessModule::CheckSerialParam(const KX_SERIAL_PARAMETER* param) {
    if (param == nullptr)
        return false;
    // Working in unsigned lets one upper bound do for both ends: a parity of -1 would turn into
    // 4294967295 and fail the test against 2.
    const uint32_t baud = static_cast<uint32_t>(param->baudrate);
    bool known = false;
    for (uint32_t rate : {2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u})
        known = known || baud == rate;
    const uint32_t data = static_cast<uint32_t>(param->databit);
    const uint32_t parity = static_cast<uint32_t>(param->checkbit);
    const uint32_t stop = static_cast<uint32_t>(param->stopbit);
    return known && (data == 7 || data == 8) && parity <= 2 && (stop == 1 || stop == 2);
}

int ParkingBusinessModule::SetSerialPortParam(const KX_SERIAL_PARAMETER* param) {
    // The locked pointer keeps the device alive until the method returns, even if its session is
    // closed during the exchange. An empty one means the device is already gone.
    auto device = device_.lock();
    if (!device || !CheckSerialParam(param))
        return -1;
    return PostCommon(*device, kBusPath, CJsonConvert().SetSerialParamText(param));
}

int ParkingBusinessModule::GetSerialPortParam(KX_SERIAL_PARAMETER* param) {
    auto device = device_.lock();
    if (!device || param == nullptr)
        return -1;
    // One converter builds the request and parses the reply. A failed exchange and an unreadable
    // reply both end as -1, and the error text is dropped.
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kBusPath, convert.GetSerialParamText(), reply))
        return -1;
    return convert.praseSerialText(reply, param, error) ? 0 : -1;
}

// Sends raw bytes by explicit count over the broadcast path, while the port settings use the
// request path. A count of 2147483647 still passes, one more is refused.
int ParkingBusinessModule::SendSerialData(const char* bytes, unsigned int count) {
    auto device = device_.lock();
    // The encoder counts in int: larger counts are refused.
    if (!device || bytes == nullptr || count == 0 || count > static_cast<unsigned int>(INT_MAX))
        return -1;
    return PostCommon(*device, kBusBroadcastPath, CJsonConvert().SendSerialDataText(bytes, count));
}

// Only the pointer is checked here; the field values go to the encoder as the caller gave them.
int ParkingBusinessModule::SetSerialExtParam(const KX_SERIAL_EXT_PARAMETER* param) {
    auto device = device_.lock();
    if (!device || param == nullptr)
        return -1;
    return PostCommon(*device, kBusPath, CJsonConvert().SetSerialExtParamText(param));
}

int ParkingBusinessModule::GetSerialExtParam(KX_SERIAL_EXT_PARAMETER* param) {
    auto device = device_.lock();
    if (!device || param == nullptr)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kBusPath, convert.GetSerialExtParamText(), reply))
        return -1;
    return convert.praseSerialExtParamText(reply, param, error) ? 0 : -1;
}

// Follows the same pattern as SetSerialExtParam: the encoder and the device are what judge the
// field values.
int ParkingBusinessModule::SetSerialProtocolCfg(const KX_SERIAL_PROTOCOL_CFG* cfg) {
    auto device = device_.lock();
    if (!device || cfg == nullptr)
        return -1;
    return PostCommon(*device, kBusPath, CJsonConvert().SetSerialProtocolCfgText(cfg));
}

int ParkingBusinessModule::GetSerialProtocolCfg(KX_SERIAL_PROTOCOL_CFG* cfg) {
    auto device = device_.lock();
    if (!device || cfg == nullptr)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kBusPath, convert.GetSerialProtocolCfgText(), reply))
        return -1;
    return convert.praseSerialProtocolCfgText(reply, cfg, error) ? 0 : -1;
}

// The halt value is handed on unchanged, so any int reaches the encoder.
int ParkingBusinessModule::SetHaltOrginSerialOutput(int halt) {
    auto device = device_.lock();
    if (!device)
        return -1;
    return PostCommon(*device, kBusBroadcastPath, CJsonConvert().SetOrginSerialHaltText(halt));
}

}  // namespace session
}  // namespace kxsdk
