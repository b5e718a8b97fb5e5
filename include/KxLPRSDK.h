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

/* ---- Plate result ------------------------------------------------------- */

/* Result type given with each plate, from the record's trigger bits. */
typedef enum KX_LPRC_RESULT_TYPE {
    KX_LPRC_RESULT_TYPE_0 = 0, /* trigger bits 0 */
    KX_LPRC_RESULT_TYPE_1 = 1, /* trigger bits 1 */
    KX_LPRC_RESULT_TYPE_2 = 2, /* trigger bits 4 */
    KX_LPRC_RESULT_TYPE_3 = 3, /* trigger bits 2 */
    KX_LPRC_RESULT_TYPE_4 = 4, /* trigger bits 8 */
    KX_LPRC_RESULT_TYPE_5 = 5  /* any other trigger bits */
} KX_LPRC_RESULT_TYPE;

typedef struct ZR_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ZR_RECT;

/* One recognised plate: 168 bytes, little-endian. */
typedef struct ZR_PlateResult {
    char license[16];     /* NUL-terminated unless all 16 bytes are used */
    char color[8];        /* plate colour text */
    int32_t nColor;       /* plate colour index */
    int32_t nType;        /* plate type */
    int32_t nConfidence;
    int32_t nBright;      /* plate brightness */
    int32_t nDirection;   /* direction of travel */
    ZR_RECT rcLocation;   /* plate position in the full image */
    int32_t nTime;        /* recognition time used */
    int32_t tvSec;        /* timestamp, seconds */
    int32_t tvUsec;       /* timestamp, microseconds */
    int32_t uBitsTrigType; /* trigger bits */
    uint8_t nCarBright;
    uint8_t nCarColor;
    uint8_t reserved0[2];
    int32_t uId;          /* the camera's record id */
    uint8_t sec;
    uint8_t min;
    uint8_t hour;
    uint8_t day;
    uint8_t month;
    uint8_t reserved1[3];
    int32_t year;
    uint8_t reserved2[4];
    uint8_t is_encrypt;   /* result-encryption flag */
    uint8_t reserved3[2];
    uint8_t is_fake_plate;
    uint8_t reserved4[16];
    uint8_t car_brand;
    uint8_t car_type;
    uint16_t car_year;
    uint8_t reserved5[44];
} ZR_PlateResult;

KX_STATIC_ASSERT(sizeof(ZR_RECT) == 16, "ZR_RECT size");
KX_STATIC_ASSERT(sizeof(ZR_PlateResult) == 168, "ZR_PlateResult size");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, color) == 16, "ZR_PlateResult.color");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, nColor) == 24, "ZR_PlateResult.nColor");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, nConfidence) == 32, "ZR_PlateResult.nConfidence");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, rcLocation) == 44, "ZR_PlateResult.rcLocation");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, nTime) == 60, "ZR_PlateResult.nTime");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, tvSec) == 64, "ZR_PlateResult.tvSec");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, uBitsTrigType) == 72, "ZR_PlateResult.uBitsTrigType");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, nCarBright) == 76, "ZR_PlateResult.nCarBright");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, uId) == 80, "ZR_PlateResult.uId");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, sec) == 84, "ZR_PlateResult.sec");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, month) == 88, "ZR_PlateResult.month");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, year) == 92, "ZR_PlateResult.year");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, is_encrypt) == 100, "ZR_PlateResult.is_encrypt");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, is_fake_plate) == 103, "ZR_PlateResult.is_fake_plate");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, car_brand) == 120, "ZR_PlateResult.car_brand");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, car_year) == 122, "ZR_PlateResult.car_year");
KX_STATIC_ASSERT(offsetof(ZR_PlateResult, reserved5) == 124, "ZR_PlateResult.reserved5");

/* One image handed to a callback. Format 9: encoded bytes as the camera sent
 * them, pitch = their length; format 1: 3-byte pixels, pitch = bytes per row. */
typedef struct KX_LPRC_IMAGE_INFO {
    uint32_t uWidth;
    uint32_t uHeight;
    uint32_t uPitch;
    uint32_t uPixelType;
    uint8_t* pBuffer;
} KX_LPRC_IMAGE_INFO;

KX_STATIC_ASSERT(sizeof(KX_LPRC_IMAGE_INFO) == 24, "KX_LPRC_IMAGE_INFO size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_IMAGE_INFO, pBuffer) == 16, "KX_LPRC_IMAGE_INFO.pBuffer");

/* ---- Road-site result --------------------------------------------------- */

typedef struct ZR_BerthStatus {
    int32_t id;
    int32_t berthState;
    char license[16];
} ZR_BerthStatus;

/* One road-site berth event: 872 bytes. */
typedef struct ZR_RoadSiteResult {
    ZR_PlateResult plate;
    ZR_RECT berthLocation;
    int32_t berthState;
    int32_t berthNumber;
    char berthName[32];
    uint8_t reserved0[16];
    uint8_t* photograph1;
    int32_t photograph1Size;
    uint8_t reserved1[20];
    uint8_t* photograph2;
    int32_t photograph2Size;
    uint8_t reserved2[20];
    uint8_t* photograph3;
    int32_t photograph3Size;
    uint8_t reserved3[20];
    uint8_t* clipImg;
    int32_t clipImgSize;
    uint8_t reserved4[4];
    ZR_BerthStatus berthUsed[16];
    int32_t berthUsedCount;
    uint8_t reserved5[132];
} ZR_RoadSiteResult;

KX_STATIC_ASSERT(sizeof(ZR_BerthStatus) == 24, "ZR_BerthStatus size");
KX_STATIC_ASSERT(sizeof(ZR_RoadSiteResult) == 872, "ZR_RoadSiteResult size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthLocation) == 168, "ZR_RoadSiteResult.berthLocation");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthName) == 192, "ZR_RoadSiteResult.berthName");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph1) == 240, "ZR_RoadSiteResult.photograph1");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph1Size) == 248, "ZR_RoadSiteResult.photograph1Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph2) == 272, "ZR_RoadSiteResult.photograph2");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph3) == 304, "ZR_RoadSiteResult.photograph3");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clipImg) == 336, "ZR_RoadSiteResult.clipImg");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clipImgSize) == 344, "ZR_RoadSiteResult.clipImgSize");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthUsed) == 352, "ZR_RoadSiteResult.berthUsed");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthUsedCount) == 736, "ZR_RoadSiteResult.berthUsedCount");

/* ---- Encryption --------------------------------------------------------- */

typedef struct KX_LPRC_EMS {
    uint32_t m_id;
    char name[32];
} KX_LPRC_EMS;

typedef struct KX_LPRC_ACTIVE_ENCRYPT {
    int32_t active_id;
    KX_LPRC_EMS ems[16];
    int32_t ems_num; /* 0..16 */
    char signature[32];
} KX_LPRC_ACTIVE_ENCRYPT;
KX_STATIC_ASSERT(sizeof(KX_LPRC_EMS) == 36, "KX_LPRC_EMS size");
KX_STATIC_ASSERT(sizeof(KX_LPRC_ACTIVE_ENCRYPT) == 616, "KX_LPRC_ACTIVE_ENCRYPT size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, ems_num) == 580, "KX_LPRC_ACTIVE_ENCRYPT.ems_num");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, signature) == 584, "KX_LPRC_ACTIVE_ENCRYPT.signature");

/* ---- Callbacks ---------------------------------------------------------- */

typedef int (*PlateInfoCallBack)(long handle, void* user, const ZR_PlateResult* plate,
                                 unsigned int count, KX_LPRC_RESULT_TYPE type,
                                 const KX_LPRC_IMAGE_INFO* full_image,
                                 const KX_LPRC_IMAGE_INFO* clip_image);
typedef void (*PlateEnterLeaveCallBack)(long handle, int state, const char* plate, void* user);
typedef void (*RoadSiteResultCallBack)(long handle, const ZR_RoadSiteResult* result, void* user);

#ifdef __cplusplus
}
#endif

#endif /* KXLPRSDK_H */
