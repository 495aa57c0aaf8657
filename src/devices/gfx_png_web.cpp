// The browser build's picture loader: the game's pictures are indexed PNGs,
// and their pixels must stay palette indices (several palette entries share
// a colour, so no index can be told back from a colour). This reads such a
// PNG itself, zlib's inflate included, into an 8-bit surface with the
// file's palette, as SDL_image does natively. Every length is checked
// against what is left of the file; anything but a non-interlaced 8-bit
// indexed PNG is refused with a reason.
#include <cstdlib>
#include <cstring>

#include <SDL/SDL_image.h>

#include "util.h"

// Turns a picture stream into an 8-bit surface in stages, each feeding the next. IMG_Load_RW
// gathers the whole stream in memory, png_decode walks its chunks and joins the compressed ones,
// inflate_zlib expands them into filtered rows, and unfilter rebuilds the pixels in the surface.
// The inflate half pulls bits through one bit_reader and appends to one byte_writer, which also
// serves as the window for back references. Failures travel up as constant strings, with NULL for
// success, until IMG_Load_RW hands the text to SDL_SetError.
struct byte_reader {
    const uint8_t *data;
    size_t size, at;
};

static uint32_t read_be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// ------------------------------------------------------------------ inflate

struct bit_reader {
    const uint8_t *data;
    size_t size, at;
    // Bits fetched but not yet used, the next one lowest; count says how many are valid.
    uint32_t bits;
    int count;
    // Set once the input runs out and never cleared, so callers may take several values and test
    // it once afterwards, before trusting any of them.
    bool overrun;
};

// Takes n bits, lowest first. A byte is fetched only when the held bits fall short, so fewer than
// 8 remain after a successful call; the stored-block code relies on that. With n = 0 nothing is
// fetched and the result is 0, which suits the table entries without extra bits. The largest n
// used here is 13, so at most 20 bits are ever held.
static uint32_t take_bits(bit_reader *in, int n) {
    while (in->count < n) {
        if (in->at >= in->size) {
            in->overrun = true;
            return 0;
        }
        in->bits |= (uint32_t)in->data[in->at++] << in->count;
        in->count += 8;
    }
    const uint32_t value = in->bits & ((1u << n) - 1);
    in->bits >>= n;
    in->count -= n;
    return value;
}

constexpr int MAX_BITS = 15;

// A canonical Huffman code: the count of codes of each length and the
// symbols in code order.
struct huffman {
    uint16_t counts[MAX_BITS + 1];
    // Room for the largest alphabet built here, the 288 literal and length symbols of the fixed
    // code.
    uint16_t symbols[320];
};

// Sorts the symbols by code length, and by value within a length, which is all a canonical code
// needs. Lengths {2, 1, 2} give counts[1] = 1, counts[2] = 2 and symbols {1, 0, 2}, standing for
// the codes 0, 10 and 11. Each length must be at most MAX_BITS.
static bool huffman_build(huffman *h, const uint8_t *lengths, int n) {
    memset(h->counts, 0, sizeof h->counts);
    for (int i = 0; i < n; i++) {
        h->counts[lengths[i]]++;
    }
    // Length 0 marks an unused symbol; counting those would upset the decoder's sums.
    h->counts[0] = 0;
    int left = 1;
    for (int len = 1; len <= MAX_BITS; len++) {
        // Each extra bit doubles the free codes. Three codes of length 1 give 2 - 3 = -1 and are
        // refused. Codes left over are accepted, and huffman_decode returns -1 on meeting one.
        left = left * 2 - h->counts[len];
        if (left < 0) {
            return false; // more codes than the lengths allow
        }
    }
    // One entry more than the lengths need, because the loop below also writes offsets[MAX_BITS +
    // 1].
    uint16_t offsets[MAX_BITS + 2];
    offsets[1] = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        offsets[len + 1] = (uint16_t)(offsets[len] + h->counts[len]);
    }
    for (int i = 0; i < n; i++) {
        if (lengths[i] != 0) {
            h->symbols[offsets[lengths[i]]++] = (uint16_t)i;
        }
    }
    return true;
}

// Reads a code bit by bit, keeping the first code of the current length and the index of its
// symbol. With the lengths {2, 1, 2} and the bits 1, 1: at length 1, code 1 is not below count 1,
// so index becomes 1, first 2 and code 2; at length 2, code 3 - first 2 = 1 is below count 2,
// giving symbols[2] = 2. Returns -1 when the input ends or no code matches.
static int huffman_decode(bit_reader *in, const huffman *h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        code |= (int)take_bits(in, 1);
        if (in->overrun) {
            return -1;
        }
        const int count = h->counts[len];
        if (code - first < count) {
            return h->symbols[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

static const uint16_t LENGTH_BASE[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
static const uint8_t LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const uint16_t DIST_BASE[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint8_t DIST_EXTRA[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct byte_writer {
    uint8_t *data;
    size_t size, at;
};

// Decodes one block's symbols until the end mark, 256. Values below 256 are literal bytes; higher
// ones start a copy of bytes already written. Earlier blocks' output stays reachable, since out
// spans the whole stream.
static const char *inflate_codes(bit_reader *in, byte_writer *out, const huffman *lit,
                                 const huffman *dist) {
    for (;;) {
        int symbol = huffman_decode(in, lit);
        if (symbol < 0) {
            return "a damaged compressed stream";
        }
        if (symbol < 256) {
            if (out->at >= out->size) {
                return "more pixel data than the picture holds";
            }
            out->data[out->at++] = (uint8_t)symbol;
            continue;
        }
        if (symbol == 256) {
            return NULL;
        }
        symbol -= 257;
        // The fixed code also has symbols 286 and 287, which lie past the end of the length
        // tables.
        if (symbol >= 29) {
            return "a damaged compressed stream";
        }
        // Symbol 266 becomes index 9: base 13 plus one extra bit, so a length of 13 or 14. An
        // overrun here is caught by the test after the distance code.
        const size_t length = LENGTH_BASE[symbol] + take_bits(in, LENGTH_EXTRA[symbol]);
        const int d = huffman_decode(in, dist);
        if (d < 0 || d >= 30 || in->overrun) {
            return "a damaged compressed stream";
        }
        const size_t distance = DIST_BASE[d] + take_bits(in, DIST_EXTRA[d]);
        // A copy may not reach back before the first byte written.
        if (in->overrun || distance > out->at) {
            return "a damaged compressed stream";
        }
        if (length > out->size - out->at) {
            return "more pixel data than the picture holds";
        }
        // Copied byte by byte in rising order because source and target may overlap: distance 1
        // and length 5 repeat the last byte five times, which memcpy could not be relied on to do.
        for (size_t i = 0; i < length; i++, out->at++) {
            out->data[out->at] = out->data[out->at - distance];
        }
    }
}

// Builds a block's two codes from their code lengths, which are themselves Huffman-coded with a
// small 19-symbol code sent first.
static const char *inflate_dynamic(bit_reader *in, huffman *lit, huffman *dist) {
    static const uint8_t ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = (int)take_bits(in, 5) + 257;
    const int ndist = (int)take_bits(in, 5) + 1;
    const int ncode = (int)take_bits(in, 4) + 4;
    // Bounds nlen + ndist to 316, which keeps every write inside lengths[320].
    if (in->overrun || nlen > 286 || ndist > 30) {
        return "a damaged compressed stream";
    }
    uint8_t lengths[320] = {};
    for (int i = 0; i < ncode; i++) {
        // Lengths not sent stay 0, meaning unused. Running out of input here shows up at the next
        // huffman_decode, which checks the overrun flag.
        lengths[ORDER[i]] = (uint8_t)take_bits(in, 3);
    }
    huffman code;
    if (!huffman_build(&code, lengths, 19)) {
        return "a damaged compressed stream";
    }
    memset(lengths, 0, sizeof lengths);
    // Both sets of lengths are read as one run, so a repeat may start among the literal lengths
    // and finish among the distance lengths.
    for (int i = 0; i < nlen + ndist;) {
        const int symbol = huffman_decode(in, &code);
        if (symbol < 0) {
            return "a damaged compressed stream";
        }
        if (symbol < 16) {
            lengths[i++] = (uint8_t)symbol;
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        // 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 writes 3 to 10
        // zeros and 18 writes 11 to 138.
        if (symbol == 16) {
            if (i == 0) {
                return "a damaged compressed stream";
            }
            value = lengths[i - 1];
            repeat = 3 + (int)take_bits(in, 2);
        } else if (symbol == 17) {
            repeat = 3 + (int)take_bits(in, 3);
        } else {
            repeat = 11 + (int)take_bits(in, 7);
        }
        if (in->overrun || i + repeat > nlen + ndist) {
            return "a damaged compressed stream";
        }
        while (repeat-- > 0) {
            lengths[i++] = value;
        }
    }
    // Without a code for symbol 256 the block could never end.
    if (lengths[256] == 0 || !huffman_build(lit, lengths, nlen) ||
        !huffman_build(dist, lengths + nlen, ndist)) {
        return "a damaged compressed stream";
    }
    return NULL;
}

// A zlib stream into exactly out->size bytes; NULL, or what is wrong.
static const char *inflate_zlib(const uint8_t *data, size_t size, byte_writer *out) {
    // Six bytes are the two of the header and the four of the check sum. The header must name
    // deflate and, read as a big-endian number, divide by 31: 0x789c is 30876 = 31 * 996. A stream
    // that needs a preset dictionary is refused. The size test comes first, as data is NULL when
    // the file had no IDAT bytes.
    if (size < 6 || (data[0] & 0x0f) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 ||
        (data[1] & 0x20)) {
        return "not a zlib stream";
    }
    // Starts past the header and stops short of the check sum, so that block data cannot run into
    // it.
    bit_reader in = {data, size - 4, 2, 0, 0, false};
    for (bool last = false; !last;) {
        last = take_bits(&in, 1) != 0;
        const uint32_t type = take_bits(&in, 2);
        const char *problem = NULL;
        if (type == 0) {
            // A stored block begins at a byte boundary. Fewer than 8 bits are held at this point,
            // all from the byte before in.at, so dropping them is enough to align.
            in.bits = 0;
            in.count = 0;
            if (in.size - in.at < 4) {
                return "a damaged compressed stream";
            }
            const size_t len = in.data[in.at] | (size_t)in.data[in.at + 1] << 8;
            const size_t nlen = in.data[in.at + 2] | (size_t)in.data[in.at + 3] << 8;
            in.at += 4;
            // The length is followed by its complement: 5 must come with 0xfffa.
            if ((len ^ 0xffff) != nlen || len > in.size - in.at || len > out->size - out->at) {
                return "a damaged compressed stream";
            }
            memcpy(out->data + out->at, in.data + in.at, len);
            in.at += len;
            out->at += len;
        } else if (type == 1) {
            // These codes are the same for every stream, so they are built on first use and kept.
            static huffman fixed_lit, fixed_dist;
            static bool fixed_built = false;
            if (!fixed_built) {
                uint8_t lengths[288];
                memset(lengths, 8, 144);
                memset(lengths + 144, 9, 112);
                memset(lengths + 256, 7, 24);
                memset(lengths + 280, 8, 8);
                huffman_build(&fixed_lit, lengths, 288);
                // Thirty codes of 5 bits leave two of the 32 patterns unassigned; huffman_decode
                // fails on those.
                memset(lengths, 5, 30);
                huffman_build(&fixed_dist, lengths, 30);
                fixed_built = true;
            }
            problem = inflate_codes(&in, out, &fixed_lit, &fixed_dist);
        } else if (type == 2) {
            huffman lit, dist;
            problem = inflate_dynamic(&in, &lit, &dist);
            if (problem == NULL) {
                problem = inflate_codes(&in, out, &lit, &dist);
            }
        } else {
            return "a damaged compressed stream";
        }
        if (problem != NULL) {
            return problem;
        }
        if (in.overrun) {
            return "a damaged compressed stream";
        }
    }
    // unfilter reads every row in full, so a short result must not get through.
    if (out->at != out->size) {
        return "less pixel data than the picture holds";
    }
    // The Adler-32 sum of the output, stored big-endian after the last block. The single byte 1
    // gives a = 2 and b = 2, so 0x00020002.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < out->size; i++) {
        a = (a + out->data[i]) % 65521;
        b = (b + a) % 65521;
    }
    if (read_be32(data + size - 4) != (b << 16 | a)) {
        return "a wrong check sum of the pixel data";
    }
    return NULL;
}

// --------------------------------------------------------------------- PNG

static int paeth(int a, int b, int c) {
    // Picks the neighbour nearest to a + b - c, with ties going to a, then b. For a = 10, b = 20,
    // c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is chosen.
    const int p = a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters of `raw` (a filter byte, then w bytes, per row)
// into the surface.
static const char *unfilter(const uint8_t *raw, int w, int h, SDL_Surface *surface) {
    uint8_t *pixels = (uint8_t *)surface->pixels;
    for (int y = 0; y < h; y++) {
        const uint8_t filter = raw[(size_t)y * (w + 1)];
        const uint8_t *in = raw + (size_t)y * (w + 1) + 1;
        // Surface rows are pitch bytes apart, which may be more than w, while the raw rows are
        // packed w + 1 apart.
        uint8_t *row = pixels + (size_t)y * surface->pitch;
        const uint8_t *up = y > 0 ? row - surface->pitch : NULL;
        for (int x = 0; x < w; x++) {
            // The left, upper and upper-left neighbours are read from the surface, where they are
            // already restored; rows and pixels must therefore go in rising order. Neighbours
            // outside the picture count as 0.
            const int a = x > 0 ? row[x - 1] : 0, b = up ? up[x] : 0;
            const int c = x > 0 && up ? up[x - 1] : 0;
            int value = in[x];
            switch (filter) {
            case 0:
                break;
            case 1:
                value += a;
                break;
            case 2:
                value += b;
                break;
            case 3:
                value += (a + b) / 2;
                break;
            case 4:
                value += paeth(a, b, c);
                break;
            default:
                return "an unknown row filter";
            }
            // Filters work modulo 256: 250 + 10 is kept as 4.
            row[x] = (uint8_t)value;
        }
    }
    return NULL;
}

static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger pictures than any the game draws are refused before any memory
// is taken for them.
constexpr uint32_t PNG_MAX_SIDE = 4096;

// Returns a surface the caller must free, or NULL with *problem set. Chunks of other types are
// skipped.
static SDL_Surface *png_decode(const uint8_t *data, size_t size, const char **problem) {
    if (size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) {
        *problem = "not a PNG file";
        return NULL;
    }
    byte_reader in = {data, size, 8};
    uint32_t w = 0, h = 0;
    SDL_Color colors[256];
    int ncolors = 0;
    uint8_t *compressed = NULL;
    size_t compressed_size = 0;
    bool header = false, ended = false;
    *problem = NULL;
    while (*problem == NULL && !ended) {
        // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so even an empty
        // one takes 12 bytes. Together with the length test below this keeps in.at within in.size,
        // so the subtraction cannot wrap.
        if (in.size - in.at < 12) {
            *problem = "a cut-off file";
            break;
        }
        const uint32_t length = read_be32(in.data + in.at);
        const uint8_t *type = in.data + in.at + 4;
        if (length > in.size - in.at - 12) {
            *problem = "a cut-off file";
            break;
        }
        const uint8_t *body = in.data + in.at + 8;
        if (!header && memcmp(type, "IHDR", 4) != 0) {
            *problem = "no header first";
        } else if (memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || header) {
                *problem = "a damaged header";
            } else {
                w = read_be32(body);
                h = read_be32(body + 4);
                header = true;
                // In order: bit depth, colour type (3 is indexed), compression, filter method and
                // interlacing.
                if (body[8] != 8 || body[9] != 3 || body[10] != 0 || body[11] != 0 ||
                    body[12] != 0) {
                    *problem = "not an 8-bit indexed picture without interlacing";
                } else if (w == 0 || h == 0 || w > PNG_MAX_SIDE || h > PNG_MAX_SIDE) {
                    *problem = "a picture size out of bounds";
                }
            }
        } else if (memcmp(type, "PLTE", 4) == 0) {
            if (length % 3 != 0 || length == 0 || length > 768) {
                *problem = "a damaged palette";
            } else {
                ncolors = (int)(length / 3);
                for (int i = 0; i < ncolors; i++) {
                    colors[i] = {body[3 * i], body[3 * i + 1], body[3 * i + 2], 0};
                }
            }
        } else if (memcmp(type, "IDAT", 4) == 0) {
            // The pixel stream may be split over several IDAT chunks at arbitrary points, so the
            // parts are joined before inflating. The extra byte keeps the request above zero,
            // where realloc could return NULL and an empty chunk would pass for lack of memory.
            // When realloc fails the old block is still held and is freed at the end.
            uint8_t *grown = (uint8_t *)realloc(compressed, compressed_size + length + 1);
            if (grown == NULL) {
                *problem = "out of memory";
            } else {
                compressed = grown;
                memcpy(compressed + compressed_size, body, length);
                compressed_size += length;
            }
        } else if (memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        in.at += 12 + (size_t)length;
    }
    SDL_Surface *surface = NULL;
    if (*problem == NULL && ncolors == 0) {
        *problem = "no palette";
    }
    if (*problem == NULL) {
        surface = SDL_CreateRGBSurface(0, (int)w, (int)h, 8, 0, 0, 0, 0);
        // One filter byte goes before each row's w pixels. At the largest sides this is 4096 *
        // 4097 bytes.
        const size_t raw_size = (size_t)h * (w + 1);
        uint8_t *raw = (uint8_t *)malloc(raw_size);
        if (surface == NULL || raw == NULL) {
            *problem = "out of memory";
        } else {
            byte_writer out = {raw, raw_size, 0};
            *problem = inflate_zlib(compressed, compressed_size, &out);
            if (*problem == NULL) {
                *problem = unfilter(raw, (int)w, (int)h, surface);
            }
        }
        free(raw);
        if (*problem == NULL) {
            // The palette takes the file's own entry count, which gfx_load_palette later passes to
            // SDL_SetColors.
            surface->format->palette->ncolors = ncolors;
            memcpy(surface->format->palette->colors, colors, sizeof(SDL_Color) * (size_t)ncolors);
        }
    }
    free(compressed);
    if (*problem != NULL && surface != NULL) {
        SDL_FreeSurface(surface);
        surface = NULL;
    }
    return surface;
}

// Has the name and signature of SDL_image's loader, so gfx_load_picture calls it unchanged.
// Returns NULL with the SDL error set on failure.
SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc) {
    // The whole file: the pictures are a few kilobytes each.
    size_t size = 0, capacity = 0;
    uint8_t *data = NULL;
    bool failed = false;
    for (;;) {
        if (size == capacity) {
            // Doubles from 16 KiB up to 64 MiB. The limit also keeps the count passed to read
            // within an int.
            capacity = capacity == 0 ? 16384 : capacity * 2;
            uint8_t *grown =
                capacity <= ((size_t)1 << 26) ? (uint8_t *)realloc(data, capacity) : NULL;
            if (grown == NULL) {
                failed = true;
                break;
            }
            data = grown;
        }
        const int got = src->read(src, data + size, 1, (int)(capacity - size));
        // End of data and a read error both stop the loop; what a failed read cut short is left
        // for png_decode to judge.
        if (got <= 0) {
            break;
        }
        size += (size_t)got;
    }
    // The source is closed on failure as well, so a caller passing a nonzero freesrc must not
    // close it again.
    if (freesrc) {
        src->close(src);
    }
    SDL_Surface *surface = NULL;
    if (failed) {
        SDL_SetError("the picture is too large");
    } else {
        const char *problem = NULL;
        surface = png_decode(data, size, &problem);
        if (surface == NULL) {
            SDL_SetError("%s", problem);
        }
    }
    free(data);
    return surface;
}
