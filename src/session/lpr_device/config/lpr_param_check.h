// Range checks that the configuration setters run on a caller's record before
// anything is sent. A null record fails every check.
#pragma once

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class LprParamCheck {
  public:
    static bool CheckSerialParam(const KX_SERIAL_PARAMETER* param);
    static bool CheckOsdParam(const KX_LPRC_OSD_Param* param);
    static bool CheckDateTimeInfo(const KX_DATE_TIME_INFO* info);
    // Each text must be a dotted quad within its field; the mask must be usable
    // and the address and gateway must lie in one subnet.
    static bool CheckNetCfg(const KX_LPRC_NETCFG* config);
};

}  // namespace session
}  // namespace kxsdk
