#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include "core.h"

struct memory_file {
    int fd;
    char path[64];
};

static memory_file open_memory_file(const char *name) {
    memory_file file;
    file.fd = memfd_create(name, 0);
    if (file.fd < 0) {
        perror("memfd_create");
        abort();
    }
    snprintf(file.path, sizeof file.path, "/proc/self/fd/%d", file.fd);
    return file;
}

static memory_file input_file = {-1, ""};

// The writers put a file in place by renaming a new one over it, which a
// link such as /proc/self/fd/N refuses: their output goes to a real file
// in a folder of this run's own, in memory where the system has one, so
// that the sync of each save costs nothing.
static char output_dir[64] = "";
static char output_path[96] = "";

static void remove_output() {
    unlink(output_path);
    rmdir(output_dir);
}

void fuzz_quiet() {
    log_options.verbose = 0;
    if (freopen("/dev/null", "w", stdout) == NULL) {
        perror("/dev/null");
        abort();
    }
    input_file = open_memory_file("vrnh-fuzz-input");
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(output_dir, sizeof output_dir, "%s/vrnh-fuzz-XXXXXX", base);
    if (mkdtemp(output_dir) == NULL) {
        perror("the output folder");
        abort();
    }
    snprintf(output_path, sizeof output_path, "%s/written", output_dir);
    atexit(remove_output);
}

const char *fuzz_file_of(const uint8_t *data, size_t size) {
    if (ftruncate(input_file.fd, 0) != 0 ||
        (size > 0 && pwrite(input_file.fd, data, size, 0) != (ssize_t)size)) {
        perror("writing the input");
        abort();
    }
    return input_file.path;
}

const char *fuzz_output_path() {
    return output_path;
}

std::vector<uint8_t> fuzz_written() {
    std::vector<uint8_t> written;
    FILE *file = fopen(output_path, "rb");
    if (file == NULL) {
        return written;
    }
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        written.insert(written.end(), chunk, chunk + got);
    }
    fclose(file);
    return written;
}
