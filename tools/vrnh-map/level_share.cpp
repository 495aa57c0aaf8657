// share: a pair of levels (files or texts) as the query of the page that
// plays it. The bytes of each level file, in base64url (the letters a query may hold as
// they are), a dot between the two; the page writes them where the game
// reads its levels, after the check that the tool runs here.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "files.h"

#include "level_tools.h"

static std::string base64url(const std::string &bytes) {
    static const char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        bits = bits << 8 | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += LETTERS[(bits >> count) & 63];
        }
    }
    if (count > 0) {
        text += LETTERS[(bits << (6 - count)) & 63];
    }
    return text;
}

int level_share(const char *file0, const char *file1) {
    // A pair that check refuses is no link: what check says then goes to
    // the maker.
    FILE *report = tmpfile();
    if (report == NULL) {
        fputs("vrnh-map share: cannot check the pair (no temporary file)\n", stderr);
        return 1;
    }
    const int problems = level_check_files(report, file0, file1);
    if (problems > 0) {
        rewind(report);
        char line[UTIL_TEXT_SIZE];
        while (fgets(line, sizeof line, report) != NULL) {
            fputs(line, stderr);
        }
        fputs("vrnh-map share: a pair that check refuses is not shared\n", stderr);
    }
    fclose(report);
    if (problems > 0) {
        return 1;
    }
    // Each level as the game reads it: a text becomes its level file, a
    // level file is written again as it was read, byte for byte.
    std::string levels[MAPS_COUNT];
    const char *files[MAPS_COUNT] = {file0, file1};
    char written[] = "/tmp/vrnh-share-XXXXXX";
    const int fd = mkstemp(written);
    if (fd < 0) {
        fprintf(stderr, "vrnh-map share: cannot make a temporary file (%s)\n", strerror(errno));
        return 1;
    }
    bool shared = true;
    for (int slot = 0; shared && slot < MAPS_COUNT; slot++) {
        shared = level_load_any(files[slot], slot, stderr, NULL) &&
                 map_save_written(written, slot) && level_read_whole(written, &levels[slot], NULL);
        if (!shared) {
            fprintf(stderr, "vrnh-map share: cannot read %s as a level\n", files[slot]);
        }
    }
    level_forget_pair();
    close(fd);
    unlink(written);
    if (!shared) {
        return 1;
    }
    printf("?levels=%s.%s\n", base64url(levels[0]).c_str(), base64url(levels[1]).c_str());
    return 0;
}
