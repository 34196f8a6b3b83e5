/* For the start-up benchmark only, loaded into ruvelt with LD_PRELOAD: the
 * time from the launch to the first painted window.
 *
 * The launcher stores CLOCK_MONOTONIC in nanoseconds in FIRST_PAINT_T0 just
 * before it starts the program. Qt's xcb backing store hands a painted
 * window to the X server with an image put (shared memory or not) or a copy
 * from its pixmap, and then flushes the connection. At the first flush that
 * follows such a request, this library waits for the server's reply to one
 * more request (so the picture is on the screen), prints the milliseconds
 * since FIRST_PAINT_T0 and the process's CPU time so far (user and system)
 * on standard error as "first paint MS CPU_MS" and ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <xcb/xcb.h>

static int painted;

/* The library's own function. Qt loads the xcb libraries with its platform
 * plugin, out of reach of RTLD_NEXT, so they are asked for by name. */
static void *next_symbol(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen(library, RTLD_NOW);
    void *symbol = handle ? dlsym(handle, name) : NULL;
    if (!symbol) {
        fprintf(stderr, "first_paint: no %s in %s\n", name, library);
        _exit(3);
    }
    return symbol;
}

typedef xcb_void_cookie_t (*copy_area_fn)(xcb_connection_t *, xcb_drawable_t, xcb_drawable_t, xcb_gcontext_t,
                                          int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t);

xcb_void_cookie_t xcb_copy_area(xcb_connection_t *c, xcb_drawable_t src, xcb_drawable_t dst, xcb_gcontext_t gc,
                                int16_t sx, int16_t sy, int16_t dx, int16_t dy, uint16_t w, uint16_t h)
{
    static copy_area_fn real;
    if (!real)
        real = (copy_area_fn)next_symbol("libxcb.so.1", "xcb_copy_area");
    painted = 1;
    return real(c, src, dst, gc, sx, sy, dx, dy, w, h);
}

typedef xcb_void_cookie_t (*shm_put_image_fn)(xcb_connection_t *, xcb_drawable_t, xcb_gcontext_t, uint16_t,
                                              uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int16_t,
                                              int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t *c, xcb_drawable_t d, xcb_gcontext_t gc, uint16_t tw,
                                    uint16_t th, uint16_t sx, uint16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                                    int16_t dy, uint8_t depth, uint8_t format, uint8_t send_event, uint32_t shmseg,
                                    uint32_t offset)
{
    static shm_put_image_fn real;
    if (!real)
        real = (shm_put_image_fn)next_symbol("libxcb-shm.so.0", "xcb_shm_put_image");
    painted = 1;
    return real(c, d, gc, tw, th, sx, sy, sw, sh, dx, dy, depth, format, send_event, shmseg, offset);
}

typedef void *image_t;
typedef xcb_void_cookie_t (*image_put_fn)(xcb_connection_t *, xcb_drawable_t, xcb_gcontext_t, image_t, int16_t,
                                          int16_t, uint8_t);

xcb_void_cookie_t xcb_image_put(xcb_connection_t *c, xcb_drawable_t d, xcb_gcontext_t gc, image_t image, int16_t x,
                                int16_t y, uint8_t left_pad)
{
    static image_put_fn real;
    if (!real)
        real = (image_put_fn)next_symbol("libxcb-image.so.0", "xcb_image_put");
    painted = 1;
    return real(c, d, gc, image, x, y, left_pad);
}

typedef int (*flush_fn)(xcb_connection_t *);

int xcb_flush(xcb_connection_t *c)
{
    static flush_fn real;
    if (!real)
        real = (flush_fn)next_symbol("libxcb.so.1", "xcb_flush");
    const int result = real(c);
    if (painted) {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char *start = getenv("FIRST_PAINT_T0");
        const double t0 = start ? strtod(start, NULL) : 0;
        struct rusage used;
        getrusage(RUSAGE_SELF, &used);
        const double cpu = (double)(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                           (double)(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
        fprintf(stderr, "first paint %.1f %.1f\n", ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - t0) / 1e6, cpu);
        _exit(0);
    }
    return result;
}
