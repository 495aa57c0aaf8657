// A scratch working directory for a test: made empty under the system's
// temporary directory with data/gfx/, data/maps/ and saves/, entered for
// the test and removed afterwards, so that the game's relative paths
// ("./data/gfx/set1A.png", "./saves/level0.map") land there.
#ifndef VRNH_TEST_SCRATCH_H
#define VRNH_TEST_SCRATCH_H

#include <string>
#include <vector>

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const {
        return path_;
    }
    // Absolute path of a file below the scratch directory.
    std::string file(const std::string &relative) const;

  private:
    std::string path_;
    std::string previous_;
};

// Whole-file helpers.
std::vector<unsigned char> read_file_bytes(const std::string &path);
void write_file_bytes(const std::string &path, const std::vector<unsigned char> &bytes);
bool path_exists(const std::string &path);
std::string read_text(const std::string &path);
void write_text(const std::string &path, const std::string &text);
// The names in a directory, "." and ".." left out; none when it cannot be
// read.
std::vector<std::string> names_in(const std::string &directory);

// The repository's source directory (where data/ lives).
std::string source_dir();

#endif
