/* The main road as a C program would walk it, against the public header only:
 * start, open, query the session, watch plates, trigger, read a result with its
 * images, close, stop. The C++ side runs the fake camera between the steps. */
#include <stdatomic.h>
#include <string.h>

#include "KxLPRSDK.h"

/* Copy of the first result, kept so that it can be checked after the callback has returned.
   license has one byte more than the 16 that are copied, for the terminator. The pBuffer pointers
   inside full and clip are copied as they are, so the checks read the byte arrays instead. */
struct seen_plate {
    long handle;
    void* user;
    char license[17];
    unsigned int count;
    int type;
    KX_LPRC_IMAGE_INFO full;
    KX_LPRC_IMAGE_INFO clip;
    unsigned char full_bytes[64];
    unsigned char clip_bytes[64];
};

static struct seen_plate g_plate;
/* Also tells the test when g_plate is complete, since it is raised only after the copy. */
static atomic_int g_plates;
static atomic_int g_connected;
static atomic_int g_disconnected;
static atomic_long g_notice_handle;
static atomic_int g_bad_notice;
/* Only its address matters: on_notice() compares it with the user pointer it receives. */
static int g_user_tag;

static int on_plate(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                    KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                    const KX_LPRC_IMAGE_INFO* clip) {
    /* Later results are counted but not stored, so g_plate does not change while the test reads
       it. */
    if (atomic_load(&g_plates) == 0) {
        g_plate.handle = handle;
        g_plate.user = user;
        memcpy(g_plate.license, plate->license, 16);
        g_plate.license[16] = '\0';
        g_plate.count = count;
        g_plate.type = (int)type;
        if (full != NULL) {
            g_plate.full = *full;
            /* uPitch serves as the byte count of the image. One of more than 64 bytes is not
               copied, which leaves the array zero. */
            if (full->pBuffer != NULL && full->uPitch <= sizeof(g_plate.full_bytes))
                memcpy(g_plate.full_bytes, full->pBuffer, full->uPitch);
        }
        if (clip != NULL) {
            g_plate.clip = *clip;
            if (clip->pBuffer != NULL && clip->uPitch <= sizeof(g_plate.clip_bytes))
                memcpy(g_plate.clip_bytes, clip->pBuffer, clip->uPitch);
        }
    }
    /* Must stay last: a caller that sees the count at 1 may read g_plate at once. */
    atomic_fetch_add(&g_plates, 1);
    return 0;
}

static void on_notice(long handle, void* user, KX_LPRC_COMMON_NOTIFY code, const char* detail) {
    /* A notice must bring back the registered pointer and an empty, non-null detail. One bad
       notice sets the flag for good, and c_notice_handle() then answers -1. */
    if (user != &g_user_tag || detail == NULL || detail[0] != '\0')
        atomic_store(&g_bad_notice, 1);
    /* Stored before the counters go up, so a test that has seen a count also finds the handle. */
    atomic_store(&g_notice_handle, handle);
    if (code == KX_LPRC_NOTIFY_CONNECTED)
        atomic_fetch_add(&g_connected, 1);
    else if (code == KX_LPRC_NOTIFY_DISCONNECTED)
        atomic_fetch_add(&g_disconnected, 1);
    else
        atomic_store(&g_bad_notice, 1);
}

int c_start(void) {
    if (KxLPRClient_Setup() != 0)
        return -1;
    return KXLPRClient_SetCommonNotifyCallBack(on_notice, &g_user_tag);
}

long c_open(const char* address, unsigned short http_port, int tcp_port) {
    return KxLPRClient_OpenEx2(address, http_port, "admin", "123456", 0, tcp_port);
}

/* 0 when every query answers as it should, else the number of the failed check. */
int c_check_session(long handle, const char* address, const char* session_id) {
    /* 9 is neither answer, so the check passes only if the call really wrote 1. */
    char flag = 9;
    char buffer[64];
    size_t n = strlen(address);
    if (KxLPRClient_IsConnected(handle, &flag) != 0 || flag != 1)
        return 1;
    if (KxLPRClient_GetSesID(handle, buffer, (int)sizeof(buffer)) != 0 ||
        strcmp(buffer, session_id) != 0)
        return 2;
    memset(buffer, 'z', sizeof(buffer));
    if (KxLPRClient_GetDeviceIP(handle, buffer, (int)n) != -1 || buffer[0] != 'z')
        return 3;
    if (KxLPRClient_GetDeviceIP(handle, buffer, (int)n + 1) != 0 || strcmp(buffer, address) != 0)
        return 4;
    /* The refused call above must leave no error behind once the next call has succeeded. */
    if (KxLPRClient_GetLastError() != 0)
        return 5;
    if (KxLPRClient_ReloadDrawRules(handle) != 0)
        return 6;
    /* An unknown handle comes last, so its failure cannot disturb the error check above. */
    if (KxLPRClient_IsConnected(handle + 1000, &flag) != -1)
        return 7;
    return 0;
}

int c_watch_plates(long handle) {
    /* &g_plate goes in as the user pointer, and c_check_plate() expects it back. */
    return KxLPRClient_SetPlateInfoCallBack(handle, on_plate, &g_plate, 1);
}

int c_trigger(long handle) {
    return KxLPRClient_ForceTrigger(handle);
}

int c_trigger_ex(long handle) {
    return KxLPRClient_ForceTriggerEx(handle);
}

int c_plates_seen(void) {
    return atomic_load(&g_plates);
}

int c_connected_notices(void) {
    return atomic_load(&g_connected);
}

int c_disconnected_notices(void) {
    return atomic_load(&g_disconnected);
}

long c_notice_handle(void) {
    return atomic_load(&g_bad_notice) ? -1 : atomic_load(&g_notice_handle);
}

/* 0 when the first result matches, else the number of the failed check. */
int c_check_plate(long handle, const char* license, int type, const unsigned char* full,
                  unsigned int full_length, const unsigned char* clip, unsigned int clip_length) {
    if (g_plate.handle != handle || g_plate.user != &g_plate || g_plate.count != 1)
        return 1;
    if (strcmp(g_plate.license, license) != 0)
        return 2;
    if (g_plate.type != type)
        return 3;
    /* The length is compared first, so memcmp() runs only over the bytes that were delivered. The
       expected length must not exceed the 64 bytes of the array. */
    if (g_plate.full.uPixelType != 9 || g_plate.full.uPitch != full_length ||
        memcmp(g_plate.full_bytes, full, full_length) != 0)
        return 4;
    if (g_plate.clip.uPixelType != 9 || g_plate.clip.uPitch != clip_length ||
        memcmp(g_plate.clip_bytes, clip, clip_length) != 0)
        return 5;
    return 0;
}

int c_stop_watching(long handle) {
    return KxLPRClient_SetPlateInfoCallBack(handle, NULL, NULL, 0);
}

int c_close(long handle) {
    return KxLPRClient_Close(handle);
}

void c_stop(void) {
    /* Cleared first, so that notices raised during the shut-down have no callback to reach. */
    KXLPRClient_SetCommonNotifyCallBack(NULL, NULL);
    KxLPRClient_Cleanup();
}
