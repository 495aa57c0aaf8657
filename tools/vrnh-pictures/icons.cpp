// The desktop icon: the intro logo's helm in its gold ring, on a dark
// disc so that it reads on light and dark panels alike. Drawn from the
// shapes themselves at every size, in the units of the logo (the ring's
// outer radius is 42), with each pixel the average of a grid of samples:
// smooth edges and a transparent outside, which a palettized picture
// cannot give.
#include <cmath>

#include "pictures.h"

// Half the icon's side in logo units: the ring and a thin margin.
constexpr double ICON_HALF = 43.5;
constexpr int SAMPLES = 8; // per pixel and axis

constexpr double RING_OUTER = 42;
constexpr double RING_WIDTH = 5;
constexpr double RING_RIM = 2; // the darker outer part of the ring

struct sample {
    bool opaque;
    double r, g, b;
};

static sample lit(const ramp &material, double brightness) {
    brightness = brightness < 0 ? 0 : (brightness > 1 ? 1 : brightness);
    return {true, material.full.r * brightness, material.full.g * brightness,
            material.full.b * brightness};
}

// What covers logo point (x, y), the ring's centre at (0, 0). `pixel` is
// one icon pixel in logo units: thin strokes keep at least about a pixel
// so that the small sizes still show them.
static sample icon_point(double x, double y, double pixel) {
    double r = hypot(x, y);
    double ring_width = fmax(RING_WIDTH, 1.5 * pixel);
    if (r > RING_OUTER) {
        return {false, 0, 0, 0};
    }
    if (r >= RING_OUTER - ring_width) {
        return lit(RAMP_GOLD, r > RING_OUTER - fmax(RING_RIM, 0.6 * pixel) ? 0.6 : 0.9);
    }
    // The helm: a dome over a brow band, then cheeks that narrow towards
    // the chin, a slit for the eyes and a nose guard; lit from the left.
    double dx = fabs(x);
    double slit_height = fmax(4, 1.2 * pixel);
    double band_height = fmax(1, 0.8 * pixel);
    bool dome = y < 0 && r < 24;
    bool face = y >= 0 && y < 22 && dx < 24 - y * 0.35;
    bool slit = y >= 2 && y < 2 + slit_height && dx < 18 && dx > fmax(2, 0.6 * pixel);
    bool nose = y >= 0 && y < 16 && dx <= fmax(2, 0.6 * pixel);
    if (y >= -band_height && y < 0 && dx < 24) {
        return lit(RAMP_GOLD, 0.8);
    }
    if ((dome || face) && !slit) {
        return lit(RAMP_IRON, nose ? 0.95 : 0.45 + 0.4 * (1 - (x + 24) / 48.0));
    }
    return lit(RAMP_STONE, 0.1);
}

std::vector<uint8_t> icon_draw(int size) {
    std::vector<uint8_t> rgba((size_t)size * size * 4, 0);
    double pixel = 2 * ICON_HALF / size;
    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < SAMPLES; sy++) {
                for (int sx = 0; sx < SAMPLES; sx++) {
                    double x = -ICON_HALF + (px + (sx + 0.5) / SAMPLES) * pixel;
                    double y = -ICON_HALF + (py + (sy + 0.5) / SAMPLES) * pixel;
                    sample s = icon_point(x, y, pixel);
                    if (s.opaque) {
                        r += s.r;
                        g += s.g;
                        b += s.b;
                        covered++;
                    }
                }
            }
            if (covered == 0) {
                continue;
            }
            uint8_t *out = &rgba[((size_t)py * size + px) * 4];
            out[0] = (uint8_t)std::lround(r / covered);
            out[1] = (uint8_t)std::lround(g / covered);
            out[2] = (uint8_t)std::lround(b / covered);
            out[3] = (uint8_t)std::lround(255.0 * covered / (SAMPLES * SAMPLES));
        }
    }
    return rgba;
}
