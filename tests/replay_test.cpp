// A game recorded and played again: the recording's file read back as it
// was written and refused whole when damaged, cut or foreign; a game
// replayed takes the recorded path on the recorded time, and a replay that
// meets other switches or levels, or goes another way, stops saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "IO_replay.h"
#include "IO_replay_file.h"
#include "clock.h"
#include "core.h"
#include "death.h"
#include "fake_clock.h"
#include "game.h"
#include "gfx.h"
#include "maze.h"
#include "scratch.h"
#include "sdl_input.h"
#include "session.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// An entry as a line of its kind and every field the game reads of it.
std::string describe(const IO_replay_entry &e) {
    // Two entries are compared through the lines made here, so a failed check prints readable
    // text. Each kind begins with its own word, which keeps a reading of 5 ("time 5") apart from a
    // signal 5 ("signal 5").
    char text[256];
    const SDL_Event &v = e.event;
    switch (e.kind) {
    case IO_REPLAY_TIME:
        snprintf(text, sizeof text, "time %u", (unsigned)e.ticks);
        break;
    case IO_REPLAY_EVENT:
        // SDL_Event is a union: the key, motion, button and active fields lie over the same bytes.
        // All of them are printed whatever the type, so one format serves every event, and the
        // numbers that do not belong to the type still have to agree.
        snprintf(text, sizeof text,
                 "event %d key %d/%d/%d motion %d,%d,%d button %d/%d,%d,%d "
                 "active %d,%d",
                 v.type, v.key.keysym.sym, v.key.keysym.mod, v.key.state, v.motion.x, v.motion.y,
                 v.motion.state, v.button.button, v.button.state, v.button.x, v.button.y,
                 v.active.gain, v.active.state);
        break;
    case IO_REPLAY_NO_EVENT:
        snprintf(text, sizeof text, "none");
        break;
    case IO_REPLAY_MOUSE:
        snprintf(text, sizeof text, "mouse %d %d %d", e.buttons, e.x, e.y);
        break;
    case IO_REPLAY_SIGNAL:
        snprintf(text, sizeof text, "signal %d", e.signal);
        break;
    case IO_REPLAY_END:
        snprintf(text, sizeof text, "end");
        break;
    }
    return text;
}

IO_replay_entry time_at(uint32_t ticks) {
    // Fields that a reading of the clock does not use stay zero, so two entries built alike are
    // alike throughout.
    IO_replay_entry e = {};
    e.kind = IO_REPLAY_TIME;
    e.ticks = ticks;
    return e;
}

IO_replay_entry event_entry(const SDL_Event &event) {
    IO_replay_entry e = {};
    e.kind = IO_REPLAY_EVENT;
    e.event = event;
    return e;
}

IO_replay_entry other_event(Uint8 type) {
    SDL_Event event;
    // The whole union is cleared, not just the type, because describe() prints fields of several
    // members and would otherwise show stray stack bytes.
    memset(&event, 0, sizeof event);
    event.type = type;
    return event_entry(event);
}

IO_replay_entry kind_entry(IO_replay_kind kind) {
    IO_replay_entry e = {};
    e.kind = kind;
    return e;
}

IO_replay_header header_with(std::initializer_list<IO_replay_level> levels) {
    IO_replay_header h = {};
    // Scale 3 and 200 frames a second, then seven flags, all on, so that the switches line has to
    // spell out each switch in its fixed order.
    h.switches = {3, 200, 1, 1, 1, 1, 1, 1, 1};
    for (const IO_replay_level &level : levels) {
        // level_count starts at zero from the braces above and serves as index and count at once:
        // the first level given becomes "level 0" in the file, the second "level 1". The list must
        // fit into the header's levels array, as nothing is checked here.
        h.levels[h.level_count++] = level;
    }
    return h;
}

// One of each: every kind of entry, every form of event, the bounds of
// their fields, and enough readings of the clock to fill several lines.
std::vector<IO_replay_entry> every_entry() {
    // 0 and 4294967295 are the two ends of an unsigned 32-bit clock reading; 4294967296, one more,
    // is refused in the test of damaged files.
    std::vector<IO_replay_entry> entries = {time_at(0), time_at(4294967295u)};
    IO_replay_entry mouse = kind_entry(IO_REPLAY_MOUSE);
    mouse.buttons = 255;
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int, and the minus sign would only be applied afterwards.
    mouse.x = -2147483647 - 1;
    mouse.y = 70000;
    entries.push_back(mouse);
    entries.push_back(kind_entry(IO_REPLAY_NO_EVENT));
    // Each of these is written as eight characters and a space, about 1080 in all. A line of some
    // 300 characters is already too long for the reader, so the writer has to break the run into
    // lines.
    for (int i = 0; i < 120; i++) {
        entries.push_back(time_at(1000000 + (uint32_t)i));
    }
    entries.push_back(event_entry(test_key_event(SDL_KEYDOWN, SDLK_KP5, KMOD_NUM)));
    entries.push_back(time_at(5));
    // SDLK_LAST - 1 is the highest key the reader takes; SDLK_LAST itself, 323, is one of the
    // refused values further down. The modifier fills all its 16 bits.
    entries.push_back(
        event_entry(test_key_event(SDL_KEYUP, (SDLKey)(SDLK_LAST - 1), (SDLMod)65535)));
    entries.push_back(event_entry(test_motion_event(65535, 0, 255)));
    entries.push_back(event_entry(test_button_event(SDL_MOUSEBUTTONDOWN, 255, 1, 65535)));
    entries.push_back(event_entry(test_button_event(SDL_MOUSEBUTTONUP, 0, 0, 0)));
    entries.push_back(event_entry(test_active_event(1, 255)));
    entries.push_back(event_entry(test_quit_event()));
    // Events without a word of their own are written with the number of their type. The last
    // possible type stands for the upper bound; a type that has its own word, such as 2 for a key
    // pressed, is refused in this form.
    entries.push_back(other_event(SDL_VIDEOEXPOSE));
    entries.push_back(other_event(SDL_NUMEVENTS - 1));
    IO_replay_entry stop = kind_entry(IO_REPLAY_SIGNAL);
    stop.signal = 64;
    entries.push_back(stop);
    // A reading after the signal shows that a signal entry does not end the recording: only the
    // end line does.
    entries.push_back(time_at(7));
    return entries;
}

// Takes a recording through the writer's whole sequence, open with the header, then the entries in
// order, then commit, and gives back the file's text. The caller passes no end entry; the end line
// comes from the writer. The checks are EXPECT because ASSERT can only be used in a function that
// returns nothing.
std::string written(const std::string &path, const IO_replay_header &header,
                    const std::vector<IO_replay_entry> &entries) {
    IO_record_writer writer;
    EXPECT_TRUE(IO_record_open(&writer, path.c_str(), &header));
    for (const IO_replay_entry &entry : entries) {
        IO_record_entry(&writer, &entry);
    }
    EXPECT_TRUE(IO_record_commit(&writer));
    return read_text(path);
}

// What the reader makes of `path`: its header and entries up to the end,
// or its refusal.
struct Read {
    bool opened;
    std::string problem;
    IO_replay_header header;
    std::vector<IO_replay_entry> entries;
};

Read read_back(const std::string &path) {
    Read read = {};
    IO_replay_reader reader;
    // Starts as an empty string, so that copying it below is valid even when the open succeeds and
    // has nothing to report.
    char problem[UTIL_TEXT_SIZE] = "";
    read.opened = IO_replay_open(&reader, path.c_str(), &read.header, problem);
    read.problem = problem;
    // A refused file is not closed here, so the reader must have let go of it by itself; the null
    // check holds it to that.
    if (!read.opened) {
        EXPECT_EQ(reader.file, nullptr) << "nothing left open";
        return read;
    }
    // The bound keeps a reader that never reports the end from hanging the test. The longest list
    // written here has 136 entries, far below it.
    for (int guard = 0; guard < 100000; guard++) {
        IO_replay_entry entry;
        EXPECT_TRUE(IO_replay_next(&reader, &entry, problem)) << problem;
        // The end entry is left out of the result, so the entries read can be compared one to one
        // with the entries that were written.
        if (entry.kind == IO_REPLAY_END) {
            break;
        }
        read.entries.push_back(entry);
    }
    IO_replay_close(&reader);
    return read;
}

// Gives each test a scratch folder and one path in it for the recording. The order of the two
// fields matters: path is built from scratch, and members are initialised in the order of their
// declaration.
class RecordingFile : public testing::Test {
  protected:
    ScratchDir scratch;
    std::string path = scratch.file("game.rec");
};

} // namespace

TEST_F(RecordingFile, EveryEntryReadsBackAsWrittenAndIsWrittenAgainTheSame) {
    // The size is the largest signed 64-bit number and the check sum has its top bit set, so a
    // narrower or signed conversion on the way would show.
    IO_replay_level present = {"./data/maps/level0.map", 1, 9223372036854775807ull, 0xdeadbeef};
    // A level that was not there is written as "none" in place of size and check sum, and must
    // come back with present at 0.
    IO_replay_level absent = {"./data/maps/level1.map", 0, 0, 0};
    const IO_replay_header header = header_with({present, absent});
    const std::vector<IO_replay_entry> entries = every_entry();
    const std::string text = written(path, header, entries);
    // The beginning is compared as literal text, up to the first mouse entry, which pins down the
    // format itself. Reading back what was written would also succeed if writer and reader changed
    // together, and older recordings would then be lost.
    EXPECT_EQ(text.substr(0, text.find("mouse")),
              "vrnh recording 1\n"
              "switches --scale 3 --fps 200 --fullscreen --doublebuf --skip-intro --check-focus "
              "--nosound --smooth-scaling --modern-keys\n"
              "level 0 ./data/maps/level0.map 9223372036854775807 deadbeef\n"
              "level 1 ./data/maps/level1.map none\n"
              "@0 @4294967295\n");

    const Read read = read_back(path);
    ASSERT_TRUE(read.opened) << read.problem;
    EXPECT_EQ(memcmp(&read.header.switches, &header.switches, sizeof header.switches), 0);
    ASSERT_EQ(read.header.level_count, 2);
    EXPECT_STREQ(read.header.levels[0].path, present.path);
    EXPECT_EQ(read.header.levels[0].size, present.size);
    EXPECT_EQ(read.header.levels[0].crc, present.crc);
    EXPECT_EQ(read.header.levels[1].present, 0);
    // The sizes have to agree before the loop indexes both lists; hence ASSERT, which leaves the
    // test here.
    ASSERT_EQ(read.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ(describe(read.entries[i]), describe(entries[i])) << "entry " << i;
    }
    // Writing out what was read must give the same text again, which also covers any header field
    // not compared by itself above.
    EXPECT_EQ(written(scratch.file("again.rec"), read.header, read.entries), text);
    for (const std::string &line : {std::string("@1000000 @1000001"), std::string("\nend ")}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    size_t longest = 0;
    // Measures each line with its newline: in "ab\ncd\n" the first goes from 0 to 2 and counts 3,
    // the next starts at 3. The text must end in a newline, or find() gives npos and next + 1
    // wraps round to 0.
    for (size_t at = 0, next; at < text.size(); at = next + 1) {
        next = text.find('\n', at);
        longest = std::max(longest, next - at + 1);
    }
    EXPECT_LE(longest, (size_t)IO_REPLAY_LINE_MAX) << "the writer keeps to the reader's bound";
}

// The check sums are the common CRC-32 (its check value), carried on
// piece by piece; the switches line gives back the option records.
TEST_F(RecordingFile, TheCheckSumIsCRC32AndTheSwitchesGoBackToTheOptions) {
    EXPECT_EQ(IO_replay_crc(0, "123456789", 9), 0xCBF43926u);
    // Passing the sum of "1234" in with "56789" gives the sum of all nine digits, so a long
    // content can be summed as it comes. A new sum starts from 0.
    EXPECT_EQ(IO_replay_crc(IO_replay_crc(0, "1234", 4), "56789", 5), 0xCBF43926u);
    char *argv[] = {(char *)"vrnh",
                    (char *)"--fps",
                    (char *)"50",
                    (char *)"--scale",
                    (char *)"2",
                    (char *)"--smooth-scaling",
                    (char *)"--nosound",
                    (char *)"--fullscreen",
                    NULL};
    // The count is 8, the program's name included; the NULL behind it is not counted. The switches
    // are given in another order than the one the recording uses, and the text expected below is
    // in the recording's order.
    commandLine(8, argv);
    const IO_replay_switches given = IO_replay_switches_now();
    char text[UTIL_TEXT_SIZE];
    IO_replay_switches_text(&given, text, sizeof text);
    EXPECT_STREQ(text, "--scale 2 --fps 50 --fullscreen --nosound --smooth-scaling");
    const video_options_set video = video_options;
    const app_options_set app = app_options;
    // An empty command line comes between the copies and the apply, so the comparison below is
    // about what the apply puts back and not about what was left from the first parse.
    commandLine(0, argv);
    IO_replay_switches_apply(&given);
    EXPECT_EQ(memcmp(&video, &video_options, sizeof video), 0);
    EXPECT_EQ(memcmp(&app, &app_options, sizeof app), 0);
    // The option records are global, so the switches tried here are not left behind for the tests
    // that follow in this process.
    commandLine(0, argv);
}

TEST_F(RecordingFile, ADamagedCutOrForeignFileIsRefusedSayingWhatAndWhere) {
    IO_replay_level level = {"./data/maps/level0.map", 1, 3636, 0x735ea73b};
    const std::string good =
        written(path, header_with({level}),
                {kind_entry(IO_REPLAY_NO_EVENT), time_at(50), time_at(51),
                 event_entry(test_key_event(SDL_KEYDOWN, SDLK_KP5, KMOD_NONE)), time_at(60)});
    // The undamaged file has to open first; otherwise the refusals below could come from something
    // other than the change each case makes.
    ASSERT_TRUE(read_back(path).opened);
    // Line 4 is "none @50 @51", line 5 "key-down 261 0 @60", line 6 the end.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string at_line = "recording " + path + ", line ";
    const std::string whole = "recording " + path + ": ";
    struct Case {
        const char *what;
        std::string content;
        std::string message;
    };
    // Nearly every change also spoils the check sum, yet the message expected is the one for the
    // line at fault: what is wrong in a line is reported ahead of the sum. Only changes that leave
    // each line well formed, such as "@51" made "@52" or a whole line dropped, end in the message
    // about the check sum. A missing end line has its own message, apart from a cut inside a line.
    // Zero bytes need the string's explicit length, since a literal would stop there.
    const std::vector<Case> cases = {
        {"empty", "", whole + "not a recording of this game"},
        {"a level file", read_text(source_dir() + "/data/maps/level1.map"),
         whole + "not a recording of this game"},
        {"a text of another kind", "vrnh level 1\n", whole + "not a recording of this game"},
        {"a later version", replaced("vrnh recording 1", "vrnh recording 2"),
         whole + "a recording of version 2; this game replays version 1"},
        {"cut after the header", good.substr(0, good.find("none")),
         whole + "cut short: it has no end line"},
        {"cut before the end", good.substr(0, good.find("end")),
         whole + "cut short: it has no end line"},
        {"cut in a line", good.substr(0, good.find("@60") + 2),
         at_line + "5: cut short in this line"},
        {"one digit changed", replaced("@51", "@52"),
         whole + "damaged: its check sum does not match its content"},
        {"a line dropped", replaced("none @50 @51\n", ""),
         whole + "damaged: its check sum does not match its content"},
        {"Windows line ends", replaced("none @50 @51\n", "none @50 @51\r\n"),
         at_line + "4: a character that is no printable ASCII"},
        {"a zero byte", replaced("@50", std::string("@5\0", 3)),
         at_line + "4: the line holds a zero byte"},
        {"an unknown entry", replaced("none", "jump"),
         at_line + "4: an entry the game does not write"},
        {"a leading zero", replaced("261", "0261"),
         at_line + "5: a value missing or out of its bounds"},
        {"a key past the last", replaced("261", "323"),
         at_line + "5: a value missing or out of its bounds"},
        {"a value missing", replaced("261 0", "261"),
         at_line + "5: a value missing or out of its bounds"},
        {"a named type as another", replaced("none", "event 2"),
         at_line + "4: a value missing or out of its bounds"},
        {"a clock past 32 bits", replaced("@50", "@4294967296"),
         at_line + "4: not a reading of the clock (@MILLISECONDS)"},
        {"two spaces", replaced("none @50", "none  @50"),
         at_line + "4: an empty word (a space too many)"},
        {"a line too long", replaced("none @50", "none" + std::string(300, '@')),
         at_line + "4: the line is too long"},
        {"an unknown switch", replaced("--skip-intro", "--cheat"),
         at_line + "2: not a switches line the game writes"},
        {"switches out of order", replaced("--fullscreen --doublebuf", "--doublebuf --fullscreen"),
         at_line + "2: not a switches line the game writes"},
        {"a scale out of bounds", replaced("--scale 3", "--scale 5"),
         at_line + "2: not a switches line the game writes"},
        {"levels out of order", replaced("level 0", "level 1"),
         at_line + "3: not a level line the game writes"},
        {"a bad level check sum", replaced("735ea73b", "735EA73B"),
         at_line + "3: not a level line the game writes"},
        {"bytes after the end", good + "none\n",
         at_line + "6: the file goes on after its end line"},
        {"an end of another kind", replaced("end ", "end 0 "),
         at_line + "6: not an end line the game writes"},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same path with its full content, made from the good text or
        // from elsewhere, so no case builds on the one before.
        write_text(path, c.content);
        const Read read = read_back(path);
        EXPECT_FALSE(read.opened) << c.what;
        EXPECT_EQ(read.problem, c.message) << c.what;
    }

    const std::string folder = scratch.file("a folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(read_back(folder).problem, "recording " + folder + ": not a regular file");
    const std::string fifo = scratch.file("a fifo");
    // Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so
    // the reader has to refuse it without waiting, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(read_back(fifo).problem, "recording " + fifo + ": not a regular file");
    const std::string missing = scratch.file("missing.rec");
    EXPECT_EQ(read_back(missing).problem, "recording " + missing + ": No such file or directory");
}

// ------------------------------------------------------------------ replays

namespace {

// A run of the program from its start: what its passes printed, what the
// window showed and where the party and the doors ended.
struct GameRun {
    std::string log;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> palette;
    std::vector<unsigned char> screenshot;
    std::string place;
    std::string finish;
    // IO_replay_status once the game is over.
    int status = -1;
};

class Replay : public SessionTest {
  protected:
    // A test sets these before run(), and an empty name means no recording or no replay. run()
    // clears them when it returns, so each later run has to ask again.
    std::string record_to;
    std::string replay_from;
    // Start of the made-up pass times. The fixed value gives the same times each time the test is
    // run; it is not reset between two runs within one test.
    uint32_t seed = 28;
    // What the test changes of the start, once the shipped levels are in.
    std::function<void()> changed_start;

    // The test's change comes first, because the replay compares the switches and levels it finds
    // when it begins. Replay and recording may both be on: a replayed game is then recorded anew.
    void sdl_started() override {
        if (changed_start) {
            changed_start();
        }
        if (!replay_from.empty()) {
            IO_replay_begin(replay_from.c_str(), game_played_levels, MAPS_COUNT);
        }
        if (!record_to.empty()) {
            IO_record_begin(record_to.c_str(), game_played_levels, MAPS_COUNT);
        }
    }

    // A pass that took the machine a while, as passes do: the recorded
    // time is not the frame rate's schedule.
    void slow_passes(int count) {
        for (int i = 0; i < count; i++) {
            // The multiplication wraps at 32 bits, which is well defined for unsigned numbers. The
            // shift binds tighter than the mask, so the step is (seed >> 16) & 63, from 0 to 63: a
            // seed of 28 becomes 833668133, which shifted is 12720 and gives 48.
            seed = seed * 1103515245u + 12345u;
            fake_clock_advance(seed >> 16 & 63);
            passes(1);
        }
    }
    void tap(SDLKey key) {
        // Press and release go in with no pass between them, so the game meets both in the same
        // pass.
        test_press_key(key);
        test_release_key(key);
        slow_passes(1);
    }
    void walk(SDLKey key, int times) {
        // The pause after each step goes 0, 1, 2, 0 and so on. Eight steps thus add
        // 0+1+2+0+1+2+0+1 = 7 slow passes, and keys arrive both close together and spread out.
        for (int i = 0; i < times; i++) {
            press(key);
            slow_passes(i % 3);
        }
    }

    // Keys, quick taps, two keys in one pass, clicks on the keypad and on
    // the door button while the door moves, the stairs both ways and the
    // pit, the inventory, a screenshot, back to the menu and a game again.
    void play() {
        // Each step starts from where the last one left the party. Adding or dropping a turn or a
        // pass early on moves all that follows, and the places the test looks for in the log, (5,
        // 5) upstairs and (2, 2) in the pit, may no longer be reached.
        tap(SDLK_RETURN);
        slow_passes(3);
        click(170, 75); // the door ahead starts closing
        slow_passes(14);
        press(SDLK_KP5); // into the half-closed door
        click(170, 75);  // and open again, turning about while it opens
        press(SDLK_KP4);
        press(SDLK_KP6);
        slow_passes(24);
        walk(SDLK_KP6, 2); // south
        walk(SDLK_KP5, 8);
        tap(SDLK_KP4); // east
        slow_passes(2);
        walk(SDLK_KP5, 18); // up the stairs at the row's end
        test_press_key(SDLK_KP4);
        test_press_key(SDLK_KP4);
        test_release_key(SDLK_KP4);
        slow_passes(3);  // two turns in one pass: east
        click(275, 135); // forward on the keypad: down the stairs
        slow_passes(2);
        walk(SDLK_KP5, 8);
        walk(SDLK_KP6, 1);  // north
        walk(SDLK_KP5, 9);  // into the pit
        click(100, 100, 2); // the inventory
        press(SDLK_ESCAPE);
        click(100, 100, 2);
        click(100, 100, 2);
        walk(SDLK_KP1, 1);
        walk(SDLK_KP3, 1);
        walk(SDLK_KP2, 1);
        press(SDLK_F12);
        press(SDLK_ESCAPE); // the menu
        slow_passes(3);
        tap(SDLK_KP_ENTER);
        slow_passes(2);
        tap(SDLK_KP5);
        slow_passes(5);
    }

    GameRun run(const std::function<void()> &actions) {
        // The test framework has already set the fixture up once, before the test could name a
        // recording. That session is taken down and a new one started, so that sdl_started() sees
        // the names and the change the test has set.
        TearDown();
        // Files left by the run before would make the next start differ from the first. An unlink
        // of a file that is not there just fails, which does no harm.
        for (const char *shot : {"saves/screenshot0.bmp", "saves/level0.map", "saves/level1.map"}) {
            unlink(scratch.file(shot).c_str());
        }
        // Cleared before SetUp() and not after it, so what the start prints and the passes it runs
        // belong to this run.
        out.clear();
        passes_run = 0;
        SetUp();
        actions();
        GameRun r;
        r.log = out;
        // The pitch is the length of a row in bytes, any padding included, so pitch times height
        // covers the whole surface.
        const size_t size = (size_t)screen->pitch * screen->h;
        r.pixels.assign((unsigned char *)screen->pixels, (unsigned char *)screen->pixels + size);
        SDL_Palette *palette = screen->format->palette;
        r.palette.assign((unsigned char *)palette->colors,
                         (unsigned char *)(palette->colors + palette->ncolors));
        char place[128];
        // The door is looked up only while the first level is loaded; -1 stands for no level
        // there. Any map other than the second counts as level 0.
        snprintf(place, sizeof place, "handler %d at (%d, %d) facing %d on level %d, door %d",
                 (int)get_current_game_handler(), (int)team.position.x, (int)team.position.y,
                 (int)team.position.facing, team.map == maps_table[1] ? 1 : 0,
                 maps_table[0] != NULL ? (int)door_at(1, 9)->stage : -1);
        r.place = place;
        // The finishing lines are captured apart from the log, since a replay ends with a line
        // about itself that the recorded game does not have. Picture and place are taken before
        // this.
        CaptureStdout();
        IO_replay_finish();
        r.finish = GetCapturedStdout();
        r.status = IO_replay_status();
        if (path_exists(scratch.file("saves/screenshot0.bmp"))) {
            r.screenshot = read_file_bytes(scratch.file("saves/screenshot0.bmp"));
        }
        record_to.clear();
        replay_from.clear();
        changed_start = nullptr;
        return r;
    }
};

} // namespace

TEST_F(Replay, AReplayTakesTheRecordedPathOnTheRecordedTimeAndRecordsTheSameGame) {
    const std::string recording = scratch.file("game.rec");
    record_to = recording;
    const GameRun recorded = run([&] { play(); });
    // An ASSERT that fails inside a helper only leaves that helper, so the test has to ask for it
    // before it goes on.
    ASSERT_FALSE(HasFatalFailure());
    const int passes = passes_run;
    // These lines prove that the game really went through the stairs, the pit, a wall or door, the
    // inventory and the screenshot. Without them a game that stood still would replay just as
    // well.
    EXPECT_NE(recorded.log.find("'map #2' (5, 5)"), std::string::npos) << "up the stairs";
    EXPECT_NE(recorded.log.find("team: (2, 2) facing NORTH"), std::string::npos) << "in the pit";
    EXPECT_NE(recorded.log.find("vrnh:INFO [module=game] collision!"), std::string::npos);
    EXPECT_NE(recorded.log.find("[module=inventory] module init completed"), std::string::npos);
    EXPECT_NE(recorded.log.find("screenshot saved (./saves/screenshot0.bmp)"), std::string::npos);
    EXPECT_EQ(recorded.finish, "vrnh:INFO [module=replay] game recorded in " + recording + "\n");
    EXPECT_EQ(recorded.status, 0);

    // Played again with no input at all and no time passing but the
    // recording's: the same lines, picture, screenshot and places, and
    // recorded anew, the same file byte for byte.
    const uint32_t delays = fake_clock_delay_calls();
    const uint32_t now = fake_clock_now();
    replay_from = recording;
    record_to = scratch.file("again.rec");
    // The lambda runs after SetUp(), so subtracting passes_run leaves out the passes the start has
    // taken and the total equals the recorded one. The class name is needed because the local
    // number passes hides the method.
    const GameRun replayed = run([&] { SessionTest::passes(passes - passes_run); });
    EXPECT_EQ(fake_clock_delay_calls(), delays) << "no sleep";
    EXPECT_EQ(fake_clock_now(), now) << "no time taken from the clock";
    EXPECT_EQ(replayed.log, recorded.log);
    EXPECT_EQ(replayed.place, recorded.place);
    // Compared inside EXPECT_TRUE so that a difference does not print the whole buffers.
    EXPECT_TRUE(replayed.pixels == recorded.pixels) << "the window's last picture";
    EXPECT_TRUE(replayed.palette == recorded.palette);
    // run() leaves the screenshot empty when no file was made, and two empty ones would be equal;
    // this rules that out.
    EXPECT_FALSE(recorded.screenshot.empty());
    EXPECT_TRUE(replayed.screenshot == recorded.screenshot);
    EXPECT_EQ(replayed.finish, "vrnh:INFO [module=replay] replay of " + recording +
                                   " complete\nvrnh:INFO [module=replay] game recorded in " +
                                   scratch.file("again.rec") + "\n");
    EXPECT_TRUE(read_file_bytes(scratch.file("again.rec")) == read_file_bytes(recording));
    EXPECT_EQ(replayed.status, 0);
}

TEST_F(Replay, AReplayThatEndsEarlyOrGoesAnotherWaySaysWhere) {
    const std::string recording = scratch.file("game.rec");
    record_to = recording;
    run([&] {
        tap(SDLK_RETURN);
        slow_passes(5);
    });
    const int passes = passes_run;

    // Fewer passes than recorded: the game ended before its recording.
    replay_from = recording;
    // Two passes fewer than recorded, so entries are left over when the game finishes. Here the
    // mismatch is reported by IO_replay_finish() and the status, and the program is not stopped.
    const GameRun short_of_it = run([&] { SessionTest::passes(passes - 2 - passes_run); });
    EXPECT_NE(short_of_it.finish.find("vrnh:FATAL ERROR [module=replay] the replay of " +
                                      recording + " is out of step at line "),
              std::string::npos)
        << short_of_it.finish;
    EXPECT_NE(short_of_it.finish.find(": the game ended before its recording did"),
              std::string::npos);
    EXPECT_EQ(short_of_it.status, 255);

    // An event in place of an empty queue, the check sum mended: the
    // game asks for one thing, the recording holds another.
    std::string text = read_text(recording);
    // The search includes the newline so that only a line beginning with the word matches; the 1
    // added steps over it to the word itself.
    const size_t at = text.rfind("\nnone") + 1;
    const int line = (int)std::count(text.begin(), text.begin() + (long)at, '\n') + 1;
    text.replace(at, 4, "@1");
    // The old end line goes before the sum is taken, because the sum covers everything in front of
    // that line. With the old sum the file would be refused as damaged and the replay would never
    // start.
    text = text.substr(0, text.rfind("end "));
    char end[32];
    snprintf(end, sizeof end, "end %08x\n", (unsigned)IO_replay_crc(0, text.data(), text.size()));
    write_text(recording, text + end);
    replay_from = recording;
    // Not through passes(), which keeps what the passes print from the
    // death test.
    EXPECT_FATAL(run([&] {
                     // The passes go on until the game asks for an event at the changed line,
                     // where the replay stops the program.
                     for (int i = 1; i < passes; i++) {
                         core_loop_pass(&state);
                     }
                 }),
                 regex_escape("/game.rec is out of step at line " + std::to_string(line) +
                              ": the game asks for an event, the recording holds a reading of "
                              "the clock"));
}

TEST_F(Replay, AReplayOfOtherSwitchesOrLevelsStopsSayingWhich) {
    const std::string recording = scratch.file("game.rec");
    record_to = recording;
    run([&] { slow_passes(2); });
    replay_from = recording;

    changed_start = [] { video_options.scale = 2; };
    // The run is given nothing to do, so the stop has to come from the start itself. The pattern
    // in the middle lets any text through, line breaks included, between the two messages.
    EXPECT_FATAL(run([] {}), regex_escape("vrnh:ERROR [module=replay] the game was recorded with "
                                          "the switches --scale 1 --fps 20, this one runs with "
                                          "--scale 2 --fps 20") +
                                 "(.|\n)*" +
                                 regex_escape("/game.rec: this game does not start as the recorded "
                                              "one did; replay it with the recorded switches and "
                                              "levels"));
    // With the scale as recorded again, the level file is the one thing left that differs in the
    // cases below.
    video_options.scale = 1;

    const std::string level1 = scratch.file("data/maps/level1.map");
    changed_start = [&] {
        std::vector<unsigned char> level = read_file_bytes(level1);
        // One byte more makes 266 into 267. The new check sum is left out of the expected text,
        // which ends just before it.
        level.push_back(0);
        write_file_bytes(level1, level);
    };
    EXPECT_FATAL(run([] {}),
                 regex_escape("vrnh:ERROR [module=replay] level 1 is not the recorded one: "
                              "./data/maps/level1.map was 266 bytes of CRC-32 4b17ce5f when the "
                              "game was recorded, ./data/maps/level1.map is 267 bytes of CRC-32 "));
    changed_start = [&] { unlink(level1.c_str()); };
    EXPECT_FATAL(run([] {}), regex_escape("./data/maps/level1.map is no level file"));
}

TEST_F(Replay, AStopSignalEndsTheReplayWhereItEndedTheRecordedGame) {
    const std::string recording = scratch.file("game.rec");
    record_to = recording;
    run([&] {
        slow_passes(2);
        // 0 says that no signal has come. The file checked below holds a single signal entry right
        // before its end, so this question left none behind.
        EXPECT_EQ(IO_source_stop_signal(0), 0);
        EXPECT_EQ(IO_source_stop_signal(SIGTERM), SIGTERM);
    });
    EXPECT_NE(read_text(recording).find("\nsignal 15\nend "), std::string::npos);
    replay_from = recording;
    run([&] {
        SessionTest::passes(1);
        EXPECT_EQ(IO_source_stop_signal(0), 0) << "not yet";
        SessionTest::passes(1);
        // The question is again put with 0, yet the answer is the recorded signal: in a replay it
        // comes from the recording, and only once the passes before it have been played.
        EXPECT_EQ(IO_source_stop_signal(0), SIGTERM);
    });
}
