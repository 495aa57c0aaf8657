// vrnh-pictures: draws the ten pictures of the game into a directory, and
// on request a contact sheet of the maze boards and sample views, and the
// desktop icon at the sizes asked for.
//
//   vrnh-pictures [--contact-sheet FILE] [--measure] [--icon SIZE FILE]... [DIRECTORY]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictures.h"

static int usage() {
    fprintf(stderr, "usage: vrnh-pictures [--contact-sheet FILE] [--measure] [--icon SIZE "
                    "FILE]... [DIRECTORY]\n");
    return 2;
}

struct icon_request {
    int size;
    const char *file;
};

// Icon sizes from the smallest a desktop shows to well above the largest
// it asks for.
static bool icon_size_read(const char *text, int *size) {
    char *end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 16 || value > 1024) {
        fprintf(stderr, "vrnh-pictures: icon size '%s' is not 16 to 1024\n", text);
        return false;
    }
    *size = (int)value;
    return true;
}

int main(int argc, char **argv) {
    const char *directory = NULL;
    const char *sheet = NULL;
    bool measure = false;
    std::vector<icon_request> icons;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc) {
            sheet = argv[++i];
        } else if (strcmp(argv[i], "--measure") == 0) {
            measure = true;
        } else if (strcmp(argv[i], "--icon") == 0 && i + 2 < argc) {
            icon_request icon = {0, argv[i + 2]};
            if (!icon_size_read(argv[i + 1], &icon.size)) {
                return usage();
            }
            icons.push_back(icon);
            i += 2;
        } else if (argv[i][0] != '-' && directory == NULL) {
            directory = argv[i];
        } else {
            return usage();
        }
    }
    if (directory == NULL && sheet == NULL && !measure && icons.empty()) {
        return usage();
    }
    for (const icon_request &icon : icons) {
        if (!png_write_rgba(icon.file, icon.size, icon.size, icon_draw(icon.size))) {
            return 1;
        }
    }
    if (directory == NULL && sheet == NULL && !measure) {
        return 0;
    }

    rgb palette[256];
    palette_build(palette);
    board_set set1 = boards_draw(1);
    board_set set2 = boards_draw(0);
    // In the order of the resource table.
    const image pictures[] = {
        set1.background,     set2.background, set1.walls,     set2.walls,    boards_draw_doors(),
        boards_draw_spare(), screen_logo(),   screen_title(), screen_menu(), screen_credits(),
    };
    static_assert(sizeof(pictures) / sizeof(pictures[0]) == RSC_UNKNOWN, "one per resource");
    const char *const files[] = {"set1A.png", "set2A.png", "set1B.png", "set2B.png", "set1C.png",
                                 "set1D.png", "logo.png",  "title.png", "menu.png",  "credits.png"};

    if (directory != NULL) {
        for (int r = 0; r < RSC_UNKNOWN; r++) {
            if (!png_write(std::string(directory) + "/" + files[r], pictures[r], palette)) {
                return 1;
            }
        }
    }
    if (sheet != NULL && !sheet_write(sheet, pictures, palette)) {
        return 1;
    }
    if (measure && !sheet_measure(pictures, palette)) {
        return 1;
    }
    return 0;
}
