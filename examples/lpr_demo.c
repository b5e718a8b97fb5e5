/* lpr_demo: opens one LPR camera, receives plate results with their pictures
 * and saves the pictures under ./demo-out/. Uses only KxLPRSDK.h.
 *
 *   lpr_demo [-a address] [-p http_port] [-t tcp_port] [-u user] [-n triggers] [-w seconds]
 *
 * Defaults: the simulated camera of `make demo` (127.0.0.1, HTTP 8080, TCP 8131,
 * user admin). The password comes from the environment variable
 * KX_DEMO_PASSWORD, so that it shows in no process list. With -n 0 the demo
 * forces no trigger and waits -w seconds for the camera's own results. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <iconv.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "KxLPRSDK.h"

#define OUT_DIR "demo-out"

/* What the plate callback shares with the main thread. */
struct demo_state {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int results;
    int pictures;
    int save_failures;
};

static struct demo_state g_state;

/* GB2312 (the camera's text) to UTF-8 (the terminal's). Falls back to the
 * ASCII bytes when the text does not convert. */
static void to_utf8(const char* gb, size_t length, char* out, size_t out_size) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    size_t i, o = 0;
    if (cd != (iconv_t)-1) {
        char* in = (char*)gb;
        char* dst = out;
        size_t in_left = length, out_left = out_size - 1;
        size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
        iconv_close(cd);
        if (r != (size_t)-1 && in_left == 0) {
            *dst = '\0';
            return;
        }
    }
    for (i = 0; i < length && o + 1 < out_size; ++i)
        out[o++] = ((unsigned char)gb[i] < 0x80) ? gb[i] : '?';
    out[o] = '\0';
}

/* Writes one JPEG picture; 0 on success. */
static int save_picture(const char* path, const KX_LPRC_IMAGE_INFO* image) {
    FILE* f;
    size_t written;
    f = fopen(path, "wb");
    if (f == NULL)
        return -1;
    written = fwrite(image->pBuffer, 1, image->uPitch, f);
    if (fclose(f) != 0 || written != image->uPitch)
        return -1;
    return 0;
}

/* An encoded picture (format 9) with bytes in it; raw pixels are not saved. */
static int has_jpeg(const KX_LPRC_IMAGE_INFO* image) {
    return image != NULL && image->pBuffer != NULL && image->uPitch > 0 && image->uPixelType == 9;
}

/* Runs on a library thread, one result at a time. The record and the
 * pictures are valid only during the call. */
static int on_plate(long handle, void* user, const ZR_PlateResult* plate, unsigned int count,
                    KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                    const KX_LPRC_IMAGE_INFO* clip) {
    struct demo_state* state = (struct demo_state*)user;
    char text[64], colour[32];
    char full_path[96] = "-", clip_path[96] = "-";
    unsigned full_size = has_jpeg(full) ? full->uPitch : 0;
    unsigned clip_size = has_jpeg(clip) ? clip->uPitch : 0;
    int pictures = 0, failures = 0;
    (void)handle;
    (void)count;

    to_utf8(plate->license, strnlen(plate->license, sizeof(plate->license)), text, sizeof(text));
    to_utf8(plate->color, strnlen(plate->color, sizeof(plate->color)), colour, sizeof(colour));
    if (full_size > 0) {
        snprintf(full_path, sizeof(full_path), OUT_DIR "/plate-%d-full.jpg", (int)plate->uId);
        if (save_picture(full_path, full) == 0)
            pictures++;
        else
            failures++;
    }
    if (clip_size > 0) {
        snprintf(clip_path, sizeof(clip_path), OUT_DIR "/plate-%d-clip.jpg", (int)plate->uId);
        if (save_picture(clip_path, clip) == 0)
            pictures++;
        else
            failures++;
    }
    printf(
        "result id %d plate %s colour %s type %d time %04d-%02d-%02d %02d:%02d:%02d "
        "full %u B %s clip %u B %s\n",
        (int)plate->uId, text, colour, (int)type, (int)plate->year, plate->month, plate->day,
        plate->hour, plate->min, plate->sec, full_size, full_path, clip_size, clip_path);
    fflush(stdout);

    pthread_mutex_lock(&state->lock);
    state->results++;
    state->pictures += pictures;
    state->save_failures += failures;
    pthread_cond_broadcast(&state->changed);
    pthread_mutex_unlock(&state->lock);
    return 0;
}

static void on_notice(long handle, void* user, KX_LPRC_COMMON_NOTIFY code, const char* detail) {
    (void)user;
    (void)detail;
    printf("notice: session %ld %s\n", handle,
           code == KX_LPRC_NOTIFY_CONNECTED      ? "connected"
           : code == KX_LPRC_NOTIFY_DISCONNECTED ? "disconnected"
                                                 : "?");
    fflush(stdout);
}

/* Waits until `target` results arrived or `seconds` passed (monotonic clock);
 * returns the count. */
static int wait_for_results(int target, int seconds) {
    struct timespec due;
    int n;
    clock_gettime(CLOCK_MONOTONIC, &due);
    due.tv_sec += seconds;
    pthread_mutex_lock(&g_state.lock);
    while (g_state.results < target) {
        if (pthread_cond_timedwait(&g_state.changed, &g_state.lock, &due) == ETIMEDOUT)
            break;
    }
    n = g_state.results;
    pthread_mutex_unlock(&g_state.lock);
    return n;
}

static int read_number(const char* text, long low, long high, long* out) {
    char* end = NULL;
    long v;
    errno = 0;
    v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return -1;
    *out = v;
    return 0;
}

static void usage(const char* program) {
    fprintf(stderr,
            "usage: %s [-a address] [-p http_port] [-t tcp_port] [-u user] [-n triggers] "
            "[-w seconds]\n"
            "The password is read from KX_DEMO_PASSWORD. Defaults: 127.0.0.1, 8080, 8131,\n"
            "admin, 3 triggers, 10 seconds of waiting for results.\n",
            program);
}

int main(int argc, char** argv) {
    const char* address = "127.0.0.1";
    const char* user = "admin";
    const char* password = getenv("KX_DEMO_PASSWORD");
    long http_port = 8080, tcp_port = 8131, triggers = 3, wait_seconds = 10, v;
    pthread_condattr_t attr;
    _KX_FS_INFO_EX info;
    char mac[24], serial[24];
    int state = 0, value = 0, i, received, expected, pictures, failures, status = 0;
    long handle;
    int opt;

    while ((opt = getopt(argc, argv, "a:p:t:u:n:w:h")) != -1) {
        switch (opt) {
            case 'a':
                address = optarg;
                break;
            case 'u':
                user = optarg;
                break;
            case 'p':
            case 't':
            case 'n':
            case 'w':
                if (read_number(optarg, opt == 'n' || opt == 'w' ? 0 : 1,
                                opt == 'n' ? 1000 : (opt == 'w' ? 3600 : 65535), &v) != 0) {
                    fprintf(stderr, "lpr_demo: bad value for -%c: %s\n", opt, optarg);
                    usage(argv[0]);
                    return 2;
                }
                if (opt == 'p')
                    http_port = v;
                else if (opt == 't')
                    tcp_port = v;
                else if (opt == 'n')
                    triggers = v;
                else
                    wait_seconds = v;
                break;
            default:
                usage(argv[0]);
                return opt == 'h' ? 0 : 2;
        }
    }
    if (password == NULL) {
        fprintf(stderr, "lpr_demo: set KX_DEMO_PASSWORD to the camera's password\n");
        usage(argv[0]);
        return 2;
    }
    if (mkdir(OUT_DIR, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "lpr_demo: cannot make ./" OUT_DIR "/: %s\n", strerror(errno));
        return 1;
    }

    pthread_mutex_init(&g_state.lock, NULL);
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&g_state.changed, &attr);
    pthread_condattr_destroy(&attr);

    if (KxLPRClient_Setup() != 0) {
        fprintf(stderr, "lpr_demo: the library did not start\n");
        return 1;
    }
    KXLPRClient_SetCommonNotifyCallBack(on_notice, NULL);

    /* The probe tells "no camera there" apart from "wrong account". */
    memset(&info, 0, sizeof(info));
    memset(mac, 0, sizeof(mac));
    memset(serial, 0, sizeof(serial));
    if (KxLPRClient_GetHwInfoEx(address, (unsigned short)http_port, &state, mac, serial, &value,
                                &info) != 0) {
        fprintf(stderr, "lpr_demo: cannot reach a camera at %s, HTTP port %ld\n", address,
                http_port);
        KxLPRClient_Cleanup();
        return 3;
    }
    printf("camera %s: MAC %s, serial %s, board type %d\n", address, mac, serial,
           (int)info.boardType);

    handle = tcp_port == 8131 ? KxLPRClient_Open(address, (unsigned short)http_port, user, password)
                              : KxLPRClient_OpenEx2(address, (unsigned short)http_port, user,
                                                    password, 0, (int)tcp_port);
    if (handle == 0) {
        fprintf(stderr,
                "lpr_demo: login to %s failed (wrong user or password, or the TCP channel on "
                "port %ld is closed)\n",
                address, tcp_port);
        KxLPRClient_Cleanup();
        return 4;
    }
    printf("opened %s as session %ld\n", address, handle);

    /* Image flag 1: results come with the scene and the plate close-up. */
    if (KxLPRClient_SetPlateInfoCallBack(handle, on_plate, &g_state, 1) != 0) {
        fprintf(stderr, "lpr_demo: the camera did not accept the result subscription\n");
        KxLPRClient_Close(handle);
        KxLPRClient_Cleanup();
        return 5;
    }

    expected = (int)triggers;
    for (i = 0; i < expected; ++i) {
        if (KxLPRClient_ForceTrigger(handle) != 0) {
            fprintf(stderr, "lpr_demo: trigger %d was refused\n", i + 1);
            status = 6;
            break;
        }
        /* One at a time, so that each line follows its trigger. */
        wait_for_results(i + 1, (int)wait_seconds);
    }
    if (expected == 0)
        wait_for_results(1000000, (int)wait_seconds);
    else
        wait_for_results(expected, (int)wait_seconds);

    /* Results still queued for a closed session are dropped. */
    KxLPRClient_Close(handle);
    KxLPRClient_Cleanup();

    pthread_mutex_lock(&g_state.lock);
    received = g_state.results;
    pictures = g_state.pictures;
    failures = g_state.save_failures;
    pthread_mutex_unlock(&g_state.lock);
    printf("summary: %d trigger(s), %d result(s), %d picture(s) saved in ./" OUT_DIR "/\n",
           expected, received, pictures);
    if (failures > 0) {
        fprintf(stderr, "lpr_demo: %d picture(s) could not be written\n", failures);
        status = status != 0 ? status : 7;
    }
    if (expected > 0 && received < expected) {
        fprintf(stderr, "lpr_demo: %d of %d result(s) did not arrive within %ld s\n",
                expected - received, expected, wait_seconds);
        status = status != 0 ? status : 8;
    }
    pthread_cond_destroy(&g_state.changed);
    pthread_mutex_destroy(&g_state.lock);
    return status;
}
