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
static memory_file output_file = {-1, ""};

void fuzz_quiet() {
    log_options.verbose = 0;
    if (freopen("/dev/null", "w", stdout) == NULL) {
        perror("/dev/null");
        abort();
    }
    input_file = open_memory_file("vrnh-fuzz-input");
    output_file = open_memory_file("vrnh-fuzz-output");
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
    return output_file.path;
}

std::vector<uint8_t> fuzz_written() {
    off_t size = lseek(output_file.fd, 0, SEEK_END);
    std::vector<uint8_t> written(size > 0 ? (size_t)size : 0);
    if (size < 0 ||
        (size > 0 && pread(output_file.fd, written.data(), written.size(), 0) != (ssize_t)size)) {
        perror("reading the output");
        abort();
    }
    return written;
}
