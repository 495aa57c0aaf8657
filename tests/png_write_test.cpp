// The tools' PNG writer (the picture generator, vrnh-map render -o): a
// picture is written whole or not at all, never through a link and never
// into a FIFO.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "raster.h"
#include "scratch.h"

TEST(PngWrite, AFailedPictureLeavesTheEarlierOneWhole) {
    ScratchDir scratch;
    const std::string dir = scratch.file("out");
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/view.png";
    rgb palette[256] = {};
    image picture = {4, 3, std::vector<uint8_t>(12, 1)};
    ASSERT_TRUE(png_write(path, picture, palette));
    const std::vector<unsigned char> earlier = read_file_bytes(path);
    ASSERT_GT(earlier.size(), 8u);
    EXPECT_EQ(std::string(earlier.begin() + 1, earlier.begin() + 4), "PNG");

    // The encoder refuses a picture without width once the file is begun.
    testing::internal::CaptureStderr();
    image empty = {0, 3, {}};
    EXPECT_FALSE(png_write(path, empty, palette));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot encode"), std::string::npos);
    EXPECT_EQ(read_file_bytes(path), earlier);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"view.png"});
}

TEST(PngWrite, ALinkOrAFifoAtThePathIsRefused) {
    ScratchDir scratch;
    const std::string notes = scratch.file("notes");
    write_file_bytes(notes, {'m', 'i', 'n', 'e', '\n'});
    const std::string link = scratch.file("link.png");
    const std::string fifo = scratch.file("fifo.png");
    ASSERT_EQ(symlink(notes.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    rgb palette[256] = {};
    image picture = {2, 2, std::vector<uint8_t>(4, 0)};
    for (const std::string &path : {link, fifo}) {
        testing::internal::CaptureStderr();
        // A FIFO would block an open for writing until a reader came.
        EXPECT_FALSE(png_write(path, picture, palette)) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vrnh-pictures: cannot write '" + path + "': not a regular file\n");
    }
    EXPECT_EQ(read_file_bytes(notes), (std::vector<unsigned char>{'m', 'i', 'n', 'e', '\n'}));
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}
