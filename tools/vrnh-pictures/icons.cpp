// The desktop icon: the intro logo's helm in its gold ring, on a dark
// disc so that it reads on light and dark panels alike. Drawn from the
// logo's own shapes (logo_mark) at every size, each pixel the average of a
// grid of samples: smooth edges and a transparent outside, which a
// palettized picture cannot give.
#include <cmath>

#include "pictures.h"

// Half the icon's side in logo pixels: the ring and a thin margin.
constexpr double ICON_HALF = 43.5;
constexpr int SAMPLES = 8; // per pixel and axis

struct icon_sample {
    bool opaque;
    double r, g, b;
};

// The logo's mark with the colours of its ramps unquantized; inside the
// ring, where the logo shows its black background, a dark disc.
static icon_sample icon_point(double x, double y, double pixel) {
    mark_point mark = logo_mark(x, y, pixel);
    if (!mark.inside) {
        return {false, 0, 0, 0};
    }
    const ramp &material = mark.material != NULL ? *mark.material : RAMP_STONE;
    double brightness = mark.material != NULL ? mark.brightness : 0.1;
    brightness = brightness < 0 ? 0 : (brightness > 1 ? 1 : brightness);
    return {true, material.full.r * brightness, material.full.g * brightness,
            material.full.b * brightness};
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
                    icon_sample s = icon_point(x, y, pixel);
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
