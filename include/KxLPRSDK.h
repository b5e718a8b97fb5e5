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

/* ---- Recognition results ---------------------------------------------- */

/* A rectangle in image pixels. */
typedef struct ZR_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ZR_RECT;

/* One plate recognition: 168 bytes, integers little-endian. Texts are GB2312. */
typedef struct ZR_PlateResult {
    char license[16];        /* plate text; NUL-terminated unless all 16 bytes are used */
    char color[8];           /* plate colour text, NUL-terminated */
    int32_t colorType;       /* plate colour index */
    int32_t plateType;
    int32_t confidence;
    int32_t bright;          /* plate brightness */
    int32_t direction;       /* direction of travel */
    ZR_RECT location;        /* plate position in the full image */
    int32_t timeUsed;        /* recognition time used */
    int32_t timeSec;         /* timestamp, seconds */
    int32_t timeUsec;        /* timestamp, microseconds */
    int32_t triggerType;     /* trigger bits, source of the result type */
    uint8_t carBright;
    uint8_t carColor;
    uint8_t reserved1[2];
    int32_t recordId;        /* the camera's number of this result */
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;
    uint8_t month;
    uint8_t reserved2[3];
    int32_t year;
    uint8_t reserved3[4];
    uint8_t encrypted;       /* result-encryption flag */
    uint8_t reserved4[2];
    uint8_t fakePlate;
    uint8_t reserved5[16];
    uint8_t carBrand;
    uint8_t carType;
    uint16_t carYear;        /* car model year */
    uint8_t reserved6[44];
} ZR_PlateResult;

KX_STATIC_ASSERT(sizeof(ZR_PlateResult) == 168, "ZR_PlateResult is 168 bytes");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, color) == 16, "ZR_PlateResult.color");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, colorType) == 24, "ZR_PlateResult.colorType");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, plateType) == 28, "ZR_PlateResult.plateType");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, confidence) == 32, "ZR_PlateResult.confidence");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, bright) == 36, "ZR_PlateResult.bright");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, direction) == 40, "ZR_PlateResult.direction");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, location) == 44, "ZR_PlateResult.location");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, timeUsed) == 60, "ZR_PlateResult.timeUsed");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, timeSec) == 64, "ZR_PlateResult.timeSec");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, timeUsec) == 68, "ZR_PlateResult.timeUsec");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, triggerType) == 72, "ZR_PlateResult.triggerType");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, carBright) == 76, "ZR_PlateResult.carBright");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, carColor) == 77, "ZR_PlateResult.carColor");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, recordId) == 80, "ZR_PlateResult.recordId");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, second) == 84, "ZR_PlateResult.second");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, month) == 88, "ZR_PlateResult.month");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, year) == 92, "ZR_PlateResult.year");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, encrypted) == 100, "ZR_PlateResult.encrypted");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, fakePlate) == 103, "ZR_PlateResult.fakePlate");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, carBrand) == 120, "ZR_PlateResult.carBrand");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, carType) == 121, "ZR_PlateResult.carType");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, carYear) == 122, "ZR_PlateResult.carYear");

/* One image handed to a callback. Format 9: encoded bytes as the camera sent
 * them (JPEG), pitch = their length. Format 1: 3-byte pixels, pitch = bytes per row. */
typedef struct KX_LPRC_IMAGE_INFO {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    uint32_t format;
    unsigned char* data;
} KX_LPRC_IMAGE_INFO;

KX_STATIC_ASSERT(sizeof(KX_LPRC_IMAGE_INFO) == 24, "KX_LPRC_IMAGE_INFO is 24 bytes");
KX_STATIC_ASSERT(offsetof(KX_LPRC_IMAGE_INFO, format) == 12, "KX_LPRC_IMAGE_INFO.format");
KX_STATIC_ASSERT(offsetof(KX_LPRC_IMAGE_INFO, data) == 16, "KX_LPRC_IMAGE_INFO.data");

/* The result type given with each plate, from its trigger bits. */
typedef enum KX_LPRC_RESULT_TYPE {
    KX_LPRC_RESULT_NO_TRIGGER = 0, /* trigger bits 0 */
    KX_LPRC_RESULT_TRIGGER_1 = 1,  /* trigger bits 1 */
    KX_LPRC_RESULT_TRIGGER_4 = 2,  /* trigger bits 4 */
    KX_LPRC_RESULT_TRIGGER_2 = 3,  /* trigger bits 2 */
    KX_LPRC_RESULT_TRIGGER_8 = 4,  /* trigger bits 8 */
    KX_LPRC_RESULT_OTHER = 5       /* any other value or combination */
} KX_LPRC_RESULT_TYPE;

/* One berth next to a road-site camera. */
typedef struct ZR_BerthInfo {
    int32_t id;
    int32_t state;
    char license[16]; /* at most 15 bytes and a NUL */
} ZR_BerthInfo;

/* One road-site result: 872 bytes. The image pointers are valid only while
 * the callback runs. */
typedef struct ZR_RoadSiteResult {
    ZR_PlateResult plate;
    ZR_RECT berthLocation;
    int32_t berthState;
    int32_t berthNumber;
    char berthName[32];
    uint8_t reserved1[16];
    unsigned char* photo1;
    int32_t photo1Size;
    uint8_t reserved2[20];
    unsigned char* photo2;
    int32_t photo2Size;
    uint8_t reserved3[20];
    unsigned char* photo3;
    int32_t photo3Size;
    uint8_t reserved4[20];
    unsigned char* clip;
    int32_t clipSize;
    uint8_t reserved5[4];
    ZR_BerthInfo berths[16];
    int32_t berthCount;
    uint8_t reserved6[132];
} ZR_RoadSiteResult;

KX_STATIC_ASSERT(sizeof(ZR_BerthInfo) == 24, "ZR_BerthInfo is 24 bytes");
KX_STATIC_ASSERT(sizeof(ZR_RoadSiteResult) == 872, "ZR_RoadSiteResult is 872 bytes");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthLocation) == 168, "ZR_RoadSiteResult.berthLocation");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthState) == 184, "ZR_RoadSiteResult.berthState");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthNumber) == 188, "ZR_RoadSiteResult.berthNumber");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthName) == 192, "ZR_RoadSiteResult.berthName");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo1) == 240, "ZR_RoadSiteResult.photo1");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo1Size) == 248, "ZR_RoadSiteResult.photo1Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo2) == 272, "ZR_RoadSiteResult.photo2");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo2Size) == 280, "ZR_RoadSiteResult.photo2Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo3) == 304, "ZR_RoadSiteResult.photo3");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photo3Size) == 312, "ZR_RoadSiteResult.photo3Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clip) == 336, "ZR_RoadSiteResult.clip");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clipSize) == 344, "ZR_RoadSiteResult.clipSize");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berths) == 352, "ZR_RoadSiteResult.berths");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthCount) == 736, "ZR_RoadSiteResult.berthCount");

/* Result callbacks: the session handle comes first, the caller's user value as given. */
typedef int (*PlateInfoCallBack)(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                                 KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* fullImage,
                                 const KX_LPRC_IMAGE_INFO* clipImage);
typedef void (*PlateEnterLeaveCallBack)(long handle, int state, const char* plate, void* user);
typedef void (*RoadSiteResultCallBack)(long handle, const ZR_RoadSiteResult* result, void* user);

/* ---- Result encryption ------------------------------------------------- */

/* One encryption method the camera offers. */
typedef struct KX_LPRC_ENCRYPT_METHOD {
    uint32_t m_id;
    char name[32];
} KX_LPRC_ENCRYPT_METHOD;

/* The camera's encryption methods: 616 bytes. */
typedef struct KX_LPRC_ACTIVE_ENCRYPT {
    int32_t active_id;
    KX_LPRC_ENCRYPT_METHOD ems[16];
    int32_t ems_num;
    char signature[32];
} KX_LPRC_ACTIVE_ENCRYPT;

KX_STATIC_ASSERT(sizeof(KX_LPRC_ENCRYPT_METHOD) == 36, "KX_LPRC_ENCRYPT_METHOD is 36 bytes");
KX_STATIC_ASSERT(sizeof(KX_LPRC_ACTIVE_ENCRYPT) == 616, "KX_LPRC_ACTIVE_ENCRYPT is 616 bytes");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, ems) == 4, "KX_LPRC_ACTIVE_ENCRYPT.ems");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, ems_num) == 580, "KX_LPRC_ACTIVE_ENCRYPT.ems_num");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, signature) == 584, "KX_LPRC_ACTIVE_ENCRYPT.signature");

#ifdef __cplusplus
}
#endif

#endif /* KXLPRSDK_H */
