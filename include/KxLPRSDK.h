/*
 * libKxLPRSDK: client library for LPR cameras, video cameras and
 * parking-guidance devices. C interface; compiles as C11 and as C++17.
 */
#ifndef KXLPRSDK_H
#define KXLPRSDK_H

#include <stddef.h>
#include <stdint.h>

#if defined(KX_BUILDING_SDK)
#define KX_API __attribute__((visibility("default")))
#else
#define KX_API
#endif

#ifdef __cplusplus
#define KX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define KX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Cloud locating service: cameras and groups of an account. Texts are GB2312
 * or ASCII, NUL-terminated. */
#define KX_LPRC_YELT_LIST_MAX 128

typedef struct tagKX_LPRC_YELT_DEVICE_INFO {
    char szDeviceAddr[16];
    char szDeviceName[32];
    char szSerialNum[32];
    int16_t nState;
} KX_LPRC_YELT_DEVICE_INFO;

typedef struct tagKX_LPRC_YELT_DEVICE_LIST {
    KX_LPRC_YELT_DEVICE_INFO devices[KX_LPRC_YELT_LIST_MAX];
    int nCount;
} KX_LPRC_YELT_DEVICE_LIST;

typedef struct tagKX_LPRC_YELT_GROUP_INFO {
    int32_t nGroupId;
    int32_t nParentId;
    char szName[32];
} KX_LPRC_YELT_GROUP_INFO;

typedef struct tagKX_LPRC_YELT_GROUP_LIST {
    KX_LPRC_YELT_GROUP_INFO groups[KX_LPRC_YELT_LIST_MAX];
    int nCount;
} KX_LPRC_YELT_GROUP_LIST;

KX_STATIC_ASSERT(sizeof(KX_LPRC_YELT_DEVICE_INFO) == 82, "device entry size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_DEVICE_INFO, szDeviceName) == 16, "device name offset");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_DEVICE_INFO, szSerialNum) == 48, "device sn offset");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_DEVICE_INFO, nState) == 80, "device state offset");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_DEVICE_LIST, nCount) == 128 * 82, "device count offset");
KX_STATIC_ASSERT(sizeof(KX_LPRC_YELT_GROUP_INFO) == 40, "group entry size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_GROUP_INFO, szName) == 8, "group name offset");
KX_STATIC_ASSERT(offsetof(KX_LPRC_YELT_GROUP_LIST, nCount) == 128 * 40, "group count offset");

#ifdef __cplusplus
}
#endif

#endif /* KXLPRSDK_H */
