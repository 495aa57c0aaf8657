// The level text reader against any text: it gives errors and builds
// nothing, or builds a level that the game's writer writes and its reader
// loads, whose text reads back to the same level file; the checks and the
// party's reach run on it; all it built is freed.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files.h"
#include "fuzz_input.h"
#include "level_tools.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_quiet();
    return 0;
}

static std::vector<uint8_t> written_back(int32_t slot) {
    map_save(fuzz_output_path(), slot);
    return fuzz_written();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<level_text_error> errors;
    p_map level = level_text_read((const char *)data, size, &errors, NULL);
    if (level == NULL) {
        if (errors.empty()) {
            fprintf(stderr, "a text was refused without an error\n");
            abort();
        }
        return 0;
    }
    if (!errors.empty()) {
        fprintf(stderr, "a level was built from a text with errors\n");
        abort();
    }
    maps_table[0] = level;
    std::vector<uint8_t> first = written_back(0);
    map_load(fuzz_file_of(first.data(), first.size()), 1);
    if (maps_table[1] == NULL) {
        fprintf(stderr, "the level imported from a text does not load\n");
        abort();
    }
    std::string text = level_text_of(maps_table[1]);
    p_map again = level_text_read(text.data(), text.size(), &errors, NULL);
    if (again == NULL) {
        fprintf(stderr, "the text of an imported level does not read: line %d: %s\n",
                errors[0].line, errors[0].text.c_str());
        abort();
    }
    map_delete(1);
    maps_table[1] = again;
    if (written_back(1) != first) {
        fprintf(stderr, "a level exported and imported again changed\n");
        abort();
    }
    const char *const files[MAPS_COUNT] = {"level0.txt", "level1.txt"};
    level_check_pair(stdout, files);
    map_delete(0);
    map_delete(1);
    return 0;
}
