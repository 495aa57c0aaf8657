// vrnh-map play: a pair of levels played with the installed game.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "vrnh_map.h"

// ------------------------------------------------------------------- play
//
// The level maker's loop: a pair checked as check does, written into a
// player's folder of its own, ${XDG_DATA_HOME:-~/.local/share}/vrnh/play,
// and played there by the installed launcher beside this tool, on the
// installed pictures. The player's own folder is not touched.

// The launcher installed beside this program; empty when there is none.
static std::string launcher_beside() {
    std::string folder = level_tool_folder();
    if (folder.empty()) {
        return "";
    }
    std::string launcher = folder + "/vrnh";
    return access(launcher.c_str(), X_OK) == 0 && regular_file(launcher.c_str()) ? launcher : "";
}

// A folder that is there when this returns, made where nothing is (or, when
// `not_a_link`, where a link is); false with a message when something else
// is at the path.
static bool folder_made(const std::string &path, bool not_a_link) {
    struct stat status;
    if (not_a_link && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        unlink(path.c_str());
    }
    // Its parents first, as mkdir -p makes them.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "vrnh-map play: cannot make the folder %s (%s)\n", path.c_str(),
                strerror(errno));
        return false;
    }
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "vrnh-map play: %s is not a folder\n", path.c_str());
        return false;
    }
    return true;
}

int command_play(int argc, char **argv) {
    int next = 2;
    bool force = false;
    if (next < argc && strcmp(argv[next], "--force") == 0) {
        force = true;
        next++;
    }
    if (argc - next < 2 || argv[next][0] == '-' || argv[next + 1][0] == '-') {
        fputs("vrnh-map play: expected [--force] FILE0 FILE1 [SWITCH...]\n", stderr);
        return 2;
    }
    std::string launcher = launcher_beside();
    if (launcher.empty()) {
        fputs("vrnh-map play: there is no installed game beside the level tool (the launcher "
              "vrnh): play plays with the installed game\n",
              stderr);
        return 1;
    }
    const char *data_home = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    std::string base;
    if (data_home != NULL && data_home[0] == '/') {
        base = data_home;
    } else if (home != NULL && home[0] != 0) {
        base = std::string(home) + "/.local/share";
    } else {
        fputs("vrnh-map play: HOME is not set: no folder to play in\n", stderr);
        return 1;
    }

    level_checker state = {{argv[next], argv[next + 1]}, 0, stderr, {false, false}, -1};
    level_check_problems(&state);
    if (state.unread[0] || state.unread[1]) {
        // --force would not help: there is no level to write.
        fprintf(stderr,
                "%d problem%s found, nothing played: a level that cannot be read cannot be "
                "played\n",
                state.problems, state.problems == 1 ? "" : "s");
        level_forget_pair();
        return 1;
    }
    if (state.problems > 0 && !force) {
        fprintf(stderr,
                "%d problem%s found, nothing played; --force plays the levels all the same\n",
                state.problems, state.problems == 1 ? "" : "s");
        level_forget_pair();
        return 1;
    }
    const std::string folder = base + "/vrnh/play";
    bool ready = true;
    // The levels written must be the ones played: data/maps is a folder of
    // its own, never a link the launcher would have made to the installed
    // levels.
    for (const char *part :
         {"/vrnh", "/vrnh/play", "/vrnh/play/data", "/vrnh/play/data/maps", "/vrnh/play/saves"}) {
        ready = ready && folder_made(base + part, strcmp(part, "/vrnh/play/data/maps") == 0);
    }
    ready = ready && write_pair(folder + "/data/maps");
    level_forget_pair();
    if (!ready) {
        return 1;
    }
    printf("vrnh-map play: %s and %s in %s\n", state.files[0], state.files[1], folder.c_str());
    fflush(stdout);
    std::vector<char *> arguments;
    arguments.push_back(&launcher[0]);
    static char skip_intro[] = "--skip-intro";
    arguments.push_back(skip_intro);
    for (int i = next + 2; i < argc; i++) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(NULL);
    setenv("VRNH_PLAYER_FOLDER", folder.c_str(), 1);
    execv(launcher.c_str(), arguments.data());
    fprintf(stderr, "vrnh-map play: cannot start %s (%s)\n", launcher.c_str(), strerror(errno));
    return 1;
}
