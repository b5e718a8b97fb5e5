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

#ifdef __cplusplus
}
#endif

#endif /* KXLPRSDK_H */
