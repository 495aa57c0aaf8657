// The command line: defaults, every switch, the values and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core.h"
#include "death.h"
#include "gfx.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs commandLine as main does, on "vrnh" followed by `args`.
void run(std::vector<std::string> args) {
    // The name goes in before any pointer is taken, because inserting at the front shifts the
    // strings and would leave earlier pointers stale.
    args.insert(args.begin(), "vrnh");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        // These point into the strings of `args`, which is this function's own copy, so they stay
        // valid and writable until it returns.
        argv.push_back(arg.data());
    }
    argv.push_back(NULL);
    // The count leaves out the program name although argv[0] still holds it: for {"--scale", "3"}
    // the call passes 2, with the arguments at argv[1] and argv[2] and the NULL at argv[3].
    commandLine((int)args.size() - 1, argv.data());
}

// The initialisers are the values expected when no switch is given, so a table row states only
// what its switches change. Since verbose starts at 1, the row for --verbose expects plain
// defaults.
struct Options {
    int32_t verbose = 1, freeze = 0, skip_intro = 0, nosound = 0, modern_keys = 0;
    int32_t scale = 1, smooth = 0, flags = 0, fps = 20;
};

// Width, height and depth are compared with constants because no row here expects a switch to
// change them.
void expect_options(const Options &o, const std::string &label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(log_options.verbose, o.verbose);
    EXPECT_EQ(app_options.freeze_when_no_focus, o.freeze);
    EXPECT_EQ(app_options.skip_intro, o.skip_intro);
    EXPECT_EQ(app_options.nosound, o.nosound);
    EXPECT_EQ(app_options.modern_keys, o.modern_keys);
    EXPECT_EQ(video_options.width, 320);
    EXPECT_EQ(video_options.height, 200);
    EXPECT_EQ(video_options.depth, 8);
    EXPECT_EQ(video_options.scale, o.scale);
    EXPECT_EQ(video_options.smooth_scaling, o.smooth);
    EXPECT_EQ(video_options.SDL_flags, o.flags);
    EXPECT_EQ(video_options.FPS, o.fps);
}

// Takes a plain function pointer, so only lambdas without captures can be passed.
Options with(void (*change)(Options &)) {
    Options o;
    change(o);
    return o;
}

// The top bit does not fit a positive int32_t, so the cast makes this negative, matching the
// signed flags field. Combined with DOUBLEBUF the bits are 0xC0000000, whichever switch came
// first.
const int32_t FULLSCREEN = (int32_t)0x80000000u;
const int32_t DOUBLEBUF = 0x40000000;

} // namespace

TEST(CommandLine, SwitchesSetTheirOptions) {
    // A value is read as a leading decimal number: "2x" gives 2 and " +4" gives 4. A repeated
    // switch keeps its last value. An unknown argument is logged and skipped, and the switches
    // around it still count.
    struct Case {
        std::vector<std::string> args;
        Options expected;
        std::string log;
    } cases[] = {
        {{}, Options{}, ""},
        {{"--fullscreen"}, with([](Options &o) { o.flags = FULLSCREEN; }), ""},
        {{"--doublebuf"}, with([](Options &o) { o.flags = DOUBLEBUF; }), ""},
        {{"--fullscreen", "--doublebuf"},
         with([](Options &o) { o.flags = FULLSCREEN | DOUBLEBUF; }),
         ""},
        {{"--doublebuf", "--fullscreen"},
         with([](Options &o) { o.flags = FULLSCREEN | DOUBLEBUF; }),
         ""},
        {{"--nosound"}, with([](Options &o) { o.nosound = 1; }), ""},
        {{"--skip-intro"}, with([](Options &o) { o.skip_intro = 1; }), ""},
        {{"--check-focus"}, with([](Options &o) { o.freeze = 1; }), ""},
        {{"--verbose"}, Options{}, ""},
        {{"--smooth-scaling"}, with([](Options &o) { o.smooth = 1; }), ""},
        {{"--modern-keys"}, with([](Options &o) { o.modern_keys = 1; }), ""},
        {{"--scale", "3"}, with([](Options &o) { o.scale = 3; }), ""},
        {{"--scale", "2x"}, with([](Options &o) { o.scale = 2; }), ""},
        {{"--scale", " +4"}, with([](Options &o) { o.scale = 4; }), ""},
        {{"--scale", "2", "--scale", "4"}, with([](Options &o) { o.scale = 4; }), ""},
        {{"--fps", "200"}, with([](Options &o) { o.fps = 200; }), ""},
        {{"--fps", "1"}, with([](Options &o) { o.fps = 1; }), ""},
        {{"-h", "--nosound"},
         with([](Options &o) { o.nosound = 1; }),
         "vrnh:ERROR [module=core] unrecognized switch '-h', ignored\n\n"},
        {{"--HELP"},
         Options{},
         "vrnh:ERROR [module=core] unrecognized switch '--HELP', ignored\n\n"},
        {{"--fps", "30", "stray"},
         with([](Options &o) { o.fps = 30; }),
         "vrnh:ERROR [module=core] unrecognized switch 'stray', ignored\n\n"},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const std::string &a : c.args) {
            label += a + " ";
        }
        CaptureStdout();
        run(c.args);
        // The whole log is compared, so an empty string means the switches must print nothing.
        EXPECT_EQ(GetCapturedStdout(), c.log) << label;
        expect_options(c.expected, label);
    }
}

TEST(CommandLine, DefaultsAreWrittenOnEveryCall) {
    // The options are globals, so scale 4 and skip_intro 1 would still be there after the second
    // call if it did not write the defaults first. The table test above relies on the same reset
    // between its rows.
    run({"--scale", "4", "--skip-intro"});
    run({});
    expect_options(Options{}, "second call");
}

TEST(CommandLineDeath, BadValuesStopWithTheirMessages) {
    const std::string scale = fatal_line("core", "unauthorized value for scale (1<=n<=4)\n");
    const std::string fps = fatal_line("core", "unauthorized value for fps (1<=n<=200)\n");
    // 4294967297 is 2^32 + 1 and 4294967316 is 2^32 + 20; cut to 32 bits they would become 1 and
    // 20 and pass the range check. "0x3" counts as 0, not 3. In {"--scale", "--fps", "30"} the
    // second switch is consumed as the value, giving the range message rather than the
    // missing-argument one.
    struct Case {
        std::vector<std::string> args;
        std::string pattern;
    } cases[] = {
        {{"--scale", "5"}, scale},
        {{"--scale", "0"}, scale},
        {{"--scale", "x"}, scale},
        {{"--scale", "0x3"}, scale},
        {{"--scale", "-1"}, scale},
        {{"--scale", "4294967297"}, scale},
        {{"--scale", "--fps", "30"}, scale},
        {{"--fps", "0"}, fps},
        {{"--fps", "201"}, fps},
        {{"--fps", "4294967316"}, fps},
        {{"--scale"}, fatal_line("core", "--scale misses at least argument, try --help\n")},
        {{"--fps"}, fatal_line("core", "--fps misses at least argument, try --help\n")},
        {{"--nosound", "--fps"},
         fatal_line("core", "--fps misses at least argument, try --help\n")},
    };
    for (const Case &c : cases) {
        // The label reads args[0], so a row needs at least one argument.
        EXPECT_FATAL(run(c.args), c.pattern) << c.args[0];
    }
}

TEST(CommandLineDeath, HelpAndVersionPrintAndEndAtOnce) {
    const std::string version =
        "Vornhelm - BeOS Edition \\(vrnh\\) 0\\.0\\.0a \\(200209031857\\)\n";
    const std::string help =
        regex_escape("switches: --fullscreen --doublebuf --scale n --smooth-scaling --check-focus "
                     "--fps n --skip-intro --modern-keys --verbose --help --version\n"
                     "defaults: --scale 1\n");
    // The anchors make the pattern cover the entire output. In the rows below, arguments after
    // --version are never looked at, so even a scale of 9 ends with status 0, while an unknown
    // switch before it is logged first.
    EXPECT_EXIT_WITH_OUTPUT(run({"--version"}), 0, "^" + version + "$");
    EXPECT_EXIT_WITH_OUTPUT(run({"--help"}), 0, "^" + help + "$");
    EXPECT_EXIT_WITH_OUTPUT(run({"--version", "--bogus"}), 0, "^" + version + "$");
    EXPECT_EXIT_WITH_OUTPUT(run({"--version", "--scale", "9"}), 0, "^" + version + "$");
    EXPECT_EXIT_WITH_OUTPUT(
        run({"-h", "--version"}), 0,
        "^" + regex_escape("vrnh:ERROR [module=core] unrecognized switch '-h', ignored\n\n") +
            version + "$");
}
