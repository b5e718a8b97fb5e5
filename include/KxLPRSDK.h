/*
 * libKxLPRSDK: client library for LPR cameras, video cameras and
 * parking-guidance devices. C interface; compiles as C11 and as C++17.
 */

/*
 * How calls and callbacks behave. The block above each group of functions adds
 * what is particular to the group, a line above a function what differs.
 *
 * Blocking. A call runs on the caller's thread and returns once the device has
 * answered or a time-out has passed: an HTTP request waits up to 6 s in all, a
 * request on a camera's TCP command channel up to 4 s (a stored-record query
 * 10 s), an exchange with a camera's SQL service up to 4 s, a TCP connection up
 * to 5 s; one call may make a few of them in a row. Each group's block says
 * which of its calls are HTTP requests and which channel commands. A session
 * call on a handle that names no open session, or whose session is not
 * connected, returns -1 at once and sends nothing, unless its comment says
 * otherwise. Channel replies carry no request number: each goes to the oldest
 * call of its session still waiting for a reply of that name (the result
 * subscription also passes over the results, which share its reply's name).
 * A call that gives up while its reply may still be on the way (its reading
 * was stopped by the bound below, or unread bytes had waited a quarter of the
 * call's wait and at least 200 ms, or the device had less than half that wait
 * to answer) leaves a place that takes that reply when it comes, so it
 * answers no other call; the place goes once the reply to a later call has
 * been read, or with the link (at most 64 are kept, the oldest going first).
 * A device that had more than half the wait, everything it sent read
 * promptly, and answers later still may have that reply taken as the answer
 * of a later call of the same command.
 *
 * Links. A camera's command channel is reconnected by the library once it is
 * found lost, at the second heartbeat tick (every 15 s) without a frame from
 * the device: a channel the device closes is noticed 15 to 30 s later, and
 * channel commands fail at once meanwhile (an LPR camera's session stays
 * connected: its state follows the HTTP keep-alive). While the reading of a
 * session is stopped by the bound below, missed heartbeats are not counted:
 * a channel lost then is noticed 15 to 30 s after the reading goes on. A loss
 * within 2 s of the previous one, a failed reconnect included, is handled
 * after 5 s.
 *
 * Callbacks of what devices send run on the library's threads, shared by every
 * session:
 *   the notice thread: connection notices, vehicle enter/leave, IO, alarm and
 *     IO-control events, serial and push-channel data, device-group results,
 *     people counts, stored records of a camera that keeps its white list;
 *   the result thread: plate and road-site results, face snapshots, stored
 *     records read through a camera's SQL service, records missed while the
 *     link was down;
 *   the network thread, which reads every device: face guide data, talk
 *     requests and the chunks of a parameter export. An HTTP request (up to
 *     6 s) or an SQL-service exchange made there holds the thread until it
 *     ends.
 * The notice and the result thread each run one callback at a time; a callback
 * there may call any function, a blocking one too, but holds up the callbacks
 * queued behind it. A callback on the network thread must return quickly (no
 * device is read meanwhile); a call that waits for a channel reply fails there
 * at once. A session queues at most 256 callbacks (or 64 MiB of what they
 * carry) for the notice and result threads: at that bound the library stops
 * reading the device, whose sends then wait, and stops fetching missed
 * records, until half of them have run; the records a stored-record query
 * reads count too and may pass the bound, but the call never waits for their
 * callbacks; nothing is dropped. While a channel command waits for its reply
 * (one made from a callback too), the library reads on up to that reply, past
 * the bound, up to a limit of 144 MiB queued, each callback counted as what it
 * carries and 4 KiB more: there nothing more is read, and a command whose
 * reply lies beyond fails, at once when it was made on a library thread,
 * else after its normal wait. At twice the bound (512
 * callbacks or 128 MiB), the ceiling, a command that waits for the camera's
 * answer is not sent: made on a library thread (from a callback, say) it fails
 * at once; made on another thread it waits, within its normal time-out, for
 * the queue to fall below the ceiling, and fails if it does not. Commands that
 * wait for no answer, HTTP requests and SQL-service exchanges go on as ever.
 * White-list loads,
 * parking-guidance results and searches call back on the caller's thread
 * inside the call; camera-search callbacks run on the search thread.
 * Connection notices are not counted in the bound above.
 * KxLPRClient_Cleanup called on a library thread returns at once and stops
 * nothing.
 * Records, texts and images handed to a callback are valid only during the
 * call: copy what you keep. What a callback returns is not used. A callback
 * queued before KxLPRClient_Close may still run after it (queued plate and
 * road-site results are dropped); none of the three threads above runs one
 * after the last KxLPRClient_Cleanup has returned.
 *
 * Texts. Plate texts are GB2312, as the camera sends them. Device, OSD and
 * cloud names and texts, white-list records and parking-guidance fields are
 * GB2312 on the caller's side and UTF-8 on the device: the library converts
 * both ways (a text that does not convert fails the call or comes back empty).
 * Other texts and data pass as bytes, as the device sends them, unless their
 * comment names an encoding.
 */
#ifndef KXLPRSDK_H
#define KXLPRSDK_H

#include <stdbool.h>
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
/* Pins one member of a public record at its byte offset. */
#define KX_ASSERT_OFFSET(type, member, offset) \
    KX_STATIC_ASSERT(offsetof(type, member) == (offset), #type "." #member)

/* ---- Codes and callback kinds ------------------------------------------- */

/* Connection notices of a session. */
typedef enum KX_LPRC_COMMON_NOTIFY {
    KX_LPRC_NOTIFY_CONNECTED = 3,
    KX_LPRC_NOTIFY_DISCONNECTED = 4
} KX_LPRC_COMMON_NOTIFY;

/* Result type given with each plate, from the record's trigger bits. */
typedef enum KX_LPRC_RESULT_TYPE {
    KX_LPRC_RESULT_TYPE_0 = 0, /* trigger bits 0 */
    KX_LPRC_RESULT_TYPE_1 = 1, /* trigger bits 1 */
    KX_LPRC_RESULT_TYPE_2 = 2, /* trigger bits 4 */
    KX_LPRC_RESULT_TYPE_3 = 3, /* trigger bits 2 */
    KX_LPRC_RESULT_TYPE_4 = 4, /* trigger bits 8 */
    KX_LPRC_RESULT_TYPE_5 = 5  /* any other trigger bits */
} KX_LPRC_RESULT_TYPE;

/* Lens operations, sent to the camera as the number itself (0..4). */
typedef enum KX_LENS_OPT {
    KX_LENS_OPT_0 = 0,
    KX_LENS_OPT_1 = 1,
    KX_LENS_OPT_2 = 2,
    KX_LENS_OPT_3 = 3,
    KX_LENS_OPT_4 = 4
} KX_LENS_OPT;

/* LED control modes, sent and read as the number itself (0..3). */
typedef enum KX_LED_CTRL {
    KX_LED_CTRL_0 = 0,
    KX_LED_CTRL_1 = 1,
    KX_LED_CTRL_2 = 2,
    KX_LED_CTRL_3 = 3
} KX_LED_CTRL;

/* What one white-list callback delivers. */
typedef enum KXLPRC_WLIST_CB_TYPE {
    KXLPRC_WLIST_CB_TYPE_ROW = 0,      /* a customer, and its vehicle or null */
    KXLPRC_WLIST_CB_TYPE_CUSTOMER = 1, /* a customer; null vehicle */
    KXLPRC_WLIST_CB_TYPE_VEHICLE = 2   /* a vehicle; null customer */
} KXLPRC_WLIST_CB_TYPE;

/* Input types of the output configuration. */
typedef enum KX_InputType {
    KX_INPUT_WHITE_LIST = 0,
    KX_INPUT_NOT_WHITE_LIST = 1,
    KX_INPUT_NO_LICENCE = 2,
    KX_INPUT_BLACK_LIST = 3,
    KX_INPUT_EXT_IOCTL1 = 4,
    KX_INPUT_EXT_IOCTL2 = 5,
    KX_INPUT_EXT_IOCTL3 = 6,
    KX_INPUT_SPECIAL_PLATES = 7,
    KX_INPUT_EXT_IOCTL4 = 8
} KX_InputType;

/* ---- Plate result ------------------------------------------------------- */

typedef struct ZR_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ZR_RECT;

/* One recognised plate: 168 bytes, little-endian. */
typedef struct ZR_PlateResult {
    char license[16]; /* GB2312; NUL-terminated unless all 16 bytes are used */
    char color[8];    /* plate colour text, GB2312 like the plate text */
    int32_t nColor;   /* plate colour index */
    int32_t nType;    /* plate type */
    int32_t nConfidence;
    int32_t nBright;       /* plate brightness */
    int32_t nDirection;    /* direction of travel */
    ZR_RECT rcLocation;    /* plate position in the full image */
    int32_t nTime;         /* recognition time used */
    int32_t tvSec;         /* timestamp, seconds */
    int32_t tvUsec;        /* timestamp, microseconds */
    int32_t uBitsTrigType; /* trigger bits */
    uint8_t nCarBright;
    uint8_t nCarColor;
    uint8_t reserved0[2];
    int32_t uId; /* the camera's record id */
    uint8_t sec;
    uint8_t min;
    uint8_t hour;
    uint8_t day;
    uint8_t month;
    uint8_t reserved1[3];
    int32_t year;
    uint8_t reserved2[4];
    uint8_t is_encrypt; /* result-encryption flag */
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
KX_ASSERT_OFFSET(ZR_RECT, left, 0);
KX_ASSERT_OFFSET(ZR_RECT, top, 4);
KX_ASSERT_OFFSET(ZR_RECT, right, 8);
KX_ASSERT_OFFSET(ZR_RECT, bottom, 12);
KX_ASSERT_OFFSET(ZR_PlateResult, license, 0);
KX_ASSERT_OFFSET(ZR_PlateResult, nType, 28);
KX_ASSERT_OFFSET(ZR_PlateResult, nBright, 36);
KX_ASSERT_OFFSET(ZR_PlateResult, nDirection, 40);
KX_ASSERT_OFFSET(ZR_PlateResult, tvUsec, 68);
KX_ASSERT_OFFSET(ZR_PlateResult, nCarColor, 77);
KX_ASSERT_OFFSET(ZR_PlateResult, reserved0, 78);
KX_ASSERT_OFFSET(ZR_PlateResult, min, 85);
KX_ASSERT_OFFSET(ZR_PlateResult, hour, 86);
KX_ASSERT_OFFSET(ZR_PlateResult, day, 87);
KX_ASSERT_OFFSET(ZR_PlateResult, reserved1, 89);
KX_ASSERT_OFFSET(ZR_PlateResult, reserved2, 96);
KX_ASSERT_OFFSET(ZR_PlateResult, reserved3, 101);
KX_ASSERT_OFFSET(ZR_PlateResult, reserved4, 104);
KX_ASSERT_OFFSET(ZR_PlateResult, car_type, 121);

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
KX_ASSERT_OFFSET(KX_LPRC_IMAGE_INFO, uWidth, 0);
KX_ASSERT_OFFSET(KX_LPRC_IMAGE_INFO, uHeight, 4);
KX_ASSERT_OFFSET(KX_LPRC_IMAGE_INFO, uPitch, 8);
KX_ASSERT_OFFSET(KX_LPRC_IMAGE_INFO, uPixelType, 12);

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
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthLocation) == 168,
                 "ZR_RoadSiteResult.berthLocation");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthState) == 184, "ZR_RoadSiteResult.berthState");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthName) == 192, "ZR_RoadSiteResult.berthName");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph1) == 240, "ZR_RoadSiteResult.photograph1");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph1Size) == 248,
                 "ZR_RoadSiteResult.photograph1Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph2) == 272, "ZR_RoadSiteResult.photograph2");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph2Size) == 280,
                 "ZR_RoadSiteResult.photograph2Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph3) == 304, "ZR_RoadSiteResult.photograph3");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, photograph3Size) == 312,
                 "ZR_RoadSiteResult.photograph3Size");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clipImg) == 336, "ZR_RoadSiteResult.clipImg");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, clipImgSize) == 344, "ZR_RoadSiteResult.clipImgSize");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthUsed) == 352, "ZR_RoadSiteResult.berthUsed");
KX_STATIC_ASSERT(offsetof(ZR_RoadSiteResult, berthUsedCount) == 736,
                 "ZR_RoadSiteResult.berthUsedCount");
KX_ASSERT_OFFSET(ZR_BerthStatus, id, 0);
KX_ASSERT_OFFSET(ZR_BerthStatus, berthState, 4);
KX_ASSERT_OFFSET(ZR_BerthStatus, license, 8);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, plate, 0);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, berthNumber, 188);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved0, 224);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved1, 252);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved2, 284);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved3, 316);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved4, 348);
KX_ASSERT_OFFSET(ZR_RoadSiteResult, reserved5, 740);

/* One device of a device-group result. */
typedef struct IVS_DG_DEVICE_INFO {
    char name[128];
    char ip_addr[16];
    char sn[24];
    uint8_t type; /* 0 input, 1 output */
} IVS_DG_DEVICE_INFO;
KX_STATIC_ASSERT(sizeof(IVS_DG_DEVICE_INFO) == 169, "IVS_DG_DEVICE_INFO size");
KX_ASSERT_OFFSET(IVS_DG_DEVICE_INFO, name, 0);
KX_ASSERT_OFFSET(IVS_DG_DEVICE_INFO, ip_addr, 128);
KX_ASSERT_OFFSET(IVS_DG_DEVICE_INFO, sn, 144);
KX_ASSERT_OFFSET(IVS_DG_DEVICE_INFO, type, 168);

/* ---- Plate module records ----------------------------------------------- */

typedef struct KX_LPRC_PROVINCE_INFO {
    char provinces[128];
    int32_t preset_index; /* -1 when the camera gives none */
} KX_LPRC_PROVINCE_INFO;
KX_STATIC_ASSERT(sizeof(KX_LPRC_PROVINCE_INFO) == 132, "KX_LPRC_PROVINCE_INFO size");
KX_ASSERT_OFFSET(KX_LPRC_PROVINCE_INFO, provinces, 0);
KX_ASSERT_OFFSET(KX_LPRC_PROVINCE_INFO, preset_index, 128);

/* A point in thousandths of the image width and height. */
typedef struct KX_LPRC_VERTEX {
    int32_t x;
    int32_t y;
} KX_LPRC_VERTEX;
KX_STATIC_ASSERT(sizeof(KX_LPRC_VERTEX) == 8, "KX_LPRC_VERTEX size");
KX_ASSERT_OFFSET(KX_LPRC_VERTEX, x, 0);
KX_ASSERT_OFFSET(KX_LPRC_VERTEX, y, 4);

typedef struct KX_LPRC_VIRTUAL_LOOP {
    uint8_t id;
    uint8_t enable;
    uint8_t aux_flag;
    uint8_t reserved;
    char name[32];
    KX_LPRC_VERTEX vertices[4];
    int32_t direction; /* 0, 1 or 2 */
    uint32_t loop_param;
    uint32_t max_plate_width;
    uint32_t min_plate_width;
} KX_LPRC_VIRTUAL_LOOP;
KX_STATIC_ASSERT(sizeof(KX_LPRC_VIRTUAL_LOOP) == 84, "KX_LPRC_VIRTUAL_LOOP size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_VIRTUAL_LOOP, vertices) == 36, "KX_LPRC_VIRTUAL_LOOP.vertices");
KX_STATIC_ASSERT(offsetof(KX_LPRC_VIRTUAL_LOOP, direction) == 68, "KX_LPRC_VIRTUAL_LOOP.direction");
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, enable, 1);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, aux_flag, 2);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, reserved, 3);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, name, 4);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, loop_param, 72);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, max_plate_width, 76);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP, min_plate_width, 80);

typedef struct KX_LPRC_VIRTUAL_LOOPS {
    uint32_t count; /* 0..8 */
    KX_LPRC_VIRTUAL_LOOP loops[8];
} KX_LPRC_VIRTUAL_LOOPS;
KX_STATIC_ASSERT(sizeof(KX_LPRC_VIRTUAL_LOOPS) == 676, "KX_LPRC_VIRTUAL_LOOPS size");
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOPS, count, 0);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOPS, loops, 4);

typedef struct KX_LPRC_VIRTUAL_LOOP_EX {
    uint8_t id;
    uint8_t enable;
    uint8_t aux_flag;
    uint8_t reserved;
    char name[32];
    uint32_t vertex_count; /* at most 12 */
    KX_LPRC_VERTEX vertices[12];
    int32_t direction;
    uint32_t loop_param;
    uint32_t max_plate_width;
    uint32_t min_plate_width;
} KX_LPRC_VIRTUAL_LOOP_EX;
KX_STATIC_ASSERT(sizeof(KX_LPRC_VIRTUAL_LOOP_EX) == 152, "KX_LPRC_VIRTUAL_LOOP_EX size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_VIRTUAL_LOOP_EX, direction) == 136,
                 "KX_LPRC_VIRTUAL_LOOP_EX.direction");
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, enable, 1);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, aux_flag, 2);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, reserved, 3);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, name, 4);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, vertex_count, 36);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, vertices, 40);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, loop_param, 140);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, max_plate_width, 144);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOP_EX, min_plate_width, 148);

typedef struct KX_LPRC_VIRTUAL_LOOPS_EX {
    uint32_t count;
    KX_LPRC_VIRTUAL_LOOP_EX loops[8];
} KX_LPRC_VIRTUAL_LOOPS_EX;
KX_STATIC_ASSERT(sizeof(KX_LPRC_VIRTUAL_LOOPS_EX) == 1220, "KX_LPRC_VIRTUAL_LOOPS_EX size");
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOPS_EX, count, 0);
KX_ASSERT_OFFSET(KX_LPRC_VIRTUAL_LOOPS_EX, loops, 4);

typedef struct KX_LPRC_ROI {
    uint8_t id;
    uint8_t enable;
    uint8_t aux_flag;
    uint8_t reserved[33];
    KX_LPRC_VERTEX vertices[4];
} KX_LPRC_ROI;
KX_STATIC_ASSERT(sizeof(KX_LPRC_ROI) == 68, "KX_LPRC_ROI size");
KX_ASSERT_OFFSET(KX_LPRC_ROI, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_ROI, enable, 1);
KX_ASSERT_OFFSET(KX_LPRC_ROI, aux_flag, 2);
KX_ASSERT_OFFSET(KX_LPRC_ROI, reserved, 3);
KX_ASSERT_OFFSET(KX_LPRC_ROI, vertices, 36);

typedef struct KX_LPRC_ROI_EX {
    uint8_t id;
    uint8_t enable;
    uint8_t aux_flag;
    uint8_t reserved[33];
    uint32_t vertex_count; /* at most 12 */
    KX_LPRC_VERTEX vertices[12];
} KX_LPRC_ROI_EX;
KX_STATIC_ASSERT(sizeof(KX_LPRC_ROI_EX) == 136, "KX_LPRC_ROI_EX size");
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, enable, 1);
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, aux_flag, 2);
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, reserved, 3);
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, vertex_count, 36);
KX_ASSERT_OFFSET(KX_LPRC_ROI_EX, vertices, 40);

/* The camera's rule table as it travels on the wire; unnamed bytes are kept. */
typedef struct _KX_IVS_POINT {
    int16_t x; /* Q14 fraction of the image width */
    int16_t y;
} _KX_IVS_POINT;
KX_STATIC_ASSERT(sizeof(_KX_IVS_POINT) == 4, "_KX_IVS_POINT size");
KX_ASSERT_OFFSET(_KX_IVS_POINT, x, 0);
KX_ASSERT_OFFSET(_KX_IVS_POINT, y, 2);

typedef struct _KX_IVS_POLYGON {
    uint32_t point_count;
    _KX_IVS_POINT points[12];
} _KX_IVS_POLYGON;

typedef struct _KX_IVS_RULE {
    uint8_t id; /* 255 for the recognition region */
    uint8_t enable;
    uint8_t aux_flag;
    uint8_t reserved0;
    char name[32];
    uint32_t rule_type; /* 4 virtual loop, 5 recognition region */
    _KX_IVS_POLYGON polygon;
    uint8_t reserved1[28]; /* 92..119; 110 and 111 set in the recognition region */
    uint8_t loop_in_use;
    uint8_t loop_param;
    uint8_t direction;
    uint8_t reserved2[5];
    uint16_t min_plate_width;
    uint16_t max_plate_width;
    uint8_t reserved3[52];
} _KX_IVS_RULE;

typedef struct _KX_IVS_RULE_CFG {
    uint32_t rule_count; /* 0..8 */
    _KX_IVS_RULE rules[8];
} _KX_IVS_RULE_CFG;

typedef struct _KX_IVS_RULE_CFG_EX {
    uint32_t rule_count;
    uint8_t rules[8][408];
} _KX_IVS_RULE_CFG_EX;

KX_STATIC_ASSERT(sizeof(_KX_IVS_POLYGON) == 52, "_KX_IVS_POLYGON size");
KX_STATIC_ASSERT(sizeof(_KX_IVS_RULE) == 184, "_KX_IVS_RULE size");
KX_STATIC_ASSERT(offsetof(_KX_IVS_RULE, rule_type) == 36, "_KX_IVS_RULE.rule_type");
KX_STATIC_ASSERT(offsetof(_KX_IVS_RULE, polygon) == 40, "_KX_IVS_RULE.polygon");
KX_STATIC_ASSERT(offsetof(_KX_IVS_RULE, loop_in_use) == 120, "_KX_IVS_RULE.loop_in_use");
KX_STATIC_ASSERT(offsetof(_KX_IVS_RULE, min_plate_width) == 128, "_KX_IVS_RULE.min_plate_width");
KX_STATIC_ASSERT(offsetof(_KX_IVS_RULE, max_plate_width) == 130, "_KX_IVS_RULE.max_plate_width");
KX_STATIC_ASSERT(sizeof(_KX_IVS_RULE_CFG) == 1476, "_KX_IVS_RULE_CFG size");
KX_STATIC_ASSERT(sizeof(_KX_IVS_RULE_CFG_EX) == 3268, "_KX_IVS_RULE_CFG_EX size");
KX_ASSERT_OFFSET(_KX_IVS_POLYGON, point_count, 0);
KX_ASSERT_OFFSET(_KX_IVS_POLYGON, points, 4);
KX_ASSERT_OFFSET(_KX_IVS_RULE, id, 0);
KX_ASSERT_OFFSET(_KX_IVS_RULE, enable, 1);
KX_ASSERT_OFFSET(_KX_IVS_RULE, aux_flag, 2);
KX_ASSERT_OFFSET(_KX_IVS_RULE, reserved0, 3);
KX_ASSERT_OFFSET(_KX_IVS_RULE, name, 4);
KX_ASSERT_OFFSET(_KX_IVS_RULE, reserved1, 92);
KX_ASSERT_OFFSET(_KX_IVS_RULE, loop_param, 121);
KX_ASSERT_OFFSET(_KX_IVS_RULE, direction, 122);
KX_ASSERT_OFFSET(_KX_IVS_RULE, reserved2, 123);
KX_ASSERT_OFFSET(_KX_IVS_RULE, reserved3, 132);
KX_ASSERT_OFFSET(_KX_IVS_RULE_CFG, rule_count, 0);
KX_ASSERT_OFFSET(_KX_IVS_RULE_CFG, rules, 4);
KX_ASSERT_OFFSET(_KX_IVS_RULE_CFG_EX, rule_count, 0);
KX_ASSERT_OFFSET(_KX_IVS_RULE_CFG_EX, rules, 4);

/* The outputs of one input type; a switch is on when it holds exactly 1. */
typedef struct KX_LPRC_OutputConfig {
    int32_t out_56;
    int32_t out_40;
    int32_t out_150;
    int32_t out_171;
    int32_t out_177;
    int32_t out_173;
    int32_t out_1485;
    int32_t out_2485;
    KX_InputType input_type;
} KX_LPRC_OutputConfig;
KX_STATIC_ASSERT(sizeof(KX_LPRC_OutputConfig) == 36, "KX_LPRC_OutputConfig size");
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_56, 0);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_40, 4);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_150, 8);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_171, 12);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_177, 16);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_173, 20);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_1485, 24);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, out_2485, 28);
KX_ASSERT_OFFSET(KX_LPRC_OutputConfig, input_type, 32);

typedef struct KX_OutputConfigInfo {
    KX_LPRC_OutputConfig configs[9];
} KX_OutputConfigInfo;
KX_STATIC_ASSERT(sizeof(KX_OutputConfigInfo) == 324, "KX_OutputConfigInfo size");
KX_ASSERT_OFFSET(KX_OutputConfigInfo, configs, 0);

typedef struct KX_PLATE_IO_CTRL {
    int32_t io;
    int32_t ctrl_type;
} KX_PLATE_IO_CTRL;
KX_STATIC_ASSERT(sizeof(KX_PLATE_IO_CTRL) == 8, "KX_PLATE_IO_CTRL size");
KX_ASSERT_OFFSET(KX_PLATE_IO_CTRL, io, 0);
KX_ASSERT_OFFSET(KX_PLATE_IO_CTRL, ctrl_type, 4);

typedef struct KX_PLATE_IO_RESULT {
    int32_t plate_id;
    ZR_PlateResult plate;
    KX_PLATE_IO_CTRL io_ctrl[4];
} KX_PLATE_IO_RESULT;
KX_STATIC_ASSERT(sizeof(KX_PLATE_IO_RESULT) == 204, "KX_PLATE_IO_RESULT size");
KX_STATIC_ASSERT(offsetof(KX_PLATE_IO_RESULT, io_ctrl) == 172, "KX_PLATE_IO_RESULT.io_ctrl");
KX_ASSERT_OFFSET(KX_PLATE_IO_RESULT, plate_id, 0);
KX_ASSERT_OFFSET(KX_PLATE_IO_RESULT, plate, 4);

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
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, ems_num) == 580,
                 "KX_LPRC_ACTIVE_ENCRYPT.ems_num");
KX_STATIC_ASSERT(offsetof(KX_LPRC_ACTIVE_ENCRYPT, signature) == 584,
                 "KX_LPRC_ACTIVE_ENCRYPT.signature");
KX_ASSERT_OFFSET(KX_LPRC_EMS, m_id, 0);
KX_ASSERT_OFFSET(KX_LPRC_EMS, name, 4);
KX_ASSERT_OFFSET(KX_LPRC_ACTIVE_ENCRYPT, active_id, 0);
KX_ASSERT_OFFSET(KX_LPRC_ACTIVE_ENCRYPT, ems, 4);

/* ---- Device information ------------------------------------------------- */

/* Extended hardware information: 16 bytes. */
typedef struct _KX_FS_INFO_EX {
    uint8_t reserved;
    uint8_t oemInfo[7]; /* the first dotted group */
    uint8_t extInfo[4]; /* the second; [3] = 1: the camera keeps its white list itself */
    int32_t boardType;
} _KX_FS_INFO_EX;
KX_STATIC_ASSERT(sizeof(_KX_FS_INFO_EX) == 16, "_KX_FS_INFO_EX size");
KX_STATIC_ASSERT(offsetof(_KX_FS_INFO_EX, boardType) == 12, "_KX_FS_INFO_EX.boardType");
KX_ASSERT_OFFSET(_KX_FS_INFO_EX, reserved, 0);
KX_ASSERT_OFFSET(_KX_FS_INFO_EX, oemInfo, 1);
KX_ASSERT_OFFSET(_KX_FS_INFO_EX, extInfo, 8);

/* ---- Records of the feature modules (completed with their features) ------ */

typedef struct KX_IO_RESULT KX_IO_RESULT;
typedef struct KX_OKXID_RESULT KX_OKXID_RESULT;
typedef struct KX_OKXID_INFO KX_OKXID_INFO;
typedef struct KX_STORAGE_DEVICES_INFO KX_STORAGE_DEVICES_INFO;
typedef struct KX_SERIAL_PARAMETER KX_SERIAL_PARAMETER;
typedef struct KX_RS485_Config KX_RS485_Config;
typedef struct KX_LPRC_OSD_Param KX_LPRC_OSD_Param;
typedef struct KX_LPRC_REALTIME_SHOW_PARAM KX_LPRC_REALTIME_SHOW_PARAM;
typedef struct _KX_LPRC_DRAWMODE _KX_LPRC_DRAWMODE;
typedef struct KX_LPRC_R_ENCODE_PARAM KX_LPRC_R_ENCODE_PARAM;
typedef struct KX_LPRC_R_ENCODE_PARAM_PROPERTY KX_LPRC_R_ENCODE_PARAM_PROPERTY;
typedef struct KX_LPRC_R_VIDEO_PARAM KX_LPRC_R_VIDEO_PARAM;
typedef struct KX_LPRC_CTRL_PARAM KX_LPRC_CTRL_PARAM;
typedef struct tagKX_LPRC_MANU_PLATE_RESULT KX_LPRC_MANU_PLATE_RESULT;
typedef struct KX_LPRC_USER_OSD_PARAM KX_LPRC_USER_OSD_PARAM;
typedef struct KX_LPRC_USER_OSD_EX_PARAM KX_LPRC_USER_OSD_EX_PARAM;
typedef struct KX_LPRC_ENCODE_PROP KX_LPRC_ENCODE_PROP;
typedef struct KX_LPRC_LED_PROP KX_LPRC_LED_PROP;
typedef struct KX_DEVICE_CAPACITY KX_DEVICE_CAPACITY;
typedef struct KX_FACE_DEVICE_CAPACITY KX_FACE_DEVICE_CAPACITY;
typedef struct KX_CHECK_CLEAN_PARAM KX_CHECK_CLEAN_PARAM;
typedef struct KX_DATE_TIME_INFO KX_DATE_TIME_INFO;
typedef struct KX_DEV_SERIAL_NUM KX_DEV_SERIAL_NUM;
typedef struct KX_LPRC_NETCFG KX_LPRC_NETCFG;
typedef struct KX_LPRC_CENTER_SERVER_NET KX_LPRC_CENTER_SERVER_NET;
typedef struct KX_LPRC_CENTER_SERVER_DEVICE_REG KX_LPRC_CENTER_SERVER_DEVICE_REG;
typedef struct KX_LPRC_CENTER_SERVER_PLATE KX_LPRC_CENTER_SERVER_PLATE;
typedef struct KX_LPRC_CENTER_SERVER_GIONIN KX_LPRC_CENTER_SERVER_GIONIN;
typedef struct KX_LPRC_CENTER_SERVER_SERIAL KX_LPRC_CENTER_SERVER_SERIAL;
typedef struct KX_LPR_WLIST_VEHICLE KX_LPR_WLIST_VEHICLE;
typedef struct KX_LPR_WLIST_CUSTOMER KX_LPR_WLIST_CUSTOMER;
typedef struct KX_LPR_WLIST_ENUM_VALUE KX_LPR_WLIST_ENUM_VALUE;
typedef struct KX_LPR_WLIST_SEARCH_WHERE KX_LPR_WLIST_SEARCH_WHERE;
typedef struct KX_LPR_WLIST_LOAD_CONDITIONS KX_LPR_WLIST_LOAD_CONDITIONS;
typedef struct KX_LPR_WLIST_ROW KX_LPR_WLIST_ROW;
typedef struct KX_LPR_WLIST_IMPORT_RESULT KX_LPR_WLIST_IMPORT_RESULT;

/* ---- Callback types ----------------------------------------------------- */
/* On which thread each one runs: see the top of this file. */

typedef void (*CommonNotifyCallBack)(long handle, void* user, KX_LPRC_COMMON_NOTIFY code,
                                     const char* detail);
typedef int (*PlateInfoCallBack)(long handle, void* user, const ZR_PlateResult* plate,
                                 unsigned int count, KX_LPRC_RESULT_TYPE type,
                                 const KX_LPRC_IMAGE_INFO* full_image,
                                 const KX_LPRC_IMAGE_INFO* clip_image);
typedef void (*PlateEnterLeaveCallBack)(long handle, int state, const char* plate, void* user);
typedef void (*RoadSiteResultCallBack)(long handle, const ZR_RoadSiteResult* result, void* user);
typedef int (*PlateGroupInfoCallBack)(long handle, void* user, int record_type,
                                      const ZR_PlateResult* output_record,
                                      const ZR_PlateResult* input_record,
                                      const IVS_DG_DEVICE_INFO* output_device,
                                      const IVS_DG_DEVICE_INFO* input_device);
typedef void (*GPIORecvCallBack)(long handle, int gpio, int value, void* user);
typedef void (*AlarmPushCallBack)(long handle, int type, const char* content, void* user);
typedef void (*IoCtrlRecvCallBack)(long handle, KX_IO_RESULT* result, void* user);
typedef void (*SerialRecvCallBack)(int serial_handle, const char* data, unsigned int length,
                                   void* user);
typedef void (*TcpServerRecvCallBack)(long handle, const char* data, int length, void* user);
typedef void (*RequestTalkCallBack)(long handle, int state, const char* text, void* user);
typedef void (*WhiteListQueryCallBack)(KXLPRC_WLIST_CB_TYPE type,
                                       const KX_LPR_WLIST_VEHICLE* vehicle,
                                       const KX_LPR_WLIST_CUSTOMER* customer, void* user);
typedef void (*ParaExportCallBack)(long handle, const char* data, int data_len, int last,
                                   void* user);

/* ==== Frame, opening, plate, trigger, rule and image functions ============= */

/* ---- Start-up, notices, sessions ---------------------------------------- */
/* Call KxLPRClient_Setup (or KxPGS_Sdk_SetUp) before any other function, and
 * after the last clean-up none but a new start: without the library's threads
 * a camera open gives 0 and no callback runs on them. The first start starts
 * the library's threads and, when "./log/" in the current working directory
 * is readable and writable, its log files. The last clean-up first waits, at
 * most 30 s, until nothing is queued or running on the library's threads;
 * then it stops them one by one: each drops the callbacks still queued on it,
 * unrun, and the clean-up waits for the one it is running to return, however
 * long that takes. Connection notices come from LPR camera sessions only, on
 * the notice thread, when the 15-second keep-alive finds the camera gone (4)
 * or back (3); detail is an empty text. KxLPRClient_Close logs out every login
 * the session holds and closes the session: on an LPR camera one HTTP request,
 * sent whether or not the keep-alive last found the camera there, after
 * waiting for a relogin in flight (at most one HTTP time-out, 6 s), so that
 * the camera keeps no login of a closed session; the other devices send
 * nothing. Once Close has begun, no relogin and no connection notice follow. */

/* Counted: only the first call starts the library, only the last clean-up
 * stops it. Call both from one thread, not beside any other call. 0 / -1. */
KX_API int KxLPRClient_Setup(void);
/* The last clean-up drops every session the application has not closed
 * without logging it out: no logout is sent, so the camera keeps that login
 * until it times it out itself. Close a session first to log it out. */
KX_API void KxLPRClient_Cleanup(void);
/* One callback for the whole process: notices 3 (connected) and 4
 * (disconnected) of every session, on a library thread. Null switches them off. */
KX_API int KXLPRClient_SetCommonNotifyCallBack(CommonNotifyCallBack callback, void* user);
/* 0, or -1 for a handle that names no session. No logout's answer is
 * checked: a handle that names a session closes with 0, the device gone too.
 * Two closes of one session at once (by handle or by address) send one
 * logout: each returns 0 only once that logout has ended, or -1 when the
 * other has already removed the session. */
KX_API int KxLPRClient_Close(long handle);
KX_API int KxLPRClient_CloseByIP(const char* address);
/* 0 with *connected 1 or 0; -1 for a handle that names no session. */
KX_API int KxLPRClient_IsConnected(long handle, char* connected);
/* Always 0: the library keeps no last-error value. */
KX_API int KxLPRClient_GetLastError(void);
KX_API int KxLPRClient_GetSesID(long handle, char* buffer, int size);
/* 0 when the address and its NUL fit the buffer; else -1, buffer untouched. */
KX_API int KxLPRClient_GetDeviceIP(long handle, char* buffer, int size);

/* ---- Probe and opening -------------------------------------------------- */
/* The probe and the other calls without a session make one HTTP request each.
 * KxLPRClient_Open and KxLPRClient_OpenEx probe the device, then open the
 * session its board type names: 13 or 20 an LPR camera (HTTP login, user and
 * password 1 to 32 bytes each, then the TCP command channel, port 8131); 21 a
 * plain video camera (its TCP command channel on port 8131 alone, user and
 * password unused); any other, or a probe answered with 404, a
 * parking-guidance device (HTTP login). An open gives 0 when a step fails, the
 * channel's connection included. */

/* Hardware information over HTTP. mac and serial hold at least 18 bytes.
 * 0 (also for a device that answers 404: board type 0, nothing else written)
 * or -1; *state tells how far the reply was read (0, 1, 2). */
KX_API int KxLPRClient_GetHwInfoEx(const char* address, unsigned short http_port, int* state,
                                   char* mac, char* serial, int* value, _KX_FS_INFO_EX* info);
/* The session handle, 0 on failure. The last int has no effect. */
KX_API long KxLPRClient_OpenEx(const char* address, unsigned short http_port, const char* user,
                               const char* password, int reserved);
KX_API long KxLPRClient_Open(const char* address, unsigned short http_port, const char* user,
                             const char* password);
/* As KxLPRClient_OpenEx, with the TCP command port of an LPR camera; reserved
 * has no effect. A board-21 device is opened as a parking-guidance device here. */
KX_API long KxLPRClient_OpenEx2(const char* address, unsigned short http_port, const char* user,
                                const char* password, int reserved, int tcp_port);
/* Through the cloud locating service: five lookups (one request each; a sixth
 * when the camera serves RTSP on a port of its own), the probe and an LPR
 * camera's open. The handle; 0 when the login fails; -1 for a null text, a
 * failed lookup or a failed probe. reserved has no effect. */
KX_API long KxLPRClient_OpenV2(const char* cloud_host, unsigned short cloud_port, const char* user,
                               const char* password, unsigned short http_port, int reserved,
                               const char* serial);
KX_API int KxLPRClient_GetSerialNo(const char* address, unsigned short http_port,
                                   unsigned int* serial_high, unsigned int* serial_low);
/* A device that answers 404 gives 0 and leaves *version as it was. */
KX_API int KxLPRClient_GetBoardVersionInfo(const char* address, unsigned short http_port,
                                           int* version);
/* Re-addresses the camera of that serial number by multicast; no answer awaited. */
KX_API int KxLPRClient_UpdateNetworkParam(unsigned int serial_high, unsigned int serial_low,
                                          const char* address, const char* gateway,
                                          const char* mask);

/* ---- Plate results, triggers, rules, recognition options ----------------- */
/* Plate results reach the plate callback on the result thread, one record a
 * call (count 1), type from its trigger bits; the camera is subscribed again
 * each time its channel comes back. image_flag 1 asks the camera for the scene
 * and the plate close-up with every result, any other value for neither; what
 * reaches the callback depends on what the camera sends. A result with a
 * close-up comes with both images, whatever image_flag (a scene it lacks has
 * a null pBuffer and uPitch 0). A scene alone comes with a clip image of zeros
 * while image_flag is not 0 (then a scene of one or two bytes is no result:
 * nothing is delivered). In every other case, a scene alone with image_flag 0
 * too, both images are null. Images are format 9, the JPEG bytes as the camera
 * sent them (uPitch their length; uWidth and uHeight are not the picture's
 * size).
 * Enter/leave events reach their callback on the notice thread (the plate text
 * as the camera sends it), road-site results theirs on the result thread with
 * the photographs inside the record.
 * Channel commands: the subscriptions of KxLPRClient_SetPlateInfoCallBack and
 * KxLPRClient_SetRoadSiteResultCallBack, KxLPRClient_ForceTriggerEx and
 * KxLPRClient_QueryPlateIoResultByIDs. KxLPRClient_SetPlateEnterLeaveCallBack,
 * KxLPRClient_SetIsShowPlateRect, KxLPRClient_SetIsOutputRealTimeResult and
 * KxLPRClient_ReloadDrawRules send nothing. All other calls here are HTTP
 * requests (a loop or region setter reads the rule table before writing it). */

/* Stores the callback; a non-null one also subscribes the camera to results
 * (0 when it acknowledged). image_flag selects the images asked for. */
KX_API int KxLPRClient_SetPlateInfoCallBack(long handle, PlateInfoCallBack callback, void* user,
                                            int image_flag);
KX_API int KxLPRClient_SetPlateEnterLeaveCallBack(long handle, PlateEnterLeaveCallBack callback,
                                                  void* user);
/* Sends the road-site subscription, for a null callback too; 0 whatever the
 * camera answers. */
KX_API int KxLPRClient_SetRoadSiteResultCallBack(long handle, RoadSiteResultCallBack callback,
                                                 void* user);
/* The software trigger as an HTTP control write: 0 when the camera answered
 * it with status 200 and a reply holding "OK"; -1 when it answered otherwise
 * or not within the HTTP time-out, and on any session but an LPR camera's. A
 * 0 says the camera took the trigger, not that it read a plate: a result it
 * brings reaches the plate callback later, as any other. */
KX_API int KxLPRClient_ForceTrigger(long handle);
/* The same trigger as a command on the TCP command channel, sent without
 * waiting for the camera: 0 once the command is queued for sending; -1 when it
 * cannot be (the channel is down or its output is full), and on any session
 * but an LPR camera's. A 0 says nothing of what the camera did with it. */
KX_API int KxLPRClient_ForceTriggerEx(long handle);
KX_API int KxLPRClient_SetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS const* loops);
KX_API int KxLPRClient_GetVirtualLoop(long handle, KX_LPRC_VIRTUAL_LOOPS* loops);
KX_API int KxLPRClient_SetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX const* loops);
KX_API int KxLPRClient_GetVirtualLoopEx(long handle, KX_LPRC_VIRTUAL_LOOPS_EX* loops);
/* A null region removes the recognition region. */
KX_API int KxLPRClient_SetRegionOfInterest(long handle, KX_LPRC_ROI const* roi);
KX_API int KxLPRClient_GetRegionOfInterest(long handle, KX_LPRC_ROI* roi);
KX_API int KxLPRClient_SetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX const* roi);
KX_API int KxLPRClient_GetRegionOfInterestEx(long handle, KX_LPRC_ROI_EX* roi);
KX_API int KxLPRClient_GetSupportedProvinces(long handle, KX_LPRC_PROVINCE_INFO* info);
KX_API int KxLPRClient_PresetProvinceIndex(long handle, int index);
KX_API int KxLPRClient_SetPlateTrigType(long handle, unsigned int type);
KX_API int KxLPRClient_GetPlateTrigType(long handle, unsigned int* type);
KX_API int KxLPRClient_SetPlateRecType(long handle, unsigned int type);
KX_API int KxLPRClient_GetPlateRecType(long handle, unsigned int* type);
/* Stores a switch (1 on, any other value off) that changes nothing: the
 * library never draws into the images. 0 on a connected LPR camera session. */
KX_API int KxLPRClient_SetIsShowPlateRect(long handle, int show);
/* Not offered: -1, and nothing is sent. */
KX_API int KxLPRClient_SetIsOutputRealTimeResult(long handle, bool enable);
KX_API int KxLPRClient_SetTriggerDelay(long handle, int delay);
KX_API int KxLPRClient_GetTriggerDelay(long handle, int* delay);
KX_API int KxLPRClient_SetOutputConfig(long handle, KX_OutputConfigInfo* config);
KX_API int KxLPRClient_GetOutputConfig(long handle, KX_OutputConfigInfo* config);
/* server: at least 32 bytes. */
KX_API int KxLPRClient_GetNtpConfig(long handle, char* server, int size, bool* enable,
                                    int* interval);
KX_API int KxLPRClient_SetNtpConfig(long handle, const char* server, bool enable, int interval);
/* One byte per special-plate index: 1 on, anything else off. */
KX_API int KxLPRClient_GetSpecialPlatesCfg(long handle, char* switches, int size);
KX_API int KxLPRClient_SetSpecialPlatesCfg(long handle, char* switches, int count);
KX_API int KxLPRClient_GetLedComplensating(long handle, bool* enable, int* ivt_time,
                                           int* delay_time, int* delay_out_time, char* inputs,
                                           int input_count, char* outputs, int output_count);
KX_API int KxLPRClient_SetLedComplensating(long handle, bool enable, int ivt_time, int delay_time,
                                           int delay_out_time, char* inputs, int input_count,
                                           char* outputs, int output_count);
/* IO results of 1 to 20 stored plates by record id. */
KX_API int KxLPRClient_QueryPlateIoResultByIDs(long handle, int* ids, KX_PLATE_IO_RESULT* results,
                                               int count);
/* 0 for a connected session; sends nothing. */
KX_API int KxLPRClient_ReloadDrawRules(long handle);

/* ---- Snapshots and stored images ---------------------------------------- */
/* One channel command each; KxLPRClient_SetOutputImageSize is an HTTP
 * request. */

KX_API int KxLPRClient_SaveSnapImageToJpeg(long handle, const char* path);
/* The image's byte count, -2 for a buffer too small, -1. */
KX_API int KxLPRClient_GetSnapImage(long handle, void* buffer, int size);
KX_API int KxLPRClient_GetSnapImageToBuf(long handle, void* buffer, int size);
/* *length: the buffer's size on entry, the image's byte count on success. */
KX_API int KxLPRClient_LoadImageById(long handle, int id, void* buffer, int* length);
KX_API int KxLPRClient_LoadImageByPath(long handle, const char* path, void* buffer, int* length);
KX_API int KxLPRClient_SetOutputImageSize(long handle, int quality, int resolution);

/* ==== end of frame, opening, plate and image functions ===================== */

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
KX_ASSERT_OFFSET(KX_LPRC_YELT_DEVICE_INFO, szDeviceAddr, 0);
KX_STATIC_ASSERT(sizeof(KX_LPRC_YELT_DEVICE_LIST) == 10500, "KX_LPRC_YELT_DEVICE_LIST size");
KX_ASSERT_OFFSET(KX_LPRC_YELT_DEVICE_LIST, devices, 0);
KX_ASSERT_OFFSET(KX_LPRC_YELT_GROUP_INFO, nGroupId, 0);
KX_ASSERT_OFFSET(KX_LPRC_YELT_GROUP_INFO, nParentId, 4);
KX_STATIC_ASSERT(sizeof(KX_LPRC_YELT_GROUP_LIST) == 5124, "KX_LPRC_YELT_GROUP_LIST size");
KX_ASSERT_OFFSET(KX_LPRC_YELT_GROUP_LIST, groups, 0);

/* ==== Device search, cloud calls, media and image helpers ================== */

/* ---- Device search ------------------------------------------------------ */
/* The search listens for the cameras' multicast announcements on a thread of
 * its own and reports each camera (by serial number) once, on that thread. */

/* One camera announcement. The texts are valid only during the call. */
typedef void (*FindDeviceCallBack)(const char* device_text, const char* sender, unsigned short port,
                                   unsigned short second_port, unsigned int serial_high,
                                   unsigned int serial_low, void* user);
/* As above, with the announcement's first and second address texts. */
typedef void (*FindDeviceCallBackEx)(const char* device_text, const char* sender,
                                     unsigned short port, unsigned short second_port,
                                     unsigned int serial_high, unsigned int serial_low,
                                     char* first_address, char* second_address, void* user);

/* 0, or -1 when a search runs already or its thread cannot start. */
KX_API int KXLPRClient_StartFindDevice(FindDeviceCallBack callback, void* user);
KX_API int KXLPRClient_StartFindDeviceEx(FindDeviceCallBackEx callback, void* user);
/* Waits for the search thread to end, within its 4-second receive wait; never
 * call it from a search callback. */
KX_API void KXLPRClient_StopFindDevice(void);

/* ---- Cloud locating service --------------------------------------------- */
/* Each call makes one signed request to the locating service (up to 6 s);
 * KxLPRClient_YELTGetHttpInfo reads the session and sends nothing. */

/* Account login: the account's application id and key. 0 / -1. */
KX_API int KxLPRClient_YELTGetAppKeyAndID(const char* host, int port, const char* email,
                                          const char* password, char* app_id, int app_id_size,
                                          char* app_key, int app_key_size);
KX_API int KxLPRClient_YELTBindDevice(const char* host, int port, const char* email,
                                      const char* app_id, const char* app_key, const char* sn);
/* A null or empty serial number lists every camera of the account. */
KX_API int KxLPRClient_YELTGetDevice(const char* host, int port, const char* email,
                                     const char* app_id, const char* app_key, const char* sn,
                                     KX_LPRC_YELT_DEVICE_LIST* list);
KX_API int KxLPRClient_YELTGetGroup(const char* host, int port, const char* email,
                                    const char* app_id, const char* app_key,
                                    KX_LPRC_YELT_GROUP_LIST* list);
KX_API int KxLPRClient_YELTGetDeviceByGroupID(const char* host, int port, const char* email,
                                              const char* app_id, const char* app_key, int group_id,
                                              KX_LPRC_YELT_DEVICE_LIST* list);
/* region: GB2312 text. */
KX_API int KxLPRClient_YELTGetRegionDevice(const char* host, int port, const char* app_id,
                                           const char* app_key, const char* region,
                                           KX_LPRC_YELT_DEVICE_LIST* list);
/* The public address (32 bytes) and port of one camera port. */
KX_API int KxLPRClient_ConvertYELTNetworkParam(const char* host, unsigned short port,
                                               const char* sn, unsigned short device_port,
                                               char* address, unsigned short* public_port);
/* The session's device address and HTTP port; a size of 0 or less means 32. */
KX_API int KxLPRClient_YELTGetHttpInfo(long handle, char* address, int size, int* http_port);

/* ---- Media -------------------------------------------------------------- */
/* The starts, the frame and data callback setters given a callback,
 * KxLPRClient_StartRealPlayDecData, KxLPRClient_SaveRealData and
 * KxLPRClient_StartPVFRecord first ask the device for its stream address: an
 * HTTP request to an LPR camera, a channel command to a video camera. The two
 * recording calls first read an LPR camera's frame size, encode type and frame
 * rate (HTTP requests) and its board type (a channel command). The other media
 * calls send nothing. */

/* A decoded frame of the player (its layout is the player's). */
typedef struct KxYUV420P KxYUV420P;

typedef enum KX_LPRC_DATA_TYPE {
    KX_LPRC_DATA_TYPE_ENCODED = 0 /* the player's encoded stream data */
} KX_LPRC_DATA_TYPE;

typedef struct KX_LPRC_DATA_INFO {
    const uint8_t* pBuffer;
    uint32_t uLength;
    uint32_t uAttr1; /* frame attributes, handed on from the player */
    uint32_t uAttr2;
    uint8_t uAttr3;
    uint8_t reserved[3]; /* zero */
} KX_LPRC_DATA_INFO;
KX_STATIC_ASSERT(sizeof(KX_LPRC_DATA_INFO) == 24, "KX_LPRC_DATA_INFO size");
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, pBuffer, 0);
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, uLength, 8);
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, uAttr1, 12);
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, uAttr2, 16);
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, uAttr3, 20);
KX_ASSERT_OFFSET(KX_LPRC_DATA_INFO, reserved, 21);

typedef void (*VideoFrameCallBack)(long handle, void* user, const KxYUV420P* frame);
typedef void (*RealPlayFrameCallBack)(long handle, void* user, const KX_LPRC_IMAGE_INFO* image);
typedef void (*RealDataCallBack)(long handle, void* user, KX_LPRC_DATA_TYPE type,
                                 const KX_LPRC_DATA_INFO* data);

/* This build has no stream player: every start reports -1. */
KX_API int KxLPRClient_StartRealPlay(long handle, void* window);
KX_API int KxLPRClient_StartSubStreamRealPlay(long handle, void* window);
KX_API int KxLPRClient_StartRealPlayFrameCallBack(long handle, void* window,
                                                  RealPlayFrameCallBack callback, void* user);
KX_API int KxLPRClient_StopRealPlay(int play_handle);
KX_API int KxLPRClient_SetVideoFrameCallBack(long handle, VideoFrameCallBack callback, void* user);
KX_API int KxLPRClient_SetSubStreamVideoFrameCallBack(long handle, VideoFrameCallBack callback,
                                                      void* user);
KX_API int KxLPRClient_SetRealDataCallBack(long handle, RealDataCallBack callback, void* user);
KX_API int KxLPRClient_StartRealPlayDecData(long handle);
KX_API int KxLPRClient_StopRealPlayDecData(long handle);
KX_API int KxLPRClient_GetJpegStreamFromRealPlayDec(long handle, void* buffer, int size,
                                                    int option);
KX_API int KxLPRClient_GetSnapShootToJpeg2(int play_handle, const char* file);
KX_API int KxLPRClient_SaveRealData(long handle, const char* file);
KX_API int KxLPRClient_StartPVFRecord(long handle, const char* file);
KX_API int KxLPRClient_StopSaveRealData(long handle);
KX_API int KxLPRClient_StopPVFRecord(long handle);
KX_API int KxLPRClient_StartPlayAudio(int play_handle);
KX_API int KxLPRClient_StopPlayAudio(int play_handle);
KX_API int KxLPRClient_FaceSetIsDrawTargetRect(long handle, int flag);
KX_API int KxLPRClient_StartTalk(long handle);
KX_API int KxLPRClient_StopTalk(long handle);
KX_API int KxLPRClient_StartRecordAudio(long handle, const char* file);
KX_API int KxLPRClient_StopRecordAudio(long handle);
KX_API int KxLPRClient_GetMjpegURL(long handle, char* buffer, int size);
/* This build takes no snapshot: -1, nothing sent and no file written. */
KX_API int KxLPRClient_GetSnapShootToJpeg(long handle, const char* file);

/* ---- Image helpers ------------------------------------------------------ */
/* On the caller's data alone: no device, no waiting. */

/* Standard sizes of the size step; any other value keeps the source size. */
typedef enum _IMG_SIZE_MODE {
    IMG_SIZE_MODE_352X288 = 1,
    IMG_SIZE_MODE_704X576 = 2,
    IMG_SIZE_MODE_1280X720 = 3
} _IMG_SIZE_MODE;

/* A three-byte-per-pixel picture. */
typedef struct KxImageRGBConst {
    const uint8_t* pBuffer;
    int32_t nHeight;
    int32_t nWidth;
    int32_t nPitch; /* bytes per row */
    int32_t nFlag;  /* always 1 */
} KxImageRGBConst;
KX_STATIC_ASSERT(sizeof(KxImageRGBConst) == 24, "KxImageRGBConst size");
KX_ASSERT_OFFSET(KxImageRGBConst, pBuffer, 0);
KX_ASSERT_OFFSET(KxImageRGBConst, nHeight, 8);
KX_ASSERT_OFFSET(KxImageRGBConst, nWidth, 12);
KX_ASSERT_OFFSET(KxImageRGBConst, nPitch, 16);
KX_ASSERT_OFFSET(KxImageRGBConst, nFlag, 20);

/* Writes the image's pitch bytes as they are (plate images are complete JPEG
 * files). 0, or -1. */
KX_API int KxLPRClient_ImageSaveToJpeg(const KX_LPRC_IMAGE_INFO* image, const char* path);
/* Copies the image's pitch bytes into the buffer: their number, or -1. */
KX_API int KxLPRClient_ImageEncodeToJpeg(const KX_LPRC_IMAGE_INFO* image, void* buffer, int size);
/* No encoder or decoder in this build: always -1. */
KX_API int KxLPRClient_ImageEncodeToJpegEx(const KX_LPRC_IMAGE_INFO* image, void* buffer, int size,
                                           int quality, _IMG_SIZE_MODE mode);
KX_API int KxLPRClient_ImageSaveToJpegEx(const KX_LPRC_IMAGE_INFO* image, const char* path,
                                         _IMG_SIZE_MODE mode);
KX_API int KxLPRClient_JpegDecodeToImage(const void* jpeg, int length, KX_LPRC_IMAGE_INFO* image);

/* ==== End of device search, cloud calls, media and image helpers =========== */

/* ==== White list and stored plate records ================================== */
/* A camera whose probe says it keeps its white list answers these on its TCP
 * command channel (white-list requests 4 s, stored-record requests 10 s); any
 * other camera through its SQL service, ports 5566 (white list) and 5567
 * (records), each exchange up to 4 s, every call opening and closing its
 * connection. Texts of the records are GB2312. */

/* A calendar date-time; all six -1 when it cannot be represented. */
typedef struct KX_TM {
    int16_t year; /* full year */
    int16_t month;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
} KX_TM;

/* A time of day; reserved is neither read nor written. */
typedef struct KX_TM_DAY {
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t reserved;
} KX_TM_DAY;

/* One weekly time segment. weekdays[0] is Sunday ... [6] Saturday. */
typedef struct KX_TM_PERIOD_ITEM {
    int32_t enable;
    uint8_t weekdays[8];
    KX_TM_DAY start;
    KX_TM_DAY end;
} KX_TM_PERIOD_ITEM;

typedef struct KX_TM_PERIOD {
    int32_t enable;
    KX_TM_PERIOD_ITEM items[8];
} KX_TM_PERIOD;

/* One white-listed vehicle; texts are GB2312. */
struct KX_LPR_WLIST_VEHICLE {
    uint32_t keyIndex;
    char PlateID[32];
    int32_t CustomerID; /* -1: none */
    uint32_t enable;
    int32_t timeEnableFlag;
    int32_t timeOverdueFlag;
    KX_TM timeEnable;
    KX_TM timeOverdue;
    int32_t usingTimeSeg;
    KX_TM_PERIOD timeSeg;
    uint32_t needAlarm;
    int32_t Color;
    int32_t PlateType;
    char VehicleCode[32];
    char VehicleComment[64];
};

/* One customer (vehicle owner). */
struct KX_LPR_WLIST_CUSTOMER {
    int32_t CustomerID; /* -1: not yet stored */
    char Name[32];
    char Code[32];
};

/* One import row; customer may be null. */
struct KX_LPR_WLIST_ROW {
    KX_LPR_WLIST_CUSTOMER* customer;
    KX_LPR_WLIST_VEHICLE* vehicle;
};

struct KX_LPR_WLIST_IMPORT_RESULT {
    int32_t ok; /* 1 stored, 0 not */
    int32_t errorCode;
};

typedef struct KX_LPR_WLIST_SEARCH_CONSTRAINT {
    char key[32]; /* a column name, normally a KXLPRC_WLIST_COL_* text */
    char value[128];
} KX_LPR_WLIST_SEARCH_CONSTRAINT;

/* searchType 0: a row matches when one constraint's column contains its value;
 * any other value: when every constraint's column equals its value. */
struct KX_LPR_WLIST_SEARCH_WHERE {
    int32_t searchType;
    int32_t constraintCount;
    KX_LPR_WLIST_SEARCH_CONSTRAINT* constraints;
};

typedef struct KX_LPR_WLIST_RANGE_LIMIT {
    int32_t start; /* first row, 0-based */
    int32_t count;
} KX_LPR_WLIST_RANGE_LIMIT;

/* limitType 0: the first row only, 1: all rows, 2: the rows of range. */
typedef struct KX_LPR_WLIST_LIMIT {
    int32_t limitType;
    KX_LPR_WLIST_RANGE_LIMIT* range;
} KX_LPR_WLIST_LIMIT;

/* An empty key is the store's default order; sortType 1 ascending, else descending. */
typedef struct KX_LPR_WLIST_SORT_TYPE {
    char key[32];
    int32_t sortType;
} KX_LPR_WLIST_SORT_TYPE;

struct KX_LPR_WLIST_LOAD_CONDITIONS {
    KX_LPR_WLIST_SEARCH_WHERE* searchWhere;
    KX_LPR_WLIST_LIMIT* limit;
    KX_LPR_WLIST_SORT_TYPE* sort;
};

struct KX_LPR_WLIST_ENUM_VALUE {
    int32_t valueId;
    char text[32];
};

KX_STATIC_ASSERT(sizeof(KX_TM) == 12, "KX_TM size");
KX_STATIC_ASSERT(sizeof(KX_TM_DAY) == 8, "KX_TM_DAY size");
KX_STATIC_ASSERT(sizeof(KX_TM_PERIOD_ITEM) == 28, "KX_TM_PERIOD_ITEM size");
KX_STATIC_ASSERT(sizeof(KX_TM_PERIOD) == 228, "KX_TM_PERIOD size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_VEHICLE) == 416, "KX_LPR_WLIST_VEHICLE size");
KX_STATIC_ASSERT(offsetof(KX_LPR_WLIST_VEHICLE, timeSeg) == 80, "KX_LPR_WLIST_VEHICLE.timeSeg");
KX_STATIC_ASSERT(offsetof(KX_LPR_WLIST_VEHICLE, VehicleComment) == 352,
                 "KX_LPR_WLIST_VEHICLE.VehicleComment");
KX_STATIC_ASSERT(offsetof(KX_LPR_WLIST_CUSTOMER, Code) == 36, "KX_LPR_WLIST_CUSTOMER.Code");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_ROW) == 16, "KX_LPR_WLIST_ROW size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_IMPORT_RESULT) == 8, "KX_LPR_WLIST_IMPORT_RESULT size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_SEARCH_CONSTRAINT) == 160,
                 "KX_LPR_WLIST_SEARCH_CONSTRAINT size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_SEARCH_WHERE) == 16, "KX_LPR_WLIST_SEARCH_WHERE size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_RANGE_LIMIT) == 8, "KX_LPR_WLIST_RANGE_LIMIT size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_LIMIT) == 16, "KX_LPR_WLIST_LIMIT size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_SORT_TYPE) == 36, "KX_LPR_WLIST_SORT_TYPE size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_LOAD_CONDITIONS) == 24, "KX_LPR_WLIST_LOAD_CONDITIONS size");
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_ENUM_VALUE) == 36, "KX_LPR_WLIST_ENUM_VALUE size");
KX_ASSERT_OFFSET(KX_TM, year, 0);
KX_ASSERT_OFFSET(KX_TM, month, 2);
KX_ASSERT_OFFSET(KX_TM, day, 4);
KX_ASSERT_OFFSET(KX_TM, hour, 6);
KX_ASSERT_OFFSET(KX_TM, minute, 8);
KX_ASSERT_OFFSET(KX_TM, second, 10);
KX_ASSERT_OFFSET(KX_TM_DAY, hour, 0);
KX_ASSERT_OFFSET(KX_TM_DAY, minute, 2);
KX_ASSERT_OFFSET(KX_TM_DAY, second, 4);
KX_ASSERT_OFFSET(KX_TM_DAY, reserved, 6);
KX_ASSERT_OFFSET(KX_TM_PERIOD_ITEM, enable, 0);
KX_ASSERT_OFFSET(KX_TM_PERIOD_ITEM, weekdays, 4);
KX_ASSERT_OFFSET(KX_TM_PERIOD_ITEM, start, 12);
KX_ASSERT_OFFSET(KX_TM_PERIOD_ITEM, end, 20);
KX_ASSERT_OFFSET(KX_TM_PERIOD, enable, 0);
KX_ASSERT_OFFSET(KX_TM_PERIOD, items, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, keyIndex, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, PlateID, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, CustomerID, 36);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, enable, 40);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, timeEnableFlag, 44);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, timeOverdueFlag, 48);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, timeEnable, 52);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, timeOverdue, 64);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, usingTimeSeg, 76);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, needAlarm, 308);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, Color, 312);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, PlateType, 316);
KX_ASSERT_OFFSET(KX_LPR_WLIST_VEHICLE, VehicleCode, 320);
KX_STATIC_ASSERT(sizeof(KX_LPR_WLIST_CUSTOMER) == 68, "KX_LPR_WLIST_CUSTOMER size");
KX_ASSERT_OFFSET(KX_LPR_WLIST_CUSTOMER, CustomerID, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_CUSTOMER, Name, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_ROW, customer, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_ROW, vehicle, 8);
KX_ASSERT_OFFSET(KX_LPR_WLIST_IMPORT_RESULT, ok, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_IMPORT_RESULT, errorCode, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SEARCH_CONSTRAINT, key, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SEARCH_CONSTRAINT, value, 32);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SEARCH_WHERE, searchType, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SEARCH_WHERE, constraintCount, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SEARCH_WHERE, constraints, 8);
KX_ASSERT_OFFSET(KX_LPR_WLIST_RANGE_LIMIT, start, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_RANGE_LIMIT, count, 4);
KX_ASSERT_OFFSET(KX_LPR_WLIST_LIMIT, limitType, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_LIMIT, range, 8);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SORT_TYPE, key, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_SORT_TYPE, sortType, 32);
KX_ASSERT_OFFSET(KX_LPR_WLIST_LOAD_CONDITIONS, searchWhere, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_LOAD_CONDITIONS, limit, 8);
KX_ASSERT_OFFSET(KX_LPR_WLIST_LOAD_CONDITIONS, sort, 16);
KX_ASSERT_OFFSET(KX_LPR_WLIST_ENUM_VALUE, valueId, 0);
KX_ASSERT_OFFSET(KX_LPR_WLIST_ENUM_VALUE, text, 4);

/* Column names of the camera's white-list tables (search and sort keys). */
#define KXLPRC_WLIST_COL_VEHICLE_ID "keyIndex"
#define KXLPRC_WLIST_COL_LP "PlateID"
#define KXLPRC_WLIST_COL_CUSTOM_ID "CustomerID"
#define KXLPRC_WLIST_COL_CUSTOM_NAME "Name"
#define KXLPRC_WLIST_COL_CUSTOM_IDCODE "Code"
#define KXLPRC_WLIST_COL_ENABLE "enable"
#define KXLPRC_WLIST_COL_USING_TIME_SEC "usingTimeSeg"
#define KXLPRC_WLIST_COL_TIME_SEG "timeSeg"
#define KXLPRC_WLIST_COL_TIME_ENABLE "timeEnable"
#define KXLPRC_WLIST_COL_TIME_OVERDUE "timeOverdue"
#define KXLPRC_WLIST_COL_NEED_ALARM "needAlarm"
#define KXLPRC_WLIST_COL_VEHICLE_IDCODE "VehicleCode"
#define KXLPRC_WLIST_COL_VEHICLE_COMMENT "VehicleComment"
#define KXLPRC_WLIST_COL_VEHICLE_COLOR "Color"
#define KXLPRC_WLIST_COL_VEHICLE_PLATETYPE "PlateType"

/* ---- Stored plate records -------------------------------------------------
 * A query returns once the camera has answered; its records follow at the
 * query callback, without images, on the notice thread (a camera that keeps
 * its white list) or the result thread. While an offline callback is set,
 * records missed while the link was down are fetched each time the channel
 * comes back and every 30 s (a missed record the camera no longer holds,
 * deleted or never written, is asked for by at most three fetches that the
 * camera answers, then given up; the records behind it are fetched
 * meanwhile), and reach it on the result thread with the scene
 * alone (a clip image of zeros; both images null when the scene cannot be
 * read); image_flag changes nothing. */
KX_API int KxLPRClient_SetQueryPlateCallBack(long handle, PlateInfoCallBack callback, void* user);
/* A callback that is not null first asks the camera for its newest record id,
 * on the caller's thread: a channel command (up to 10 s) on a camera that
 * keeps its white list, else an open and a query of its SQL service (up to 4 s
 * each). */
KX_API int KxLPRClient_SetOfflinePlateInfoCallBack(long handle, PlateInfoCallBack callback,
                                                   void* user, int image_flag);
KX_API int KxLPRClient_QueryPlateRecordByID(long handle, int id);
KX_API int KxLPRClient_QueryRecordByTimeAndPlate(long handle, const char* begin, const char* end,
                                                 const char* plate);
/* The number of records; 0 also without a connected session. */
KX_API int KxLPRClient_QueryCountByTimeAndPlate(long handle, const char* begin, const char* end,
                                                const char* plate);
KX_API int KxLPRClient_QueryPageRecordByTimeAndPlate(long handle, const char* begin,
                                                     const char* end, const char* plate,
                                                     int first_row, int end_row);
KX_API int KxLPRClient_QueryOfflineCountByTime(long handle, const char* begin, const char* end);
KX_API int KxLPRClient_QueryPageOfflineRecordByTime(long handle, const char* begin, const char* end,
                                                    int first_row, int end_row);
KX_API int KxLPRClient_QueryNearestCountRecord(long handle, int count);

/* ---- White list -------------------------------------------------------------
 * Loaded vehicles reach the white-list callback on the caller's thread, inside
 * the load call, which returns after its last callback. */
KX_API int KxLPRClient_WhiteListSetQueryCallBack(long handle, WhiteListQueryCallBack callback,
                                                 void* user);
KX_API int KxLPRClient_WhiteListLoadVehicle(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions);
KX_API int KxLPRClient_WhiteListLoadRow(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions);
/* Vehicles whose plate contains the text; -1 for a text of 128 bytes or more. */
KX_API int KxLPRClient_WhiteListQueryVehicleByPlate(long handle, const char* plate);
KX_API int KxLPRClient_WhiteListGetVehicleCount(long handle, unsigned int* count,
                                                KX_LPR_WLIST_SEARCH_WHERE* where);
KX_API int KxLPRClient_WhiteListLoadVehicleByPlateID(long handle, const char* plate);
KX_API int KxLPRClient_WhiteListLoadVehicleByID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListLoadVehicleByCode(long handle, const char* code);
KX_API int KxLPRClient_WhiteListGetEnumStrings(long handle, const char* column,
                                               KX_LPR_WLIST_ENUM_VALUE* values, int* count);
KX_API int KxLPRClient_WhiteListImportRows(long handle, unsigned int count, KX_LPR_WLIST_ROW* rows,
                                           KX_LPR_WLIST_IMPORT_RESULT* results);
KX_API int KxLPRClient_WhiteListInsertVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle);
KX_API int KxLPRClient_WhiteListUpdateVehicle(long handle, KX_LPR_WLIST_VEHICLE* vehicle);
KX_API int KxLPRClient_WhiteListUpdateVehicleByID(long handle, KX_LPR_WLIST_VEHICLE* vehicle);
KX_API int KxLPRClient_WhiteListUpdateVehicleByCode(long handle, KX_LPR_WLIST_VEHICLE* vehicle);
KX_API int KxLPRClient_WhiteListUpdateVehicleByPlateID(long handle, KX_LPR_WLIST_VEHICLE* vehicle);
KX_API int KxLPRClient_WhiteListDeleteVehicle(long handle, const char* plate);
KX_API int KxLPRClient_WhiteListDeleteVehicleByPlateID(long handle, const char* plate);
KX_API int KxLPRClient_WhiteListDeleteVehicleByCode(long handle, const char* code);
KX_API int KxLPRClient_WhiteListDeleteVehicleByID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListClearCustomersAndVehicles(long handle);

/* ---- Without an operation ---------------------------------------------------
 * Customers, joined rows, disconnect plates, the open authorisation and the
 * update-file version: these read no argument and reach no device. -1 (the
 * version: 0). */
KX_API int KxLPRClient_WhiteListGetCustomerCount(long handle, unsigned int* count,
                                                 KX_LPR_WLIST_SEARCH_WHERE* where);
KX_API int KxLPRClient_WhiteListLoadCustomer(long handle, KX_LPR_WLIST_LOAD_CONDITIONS* conditions);
KX_API int KxLPRClient_WhiteListLoadCustomerByID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListLoadCustomerByCode(long handle, const char* code);
KX_API int KxLPRClient_WhiteListLoadCustomersByName(long handle, const char* name);
KX_API int KxLPRClient_WhiteListLoadCustomerVehicles(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListInsertCustomer(long handle, KX_LPR_WLIST_CUSTOMER* customer);
KX_API int KxLPRClient_WhiteListUpdateCustomer(long handle, KX_LPR_WLIST_CUSTOMER* customer);
KX_API int KxLPRClient_WhiteListUpdateCustomerByID(long handle, KX_LPR_WLIST_CUSTOMER* customer);
KX_API int KxLPRClient_WhiteListUpdateCustomerByCode(long handle, KX_LPR_WLIST_CUSTOMER* customer);
KX_API int KxLPRClient_WhiteListDeleteCustomer(long handle, const char* code);
KX_API int KxLPRClient_WhiteListDeleteCustomerByID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListDeleteCustomerByCode(long handle, const char* code);
KX_API int KxLPRClient_WhiteListDeleteCustomerAndVehiclesByCustomerID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListDeleteVehicleByCustomerID(long handle, unsigned int id);
KX_API int KxLPRClient_WhiteListGetRowCount(long handle, unsigned int* count,
                                            KX_LPR_WLIST_SEARCH_WHERE* where);
KX_API int KxLPRClient_SetDisconnectPlatesCallBack(long handle, PlateInfoCallBack callback,
                                                   void* user);
KX_API int KxLPRClient_LoadDisconnectPlates(long handle);
KX_API int KxLPRClient_OpenAuth(const char* ip, int port, const char* user, const char* password);
KX_API int KxLPRClient_GetUpdateFileVersion(const char* file, char* version, int size);

/* ==== End of white list and stored plate records =========================== */

/* ==== IO lines, serial pass-through and the device push channel ========== */
/* HTTP requests: KxLPRClient_SetIOOutput, KxLPRClient_GetIOOutput and
 * KxLPRClient_HttpTransSend. KxLPRClient_SetGPIORecvCallBack,
 * KxLPRClient_SetAlarmPushCallBack and KxLPRClient_SetTcpServerRecvCallBack
 * send nothing. All other calls here are channel commands. Input changes,
 * alarms, IO-control results, serial data and push-channel data reach their
 * callbacks on the notice thread, as the camera sends them. */

/* The IO-control result of one plate: 88 bytes. Texts as the camera sends
 * them; entries of io_ctrl beyond the camera's list are zero. */
struct KX_IO_RESULT {
    int32_t plate_id;
    char plate[16];
    int32_t wl_rlt; /* the camera's white-list result code */
    char time[32];
    KX_PLATE_IO_CTRL io_ctrl[4];
};
KX_STATIC_ASSERT(sizeof(KX_IO_RESULT) == 88, "KX_IO_RESULT size");
KX_STATIC_ASSERT(offsetof(KX_IO_RESULT, plate) == 4, "KX_IO_RESULT.plate");
KX_STATIC_ASSERT(offsetof(KX_IO_RESULT, wl_rlt) == 20, "KX_IO_RESULT.wl_rlt");
KX_STATIC_ASSERT(offsetof(KX_IO_RESULT, time) == 24, "KX_IO_RESULT.time");
KX_STATIC_ASSERT(offsetof(KX_IO_RESULT, io_ctrl) == 56, "KX_IO_RESULT.io_ctrl");
KX_ASSERT_OFFSET(KX_IO_RESULT, plate_id, 0);

/* Output lines 0..15. */
KX_API int KxLPRClient_SetIOOutput(long handle, unsigned int output, int state);
KX_API int KxLPRClient_GetIOOutput(long handle, unsigned int output, int* state);
/* Pulses the output for the camera's delay; only the write is waited for. */
KX_API int KxLPRClient_SetIOOutputAuto(long handle, unsigned int output, int delay);
KX_API int KxLPRClient_SetIOOutputAutoResp(long handle, unsigned int output, int delay);
KX_API int KxLPRClient_GetGPIOValue(long handle, int input, int* value);
KX_API int KxLPRClient_SetGPIORecvCallBack(long handle, GPIORecvCallBack callback, void* user);
KX_API int KxLPRClient_SetAlarmPushCallBack(long handle, AlarmPushCallBack callback, void* user);
/* Switches the camera's IO-result reporting on (callback) or off (null) and
 * stores the callback either way; the result is that of the switch. */
KX_API int KxLPRClient_SetIoCtrlRecvCallBack(long handle, IoCtrlRecvCallBack callback, void* user);
/* Posts body to path ("/..." on the camera); 0 with the reply and its NUL in
 * reply when it fits in reply_size bytes. */
KX_API int KxLPRClient_HttpTransSend(long handle, const char* path, const char* body, char* reply,
                                     int reply_size);

/* Serial pass-through channels 0..7 (the camera's ports rs485-1..8). Start
 * gives a serial handle, or 0; a second start of the same channel gives the
 * first one's handle. */
KX_API int KxLPRClient_SerialStart(long handle, int channel, SerialRecvCallBack callback,
                                   void* user);
/* 0 once the data is written to the channel; no answer is awaited. */
KX_API int KxLPRClient_SerialSend(int serial_handle, const void* data, unsigned int length);
KX_API int KxLPRClient_SerialStop(int serial_handle);
KX_API long KxLPRClient_SerialStart_V2(long handle, int channel, SerialRecvCallBack callback,
                                       void* user);
KX_API int KxLPRClient_SerialSend_V2(int serial_handle, const void* data, unsigned int length);
KX_API int KxLPRClient_SerialStop_V2(int serial_handle);

/* The camera's free push channel. data is a NUL-terminated text. */
KX_API int KxLPRClient_RegisterTcpServerChannal(long handle);
KX_API int KxLPRClient_SetTcpServerRecvCallBack(long handle, TcpServerRecvCallBack callback,
                                                void* user);
KX_API int KxLPRClient_SendTcpServerData(long handle, void* data, int length);

/* ==== End of IO lines, serial pass-through and the device push channel ==== */
/* ==== Camera configuration: serial port, video, picture, OSD, lens, LED ==== */
/* HTTP requests to the camera's CGI (a read or a write may take a few), except
 * the channel commands KxLPRClient_GetDenoise, KxLPRClient_SetDenoise,
 * KxLPRClient_DoAutoFocus (an HTTP request on a camera that keeps its white
 * list) and, on a face camera (board type 20), KxLPRClient_GetLEDLightStatus.
 * A plain video camera sends nothing here: frame-size index 3, 25 frames per
 * second and encode type 1 are its fixed answers, the compress mode reads and
 * writes as 0, everything else gives -1. */

/* One serial port of the camera. */
struct KX_SERIAL_PARAMETER {
    int32_t baudrate; /* 300 ... 115200 */
    int32_t checkbit; /* parity 0, 1 or 2 */
    int32_t databit;  /* 7 or 8 */
    int32_t stopbit;  /* 1 or 2 */
};
KX_STATIC_ASSERT(sizeof(struct KX_SERIAL_PARAMETER) == 16, "KX_SERIAL_PARAMETER size");
KX_ASSERT_OFFSET(KX_SERIAL_PARAMETER, baudrate, 0);
KX_ASSERT_OFFSET(KX_SERIAL_PARAMETER, checkbit, 4);
KX_ASSERT_OFFSET(KX_SERIAL_PARAMETER, databit, 8);
KX_ASSERT_OFFSET(KX_SERIAL_PARAMETER, stopbit, 12);

/* On-screen display. Positions travel as x << 16 | y: only 0 to 65535 survive a
 * round trip. The overlay text is GB2312 and ends at its first NUL. */
struct KX_LPRC_OSD_Param {
    uint8_t datestampenable; /* 0 or 1 */
    int32_t dateformat;      /* 0 to 2 */
    int32_t datex;
    int32_t datey;
    uint8_t timestampenable; /* 0 or 1 */
    int32_t tstampformat;    /* 0 or 1 */
    int32_t timex;
    int32_t timey;
    uint8_t logoenable;
    int32_t logox;
    int32_t logoy;
    uint8_t textenable; /* 0 or 1 */
    int32_t textx;
    int32_t texty;
    char overlaytext[64];
};
KX_STATIC_ASSERT(sizeof(KX_LPRC_OSD_Param) == 120, "KX_LPRC_OSD_Param size");
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, datestampenable, 0);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, dateformat, 4);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, datex, 8);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, datey, 12);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, timestampenable, 16);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, tstampformat, 20);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, timex, 24);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, timey, 28);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, logoenable, 32);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, logox, 36);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, logoy, 40);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, textenable, 44);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, textx, 48);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, texty, 52);
KX_ASSERT_OFFSET(KX_LPRC_OSD_Param, overlaytext, 56);

/* The five switches of the video drawing mode. */
struct _KX_LPRC_DRAWMODE {
    uint8_t drawflag1;
    uint8_t drawflag2;
    uint8_t drawflag3;
    uint8_t drawflag4;
    uint8_t drawflag5;
};
KX_STATIC_ASSERT(sizeof(struct _KX_LPRC_DRAWMODE) == 5, "_KX_LPRC_DRAWMODE size");
KX_ASSERT_OFFSET(_KX_LPRC_DRAWMODE, drawflag1, 0);
KX_ASSERT_OFFSET(_KX_LPRC_DRAWMODE, drawflag2, 1);
KX_ASSERT_OFFSET(_KX_LPRC_DRAWMODE, drawflag3, 2);
KX_ASSERT_OFFSET(_KX_LPRC_DRAWMODE, drawflag4, 3);
KX_ASSERT_OFFSET(_KX_LPRC_DRAWMODE, drawflag5, 4);

/* The device clock. */
struct KX_DATE_TIME_INFO {
    int32_t year;
    int32_t month;  /* 1-12 */
    int32_t day;    /* 1-31 */
    int32_t hour;   /* 0-23 */
    int32_t minute; /* 0-59 */
    int32_t second; /* 0-59 */
};
KX_STATIC_ASSERT(sizeof(struct KX_DATE_TIME_INFO) == 24, "KX_DATE_TIME_INFO size");
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, year, 0);
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, month, 4);
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, day, 8);
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, hour, 12);
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, minute, 16);
KX_ASSERT_OFFSET(KX_DATE_TIME_INFO, second, 20);

/* Network settings, texts in dotted form. */
struct KX_LPRC_NETCFG {
    char netip[16];
    char netmask[16];
    char gateway[16];
    char dnsip[16];
    uint16_t httpport;
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_NETCFG) == 66, "KX_LPRC_NETCFG size");
KX_ASSERT_OFFSET(KX_LPRC_NETCFG, netip, 0);
KX_ASSERT_OFFSET(KX_LPRC_NETCFG, netmask, 16);
KX_ASSERT_OFFSET(KX_LPRC_NETCFG, gateway, 32);
KX_ASSERT_OFFSET(KX_LPRC_NETCFG, dnsip, 48);
KX_ASSERT_OFFSET(KX_LPRC_NETCFG, httpport, 64);

KX_API int KxLPRClient_SetSerialParameter(long handle, int port, const KX_SERIAL_PARAMETER* param);
KX_API int KxLPRClient_GetSerialParameter(long handle, int port, KX_SERIAL_PARAMETER* param);
/* 0 once the command is written (a camera keeping its white list: by its answer). */
KX_API int KxLPRClient_DoAutoFocus(long handle);
KX_API int KxLPRClient_DoFastFocus(long handle);
KX_API int KxLPRClient_CtrlLens(long handle, KX_LENS_OPT operation);
KX_API int KxLPRClient_GetLEDLightStatus(long handle, int* state, int* level);
KX_API int KxLPRClient_SetLEDLightLevel(long handle, int level);
KX_API int KxLPRClient_GetLEDLightControlMode(long handle, KX_LED_CTRL* mode);
KX_API int KxLPRClient_SetLEDLightControlMode(long handle, KX_LED_CTRL mode);
KX_API int KxLPRClient_SetOsdParam(long handle, KX_LPRC_OSD_Param* param);
KX_API int KxLPRClient_GetOsdParam(long handle, KX_LPRC_OSD_Param* param);
/* Index 0: 704 x 576, 1: 352 x 288, 2: 1280 x 720, 3: 1920 x 1080. */
KX_API int KxLPRClient_GetVideoFrameSizeIndex(long handle, int* index);
KX_API int KxLPRClient_GetVideoFrameSize(long handle, int* width, int* height);
KX_API int KxLPRClient_SetVideoFrameSizeIndex(long handle, int index);
/* The raw size, width << 16 | height. */
KX_API int KxLPRClient_GetVideoFrameSizeIndexEx(long handle, int* size);
KX_API int KxLPRClient_SetVideoFrameSizeIndexEx(long handle, int size);
KX_API int KxLPRClient_GetVideoFrameRate(long handle, int* rate);
KX_API int KxLPRClient_SetVideoFrameRate(long handle, int rate);
KX_API int KxLPRClient_GetVideoCompressMode(long handle, int* mode);
KX_API int KxLPRClient_SetVideoCompressMode(long handle, int mode);
/* The second output must be given; it is left unchanged. */
KX_API int KxLPRClient_GetVideoCBR(long handle, int* rate, int* option);
KX_API int KxLPRClient_SetVideoCBR(long handle, int rate);
KX_API int KxLPRClient_SetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode);
KX_API int KxLPRClient_GetDrawMode(long handle, _KX_LPRC_DRAWMODE* mode);
KX_API int KxLPRClient_GetVideoEncodeType(long handle, int* type);
KX_API int KxLPRClient_SetVideoEncodeType(long handle, int type);
KX_API int KxLPRClient_GetVideoVBR(long handle, int* quality);
KX_API int KxLPRClient_SetVideoVBR(long handle, int quality);
KX_API int KxLPRClient_GetVideoPara(long handle, int* brightness, int* contrast, int* saturation,
                                    int* sharpness);
KX_API int KxLPRClient_SetVideoPara(long handle, int brightness, int contrast, int saturation,
                                    int sharpness);
KX_API int KxLPRClient_GetFrequency(long handle, int* frequency);
KX_API int KxLPRClient_SetFrequency(long handle, int frequency);
KX_API int KxLPRClient_SetShutter(long handle, int shutter);
KX_API int KxLPRClient_GetShutter(long handle, int* shutter);
KX_API int KxLPRClient_SetFlip(long handle, int flip);
KX_API int KxLPRClient_GetFlip(long handle, int* flip);
KX_API int KxLPRClient_GetDenoise(long handle, int* mode, int* strength);
KX_API int KxLPRClient_SetDenoise(long handle, int mode, int strength);
KX_API int KxLPRClient_CleanFlash(long handle);
/* The name in GB2312; its UTF-8 form may hold at most 180 bytes. */
KX_API int KxLPRClient_SetDeviceName(long handle, const char* name);
/* name: a buffer of 256 bytes; at most 255 bytes and a NUL are written. */
KX_API int KxLPRClient_GetDeviceName(long handle, char* name);
KX_API int KxLPRClient_SetRecycleControl(long handle, int control);
/* The camera's raw device information: its length, -2 when it does not fit the
 * buffer with its NUL, -1 on failure. */
KX_API int KxLPRClient_GetHwInfoData(long handle, char* buffer, int size);

/* ==== End of camera configuration ========================================== */
/* ==== Video cameras: recorded-video search ================================= */
/* A plain video camera's session is its TCP command channel alone: it
 * reconnects by itself once the loss is noticed, at the heartbeat ticks (see
 * Links at the top of this file: a channel the camera closes, 15 to 30 s
 * later), sends no connection notices, and offers voice, talk requests, the
 * recorded-video search and the fixed video answers; other feature calls give
 * -1. */

#define KX_TOV_RECORD_VIDEO_MAX 100

/* One recording; texts as the camera sends them, cut to the field and
 * NUL-terminated. */
typedef struct KX_TOV_RECORD_VIDEO_ROW {
    char file_name[200];
    int32_t event_type;
    int32_t sub_type;
    char time[20];
} KX_TOV_RECORD_VIDEO_ROW;

/* One page of a search: the number of matching recordings over all pages, and
 * the entries of rows that were filled. */
typedef struct KX_TOV_RECORD_VIDEO_INFO {
    int32_t total;
    int32_t count;
    KX_TOV_RECORD_VIDEO_ROW rows[KX_TOV_RECORD_VIDEO_MAX];
} KX_TOV_RECORD_VIDEO_INFO;

KX_STATIC_ASSERT(sizeof(KX_TOV_RECORD_VIDEO_ROW) == 228, "recording entry size");
KX_STATIC_ASSERT(offsetof(KX_TOV_RECORD_VIDEO_ROW, event_type) == 200, "recording event offset");
KX_STATIC_ASSERT(offsetof(KX_TOV_RECORD_VIDEO_ROW, sub_type) == 204, "recording sub type offset");
KX_STATIC_ASSERT(offsetof(KX_TOV_RECORD_VIDEO_ROW, time) == 208, "recording time offset");
KX_STATIC_ASSERT(offsetof(KX_TOV_RECORD_VIDEO_INFO, count) == 4, "recording count offset");
KX_STATIC_ASSERT(offsetof(KX_TOV_RECORD_VIDEO_INFO, rows) == 8, "recording rows offset");
KX_STATIC_ASSERT(sizeof(KX_TOV_RECORD_VIDEO_INFO) == 8 + 100 * 228, "recording page size");
KX_ASSERT_OFFSET(KX_TOV_RECORD_VIDEO_ROW, file_name, 0);
KX_ASSERT_OFFSET(KX_TOV_RECORD_VIDEO_INFO, total, 0);

/* One page (at most 100 recordings) of the recordings of one sub type between
 * two times, as the camera reads them; page numbers and sub types are passed
 * through. 0, or -1 (no connected video camera session, no answer within 4
 * seconds, an answer that is not a successful search, or time texts too long
 * for one request). */
KX_API int KxTovClient_QueryRecordVideo(long handle, int sub_type, const char* start_time,
                                        const char* end_time, int page_num,
                                        KX_TOV_RECORD_VIDEO_INFO* info);

/* ==== End of video cameras ================================================= */

/* ==== Voice, device groups and result encryption ========================= */
/* Channel commands, but for what sends nothing: the callback setters,
 * KxLPRClient_GetVoiceConfig, KxLPRClient_GetOkxid,
 * KxLPRClient_EnableDevicegroup and KxLPRClient_AesCtrDecrypt. Device-group
 * results reach the group callback on the notice thread (record_type 0 input,
 * 1 output; records and devices valid for the call); the camera is asked for
 * them again each time its channel comes back. */

/* interval 0..5000, volume 0..100, male 0 or 1. The text's bytes are spoken
 * as they are. */
KX_API int KxLPRClient_PlayVoice(long handle, const char* text, int interval, int volume, int male);
KX_API int KxLPRClient_SetVoiceConfig(long handle, int interval, int volume, int male);
/* LPR cameras report no voice parameters: -1. */
KX_API int KxLPRClient_GetVoiceConfig(long handle, int* interval, int* volume, int* male);
/* The callback runs on the library's network thread: it must return quickly. */
KX_API int KxLPRClient_SetRequestTalkCallBack(long handle, RequestTalkCallBack callback,
                                              void* user);

KX_API int KxLPRClient_SetPlateGroupInfoCallBack(long handle, PlateGroupInfoCallBack callback,
                                                 void* user);
/* Not offered by LPR cameras: -1. */
KX_API int KxLPRClient_GetOkxid(long handle, KX_OKXID_RESULT* result);
KX_API int KxLPRClient_EnableDevicegroup(long handle, KX_OKXID_INFO* info);
/* Needs a group callback set first. */
KX_API int KxLPRClient_SetDGResultEnable(long handle, bool enable);
/* *size: the buffer's capacity on entry, the image's byte count on success. */
KX_API int KxLPRClient_LoadGroupFullImageById(long handle, int id, const char* sn, void* buffer,
                                              int* size);
KX_API int KxLPRClient_LoadGroupClipImageById(long handle, int id, const char* sn, void* buffer,
                                              int* size);

KX_API int KxLPRClient_GetEMS(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems);
KX_API int KxLPRClient_SetEncrypt(long handle, const void* key, unsigned int method);
KX_API int KxLPRClient_ChangeEncryptKey(long handle, const void* old_key, const void* new_key);
KX_API int KxLPRClient_ResetEncryptKey(long handle, const void* prime_key, const void* new_key);
/* out: 64 bytes. */
KX_API int KxLPRClient_GetEncryptKey(long handle, const void* prime_key, const void* out);
KX_API int KxLPRClient_StartLogin(long handle, KX_LPRC_ACTIVE_ENCRYPT* ems);
KX_API int KxLPRClient_LoginAuth(long handle, const char* password);
/* Decrypts AES-128-ECB blocks under the text key into at most 128 bytes, of
 * which the first out_size are copied. */
KX_API int KxLPRClient_AesCtrDecrypt(const char* data, int length, const char* key, char* out,
                                     int out_size);

/* ==== End of voice, device groups and result encryption =================== */

/* ==== Face-capture and people-counting cameras ============================ */
/* Face snapshots reach the face callback on the result thread with their
 * pictures; people counts and area counts theirs on the notice thread (an area
 * count whose push brings no image, or one that decodes to no bytes, is
 * dropped); guide data the guide callback on the network thread. Records and
 * pictures are valid for the call.
 * HTTP requests: KxLPRClient_LinkWifi, KxLPRClient_PlayWavFile,
 * KxLPRClient_UpdateLoadWaveFile (an upload), KxLPRClient_FaceQueryPicList and
 * KxLPRClient_FaceQueryReccordData. The callback setters,
 * KxLPRClient_FaceGetAreaPeopleNum and KxLPRClient_GetUpdateLoadWaveState send
 * nothing. All other calls here, and the SD-card and video functions with C++
 * names at the end of this file, are channel commands. */

typedef struct tagZR_FaceRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} tagZR_FaceRect;

typedef struct tagZR_FaceItem {
    uint32_t face_id;
    int16_t confidence;
    int16_t eye_dist;
    int16_t yaw;
    int16_t pitch;
    int8_t roll;
    uint8_t data_type;
    tagZR_FaceRect rect;
} tagZR_FaceItem;

typedef struct tagZR_FacePicture {
    char type[16];
    const uint8_t* data; /* inside the push's image buffer; null without images */
    uint32_t length;
} tagZR_FacePicture;

/* A face snapshot: 6272 bytes, valid for the length of the callback. */
typedef struct tagZR_FaceResult {
    uint8_t trigger; /* 1: the person attributes below are filled */
    char datetime[20];
    uint32_t msec;
    uint8_t num;
    tagZR_FaceItem face[108];
    tagZR_FacePicture picture[108];
    tagZR_FacePicture snapshot;
    char serialno[32];
    uint8_t person_num;
    uint8_t sex;
    uint8_t age;
    uint8_t have_hat;
    uint8_t have_glasses;
    uint8_t have_mask;
    uint8_t reserved[122]; /* zero */
} tagZR_FaceResult;
KX_STATIC_ASSERT(sizeof(tagZR_FaceRect) == 8, "tagZR_FaceRect size");
KX_STATIC_ASSERT(sizeof(tagZR_FaceItem) == 24, "tagZR_FaceItem size");
KX_STATIC_ASSERT(offsetof(tagZR_FaceItem, rect) == 14, "tagZR_FaceItem.rect");
KX_STATIC_ASSERT(sizeof(tagZR_FacePicture) == 32, "tagZR_FacePicture size");
KX_STATIC_ASSERT(offsetof(tagZR_FacePicture, length) == 24, "tagZR_FacePicture.length");
KX_STATIC_ASSERT(sizeof(tagZR_FaceResult) == 6272, "tagZR_FaceResult size");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, msec) == 24, "tagZR_FaceResult.msec");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, num) == 28, "tagZR_FaceResult.num");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, face) == 32, "tagZR_FaceResult.face");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, picture) == 2624, "tagZR_FaceResult.picture");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, snapshot) == 6080, "tagZR_FaceResult.snapshot");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, serialno) == 6112, "tagZR_FaceResult.serialno");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, person_num) == 6144, "tagZR_FaceResult.person_num");
KX_STATIC_ASSERT(offsetof(tagZR_FaceResult, have_mask) == 6149, "tagZR_FaceResult.have_mask");
KX_ASSERT_OFFSET(tagZR_FaceRect, left, 0);
KX_ASSERT_OFFSET(tagZR_FaceRect, top, 2);
KX_ASSERT_OFFSET(tagZR_FaceRect, right, 4);
KX_ASSERT_OFFSET(tagZR_FaceRect, bottom, 6);
KX_ASSERT_OFFSET(tagZR_FaceItem, face_id, 0);
KX_ASSERT_OFFSET(tagZR_FaceItem, confidence, 4);
KX_ASSERT_OFFSET(tagZR_FaceItem, eye_dist, 6);
KX_ASSERT_OFFSET(tagZR_FaceItem, yaw, 8);
KX_ASSERT_OFFSET(tagZR_FaceItem, pitch, 10);
KX_ASSERT_OFFSET(tagZR_FaceItem, roll, 12);
KX_ASSERT_OFFSET(tagZR_FaceItem, data_type, 13);
KX_ASSERT_OFFSET(tagZR_FacePicture, type, 0);
KX_ASSERT_OFFSET(tagZR_FacePicture, data, 16);
KX_ASSERT_OFFSET(tagZR_FaceResult, trigger, 0);
KX_ASSERT_OFFSET(tagZR_FaceResult, datetime, 1);
KX_ASSERT_OFFSET(tagZR_FaceResult, sex, 6145);
KX_ASSERT_OFFSET(tagZR_FaceResult, age, 6146);
KX_ASSERT_OFFSET(tagZR_FaceResult, have_hat, 6147);
KX_ASSERT_OFFSET(tagZR_FaceResult, have_glasses, 6148);
KX_ASSERT_OFFSET(tagZR_FaceResult, reserved, 6150);

/* The people count of an area: 184 bytes. time may fill all 20 bytes
 * without a terminating zero. */
typedef struct ZR_AreaCountResult {
    char time[20];
    int32_t people_num;
    uint8_t reserved1[16];
    const uint8_t* image;
    uint32_t image_len;
    uint8_t reserved2[132];
} ZR_AreaCountResult;
KX_STATIC_ASSERT(sizeof(ZR_AreaCountResult) == 184, "ZR_AreaCountResult size");
KX_STATIC_ASSERT(offsetof(ZR_AreaCountResult, people_num) == 20, "ZR_AreaCountResult.people_num");
KX_STATIC_ASSERT(offsetof(ZR_AreaCountResult, image) == 40, "ZR_AreaCountResult.image");
KX_STATIC_ASSERT(offsetof(ZR_AreaCountResult, image_len) == 48, "ZR_AreaCountResult.image_len");
KX_ASSERT_OFFSET(ZR_AreaCountResult, time, 0);
KX_ASSERT_OFFSET(ZR_AreaCountResult, reserved1, 24);
KX_ASSERT_OFFSET(ZR_AreaCountResult, reserved2, 52);

typedef struct tagZR_FaceGuideData {
    int16_t definition;
    int16_t confidence;
    int32_t face_num;
    tagZR_FaceRect rect;
} tagZR_FaceGuideData;
KX_STATIC_ASSERT(sizeof(tagZR_FaceGuideData) == 16, "tagZR_FaceGuideData size");
KX_ASSERT_OFFSET(tagZR_FaceGuideData, definition, 0);
KX_ASSERT_OFFSET(tagZR_FaceGuideData, confidence, 2);
KX_ASSERT_OFFSET(tagZR_FaceGuideData, face_num, 4);
KX_ASSERT_OFFSET(tagZR_FaceGuideData, rect, 8);

typedef struct tagZR_FaceVideoDaynightParam {
    int16_t brightness;
    int16_t contrast;
    int16_t saturation;
    int16_t sharpness;
    int16_t max_gain;
    int16_t max_exposure;
    int16_t flip;
    int16_t daynight_type;
    int16_t distance_level;
    int16_t sensitivity;
    int16_t filter_time;
    char begin_time[16];
    char end_time[16];
    int16_t alarm_status;
} tagZR_FaceVideoDaynightParam;
KX_STATIC_ASSERT(sizeof(tagZR_FaceVideoDaynightParam) == 56, "tagZR_FaceVideoDaynightParam size");
KX_STATIC_ASSERT(offsetof(tagZR_FaceVideoDaynightParam, begin_time) == 22,
                 "tagZR_FaceVideoDaynightParam.begin_time");
KX_STATIC_ASSERT(offsetof(tagZR_FaceVideoDaynightParam, alarm_status) == 54,
                 "tagZR_FaceVideoDaynightParam.alarm_status");
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, brightness, 0);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, contrast, 2);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, saturation, 4);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, sharpness, 6);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, max_gain, 8);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, max_exposure, 10);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, flip, 12);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, daynight_type, 14);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, distance_level, 16);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, sensitivity, 18);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, filter_time, 20);
KX_ASSERT_OFFSET(tagZR_FaceVideoDaynightParam, end_time, 38);

typedef struct tagZR_FaceSDInfo {
    int32_t reserved;
    int32_t state;
    int64_t used;
    int64_t total_size;
} tagZR_FaceSDInfo;
KX_STATIC_ASSERT(sizeof(tagZR_FaceSDInfo) == 24, "tagZR_FaceSDInfo size");
KX_STATIC_ASSERT(offsetof(tagZR_FaceSDInfo, used) == 8, "tagZR_FaceSDInfo.used");
KX_ASSERT_OFFSET(tagZR_FaceSDInfo, reserved, 0);
KX_ASSERT_OFFSET(tagZR_FaceSDInfo, state, 4);
KX_ASSERT_OFFSET(tagZR_FaceSDInfo, total_size, 16);

/* Points in per-mille of the image (0..1000) on the caller's side. */
typedef struct tagZR_FacePoint {
    uint16_t x;
    uint16_t y;
} tagZR_FacePoint;
KX_STATIC_ASSERT(sizeof(tagZR_FacePoint) == 4, "tagZR_FacePoint size");
KX_ASSERT_OFFSET(tagZR_FacePoint, x, 0);
KX_ASSERT_OFFSET(tagZR_FacePoint, y, 2);

typedef struct tagZR_FacePolygon {
    uint8_t id;
    uint8_t enable;    /* 1 on, 0 off */
    uint8_t point_num; /* 1..10 */
    tagZR_FacePoint point[10];
} tagZR_FacePolygon;

typedef struct tagZR_FaceShieldArea {
    uint8_t polygon_num;
    tagZR_FacePolygon polygon[4];
} tagZR_FaceShieldArea;

typedef struct tagZR_FaceRuleArea {
    uint8_t polygon_num;
    tagZR_FacePolygon polygon[1];
} tagZR_FaceRuleArea;

typedef struct tagZR_FaceFlowStatistic {
    uint8_t is_open;
    uint8_t is_area1;
    uint8_t is_area2;
    uint8_t point_num; /* 0..8 */
    tagZR_FacePoint point[8];
} tagZR_FaceFlowStatistic;
KX_STATIC_ASSERT(sizeof(tagZR_FacePolygon) == 44, "tagZR_FacePolygon size");
KX_STATIC_ASSERT(offsetof(tagZR_FacePolygon, point) == 4, "tagZR_FacePolygon.point");
KX_STATIC_ASSERT(sizeof(tagZR_FaceShieldArea) == 178, "tagZR_FaceShieldArea size");
KX_STATIC_ASSERT(sizeof(tagZR_FaceRuleArea) == 46, "tagZR_FaceRuleArea size");
KX_STATIC_ASSERT(sizeof(tagZR_FaceFlowStatistic) == 36, "tagZR_FaceFlowStatistic size");
KX_ASSERT_OFFSET(tagZR_FacePolygon, id, 0);
KX_ASSERT_OFFSET(tagZR_FacePolygon, enable, 1);
KX_ASSERT_OFFSET(tagZR_FacePolygon, point_num, 2);
KX_ASSERT_OFFSET(tagZR_FaceShieldArea, polygon_num, 0);
KX_ASSERT_OFFSET(tagZR_FaceShieldArea, polygon, 2);
KX_ASSERT_OFFSET(tagZR_FaceRuleArea, polygon_num, 0);
KX_ASSERT_OFFSET(tagZR_FaceRuleArea, polygon, 2);
KX_ASSERT_OFFSET(tagZR_FaceFlowStatistic, is_open, 0);
KX_ASSERT_OFFSET(tagZR_FaceFlowStatistic, is_area1, 1);
KX_ASSERT_OFFSET(tagZR_FaceFlowStatistic, is_area2, 2);
KX_ASSERT_OFFSET(tagZR_FaceFlowStatistic, point_num, 3);
KX_ASSERT_OFFSET(tagZR_FaceFlowStatistic, point, 4);

typedef void (*FaceResultCallBack)(long handle, tagZR_FaceResult* result, void* user);
typedef void (*FaceCountStatCallBack)(long handle, int area1_count, int area2_count, void* user);
typedef void (*FaceAreaCountCallBack)(long handle, ZR_AreaCountResult* result, void* user);
/* Runs on the library's network thread: it must return quickly. */
typedef void (*GuideDataCallBack)(long handle, tagZR_FaceGuideData* data, void* user);

KX_API int KxLPRClient_SetFaceResultCallBack(long handle, FaceResultCallBack callback, void* user);
KX_API int KxLPRClient_SetFaceCountStatCallBack(long handle, FaceCountStatCallBack callback,
                                                void* user);
KX_API int KxLPRClient_SetFaceAreaCountCallBack(long handle, FaceAreaCountCallBack callback,
                                                void* user);
KX_API int KxLPRClient_SetGuideDataCallBack(long handle, GuideDataCallBack callback, void* user);
/* Area setters send device units and leave the caller's record as it was. */
KX_API int KxLPRClient_GetFaceRuleArea(long handle, tagZR_FaceRuleArea* area);
KX_API int KxLPRClient_SetFaceRuleArea(long handle, tagZR_FaceRuleArea* area);
KX_API int KxLPRClient_GetFaceShieldArea(long handle, tagZR_FaceShieldArea* area);
KX_API int KxLPRClient_SetFaceShieldArea(long handle, tagZR_FaceShieldArea* area);
KX_API int KxLPRClient_SetFaceIrcutParams(long handle, int ircut);
KX_API int KxLPRClient_GetFaceIrcutParams(long handle, int* ircut);
KX_API int KxLPRClient_FaceResetCounter(long handle);

/* The analogue video output: 8 bytes. */
typedef struct tagZR_FaceCvbsParam {
    int32_t cvbs; /* 1 on, any other value off */
    int32_t cvbs_signal_sys;
} tagZR_FaceCvbsParam;
KX_STATIC_ASSERT(sizeof(tagZR_FaceCvbsParam) == 8, "tagZR_FaceCvbsParam size");
KX_ASSERT_OFFSET(tagZR_FaceCvbsParam, cvbs, 0);
KX_ASSERT_OFFSET(tagZR_FaceCvbsParam, cvbs_signal_sys, 4);

/* Area people counting: 68 bytes. The polygon's point_num and points are
 * used (per-mille), its id and enable are not. */
typedef struct KX_FACE_AREA_COUNT_PARAM {
    int32_t is_open;
    int32_t is_osd;
    int32_t is_alarm;
    int32_t is_save_pic;
    int32_t alarm_peple_cnt;
    int32_t alarm_internal;
    tagZR_FacePolygon polygon;
} KX_FACE_AREA_COUNT_PARAM;
KX_STATIC_ASSERT(sizeof(KX_FACE_AREA_COUNT_PARAM) == 68, "KX_FACE_AREA_COUNT_PARAM size");
KX_STATIC_ASSERT(offsetof(KX_FACE_AREA_COUNT_PARAM, polygon) == 24,
                 "KX_FACE_AREA_COUNT_PARAM.polygon");
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, is_open, 0);
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, is_osd, 4);
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, is_alarm, 8);
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, is_save_pic, 12);
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, alarm_peple_cnt, 16);
KX_ASSERT_OFFSET(KX_FACE_AREA_COUNT_PARAM, alarm_internal, 20);

KX_API int KxLPRClient_FaceGetAreaTrip(long handle, int* area1_count, int* area2_count);
/* Asks nothing: 0 on a connected LPR camera session. */
KX_API int KxLPRClient_FaceGetAreaPeopleNum(long handle);

/* Wi-Fi of a face camera. Texts travel byte for byte; a received text fills
 * its field and has no NUL when it is as long as the field or longer. */
typedef struct KX_WIFI_CFG {
    int32_t priority;
    int32_t wifi_enable;
} KX_WIFI_CFG;

typedef struct KX_WIFI_ITEM {
    char ssid[32];
    int32_t quality;
    char apmac[32];
    int32_t channel;
    int32_t maxbitrate;
    int32_t encry_mode;
} KX_WIFI_ITEM;

typedef struct KX_WIFI_SEARCH_ITMES {
    KX_WIFI_ITEM item[64];
    int32_t reserved;
} KX_WIFI_SEARCH_ITMES;

typedef struct KX_LINK_WIFI_INFO {
    int32_t mode;
    char ssid[32];
    char pwd[32];
    int32_t encry_type;
    int32_t encry_mode;
    char apmac[32];
    int32_t ip_way;
    char ip[16];
    char mask[16];
    char gateway[16];
    char dns[16];
    int32_t status;
} KX_LINK_WIFI_INFO;

typedef struct KX_WIFI_PROPERTY {
    int32_t wifi_enable;
    int32_t priority;
    int32_t status;
    char ssid[32];
    char apmc[32];
    int32_t ip_way;
    char ip[16];
    char mask[16];
    char gateway[16];
    char dns[16];
} KX_WIFI_PROPERTY;
KX_STATIC_ASSERT(sizeof(KX_WIFI_CFG) == 8, "KX_WIFI_CFG size");
KX_STATIC_ASSERT(sizeof(KX_WIFI_ITEM) == 80, "KX_WIFI_ITEM size");
KX_STATIC_ASSERT(sizeof(KX_WIFI_SEARCH_ITMES) == 5124, "KX_WIFI_SEARCH_ITMES size");
KX_STATIC_ASSERT(sizeof(KX_LINK_WIFI_INFO) == 180, "KX_LINK_WIFI_INFO size");
KX_STATIC_ASSERT(offsetof(KX_LINK_WIFI_INFO, status) == 176, "KX_LINK_WIFI_INFO.status");
KX_STATIC_ASSERT(sizeof(KX_WIFI_PROPERTY) == 144, "KX_WIFI_PROPERTY size");
KX_ASSERT_OFFSET(KX_WIFI_CFG, priority, 0);
KX_ASSERT_OFFSET(KX_WIFI_CFG, wifi_enable, 4);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, ssid, 0);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, quality, 32);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, apmac, 36);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, channel, 68);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, maxbitrate, 72);
KX_ASSERT_OFFSET(KX_WIFI_ITEM, encry_mode, 76);
KX_ASSERT_OFFSET(KX_WIFI_SEARCH_ITMES, item, 0);
KX_ASSERT_OFFSET(KX_WIFI_SEARCH_ITMES, reserved, 5120);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, mode, 0);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, ssid, 4);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, pwd, 36);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, encry_type, 68);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, encry_mode, 72);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, apmac, 76);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, ip_way, 108);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, ip, 112);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, mask, 128);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, gateway, 144);
KX_ASSERT_OFFSET(KX_LINK_WIFI_INFO, dns, 160);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, wifi_enable, 0);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, priority, 4);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, status, 8);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, ssid, 12);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, apmc, 44);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, ip_way, 76);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, ip, 80);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, mask, 96);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, gateway, 112);
KX_ASSERT_OFFSET(KX_WIFI_PROPERTY, dns, 128);

KX_API int KxLPRClient_LinkWifi(long handle, KX_LINK_WIFI_INFO* info);
/* Plays a sound file stored on the camera; volume 1..100. */
KX_API int KxLPRClient_PlayWavFile(long handle, const char* path, int volume);
/* Uploads a wave file on a thread of its own and returns once the upload has
 * started; the state reads 0 idle, 2 uploading, 1 accepted, -1 refused or
 * failed. */
KX_API int KxLPRClient_UpdateLoadWaveFile(long handle, const char* path);
KX_API int KxLPRClient_GetUpdateLoadWaveState(long handle);

/* ---- Face camera picture list and face-record queries ---- */

/* One stored picture: 168 bytes. */
typedef struct KX_PIC_LIST_ITEM {
    char file_name[128];
    int32_t event_type;
    int32_t pic_type;
    char time[32];
} KX_PIC_LIST_ITEM;

/* One page of the picture list; count is the number of rows the camera sent. */
typedef struct KX_PIC_LIST_RESULT {
    int32_t total;
    int32_t count;
    KX_PIC_LIST_ITEM item[100];
} KX_PIC_LIST_RESULT;

/* The filter of a face-record query; -1 in a field means no filter on it. */
typedef struct KX_FACE_QUERY_CONDITION {
    int32_t sex;
    int32_t age;
    int32_t have_hat;
    int32_t have_glasses;
    int32_t have_mask;
} KX_FACE_QUERY_CONDITION;

/* One stored face record: 80 bytes. */
typedef struct KX_FACE_RECORD_ITEM {
    int32_t id;
    int32_t trigger;
    int32_t have_mask;
    char recg_time[32];
    int32_t depend_id;
    int32_t index;
    int32_t feature_type;
    int32_t confidence;
    int32_t eye_dist;
    int32_t sex;
    int32_t age;
    int32_t have_hat;
    int32_t have_glasses;
} KX_FACE_RECORD_ITEM;

/* One page of face records. */
typedef struct KX_FACE_RECORD_RESULT {
    int32_t total;
    int32_t records_total;
    int32_t reserved;
    KX_FACE_RECORD_ITEM item[100];
} KX_FACE_RECORD_RESULT;

KX_STATIC_ASSERT(sizeof(KX_PIC_LIST_ITEM) == 168, "KX_PIC_LIST_ITEM size");
KX_STATIC_ASSERT(offsetof(KX_PIC_LIST_ITEM, event_type) == 128, "KX_PIC_LIST_ITEM.event_type");
KX_STATIC_ASSERT(offsetof(KX_PIC_LIST_ITEM, time) == 136, "KX_PIC_LIST_ITEM.time");
KX_STATIC_ASSERT(sizeof(KX_PIC_LIST_RESULT) == 8 + 100 * 168, "KX_PIC_LIST_RESULT size");
KX_STATIC_ASSERT(offsetof(KX_PIC_LIST_RESULT, item) == 8, "KX_PIC_LIST_RESULT.item");
KX_STATIC_ASSERT(sizeof(KX_FACE_QUERY_CONDITION) == 20, "KX_FACE_QUERY_CONDITION size");
KX_STATIC_ASSERT(sizeof(KX_FACE_RECORD_ITEM) == 80, "KX_FACE_RECORD_ITEM size");
KX_STATIC_ASSERT(offsetof(KX_FACE_RECORD_ITEM, recg_time) == 12, "KX_FACE_RECORD_ITEM.recg_time");
KX_STATIC_ASSERT(offsetof(KX_FACE_RECORD_ITEM, depend_id) == 44, "KX_FACE_RECORD_ITEM.depend_id");
KX_STATIC_ASSERT(offsetof(KX_FACE_RECORD_ITEM, have_glasses) == 76,
                 "KX_FACE_RECORD_ITEM.have_glasses");
KX_STATIC_ASSERT(sizeof(KX_FACE_RECORD_RESULT) == 12 + 100 * 80, "KX_FACE_RECORD_RESULT size");
KX_STATIC_ASSERT(offsetof(KX_FACE_RECORD_RESULT, item) == 12, "KX_FACE_RECORD_RESULT.item");
KX_ASSERT_OFFSET(KX_PIC_LIST_ITEM, file_name, 0);
KX_ASSERT_OFFSET(KX_PIC_LIST_ITEM, pic_type, 132);
KX_ASSERT_OFFSET(KX_PIC_LIST_RESULT, total, 0);
KX_ASSERT_OFFSET(KX_PIC_LIST_RESULT, count, 4);
KX_ASSERT_OFFSET(KX_FACE_QUERY_CONDITION, sex, 0);
KX_ASSERT_OFFSET(KX_FACE_QUERY_CONDITION, age, 4);
KX_ASSERT_OFFSET(KX_FACE_QUERY_CONDITION, have_hat, 8);
KX_ASSERT_OFFSET(KX_FACE_QUERY_CONDITION, have_glasses, 12);
KX_ASSERT_OFFSET(KX_FACE_QUERY_CONDITION, have_mask, 16);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, id, 0);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, trigger, 4);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, have_mask, 8);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, index, 48);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, feature_type, 52);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, confidence, 56);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, eye_dist, 60);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, sex, 64);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, age, 68);
KX_ASSERT_OFFSET(KX_FACE_RECORD_ITEM, have_hat, 72);
KX_ASSERT_OFFSET(KX_FACE_RECORD_RESULT, total, 0);
KX_ASSERT_OFFSET(KX_FACE_RECORD_RESULT, records_total, 4);
KX_ASSERT_OFFSET(KX_FACE_RECORD_RESULT, reserved, 8);

/* Picture list (camera port 9527) and face records (camera port 80); times are
 * non-empty texts. */
KX_API int KxLPRClient_FaceQueryPicList(long handle, int type, int sub_type, const char* start_time,
                                        const char* end_time, int page_num, int page_size,
                                        KX_PIC_LIST_RESULT* result);
KX_API int KxLPRClient_FaceQueryReccordData(long handle, int data_type, int page_num, int page_size,
                                            const char* start_time, const char* end_time,
                                            KX_FACE_QUERY_CONDITION* condition,
                                            KX_FACE_RECORD_RESULT* result);

/* ==== End of face-capture and people-counting cameras ===================== */
/* ==== Parking-guidance devices ============================================= */
/* A parking-guidance session speaks HTTP alone, one or a few requests a call;
 * when the device answers that it wants a new login, the session logs in again
 * and repeats the request once. KxPGS_Sdk_Open also reads the device's parking
 * frames. No callback runs on a library thread: results and searches call back
 * on the caller's thread inside the call. Texts are GB2312 here, UTF-8 on the
 * device. */

/* KX_DATE_TIME_INFO: see the camera configuration block. */

/* A parking-guidance device's clock: 24 bytes. */
typedef struct KX_DEVICE_TIME {
    int32_t d_year;
    int32_t d_mon;
    int32_t d_day;
    int32_t d_hour;
    int32_t d_min;
    int32_t d_sec;
} KX_DEVICE_TIME;
KX_STATIC_ASSERT(sizeof(KX_DEVICE_TIME) == 24, "KX_DEVICE_TIME size");
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_year, 0);
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_mon, 4);
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_day, 8);
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_hour, 12);
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_min, 16);
KX_ASSERT_OFFSET(KX_DEVICE_TIME, d_sec, 20);

/* The corners of a parking frame, corner 4 before corner 3: 32 bytes. */
typedef struct KX_RECT_POINT {
    int32_t pointx1;
    int32_t pointy1;
    int32_t pointx2;
    int32_t pointy2;
    int32_t pointx4;
    int32_t pointy4;
    int32_t pointx3;
    int32_t pointy3;
} KX_RECT_POINT;
KX_STATIC_ASSERT(sizeof(KX_RECT_POINT) == 32, "KX_RECT_POINT size");
KX_ASSERT_OFFSET(KX_RECT_POINT, pointx1, 0);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointy1, 4);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointx2, 8);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointy2, 12);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointx4, 16);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointy4, 20);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointx3, 24);
KX_ASSERT_OFFSET(KX_RECT_POINT, pointy3, 28);

/* One parking frame: a named quadrilateral of the snapshot, on or off (164
 * bytes). Corners 1 and 2 lie on the side of the smaller x values (1 above 2),
 * corners 4 and 3 on the other side (4 above 3); every coordinate 0..256. */
typedef struct KX_PARKING_AREA_CFG {
    char parkingframename[128];  /* GB2312, terminated within the field */
    uint32_t parkingframeenable; /* 1 on, 0 off */
    int32_t pointx1;
    int32_t pointy1;
    int32_t pointx2;
    int32_t pointy2;
    int32_t pointx4;
    int32_t pointy4;
    int32_t pointx3;
    int32_t pointy3;
} KX_PARKING_AREA_CFG;
KX_STATIC_ASSERT(sizeof(KX_PARKING_AREA_CFG) == 164, "KX_PARKING_AREA_CFG size");
KX_STATIC_ASSERT(offsetof(KX_PARKING_AREA_CFG, parkingframeenable) == 128,
                 "KX_PARKING_AREA_CFG.parkingframeenable");
KX_STATIC_ASSERT(offsetof(KX_PARKING_AREA_CFG, pointx1) == 132, "KX_PARKING_AREA_CFG.pointx1");
KX_STATIC_ASSERT(offsetof(KX_PARKING_AREA_CFG, pointx4) == 148, "KX_PARKING_AREA_CFG.pointx4");
KX_STATIC_ASSERT(offsetof(KX_PARKING_AREA_CFG, pointy3) == 160, "KX_PARKING_AREA_CFG.pointy3");
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, parkingframename, 0);
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, pointy1, 136);
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, pointx2, 140);
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, pointy2, 144);
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, pointy4, 152);
KX_ASSERT_OFFSET(KX_PARKING_AREA_CFG, pointx3, 156);

/* Start-up and shut-down, shared and counted with KxLPRClient_Setup/Cleanup. */
KX_API int KxPGS_Sdk_SetUp(void);
KX_API void KxPGS_Sdk_CleanUp(void);
/* Opens a device: the session handle, or 0. */
KX_API long KxPGS_Sdk_Open(const char* ip, int port, const char* user, const char* password);
KX_API int KxPGS_Sdk_Close(long handle);
/* No last-error value is kept: always 0. */
KX_API int KxPGS_Sdk_GetLastError(void);
KX_API void KxPGS_Sdk_SetLastError(void);

/* Session functions: 0, or -1 (unknown handle, closed session, failed exchange
 * or a reply the device did not accept). */
KX_API int KxPGS_Sdk_ForceTrigger(long handle);
/* The current snapshot into buffer; its byte count through length. A larger
 * image gives -1 with nothing copied. */
KX_API int KxPGS_Sdk_GetSnapImage(long handle, char* buffer, int size, unsigned int* length);
KX_API int KxPGS_Sdk_Reboot(long handle);
/* Starts a firmware upload to ip:80 without a session: 0 once started. Neither
 * progress nor outcome is reported. */
KX_API int KxPGS_Sdk_RootUpdate(const char* ip, const char* file);

/* Parking frames: at most the session's parking-space count; fewer switch the
 * remaining device frames off, none (frames may be null) switches all off. */
KX_API int KxPGS_Sdk_SetParkingAreaCfg(long handle, const KX_PARKING_AREA_CFG* frames,
                                       unsigned short count);
/* count: on entry the frames the array holds, on return the frames stored. */
KX_API int KxPGS_Sdk_GetParkingAreaCfg(long handle, KX_PARKING_AREA_CFG* frames,
                                       unsigned short* count);
/* The parking-space count: 0 when it is 1..3, else -1 (the count written too). */
KX_API int KxPGS_Sdk_GetParkingNum(long handle, int* num);

/* ---- Parking-guidance plate results --------------------------------------- */

/* One parking space of a result: 280 bytes. */
typedef struct KX_SINGLE_PARKING_INFO {
    int32_t triggerflag; /* 1 when triggertype > 0 */
    int32_t ischange;
    int32_t isparkingin;
    int32_t triggertype;
    int32_t occupysplitline;
    char parkingframename[128]; /* GB2312, terminated */
    int32_t parkingstatus;
    int32_t bright;
    int32_t carBright;
    int32_t carColor;
    int32_t colorType;
    int32_t colorValue;
    int32_t confidence;
    int32_t direction;
    char license[32]; /* GB2312, terminated */
    int32_t type;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t dyear;
    int32_t dmon;
    int32_t dday;
    int32_t dhour;
    int32_t dmin;
    int32_t dsec;
    uint32_t sec;
    uint32_t usec;
    const uint8_t* smallimage; /* the space's close-up, or null */
    uint32_t smallimagelen;
} KX_SINGLE_PARKING_INFO;
KX_STATIC_ASSERT(sizeof(KX_SINGLE_PARKING_INFO) == 280, "KX_SINGLE_PARKING_INFO size");
KX_STATIC_ASSERT(offsetof(KX_SINGLE_PARKING_INFO, parkingframename) == 20,
                 "KX_SINGLE_PARKING_INFO.parkingframename");
KX_STATIC_ASSERT(offsetof(KX_SINGLE_PARKING_INFO, license) == 180,
                 "KX_SINGLE_PARKING_INFO.license");
KX_STATIC_ASSERT(offsetof(KX_SINGLE_PARKING_INFO, sec) == 256, "KX_SINGLE_PARKING_INFO.sec");
KX_STATIC_ASSERT(offsetof(KX_SINGLE_PARKING_INFO, smallimage) == 264,
                 "KX_SINGLE_PARKING_INFO.smallimage");
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, triggerflag, 0);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, ischange, 4);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, isparkingin, 8);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, triggertype, 12);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, occupysplitline, 16);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, parkingstatus, 148);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, bright, 152);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, carBright, 156);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, carColor, 160);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, colorType, 164);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, colorValue, 168);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, confidence, 172);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, direction, 176);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, type, 212);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, left, 216);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, top, 220);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, right, 224);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, bottom, 228);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dyear, 232);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dmon, 236);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dday, 240);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dhour, 244);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dmin, 248);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, dsec, 252);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, usec, 260);
KX_ASSERT_OFFSET(KX_SINGLE_PARKING_INFO, smallimagelen, 272);

/* One scene with up to six spaces: 1704 bytes. The images belong to the
 * library. */
typedef struct KX_PARKING_INFO {
    uint16_t parkingnum; /* spaces filled: the session's parking-space count */
    KX_SINGLE_PARKING_INFO parkinginfo[6];
    const uint8_t* bigimage; /* the scene, or null */
    uint32_t bigimagelen;
} KX_PARKING_INFO;
KX_STATIC_ASSERT(sizeof(KX_PARKING_INFO) == 1704, "KX_PARKING_INFO size");
KX_STATIC_ASSERT(offsetof(KX_PARKING_INFO, parkinginfo) == 8, "KX_PARKING_INFO.parkinginfo");
KX_STATIC_ASSERT(offsetof(KX_PARKING_INFO, bigimage) == 1688, "KX_PARKING_INFO.bigimage");
KX_ASSERT_OFFSET(KX_PARKING_INFO, parkingnum, 0);
KX_ASSERT_OFFSET(KX_PARKING_INFO, bigimagelen, 1696);

typedef void (*ParkingResultCallBack)(long handle, KX_PARKING_INFO* info, void* user);

/* Polls every 50 ms until a result arrives or timeout_ms passes (at least one
 * poll). timeout_ms is looked at only between polls: each poll is an HTTP
 * request of up to 6 s, then one more for each image of the result it brings,
 * and any of them is made again after a new login when the device asks for
 * one. So a call with timeout_ms 200 can take 6 s or more. The images stay
 * valid until the session's next plate-result call or its close. */
KX_API int KxPGS_Sdk_GetPlateResult(long handle, KX_PARKING_INFO* info, unsigned int timeout_ms);
/* The same into a record of its own, handed to the callback on the caller's
 * thread; record and images are valid during the callback only. */
KX_API int KxPGS_Sdk_SearchPlateResult(long handle, ParkingResultCallBack callback,
                                       unsigned int timeout_ms, void* user);

/* ---- Parking-guidance serial ports ------------------------------------------ */

/* Extended serial settings: 14 bytes; the _ena fields are switches. */
typedef struct KX_SERIAL_EXT_PARAMETER {
    uint16_t proto;
    uint16_t f_ena;
    uint16_t f_addr;
    uint16_t r_ena;
    uint16_t r_addr;
    uint16_t l_ena;
    uint16_t l_addr;
} KX_SERIAL_EXT_PARAMETER;
KX_STATIC_ASSERT(sizeof(KX_SERIAL_EXT_PARAMETER) == 14, "KX_SERIAL_EXT_PARAMETER size");
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, proto, 0);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, f_ena, 2);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, f_addr, 4);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, r_ena, 6);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, r_addr, 8);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, l_ena, 10);
KX_ASSERT_OFFSET(KX_SERIAL_EXT_PARAMETER, l_addr, 12);

/* One item of the RS-485 push: code 1..17 names it, any other code marks an
 * empty entry. */
typedef struct KX_SERIAL_PROTOCOL_ITEM {
    int32_t code;
    int32_t value;
} KX_SERIAL_PROTOCOL_ITEM;
KX_STATIC_ASSERT(sizeof(KX_SERIAL_PROTOCOL_ITEM) == 8, "KX_SERIAL_PROTOCOL_ITEM size");
KX_ASSERT_OFFSET(KX_SERIAL_PROTOCOL_ITEM, code, 0);
KX_ASSERT_OFFSET(KX_SERIAL_PROTOCOL_ITEM, value, 4);

/* The RS-485 push protocol: 264 bytes. A read overwrites only the start of the
 * texts and only the entries it stores: clear the record first. */
typedef struct KX_SERIAL_PROTOCOL_CFG {
    KX_SERIAL_PROTOCOL_ITEM items[17];
    char header[64];
    char end[64];
} KX_SERIAL_PROTOCOL_CFG;
KX_STATIC_ASSERT(sizeof(KX_SERIAL_PROTOCOL_CFG) == 264, "KX_SERIAL_PROTOCOL_CFG size");
KX_STATIC_ASSERT(offsetof(KX_SERIAL_PROTOCOL_CFG, header) == 136, "KX_SERIAL_PROTOCOL_CFG.header");
KX_ASSERT_OFFSET(KX_SERIAL_PROTOCOL_CFG, items, 0);
KX_ASSERT_OFFSET(KX_SERIAL_PROTOCOL_CFG, end, 200);

/* Serial port 2 of the device. */
KX_API int KxPGS_Sdk_SetSerialParam(long handle, const KX_SERIAL_PARAMETER* param);
KX_API int KxPGS_Sdk_GetSerialParam(long handle, KX_SERIAL_PARAMETER* param);
/* Sends length bytes out of serial port 2. */
KX_API int KxPGS_Sdk_SendSerialData(long handle, const char* data, int length);
KX_API int KxPGS_Sdk_SetSerialExtCfg(long handle, const KX_SERIAL_EXT_PARAMETER* param);
KX_API int KxPGS_Sdk_GetSerialExtCfg(long handle, KX_SERIAL_EXT_PARAMETER* param);
KX_API int KxPGS_Sdk_SetSerialProtocolCfg(long handle, const KX_SERIAL_PROTOCOL_CFG* cfg);
KX_API int KxPGS_Sdk_GetSerialProtocolCfg(long handle, KX_SERIAL_PROTOCOL_CFG* cfg);
KX_API int KxPGS_Sdk_SetHaltOrginSerialOutput(long handle, int halt);

/* ---- Parking-guidance time, name, network and account -------------------------- */

/* Four dotted IPv4 texts: 128 bytes. */
typedef struct KX_PARKING_DEVICE_NET_CFG {
    char deviceip[32];
    char netmask[32];
    char gateway[32];
    char dnsserver[32]; /* may be empty */
} KX_PARKING_DEVICE_NET_CFG;
KX_STATIC_ASSERT(sizeof(KX_PARKING_DEVICE_NET_CFG) == 128, "KX_PARKING_DEVICE_NET_CFG size");
KX_ASSERT_OFFSET(KX_PARKING_DEVICE_NET_CFG, deviceip, 0);
KX_ASSERT_OFFSET(KX_PARKING_DEVICE_NET_CFG, netmask, 32);
KX_ASSERT_OFFSET(KX_PARKING_DEVICE_NET_CFG, gateway, 64);
KX_ASSERT_OFFSET(KX_PARKING_DEVICE_NET_CFG, dnsserver, 96);

KX_API int KxPGS_Sdk_SetDeviceTime(long handle, const KX_DEVICE_TIME* time);
KX_API int KxPGS_Sdk_GetDeviceTime(long handle, KX_DEVICE_TIME* time);
/* The name into buffer: at most size - 1 bytes, the last byte never written. */
KX_API int KxPGS_Sdk_GetDeviceName(long handle, char* buffer, unsigned int size);
KX_API int KxPGS_Sdk_SetDeviceNetCfg(long handle, const KX_PARKING_DEVICE_NET_CFG* cfg);
KX_API int KxPGS_Sdk_GetDeviceNetCfg(long handle, KX_PARKING_DEVICE_NET_CFG* cfg);
/* The device's own account; each text 1..32 bytes. */
KX_API int KxPGS_Sdk_SetUserNamePassword(long handle, const char* user, const char* password,
                                         const char* new_user, const char* new_pass);
/* Each text is copied only when it fits its buffer with its terminator. */
KX_API int KxPGS_Sdk_GetUserNamePassword(long handle, char* user, unsigned int user_size,
                                         char* password, unsigned int password_size);
KX_API int KxPGS_Sdk_ResetCfg(long handle, int level);

/* ==== End of parking-guidance devices ======================================= */

/* ==== Camera configuration over JSON: encoding, video, LED, OSD, manual plates, capacities ==== */
/* HTTP requests: JSON posts and JSON CGI reads. The codes 3001 to 3017 of
 * KxLPRClient_GetCameraConfig and KxLPRClient_SetCameraConfig are channel
 * commands, but for 3011, 3012, 3015 and 3016; code 1003 sends nothing. */

/* Encoding parameters of one stream. */
struct KX_LPRC_R_ENCODE_PARAM {
    int32_t default_stream; /* read only */
    int32_t reserved;
    int32_t resolution;
    int32_t frame_rate;
    int32_t encode_type;
    int32_t rate_type;
    int32_t data_rate;
    int32_t video_quality;
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_R_ENCODE_PARAM) == 32, "KX_LPRC_R_ENCODE_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, default_stream, 0);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, reserved, 4);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, resolution, 8);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, frame_rate, 12);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, encode_type, 16);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, rate_type, 20);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, data_rate, 24);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM, video_quality, 28);

/* One choice of a property list; content at most 30 characters. */
typedef struct KX_LPRC_PROP_CHOICE {
    int32_t type;
    char content[32];
} KX_LPRC_PROP_CHOICE;
KX_STATIC_ASSERT(sizeof(KX_LPRC_PROP_CHOICE) == 36, "KX_LPRC_PROP_CHOICE size");
KX_ASSERT_OFFSET(KX_LPRC_PROP_CHOICE, type, 0);
KX_ASSERT_OFFSET(KX_LPRC_PROP_CHOICE, content, 4);

struct KX_LPRC_R_ENCODE_PARAM_PROPERTY {
    int32_t reserved1;
    int32_t resolution_default;
    KX_LPRC_PROP_CHOICE resolution_types[12]; /* texts in the camera's UTF-8 */
    int32_t frame_rate_default;
    int32_t frame_rate_min;
    int32_t frame_rate_max;
    uint8_t reserved2[184];
    int32_t data_rate_default;
    int32_t data_rate_min;
    int32_t data_rate_max;
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_R_ENCODE_PARAM_PROPERTY) == 648,
                 "KX_LPRC_R_ENCODE_PARAM_PROPERTY size");
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, reserved1, 0);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, resolution_default, 4);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, resolution_types, 8);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, frame_rate_default, 440);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, frame_rate_min, 444);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, frame_rate_max, 448);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, reserved2, 452);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, data_rate_default, 636);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, data_rate_min, 640);
KX_ASSERT_OFFSET(KX_LPRC_R_ENCODE_PARAM_PROPERTY, data_rate_max, 644);

/* Picture parameters. */
struct KX_LPRC_R_VIDEO_PARAM {
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t hue;
    int32_t exposure;
    int32_t max_exposure;
    int32_t gain;
    int32_t max_gain;
    int32_t denoise;
    int32_t flip;
    int32_t frequency;
    int32_t night_mode;
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_R_VIDEO_PARAM) == 52, "KX_LPRC_R_VIDEO_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, brightness, 0);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, contrast, 4);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, saturation, 8);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, sharpness, 12);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, hue, 16);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, exposure, 20);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, max_exposure, 24);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, gain, 28);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, max_gain, 32);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, denoise, 36);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, flip, 40);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, frequency, 44);
KX_ASSERT_OFFSET(KX_LPRC_R_VIDEO_PARAM, night_mode, 48);

/* One LED time window; the times are the camera's texts. */
typedef struct KX_LPRC_TIME_CTRL {
    int32_t id;
    char time_begin[16];
    char time_end[16];
    int32_t led_level;
    int32_t timectrl_enable; /* 1 enabled */
} KX_LPRC_TIME_CTRL;
KX_STATIC_ASSERT(sizeof(KX_LPRC_TIME_CTRL) == 44, "KX_LPRC_TIME_CTRL size");
KX_ASSERT_OFFSET(KX_LPRC_TIME_CTRL, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_TIME_CTRL, time_begin, 4);
KX_ASSERT_OFFSET(KX_LPRC_TIME_CTRL, time_end, 20);
KX_ASSERT_OFFSET(KX_LPRC_TIME_CTRL, led_level, 36);
KX_ASSERT_OFFSET(KX_LPRC_TIME_CTRL, timectrl_enable, 40);

struct KX_LPRC_CTRL_PARAM {
    int32_t led_mode;
    int32_t led_level;
    KX_LPRC_TIME_CTRL time_ctrl[3];
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_CTRL_PARAM) == 140, "KX_LPRC_CTRL_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_CTRL_PARAM, led_mode, 0);
KX_ASSERT_OFFSET(KX_LPRC_CTRL_PARAM, led_level, 4);
KX_ASSERT_OFFSET(KX_LPRC_CTRL_PARAM, time_ctrl, 8);

/* The camera's live display values. */
struct KX_LPRC_REALTIME_SHOW_PARAM {
    int32_t realtime_result;
    int32_t virtualloop_area;
    int32_t plate_pos;
    int32_t distance;
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_REALTIME_SHOW_PARAM) == 16,
                 "KX_LPRC_REALTIME_SHOW_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_REALTIME_SHOW_PARAM, realtime_result, 0);
KX_ASSERT_OFFSET(KX_LPRC_REALTIME_SHOW_PARAM, virtualloop_area, 4);
KX_ASSERT_OFFSET(KX_LPRC_REALTIME_SHOW_PARAM, plate_pos, 8);
KX_ASSERT_OFFSET(KX_LPRC_REALTIME_SHOW_PARAM, distance, 12);

/* One user OSD line; the text travels unconverted. */
typedef struct KX_LPRC_USER_OSD_LINE {
    uint8_t id;
    uint8_t display;
    uint8_t color;
    uint8_t front_size;
    char text[64];
} KX_LPRC_USER_OSD_LINE;
KX_STATIC_ASSERT(sizeof(KX_LPRC_USER_OSD_LINE) == 68, "KX_LPRC_USER_OSD_LINE size");
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_LINE, id, 0);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_LINE, display, 1);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_LINE, color, 2);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_LINE, front_size, 3);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_LINE, text, 4);

struct KX_LPRC_USER_OSD_PARAM {
    int32_t x_pos;
    int32_t y_pos;
    KX_LPRC_USER_OSD_LINE lines[3];
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_USER_OSD_PARAM) == 212, "KX_LPRC_USER_OSD_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_PARAM, x_pos, 0);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_PARAM, y_pos, 4);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_PARAM, lines, 8);

struct KX_LPRC_USER_OSD_EX_PARAM {
    int32_t x_pos;
    int32_t y_pos;
    KX_LPRC_USER_OSD_LINE lines[4];
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_USER_OSD_EX_PARAM) == 280, "KX_LPRC_USER_OSD_EX_PARAM size");
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_EX_PARAM, x_pos, 0);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_EX_PARAM, y_pos, 4);
KX_ASSERT_OFFSET(KX_LPRC_USER_OSD_EX_PARAM, lines, 8);

/* One manual plate result; texts in GB2312. type and color -1: not given. */
typedef struct KX_LPRC_MANU_PLATE_ITEM {
    char src[16];
    char dst[16];
    char time[20];
    int8_t type;
    int8_t color;
} KX_LPRC_MANU_PLATE_ITEM;
KX_STATIC_ASSERT(sizeof(KX_LPRC_MANU_PLATE_ITEM) == 54, "KX_LPRC_MANU_PLATE_ITEM size");
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_ITEM, src, 0);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_ITEM, dst, 16);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_ITEM, time, 32);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_ITEM, type, 52);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_ITEM, color, 53);

struct tagKX_LPRC_MANU_PLATE_RESULT {
    uint16_t manu_enable; /* 1 enables */
    uint16_t count;       /* 1 to 50 valid entries */
    KX_LPRC_MANU_PLATE_ITEM results[50];
};
KX_STATIC_ASSERT(sizeof(struct tagKX_LPRC_MANU_PLATE_RESULT) == 2704,
                 "tagKX_LPRC_MANU_PLATE_RESULT size");
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_RESULT, manu_enable, 0);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_RESULT, count, 2);
KX_ASSERT_OFFSET(KX_LPRC_MANU_PLATE_RESULT, results, 4);

typedef struct KX_LPRC_STREAM_ENCODE_PROP {
    int32_t stream_id;
    int32_t resolution_default;
    KX_LPRC_PROP_CHOICE resolution[12];
    int32_t frame_rate_default;
    int32_t frame_rate_min;
    int32_t frame_rate_max;
    int32_t rate_type_default;
    KX_LPRC_PROP_CHOICE rate_type[5];
    int32_t data_rate_default;
    int32_t data_rate_min;
    int32_t data_rate_max;
    int32_t video_quality_default;
    KX_LPRC_PROP_CHOICE video_quality[12];
    int32_t encode_type_default;
    KX_LPRC_PROP_CHOICE encode_type[5];
} KX_LPRC_STREAM_ENCODE_PROP;
KX_STATIC_ASSERT(sizeof(KX_LPRC_STREAM_ENCODE_PROP) == 1268, "KX_LPRC_STREAM_ENCODE_PROP size");
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, stream_id, 0);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, resolution_default, 4);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, resolution, 8);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, frame_rate_default, 440);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, frame_rate_min, 444);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, frame_rate_max, 448);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, rate_type_default, 452);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, rate_type, 456);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, data_rate_default, 636);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, data_rate_min, 640);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, data_rate_max, 644);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, video_quality_default, 648);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, video_quality, 652);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, encode_type_default, 1084);
KX_ASSERT_OFFSET(KX_LPRC_STREAM_ENCODE_PROP, encode_type, 1088);

struct KX_LPRC_ENCODE_PROP {
    int32_t encode_stream_default;
    KX_LPRC_PROP_CHOICE encode_stream[5];
    KX_LPRC_STREAM_ENCODE_PROP streams[5];
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_ENCODE_PROP) == 6524, "KX_LPRC_ENCODE_PROP size");
KX_ASSERT_OFFSET(KX_LPRC_ENCODE_PROP, encode_stream_default, 0);
KX_ASSERT_OFFSET(KX_LPRC_ENCODE_PROP, encode_stream, 4);
KX_ASSERT_OFFSET(KX_LPRC_ENCODE_PROP, streams, 184);

struct KX_LPRC_LED_PROP {
    KX_LPRC_PROP_CHOICE led_level[10];
    KX_LPRC_PROP_CHOICE led_mode[5];
};
KX_STATIC_ASSERT(sizeof(struct KX_LPRC_LED_PROP) == 540, "KX_LPRC_LED_PROP size");
KX_ASSERT_OFFSET(KX_LPRC_LED_PROP, led_level, 0);
KX_ASSERT_OFFSET(KX_LPRC_LED_PROP, led_mode, 360);

struct KX_DEVICE_CAPACITY {
    int32_t e4g_num;
    int32_t fan_num;
    int32_t img_reset_num;
    int32_t io_in_num;
    int32_t io_out_num;
    int32_t key_reset_num;
    int32_t led_num;
    int32_t moto_num;
    int32_t ttl_num;
    int32_t tty_num;
};
KX_STATIC_ASSERT(sizeof(struct KX_DEVICE_CAPACITY) == 40, "KX_DEVICE_CAPACITY size");
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, e4g_num, 0);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, fan_num, 4);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, img_reset_num, 8);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, io_in_num, 12);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, io_out_num, 16);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, key_reset_num, 20);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, led_num, 24);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, moto_num, 28);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, ttl_num, 32);
KX_ASSERT_OFFSET(KX_DEVICE_CAPACITY, tty_num, 36);

struct KX_FACE_DEVICE_CAPACITY {
    int32_t cam_sup_drawrect;
    int32_t wifi;
    int32_t e4g;
    int32_t yelt;
    int32_t io_alarm;
    int32_t move_detect;
    int32_t io_out_num;
    int32_t io_in_num;
    int32_t ttl_num;
    int32_t rs485_num;
    int32_t rs232_num;
};
KX_STATIC_ASSERT(sizeof(struct KX_FACE_DEVICE_CAPACITY) == 44, "KX_FACE_DEVICE_CAPACITY size");
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, cam_sup_drawrect, 0);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, wifi, 4);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, e4g, 8);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, yelt, 12);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, io_alarm, 16);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, move_detect, 20);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, io_out_num, 24);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, io_in_num, 28);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, ttl_num, 32);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, rs485_num, 36);
KX_ASSERT_OFFSET(KX_FACE_DEVICE_CAPACITY, rs232_num, 40);

struct KX_CHECK_CLEAN_PARAM {
    int32_t enable; /* 0 off, anything else on */
    int32_t clean_time;
    int32_t clean_timeout;
};
KX_STATIC_ASSERT(sizeof(struct KX_CHECK_CLEAN_PARAM) == 12, "KX_CHECK_CLEAN_PARAM size");
KX_ASSERT_OFFSET(KX_CHECK_CLEAN_PARAM, enable, 0);
KX_ASSERT_OFFSET(KX_CHECK_CLEAN_PARAM, clean_time, 4);
KX_ASSERT_OFFSET(KX_CHECK_CLEAN_PARAM, clean_timeout, 8);

/* Code 1005: the language file of a language into the caller's text buffer. */
typedef struct KX_LANGUAGE_CONTENT_PARAM {
    char language[32];
    char* buffer;
    int32_t length;
} KX_LANGUAGE_CONTENT_PARAM;
KX_STATIC_ASSERT(sizeof(KX_LANGUAGE_CONTENT_PARAM) == 48, "KX_LANGUAGE_CONTENT_PARAM size");
KX_ASSERT_OFFSET(KX_LANGUAGE_CONTENT_PARAM, language, 0);
KX_ASSERT_OFFSET(KX_LANGUAGE_CONTENT_PARAM, buffer, 32);
KX_ASSERT_OFFSET(KX_LANGUAGE_CONTENT_PARAM, length, 40);

KX_API int KxLPRClient_RGet_Encode_Param(long handle, int stream, KX_LPRC_R_ENCODE_PARAM* param);
KX_API int KxLPRClient_RSet_Encode_Param(long handle, int stream, KX_LPRC_R_ENCODE_PARAM* param);
KX_API int KxLPRClient_RGet_Encode_Param_Property(long handle,
                                                  KX_LPRC_R_ENCODE_PARAM_PROPERTY* property);
KX_API int KxLPRClient_RGet_Video_Param(long handle, KX_LPRC_R_VIDEO_PARAM* param);
KX_API int KxLPRClient_RSet_Video_Param(long handle, KX_LPRC_R_VIDEO_PARAM* param);
KX_API int KxLPRClient_XGet_RegistrationStatusParam(long handle, int* status);
KX_API int KxLPRClient_XSet_RegistrationParam(long handle, int request);
KX_API int KxLPRClient_XSet_ModelCheckStatus(long handle, int distance, float deltax,
                                             float error_ratio);
KX_API int KxLPRClient_XGet_ModelCheckStatus(long handle, int* status);
KX_API int KxLPRClient_XSet_ImgModePrm(long handle, int image_mode, int small_image,
                                       int deep_image);
KX_API int KxLPRClient_XGet_ImgModePrm(long handle, int* image_mode, int* small_image,
                                       int* deep_image);
KX_API int KxLPRClient_GetAlgResultParam(long handle, int* reco_dis);
KX_API int KxLPRClient_SetAlgResultParam(long handle, int reco_dis);
KX_API int KxLPRClient_GetLedCtrl(long handle, KX_LPRC_CTRL_PARAM* param);
KX_API int KxLPRClient_SetLedCtrl(long handle, KX_LPRC_CTRL_PARAM* param);
KX_API int KxLPRClient_XSet_OSDParam(long handle, KX_LPRC_OSD_Param* osd,
                                     KX_LPRC_REALTIME_SHOW_PARAM* show);
KX_API int KxLPRClient_XGet_OSDParam(long handle, KX_LPRC_OSD_Param* osd,
                                     KX_LPRC_REALTIME_SHOW_PARAM* show);
KX_API int KxLPRClient_SetUserOsdParam(long handle, KX_LPRC_USER_OSD_PARAM* param);
KX_API int KxLPRClient_GetUserOsdParam(long handle, KX_LPRC_USER_OSD_PARAM* param);
KX_API int KxLPRClient_SetUserOsdParamEx(long handle, KX_LPRC_USER_OSD_EX_PARAM* param);
KX_API int KxLPRClient_GetUserOsdParamEx(long handle, KX_LPRC_USER_OSD_EX_PARAM* param);
/* Configuration blocks by code: the buffer holds the code's record and size is
 * its exact size (code 1004: at least 6 bytes; 3010: at least 4). */
KX_API int KxLPRClient_GetCameraConfig(long handle, int code, void* reserved, void* buffer,
                                       int size);
KX_API int KxLPRClient_SetCameraConfig(long handle, int code, void* reserved, void* buffer,
                                       int size);

/* ==== End of camera configuration over JSON ================================ */

/* ==== RS-485 push configuration and parameter export ======================= */
/* The RS-485 push configuration is read and written by HTTP requests; export
 * and import are channel commands; KxLPRClient_SetParaExportCallBack sends
 * nothing. */

/* One pushed field: a key code (1 "enable" ... 21 "edian"; 0 or below: empty)
 * and its value. */
typedef struct KX_RS485_Item {
    int32_t key;
    int32_t value;
} KX_RS485_Item;
KX_STATIC_ASSERT(sizeof(KX_RS485_Item) == 8, "KX_RS485_Item size");
KX_ASSERT_OFFSET(KX_RS485_Item, key, 0);
KX_ASSERT_OFFSET(KX_RS485_Item, value, 4);

/* One voice entry: type 1 "in", 2 "out", 3 "na", 4 "iw"; 0 is not written.
 * Prefix and suffix may not hold '"', '\\', '&' or control bytes. */
typedef struct KX_RS485_Voice {
    int32_t type;
    int32_t remain;
    uint8_t inc_license;
    char prefix[36];
    char suffix[39];
} KX_RS485_Voice;
KX_STATIC_ASSERT(sizeof(KX_RS485_Voice) == 84, "KX_RS485_Voice size");
KX_ASSERT_OFFSET(KX_RS485_Voice, type, 0);
KX_ASSERT_OFFSET(KX_RS485_Voice, remain, 4);
KX_ASSERT_OFFSET(KX_RS485_Voice, inc_license, 8);
KX_ASSERT_OFFSET(KX_RS485_Voice, prefix, 9);
KX_ASSERT_OFFSET(KX_RS485_Voice, suffix, 45);

/* header and end are hexadecimal texts, NUL-terminated when shorter than 64. */
struct KX_RS485_Config {
    KX_RS485_Item items[22];
    KX_RS485_Voice voice[4];
    char header[64];
    char end[64];
    uint8_t has_voice;
};
KX_STATIC_ASSERT(offsetof(struct KX_RS485_Config, voice) == 176, "KX_RS485_Config.voice");
KX_STATIC_ASSERT(offsetof(struct KX_RS485_Config, header) == 512, "KX_RS485_Config.header");
KX_STATIC_ASSERT(offsetof(struct KX_RS485_Config, has_voice) == 640, "KX_RS485_Config.has_voice");
KX_STATIC_ASSERT(sizeof(KX_RS485_Config) == 644, "KX_RS485_Config size");
KX_ASSERT_OFFSET(KX_RS485_Config, items, 0);
KX_ASSERT_OFFSET(KX_RS485_Config, end, 576);

KX_API int KxLPRClient_GetRS485PushConfig(long handle, KX_RS485_Config* config);
KX_API int KxLPRClient_SetRS485PushConfig(long handle, KX_RS485_Config* config);
/* The exported parameters arrive later, chunk by chunk, at the export callback,
 * which runs on the library's network thread and must not block: a call made
 * from it that waits for a channel reply fails at once, but an HTTP request
 * (up to 6 s) holds the thread, and every device with it, until it ends. */
KX_API int KxLPRClient_ParaExport(long handle, int level, const char* text, const char* password);
/* parameters: exactly one JSON value. */
KX_API int KxLPRClient_ParaImport(long handle, int level, const char* text, const char* password,
                                  const char* parameters, int length);
KX_API int KxLPRClient_SetParaExportCallBack(long handle, ParaExportCallBack callback, void* user);

/* ==== End of RS-485 push configuration and parameter export ================ */
/* ==== Maintenance and storage ============================================== */
/* Channel commands: KxLPRClient_GetHwBoardVersion, KxLPRClient_GetHwBoardType,
 * KxLPRClient_SetUserDefaultCfg, KxLPRClient_SetOfflineCheck and
 * KxLPRClient_CancelOfflineCheck (which awaits no answer). All other calls here
 * are HTTP requests, but for KxLPRClient_GetUpdateState,
 * KxLPRClient_StopUpdate and KxLPRClient_GetUpdateProgress, which send
 * nothing. The firmware upload runs on a thread of its own (the transfer may
 * take up to 180 s): KxLPRClient_Update returns once it has started, -1 while
 * one runs; the state and progress calls poll it. */

/* The two halves of the device serial number. */
struct KX_DEV_SERIAL_NUM {
    uint32_t serialHigh;
    uint32_t serialLow;
};
KX_STATIC_ASSERT(sizeof(KX_DEV_SERIAL_NUM) == 8, "KX_DEV_SERIAL_NUM size");
KX_ASSERT_OFFSET(KX_DEV_SERIAL_NUM, serialHigh, 0);
KX_ASSERT_OFFSET(KX_DEV_SERIAL_NUM, serialLow, 4);

/* Centre-server settings. Texts travel as bytes and cannot hold ':'. */
struct KX_LPRC_CENTER_SERVER_NET {
    char host[200];
    uint16_t port;
    uint8_t flag;
    uint16_t param1;
    uint16_t param2;
};
KX_STATIC_ASSERT(sizeof(KX_LPRC_CENTER_SERVER_NET) == 208, "KX_LPRC_CENTER_SERVER_NET size");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_NET, port) == 200, "center server port");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_NET, flag) == 202, "center server flag");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_NET, param1) == 204, "center server param1");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_NET, param2) == 206, "center server param2");
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_NET, host, 0);

struct KX_LPRC_CENTER_SERVER_PLATE {
    char text[1000];
    uint8_t flag;
    uint8_t param;
    uint8_t flag2;
    uint8_t flag3;
};
KX_STATIC_ASSERT(sizeof(KX_LPRC_CENTER_SERVER_PLATE) == 1004, "KX_LPRC_CENTER_SERVER_PLATE size");
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_PLATE, text, 0);
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_PLATE, flag, 1000);
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_PLATE, param, 1001);
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_PLATE, flag2, 1002);
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_PLATE, flag3, 1003);

/* A switch and one word (no blanks). */
#define KX_LPRC_CENTER_SERVER_WORD 127
struct KX_LPRC_CENTER_SERVER_DEVICE_REG {
    uint8_t flag;
    char text[KX_LPRC_CENTER_SERVER_WORD];
};
struct KX_LPRC_CENTER_SERVER_GIONIN {
    uint8_t flag;
    char text[KX_LPRC_CENTER_SERVER_WORD];
};
struct KX_LPRC_CENTER_SERVER_SERIAL {
    uint8_t flag;
    char text[KX_LPRC_CENTER_SERVER_WORD];
};
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_DEVICE_REG, text) == 1, "device reg text");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_GIONIN, text) == 1, "gioin text");
KX_STATIC_ASSERT(offsetof(KX_LPRC_CENTER_SERVER_SERIAL, text) == 1, "serial text");
KX_STATIC_ASSERT(sizeof(KX_LPRC_CENTER_SERVER_DEVICE_REG) == 128,
                 "KX_LPRC_CENTER_SERVER_DEVICE_REG size");
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_DEVICE_REG, flag, 0);
KX_STATIC_ASSERT(sizeof(KX_LPRC_CENTER_SERVER_GIONIN) == 128, "KX_LPRC_CENTER_SERVER_GIONIN size");
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_GIONIN, flag, 0);
KX_STATIC_ASSERT(sizeof(KX_LPRC_CENTER_SERVER_SERIAL) == 128, "KX_LPRC_CENTER_SERVER_SERIAL size");
KX_ASSERT_OFFSET(KX_LPRC_CENTER_SERVER_SERIAL, flag, 0);

/* The camera's storage devices with their partitions. */
typedef struct KX_STORAGE_PARTITION_INFO {
    int32_t info[5];
} KX_STORAGE_PARTITION_INFO;
KX_STATIC_ASSERT(sizeof(KX_STORAGE_PARTITION_INFO) == 20, "KX_STORAGE_PARTITION_INFO size");
KX_ASSERT_OFFSET(KX_STORAGE_PARTITION_INFO, info, 0);

typedef struct KX_STORAGE_DEVICE_INFO {
    char name[32];
    int32_t info1;
    int32_t info2;
    int32_t part_num;
    KX_STORAGE_PARTITION_INFO part[4];
} KX_STORAGE_DEVICE_INFO;

struct KX_STORAGE_DEVICES_INFO {
    int32_t dev_num;
    KX_STORAGE_DEVICE_INFO dev[4];
};
KX_STATIC_ASSERT(sizeof(KX_STORAGE_DEVICE_INFO) == 124, "KX_STORAGE_DEVICE_INFO size");
KX_STATIC_ASSERT(offsetof(KX_STORAGE_DEVICE_INFO, part_num) == 40, "storage part_num offset");
KX_STATIC_ASSERT(sizeof(KX_STORAGE_DEVICES_INFO) == 500, "KX_STORAGE_DEVICES_INFO size");
KX_STATIC_ASSERT(offsetof(KX_STORAGE_DEVICES_INFO, dev) == 4, "storage first device offset");
KX_ASSERT_OFFSET(KX_STORAGE_DEVICE_INFO, name, 0);
KX_ASSERT_OFFSET(KX_STORAGE_DEVICE_INFO, info1, 32);
KX_ASSERT_OFFSET(KX_STORAGE_DEVICE_INFO, info2, 36);
KX_ASSERT_OFFSET(KX_STORAGE_DEVICE_INFO, part, 44);
KX_ASSERT_OFFSET(KX_STORAGE_DEVICES_INFO, dev_num, 0);

/* Identity, versions, clock. 0, or -1. */
KX_API int KxLPRClient_GetDateTime(long handle, KX_DATE_TIME_INFO* time);
KX_API int KxLPRClient_SetDateTime(long handle, KX_DATE_TIME_INFO* time);
KX_API int KxLPRClient_GetRemoteSoftWareVersion(long handle, int* part1, int* part2, int* part3,
                                                int* part4);
/* mac and serial hold at least 18 bytes each. */
KX_API int KxLPRClient_GetHwInfo(long handle, int* state, char* mac, char* serial, int* value,
                                 _KX_FS_INFO_EX* info);
/* identity: at least 8 bytes (7 binary bytes are written); model: at least 32. */
KX_API int KxLPRClient_GetOEMInfo(long handle, char* identity, int identity_size, char* model,
                                  int model_size);
KX_API int KxLPRClient_GetHwBoardVersion(long handle, int* version, long long* extra_size);
KX_API int KxLPRClient_GetSystemVersion(long handle, char* buffer, unsigned int size);
KX_API int KxLPRClient_GetHwBoardType(long handle, int* type);
KX_API int KxLPRClient_GetSerialNumber(long handle, KX_DEV_SERIAL_NUM* serial);

/* Reboot, network, defaults, log. RebootDVR works on a session whose link is down. */
KX_API int KxLPRClient_RebootDVR(long handle);
KX_API int KxLPRClient_GetNetConfig(long handle, KX_LPRC_NETCFG* config);
KX_API int KxLPRClient_SetNetConfig(long handle, KX_LPRC_NETCFG* config);
KX_API int KxLPRClient_RestoreConfig(long handle);
KX_API int KxLPRClient_RestoreConfigPartly(long handle);
KX_API int KxLPRClient_SetUserDefaultCfg(long handle);
/* type 0 only; *size: in the buffer's size, out the bytes copied (no NUL). */
KX_API int KxLPRClient_GetLog(long handle, int type, char* buffer, unsigned int* size);

/* Firmware upload; these four work on a session whose link is down. GetUpdateState:
 * 0 none, 1 accepted, 2 uploading, 3 sent and awaiting the answer, 4 transfer
 * failed, -1 refused or stopped. GetUpdateProgress: 0 to 100. */
KX_API int KxLPRClient_Update(long handle, char* file);
KX_API int KxLPRClient_GetUpdateState(long handle);
KX_API int KxLPRClient_StopUpdate(long handle);
KX_API int KxLPRClient_GetUpdateProgress(long handle);

/* White-list matching options of the camera, the offline check. */
KX_API int KxLPRClient_SetWLCheckMethod(long handle, int method);
KX_API int KxLPRClient_GetWLCheckMethod(long handle, int* method);
KX_API int KxLPRClient_SetWLFuzzy(long handle, int type, int length, bool ignore_cc);
KX_API int KxLPRClient_GetWLFuzzy(long handle, int* type, int* length, bool* ignore_cc);
KX_API int KxLPRClient_SetOfflineCheck(long handle);
KX_API int KxLPRClient_CancelOfflineCheck(long handle);

/* Centre-server settings; backup hosts are separated by ';'. */
KX_API int KxLPRClient_SetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param);
KX_API int KxLPRClient_GetCenterServerNet(long handle, KX_LPRC_CENTER_SERVER_NET* param);
KX_API int KxLPRClient_SetCenterServerDeviceReg(long handle,
                                                KX_LPRC_CENTER_SERVER_DEVICE_REG* param);
KX_API int KxLPRClient_GetCenterServerDeviceReg(long handle,
                                                KX_LPRC_CENTER_SERVER_DEVICE_REG* param);
KX_API int KxLPRClient_SetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param);
KX_API int KxLPRClient_GetCenterServerPlate(long handle, KX_LPRC_CENTER_SERVER_PLATE* param);
KX_API int KxLPRClient_SetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param);
KX_API int KxLPRClient_GetCenterServerGionin(long handle, KX_LPRC_CENTER_SERVER_GIONIN* param);
KX_API int KxLPRClient_SetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param);
KX_API int KxLPRClient_GetCenterServerSerial(long handle, KX_LPRC_CENTER_SERVER_SERIAL* param);
KX_API int KxLPRClient_SetCenterServerHostBak(long handle, char* hosts);
/* hosts must hold 256 bytes. */
KX_API int KxLPRClient_GetCenterServerHostBak(long handle, char* hosts);

/* Storage devices, user-defined text, user data (1 to 128 bytes). */
KX_API int KxLPRClient_GetStorageDeviceInfo(long handle, KX_STORAGE_DEVICES_INFO* info);
/* Formats the first storage device listed. */
KX_API int KxLPRClient_SDFormat(long handle);
KX_API int KxLPRClient_GetUserDefinedConfig(long handle, char* buffer, int size);
KX_API int KxLPRClient_SetUserDefinedConfig(long handle, char* text);
KX_API int KxLPRClient_WriteUserData(long handle, const unsigned char* data, unsigned int length);
/* The number of bytes read (up to the first zero byte), or -1; size >= 128. */
KX_API int KxLPRClient_ReadUserData(long handle, unsigned char* buffer, unsigned int size);

/* ==== End of maintenance and storage ======================================= */

/* ==== Parking-guidance settings: video, OSD, snapshot, push server, heartbeat,
 * TCP server, beacon, LED colours, external device, control mode; operations
 * without a session and the device search ==================================== */
/* HTTP requests on the session as above, or without one to ip:80 (one request
 * each). RootSetDeviceIp and the open-light calls send one multicast datagram
 * and wait for nothing; the searches listen for timeout_ms. */

/* The snapshot overlay: 172 bytes. */
typedef struct KX_OSD_CFG {
    uint32_t date_enable;
    uint32_t dateformat;
    uint32_t datepositionX;
    uint32_t datepositionY;
    uint32_t time_enable;
    uint32_t timeformat;
    uint32_t timepositionX;
    uint32_t timepositionY;
    uint32_t text_enable;
    uint32_t textpositionX;
    uint32_t textpositionY;
    char textbuf[128]; /* GB2312, terminated within the field */
} KX_OSD_CFG;
KX_STATIC_ASSERT(sizeof(KX_OSD_CFG) == 172, "KX_OSD_CFG size");
KX_STATIC_ASSERT(offsetof(KX_OSD_CFG, textbuf) == 44, "KX_OSD_CFG.textbuf");
KX_ASSERT_OFFSET(KX_OSD_CFG, date_enable, 0);
KX_ASSERT_OFFSET(KX_OSD_CFG, dateformat, 4);
KX_ASSERT_OFFSET(KX_OSD_CFG, datepositionX, 8);
KX_ASSERT_OFFSET(KX_OSD_CFG, datepositionY, 12);
KX_ASSERT_OFFSET(KX_OSD_CFG, time_enable, 16);
KX_ASSERT_OFFSET(KX_OSD_CFG, timeformat, 20);
KX_ASSERT_OFFSET(KX_OSD_CFG, timepositionX, 24);
KX_ASSERT_OFFSET(KX_OSD_CFG, timepositionY, 28);
KX_ASSERT_OFFSET(KX_OSD_CFG, text_enable, 32);
KX_ASSERT_OFFSET(KX_OSD_CFG, textpositionX, 36);
KX_ASSERT_OFFSET(KX_OSD_CFG, textpositionY, 40);

/* Picture tuning: 24 bytes; each 0..100, max_gain 0..150. */
typedef struct KX_VIDEO_PARAMETER {
    uint32_t brightness;
    uint32_t contrast;
    uint32_t saturation;
    uint32_t hue;
    uint32_t max_expose;
    uint32_t max_gain;
} KX_VIDEO_PARAMETER;
KX_STATIC_ASSERT(sizeof(KX_VIDEO_PARAMETER) == 24, "KX_VIDEO_PARAMETER size");
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, brightness, 0);
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, contrast, 4);
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, saturation, 8);
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, hue, 12);
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, max_expose, 16);
KX_ASSERT_OFFSET(KX_VIDEO_PARAMETER, max_gain, 20);

/* Version texts, 32 bytes each: a text of 32 bytes or more fills its field
 * without a terminator. */
typedef struct KX_DEVICE_VERSION {
    char software_version[32];
    char pexo_version[32];
    char alg_version[32];
    char serial_no[32];
    char mac[32];
    char hardware_version[32];
} KX_DEVICE_VERSION;
KX_STATIC_ASSERT(sizeof(KX_DEVICE_VERSION) == 192, "KX_DEVICE_VERSION size");
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, software_version, 0);
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, pexo_version, 32);
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, alg_version, 64);
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, serial_no, 96);
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, mac, 128);
KX_ASSERT_OFFSET(KX_DEVICE_VERSION, hardware_version, 160);

/* The push server: 252 bytes. A read copies the texts over the start of their
 * fields without a terminator: clear the record before reading. */
typedef struct KX_HTTP_SERVER_PARAMETER {
    char server_addr[32]; /* dotted IPv4 */
    uint32_t port;
    uint32_t timeout;           /* 1..3 */
    uint32_t push_enable;       /* 0..1 */
    uint32_t bigimage_enable;   /* 0..1 */
    uint32_t smallimage_enable; /* 0..1 */
    char push_addr[200];        /* not empty */
} KX_HTTP_SERVER_PARAMETER;
KX_STATIC_ASSERT(sizeof(KX_HTTP_SERVER_PARAMETER) == 252, "KX_HTTP_SERVER_PARAMETER size");
KX_STATIC_ASSERT(offsetof(KX_HTTP_SERVER_PARAMETER, push_addr) == 52,
                 "KX_HTTP_SERVER_PARAMETER.push_addr");
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, server_addr, 0);
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, port, 32);
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, timeout, 36);
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, push_enable, 40);
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, bigimage_enable, 44);
KX_ASSERT_OFFSET(KX_HTTP_SERVER_PARAMETER, smallimage_enable, 48);

/* Plate repeat of the HTTP push: 4 bytes. */
typedef struct KX_HTTP_PLATE_REPEAT_CFG {
    int16_t enable;     /* 0..1 */
    int16_t RepeatTime; /* 60..600 */
} KX_HTTP_PLATE_REPEAT_CFG;
KX_STATIC_ASSERT(sizeof(KX_HTTP_PLATE_REPEAT_CFG) == 4, "KX_HTTP_PLATE_REPEAT_CFG size");
KX_ASSERT_OFFSET(KX_HTTP_PLATE_REPEAT_CFG, enable, 0);
KX_ASSERT_OFFSET(KX_HTTP_PLATE_REPEAT_CFG, RepeatTime, 2);

/* The HTTP heartbeat: 208 bytes. A read copies push_addr over the start of its
 * field without a terminator. */
typedef struct KX_HTTP_HEART_BEAT_CFG {
    uint32_t type; /* 0..2 */
    int16_t cycle; /* 30..120 */
    char push_addr[200];
} KX_HTTP_HEART_BEAT_CFG;
KX_STATIC_ASSERT(sizeof(KX_HTTP_HEART_BEAT_CFG) == 208, "KX_HTTP_HEART_BEAT_CFG size");
KX_STATIC_ASSERT(offsetof(KX_HTTP_HEART_BEAT_CFG, push_addr) == 6,
                 "KX_HTTP_HEART_BEAT_CFG.push_addr");
KX_ASSERT_OFFSET(KX_HTTP_HEART_BEAT_CFG, type, 0);
KX_ASSERT_OFFSET(KX_HTTP_HEART_BEAT_CFG, cycle, 4);

/* The TCP server: 40 bytes. A read copies server_ip over the start of its field
 * without a terminator. */
typedef struct KX_TCP_SERVER_CFG {
    uint32_t connect_enable; /* 0..1 */
    char server_ip[32];      /* dotted IPv4 */
    uint32_t server_port;
} KX_TCP_SERVER_CFG;
KX_STATIC_ASSERT(sizeof(KX_TCP_SERVER_CFG) == 40, "KX_TCP_SERVER_CFG size");
KX_ASSERT_OFFSET(KX_TCP_SERVER_CFG, connect_enable, 0);
KX_ASSERT_OFFSET(KX_TCP_SERVER_CFG, server_ip, 4);
KX_ASSERT_OFFSET(KX_TCP_SERVER_CFG, server_port, 36);

/* A time server: 136 bytes (no export reads or writes it yet). */
typedef struct KX_NTP_SERVER_CFG {
    char server[128];
    int32_t enable;
    int32_t interval;
} KX_NTP_SERVER_CFG;
KX_STATIC_ASSERT(sizeof(KX_NTP_SERVER_CFG) == 136, "KX_NTP_SERVER_CFG size");
KX_ASSERT_OFFSET(KX_NTP_SERVER_CFG, server, 0);
KX_ASSERT_OFFSET(KX_NTP_SERVER_CFG, enable, 128);
KX_ASSERT_OFFSET(KX_NTP_SERVER_CFG, interval, 132);

/* Result and serial delivery registrations (no export uses them yet). */
typedef struct KX_HTTP_REG_PLATE_CFG {
    char ip[32];
    int32_t s_id;
    int32_t port;
    int32_t enable;
    int32_t timeout;
    char res_addr[200];
} KX_HTTP_REG_PLATE_CFG;
KX_STATIC_ASSERT(offsetof(KX_HTTP_REG_PLATE_CFG, res_addr) == 48, "KX_HTTP_REG_PLATE_CFG.res_addr");
KX_STATIC_ASSERT(sizeof(KX_HTTP_REG_PLATE_CFG) == 248, "KX_HTTP_REG_PLATE_CFG size");
KX_ASSERT_OFFSET(KX_HTTP_REG_PLATE_CFG, ip, 0);
KX_ASSERT_OFFSET(KX_HTTP_REG_PLATE_CFG, s_id, 32);
KX_ASSERT_OFFSET(KX_HTTP_REG_PLATE_CFG, port, 36);
KX_ASSERT_OFFSET(KX_HTTP_REG_PLATE_CFG, enable, 40);
KX_ASSERT_OFFSET(KX_HTTP_REG_PLATE_CFG, timeout, 44);

typedef struct KX_HTTP_REG_SERIAL_CFG {
    char ip[32];
    int32_t s_id;
    int32_t port;
    int32_t enable;
    int32_t timeout;
    char rs_addr[200];
} KX_HTTP_REG_SERIAL_CFG;
KX_STATIC_ASSERT(offsetof(KX_HTTP_REG_SERIAL_CFG, rs_addr) == 48, "KX_HTTP_REG_SERIAL_CFG.rs_addr");
KX_STATIC_ASSERT(sizeof(KX_HTTP_REG_SERIAL_CFG) == 248, "KX_HTTP_REG_SERIAL_CFG size");
KX_ASSERT_OFFSET(KX_HTTP_REG_SERIAL_CFG, ip, 0);
KX_ASSERT_OFFSET(KX_HTTP_REG_SERIAL_CFG, s_id, 32);
KX_ASSERT_OFFSET(KX_HTTP_REG_SERIAL_CFG, port, 36);
KX_ASSERT_OFFSET(KX_HTTP_REG_SERIAL_CFG, enable, 40);
KX_ASSERT_OFFSET(KX_HTTP_REG_SERIAL_CFG, timeout, 44);

/* The Bluetooth beacon: 132 bytes. major and minor are held most significant
 * byte first. */
typedef struct KX_IBC_PARAMETER {
    char uuid[128]; /* 8-4-4-4-12 hexadecimal digits, terminated */
    uint16_t major;
    uint16_t minor;
} KX_IBC_PARAMETER;
KX_STATIC_ASSERT(sizeof(KX_IBC_PARAMETER) == 132, "KX_IBC_PARAMETER size");
KX_ASSERT_OFFSET(KX_IBC_PARAMETER, uuid, 0);
KX_ASSERT_OFFSET(KX_IBC_PARAMETER, major, 128);
KX_ASSERT_OFFSET(KX_IBC_PARAMETER, minor, 130);

/* LED colours of free and occupied spaces: 6 bytes. */
typedef struct KX_PARKING_COLOR_CFG {
    uint16_t externalcontrol_enable; /* 0..1 */
    uint16_t parkingfreeledcolor;    /* 0..3 */
    uint16_t parkingoccupyledcolor;  /* 0..3 */
} KX_PARKING_COLOR_CFG;
KX_STATIC_ASSERT(sizeof(KX_PARKING_COLOR_CFG) == 6, "KX_PARKING_COLOR_CFG size");
KX_ASSERT_OFFSET(KX_PARKING_COLOR_CFG, externalcontrol_enable, 0);
KX_ASSERT_OFFSET(KX_PARKING_COLOR_CFG, parkingfreeledcolor, 2);
KX_ASSERT_OFFSET(KX_PARKING_COLOR_CFG, parkingoccupyledcolor, 4);

/* The external device: 34 bytes. */
typedef struct KX_PARKING_EXT_DEVICE_CFG {
    uint16_t ext_device_enable; /* 0..1 */
    char ext_device_ip[32];     /* dotted IPv4, terminated within the field */
} KX_PARKING_EXT_DEVICE_CFG;
KX_STATIC_ASSERT(sizeof(KX_PARKING_EXT_DEVICE_CFG) == 34, "KX_PARKING_EXT_DEVICE_CFG size");
KX_ASSERT_OFFSET(KX_PARKING_EXT_DEVICE_CFG, ext_device_enable, 0);
KX_ASSERT_OFFSET(KX_PARKING_EXT_DEVICE_CFG, ext_device_ip, 2);

/* Space counts read without a session: 40 bytes. */
typedef struct KX_PARKING_STATUS {
    int32_t totle;
    int32_t free;
    int32_t n_totles;
    int32_t n_frees;
    int32_t l_totles;
    int32_t l_frees;
    int32_t r_totles;
    int32_t r_frees;
    int32_t reserved_totles; /* always 0 */
    int32_t reserved_frees;  /* always 0 */
} KX_PARKING_STATUS;
KX_STATIC_ASSERT(sizeof(KX_PARKING_STATUS) == 40, "KX_PARKING_STATUS size");
KX_ASSERT_OFFSET(KX_PARKING_STATUS, totle, 0);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, free, 4);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, n_totles, 8);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, n_frees, 12);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, l_totles, 16);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, l_frees, 20);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, r_totles, 24);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, r_frees, 28);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, reserved_totles, 32);
KX_ASSERT_OFFSET(KX_PARKING_STATUS, reserved_frees, 36);

/* One related device: 34 bytes. */
typedef struct KX_DEVICE_DST_NODE {
    char dst_ip[32]; /* dotted IPv4, terminated within the field */
    uint8_t reserved[2];
} KX_DEVICE_DST_NODE;
KX_STATIC_ASSERT(sizeof(KX_DEVICE_DST_NODE) == 34, "KX_DEVICE_DST_NODE size");
KX_ASSERT_OFFSET(KX_DEVICE_DST_NODE, dst_ip, 0);
KX_ASSERT_OFFSET(KX_DEVICE_DST_NODE, reserved, 32);

/* New addresses for devices: 128 bytes; ip and gateway in one subnet under
 * netmask. */
typedef struct KX_IP_CONFIG_PARAMTER {
    char reserved[32];
    char ip[32];
    char gateway[32];
    char netmask[32];
} KX_IP_CONFIG_PARAMTER;
KX_STATIC_ASSERT(sizeof(KX_IP_CONFIG_PARAMTER) == 128, "KX_IP_CONFIG_PARAMTER size");
KX_ASSERT_OFFSET(KX_IP_CONFIG_PARAMTER, reserved, 0);
KX_ASSERT_OFFSET(KX_IP_CONFIG_PARAMTER, ip, 32);
KX_ASSERT_OFFSET(KX_IP_CONFIG_PARAMTER, gateway, 64);
KX_ASSERT_OFFSET(KX_IP_CONFIG_PARAMTER, netmask, 96);

/* A device filter: 128 bytes; each address empty or dotted IPv4. */
typedef struct KX_DEVICE_FILTER_CFG {
    char reserved[64];
    char first_ip[32];
    char second_ip[32];
} KX_DEVICE_FILTER_CFG;
KX_STATIC_ASSERT(sizeof(KX_DEVICE_FILTER_CFG) == 128, "KX_DEVICE_FILTER_CFG size");
KX_ASSERT_OFFSET(KX_DEVICE_FILTER_CFG, reserved, 0);
KX_ASSERT_OFFSET(KX_DEVICE_FILTER_CFG, first_ip, 64);
KX_ASSERT_OFFSET(KX_DEVICE_FILTER_CFG, second_ip, 96);

/* One device that answered a search: 432 bytes, texts terminated. */
typedef struct KX_DEVICE_RELATION {
    char device_ip[32]; /* the address the answer came from */
    char name[128];     /* GB2312 */
    char sn[64];
    char reserved[208];
} KX_DEVICE_RELATION;
KX_STATIC_ASSERT(sizeof(KX_DEVICE_RELATION) == 432, "KX_DEVICE_RELATION size");
KX_ASSERT_OFFSET(KX_DEVICE_RELATION, device_ip, 0);
KX_ASSERT_OFFSET(KX_DEVICE_RELATION, name, 32);
KX_ASSERT_OFFSET(KX_DEVICE_RELATION, sn, 160);
KX_ASSERT_OFFSET(KX_DEVICE_RELATION, reserved, 224);

typedef void (*DeviceRelationCallBack)(KX_DEVICE_RELATION* relation, void* user);

/* Session functions: 0, or -1 (unknown handle, closed session, a value out of
 * range, a failed exchange or a reply the device did not accept). */
KX_API int KxPGS_Sdk_SetOsdCfg(long handle, const KX_OSD_CFG* cfg);
KX_API int KxPGS_Sdk_GetOsdCfg(long handle, KX_OSD_CFG* cfg);
KX_API int KxPGS_Sdk_SetVideoParam(long handle, const KX_VIDEO_PARAMETER* param);
KX_API int KxPGS_Sdk_GetVideoParam(long handle, KX_VIDEO_PARAMETER* param);
KX_API int KxPGS_Sdk_GetDeviceVersion(long handle, KX_DEVICE_VERSION* version);
/* 10..100 in steps of 10. */
KX_API int KxPGS_Sdk_SetSnapImageQuality(long handle, int quality);
KX_API int KxPGS_Sdk_GetSnapImageQuality(long handle, int* quality);
KX_API int KxPGS_Sdk_SetSnapImageOverlayEnable(long handle, int osd, int area);
KX_API int KxPGS_Sdk_GetSnapImageOverlayEnable(long handle, int* osd, int* area);
KX_API int KxPGS_Sdk_SetDetectOnLineEnable(long handle, int enable);
KX_API int KxPGS_Sdk_GetDetectOnLineEnable(long handle, int* enable);
/* 0..3. */
KX_API int KxPGS_Sdk_SetSpecialSceneDisplay(long handle, int mode);
KX_API int KxPGS_Sdk_GetSpecialSceneDisplay(long handle, int* mode);
/* 0..1. */
KX_API int KxPGS_Sdk_SetSmallImageCapMode(long handle, int mode);
KX_API int KxPGS_Sdk_GetSmallImageCapMode(long handle, int* mode);

KX_API int KxPGS_Sdk_SetHttpParam(long handle, const KX_HTTP_SERVER_PARAMETER* param);
KX_API int KxPGS_Sdk_GetHttpParam(long handle, KX_HTTP_SERVER_PARAMETER* param);
KX_API int KxPGS_Sdk_SetHttpPlateRepeatCfg(long handle, const KX_HTTP_PLATE_REPEAT_CFG* cfg);
KX_API int KxPGS_Sdk_GetHttpPlateRepeatCfg(long handle, KX_HTTP_PLATE_REPEAT_CFG* cfg);
KX_API int KxPGS_Sdk_SetHttpHeartBeatCfg(long handle, const KX_HTTP_HEART_BEAT_CFG* cfg);
KX_API int KxPGS_Sdk_GetHttpHeartBeatCfg(long handle, KX_HTTP_HEART_BEAT_CFG* cfg);
KX_API int KxPGS_Sdk_SetTcpServerCfg(long handle, const KX_TCP_SERVER_CFG* cfg);
KX_API int KxPGS_Sdk_GetTcpServerCfg(long handle, KX_TCP_SERVER_CFG* cfg);
KX_API int KxPGS_Sdk_GetTcpServerConnectStatus(long handle, int* status);

KX_API int KxPGS_Sdk_SetIbcParamter(long handle, const KX_IBC_PARAMETER* param);
KX_API int KxPGS_Sdk_GetIbcParamter(long handle, KX_IBC_PARAMETER* param);
KX_API int KxPGS_Sdk_SetIbcBroper(long handle, int time);
KX_API int KxPGS_Sdk_GetIbcBroper(long handle, int* time);
KX_API int KxPGS_Sdk_SetIbcLaunchPower(long handle, int power);
KX_API int KxPGS_Sdk_GetIbcLaunchPower(long handle, int* power);
KX_API int KxPGS_Sdk_SetIbcTestPower(long handle, int power);
KX_API int KxPGS_Sdk_GetIbcTestPower(long handle, int* power);

KX_API int KxPGS_Sdk_SetParkingColorCfg(long handle, const KX_PARKING_COLOR_CFG* cfg);
KX_API int KxPGS_Sdk_GetParkingColorCfg(long handle, KX_PARKING_COLOR_CFG* cfg);
KX_API int KxPGS_Sdk_SetParkingExtDeviceCfg(long handle, const KX_PARKING_EXT_DEVICE_CFG* cfg);
KX_API int KxPGS_Sdk_GetParkingExtDeviceCfg(long handle, KX_PARKING_EXT_DEVICE_CFG* cfg);
/* 0..1. */
KX_API int KxPGS_Sdk_SetControlMode(long handle, int mode);
KX_API int KxPGS_Sdk_GetControlMode(long handle, int* mode);
/* 0..7. */
KX_API int KxPGS_Sdk_SetDeviceLightColor(long handle, int colour);

/* Without a session, to ip:80 (a dotted IPv4 address and nothing else). */
KX_API int KxPGS_Sdk_RootGetParkingStatus(const char* ip, KX_PARKING_STATUS* status);
KX_API int KxPGS_Sdk_RootSetPushAddr(const char* ip, const KX_HTTP_SERVER_PARAMETER* param);
/* 12 for an ip that is not an IPv4 address. */
KX_API int KxPGS_Sdk_RootSetDeviceDstNode(const char* ip, const KX_DEVICE_DST_NODE* nodes,
                                          unsigned int count);
KX_API int KxPGS_Sdk_RootGetDeviceDstNode(const char* ip, KX_DEVICE_DST_NODE* nodes,
                                          unsigned int count);
KX_API int KxPGS_Sdk_SetDeviceStatus(const char* ip, int frame_status);
/* By multicast to every device: 0 once the values pass their checks. */
KX_API int KxPGS_Sdk_RootSetDeviceIp(KX_IP_CONFIG_PARAMTER* entries, unsigned int count);
/* colour 0..4, value not 0. */
KX_API int KxPGS_Sdk_RootOpenLight(int colour, unsigned short value);
KX_API int KxPGS_Sdk_FilterOpenLight(int colour, unsigned short value,
                                     KX_DEVICE_FILTER_CFG* filter);
/* Listens for timeout_ms (at least 200), then calls the callback once per device
 * answer on the caller's thread before returning. */
KX_API int KxPGS_Sdk_SearchDevice(DeviceRelationCallBack callback, void* user,
                                  unsigned int timeout_ms);
KX_API int KxPGS_Sdk_SearchFilterDevice(DeviceRelationCallBack callback, void* user,
                                        unsigned int timeout_ms, KX_DEVICE_FILTER_CFG* filter);

/* ==== End of parking-guidance settings ====================================== */

#ifdef __cplusplus
}

/* These behave as the functions of their groups above. The notify setter,
 * under its C++ name as well: */
KX_API int SetCommonNotifyCallBack(CommonNotifyCallBack callback, void* user);

/* Face-camera SD card and video parameters (C++ names). */
KX_API int KxLPRClient_FaceFormatSd(long handle);
KX_API int KxLPRClient_GetFaceSDInfo(long handle, tagZR_FaceSDInfo* info);
KX_API int KxLPRClient_SetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param);
KX_API int KxLPRClient_GetFaceVideoParam(long handle, tagZR_FaceVideoDaynightParam* param);

/* A parking-guidance device's name (GB2312, at most length bytes, length
 * 1..32); exported under its C++ name, with an int handle. */
KX_API int KxPGS_Sdk_SetDeviceName(int handle, const char* name, unsigned int length);
#endif

#endif /* KXLPRSDK_H */
