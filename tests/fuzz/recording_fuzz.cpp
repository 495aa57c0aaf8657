// The recording's reader against any bytes: it reads a whole recording or
// refuses the file with a message, never reads out of bounds and leaves
// nothing open. Each input is also read with its end line's check sum
// mended, so that changed bytes reach the checks past it. What reads is
// what the writer writes: written out and read back, the same header and
// entries, and written again, the same bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IO_replay_file.h"
#include "fuzz_input.h"

struct recording {
    IO_replay_header header;
    std::vector<IO_replay_entry> entries;
};

static bool read_recording(const char *path, recording *out) {
    IO_replay_reader reader;
    char problem[UTIL_TEXT_SIZE] = "";
    if (!IO_replay_open(&reader, path, &out->header, problem)) {
        if (problem[0] == '\0' || reader.file != NULL) {
            fprintf(stderr, "a refusal without a message, or with the file left open\n");
            abort();
        }
        return false;
    }
    for (;;) {
        IO_replay_entry entry;
        if (!IO_replay_next(&reader, &entry, problem)) {
            fprintf(stderr, "a recording that was read whole fails on the way: %s\n", problem);
            abort();
        }
        if (entry.kind == IO_REPLAY_END) {
            break;
        }
        out->entries.push_back(entry);
    }
    IO_replay_close(&reader);
    return true;
}

static std::vector<uint8_t> written(const recording &r) {
    IO_record_writer writer;
    if (!IO_record_open(&writer, fuzz_output_path(), &r.header)) {
        fprintf(stderr, "cannot write %s\n", fuzz_output_path());
        abort();
    }
    for (const IO_replay_entry &entry : r.entries) {
        IO_record_entry(&writer, &entry);
    }
    if (!IO_record_commit(&writer)) {
        fprintf(stderr, "cannot commit %s\n", fuzz_output_path());
        abort();
    }
    return fuzz_written();
}

static bool same_entries(const recording &a, const recording &b) {
    if (a.entries.size() != b.entries.size() ||
        memcmp(&a.header.switches, &b.header.switches, sizeof a.header.switches) != 0 ||
        a.header.level_count != b.header.level_count) {
        return false;
    }
    for (int i = 0; i < a.header.level_count; i++) {
        const IO_replay_level &x = a.header.levels[i];
        const IO_replay_level &y = b.header.levels[i];
        if (strcmp(x.path, y.path) != 0 || x.present != y.present || x.size != y.size ||
            x.crc != y.crc) {
            return false;
        }
    }
    for (size_t i = 0; i < a.entries.size(); i++) {
        const IO_replay_entry &x = a.entries[i];
        const IO_replay_entry &y = b.entries[i];
        if (x.kind != y.kind || x.ticks != y.ticks || x.buttons != y.buttons || x.x != y.x ||
            x.y != y.y || x.signal != y.signal ||
            (x.kind == IO_REPLAY_EVENT && memcmp(&x.event, &y.event, sizeof x.event) != 0)) {
            return false;
        }
    }
    return true;
}

static void check_round_trip(const uint8_t *data, size_t size) {
    recording first;
    if (!read_recording(fuzz_file_of(data, size), &first)) {
        return;
    }
    const std::vector<uint8_t> bytes = written(first);
    recording second;
    if (!read_recording(fuzz_file_of(bytes.data(), bytes.size()), &second) ||
        !same_entries(first, second)) {
        fprintf(stderr, "a recording written from one that read does not read the same\n");
        abort();
    }
    if (written(second) != bytes) {
        fprintf(stderr, "a recording written, read back and written again changed\n");
        abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_round_trip(data, size);
    // The check sum of everything before the last "end " line, mended.
    const std::string text((const char *)data, size);
    const size_t end = text.rfind("end ");
    if (end != std::string::npos && (end == 0 || text[end - 1] == '\n')) {
        char line[32];
        snprintf(line, sizeof line, "end %08x\n", (unsigned)IO_replay_crc(0, data, end));
        const std::string mended = text.substr(0, end) + line;
        check_round_trip((const uint8_t *)mended.data(), mended.size());
    }
    return 0;
}
