/*
 * Gives a test its own working directory and small file helpers. The constructor remembers the
 * current directory, creates the scratch tree and enters it; the destructor goes back and deletes
 * the tree. The working directory belongs to the whole process, so two live ScratchDir objects
 * must be destroyed in reverse order of creation.
 */
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Called by nftw for each entry. A nonzero result, as from a failed remove, ends the walk there.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

std::string current_dir() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == NULL) {
        throw std::runtime_error("getcwd failed");
    }
    return buffer;
}

} // namespace

ScratchDir::ScratchDir() : previous_(current_dir()) {
    const char *tmp = getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset and gives /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vrnh-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == NULL) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = name.data();
    // Reachable by other users, for checks run without root's rights.
    chmod(path_.c_str(), 0755);
    // Parents come before children, as mkdir creates a single level.
    for (const char *sub : {"/data", "/data/gfx", "/data/maps", "/saves"}) {
        mkdir((path_ + sub).c_str(), 0755);
    }
    if (chdir(path_.c_str()) != 0) {
        throw std::runtime_error("chdir failed");
    }
}

ScratchDir::~ScratchDir() {
    // Leave first, so that the process is not standing in the directory being deleted.
    if (chdir(previous_.c_str()) != 0) {
        perror("chdir");
    }
    // Make read-only entries removable first.
    std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null";
    if (system(command.c_str()) != 0) {
        // removal below reports what is left
    }
    // FTW_DEPTH visits a directory's contents before the directory, which must be empty to be
    // removed. FTW_PHYS does not follow symbolic links, so their targets stay untouched.
    nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ScratchDir::file(const std::string &relative) const {
    return path_ + "/" + relative;
}

std::vector<unsigned char> read_file_bytes(const std::string &path) {
    std::vector<unsigned char> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file; path_exists tells
    // them apart.
    if (file == NULL) {
        return bytes;
    }
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    fclose(file);
    return bytes;
}

void write_file_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *file = fopen(path.c_str(), "wb");
    if (file == NULL) {
        throw std::runtime_error("cannot write " + path);
    }
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fclose(file);
        throw std::runtime_error("short write to " + path);
    }
    fclose(file);
}

bool path_exists(const std::string &path) {
    struct stat status;
    // lstat looks at the link itself, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

std::string read_text(const std::string &path) {
    std::vector<unsigned char> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const std::string &path, const std::string &text) {
    write_file_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<std::string> names_in(const std::string &directory) {
    std::vector<std::string> names;
    DIR *dir = opendir(directory.c_str());
    if (dir == NULL) {
        return names;
    }
    while (const dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

std::string source_dir() {
    return VRNH_SOURCE_DIR;
}
