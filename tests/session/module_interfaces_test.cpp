// Every module interface compiles on its own, is abstract and is deleted
// through its interface with the derived destructor.
#include <gtest/gtest.h>

#include <type_traits>

#include "session/base_device.h"
#include "session/base_encrypt_module.h"
#include "session/base_gpio_module.h"
#include "session/base_group_net_module.h"
#include "session/base_hardware_param_module.h"
#include "session/base_image_module.h"
#include "session/base_maintenance_module.h"
#include "session/base_plate_module.h"
#include "session/base_store_module.h"
#include "session/base_ttransmission_module.h"
#include "session/base_voice_moudle.h"
#include "session/base_white_list_moudle.h"

namespace {

using namespace kxsdk::session;

// Evaluated at compile time. The traits need a complete T, so each header must define its
// interface in full, not just declare it.
template <class T>
constexpr bool IsInterface() {
    return std::is_abstract<T>::value && std::has_virtual_destructor<T>::value &&
           !std::is_copy_constructible<T>::value;
}

// A type that fails the check stops the build, with its name as the message. An interface added
// later is covered only once it has its own line here.
static_assert(IsInterface<BaseDevice>(), "BaseDevice");
static_assert(IsInterface<BaseEncryptModule>(), "BaseEncryptModule");
static_assert(IsInterface<BaseGpioModule>(), "BaseGpioModule");
static_assert(IsInterface<BaseGroupNetModule>(), "BaseGroupNetModule");
static_assert(IsInterface<BaseHardwareParamModule>(), "BaseHardwareParamModule");
static_assert(IsInterface<BaseImageModule>(), "BaseImageModule");
static_assert(IsInterface<BaseMaintenanceModule>(), "BaseMaintenanceModule");
static_assert(IsInterface<BasePlateModule>(), "BasePlateModule");
static_assert(IsInterface<BaseStoreModule>(), "BaseStoreModule");
static_assert(IsInterface<BaseTtransmissionModule>(), "BaseTtransmissionModule");
static_assert(IsInterface<BaseVoiceMoudle>(), "BaseVoiceMoudle");
static_assert(IsInterface<BaseWhiteListMoudle>(), "BaseWhiteListMoudle");

// Raised by each StubImage destructor and not set back to 0, so the test's expected 1 relies on a
// single stub having been destroyed in the process.
int destroyed = 0;

// Overrides what BaseImageModule leaves pure, since otherwise the test could not create one. The
// test calls none of the -1 methods.
class StubImage : public BaseImageModule {
  public:
    ~StubImage() override { destroyed++; }
    int SaveSnapImageToJpeg(const char*) override { return -1; }
    int LoadImageById(int, char*, int*) override { return -1; }
    int LoadImageByPath(const char*, char*, int*) override { return -1; }
    int GetSnapImage(char*, int) override { return -1; }
    int SetOutputImageSize(int, int) override { return -1; }
};

TEST(ModuleInterfaces, DeleteThroughInterfaceRunsDerivedDestructor) {
    // The pointer is typed on the interface, so its default deleter deletes a BaseImageModule*,
    // and ~StubImage is reached only through virtual dispatch.
    std::unique_ptr<BaseImageModule> m(new StubImage);
    // Destroys the stub now; at scope end it would be too late for the count below.
    m.reset();
    EXPECT_EQ(1, destroyed);
}

}  // namespace
