// The session's modules: the one place they are made (GeneratorModule) and the
// one place they are renewed after a reconnect (RenewModules). A new module adds
// one line at its numbered place in each list, nothing elsewhere in the session.
#include <memory>

#include "session/base_encrypt_module.h"
#include "session/base_gpio_module.h"
#include "session/base_group_net_module.h"
#include "session/base_maintenance_module.h"
#include "session/base_plate_module.h"
#include "session/base_white_list_moudle.h"
#include "session/lpr_device/results/encrypt_module.h"
#include "session/lpr_device/results/image_module.h"
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"
#include "session/lpr_device/white_list/lpr_whitelist_moudle.h"
#include "session/lpr_device/features/lpr_gpio_module.h"
#include "session/lpr_device/config/lpr_hardware_param_module.h"
#include "session/lpr_device/features/lpr_group_net_module.h"
#include "session/lpr_device/config/lpr_maintenance_module.h"
#include "session/lpr_device/config/lpr_store_module.h"
#include "session/lpr_device/features/lpr_ttransmission.h"
#include "session/lpr_device/features/lpr_voice_moudle.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/features/lpr_face_module.h"
#include "session/lpr_device/results/plate_module.h"
#include "session/lpr_device/results/road_site_module.h"

namespace kxsdk {
namespace session {

void lpr_device::GeneratorModule(int kind) {
    // In their fixed order; the slots without a line come with their features.
    std::shared_ptr<lpr_device> self = shared_from_this();
    // 1 encryption
    encrypt_module_ = std::make_shared<LprEncryptModule>(self);
    // 2 GPIO
    gpio_module_ = std::make_shared<LprGpioModule>(self);
    // 3 device group
    group_net_module_ = std::make_shared<LprGroupNetModule>(self);
    // 4 transparent transmission
    ttransmission_module_ = std::make_shared<LprTtransmission>(self);
    // 5 maintenance
    maintenance_module_ = std::make_shared<LprMaintenanceModule>(self);
    // 6 hardware parameters
    hardware_param_module_ = std::make_shared<LprHardwareParamModule>(self);
    // 7 storage
    store_module_ = std::make_shared<LprStoreModule>(self);
    // 8 voice
    voice_moudle_ = std::make_shared<LprVoiceMoudle>(self);
    // 9 image
    image_module_ = std::make_shared<LprImageModule>(self);
    // 10 white list, by kind (1: the camera answers on its channel, else its SQL service)
    if (kind == 1)
        white_list_moudle_ = std::make_shared<LprCWhiteListMoudle>(self);
    else
        white_list_moudle_ = std::make_shared<LprWhiteListMoudle>(self);
    // 11 face
    face_module_ = std::make_shared<LprFaceModule>(self);
    // 12 road site
    road_site_module_ = std::make_shared<LprRoadSiteModule>(self);
    // 13 plate, last: every plate result's record id goes on to the white list.
    auto plate = std::make_shared<LprPlateModule>(self);
    plate->SetRecvPlateIdCallback(OnRecvPlateId, this);
    plate_module_ = plate;
}

void lpr_device::RenewModules() {
    // Each time the channel is connected again, in this order.
    if (auto encrypt = GetBaseEncryptModule())
        encrypt->ReloginAuth();
    if (auto plate = GetBasePlateModule())
        plate->RequestRecvPlate();
    if (auto group = GetBaseGroupNetModule())
        group->RequstRecvGroupNet();
    if (auto wlist = GetBaseWhiteListMoudle())
        wlist->LoadLostPlate();
    if (auto maintenance = GetMaintenanceModule())
        maintenance->UpdateCheckLine();
    if (auto gpio = GetBaseGpioModule()) {
        if (gpio->GetIsEnableCtrlResult())
            gpio->EnableIoCtrlResult(1);
    }
}

void OnRecvPlateId(int id, void* session) {
    if (session != nullptr)
        static_cast<lpr_device*>(session)->RecvPlateId(id);
}

void lpr_device::RecvPlateId(int id) {
    if (auto wlist = GetBaseWhiteListMoudle())
        wlist->AddRecvPlateId(id);
}

}  // namespace session
}  // namespace kxsdk
