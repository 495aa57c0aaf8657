/* Captures what the X server shows, as a player sees it: the whole screen,
 * or one window, read back from the server and written as a binary PPM
 * (P6). The game's own screenshots show its frame before SDL presents it;
 * this shows what reached the screen. Usage: x_capture [WINDOW-ID] OUT.ppm */
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/* The 8 bits of one channel of `pixel` under `mask`. */
static unsigned channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    unsigned long value = (pixel >> shift) & mask;
    return (unsigned)(value * 255 / mask);
}

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s [WINDOW-ID] OUT.ppm\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    Window window = argc == 3 ? (Window)strtoul(argv[1], NULL, 0) : DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "no window %s\n", argv[1]);
        return 1;
    }
    XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (image == NULL) {
        fprintf(stderr, "cannot read the window's pixels\n");
        return 1;
    }
    FILE *out = fopen(argv[argc - 1], "wb");
    if (out == NULL) {
        perror(argv[argc - 1]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            fputc((int)channel(pixel, image->red_mask), out);
            fputc((int)channel(pixel, image->green_mask), out);
            fputc((int)channel(pixel, image->blue_mask), out);
        }
    }
    int failed = ferror(out) | fclose(out);
    XDestroyImage(image);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
