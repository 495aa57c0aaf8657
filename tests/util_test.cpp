// Log lines, the owning list and the helpers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "death.h"
#include "file_limit.h"
#include "scratch.h"
#include "unprivileged.h"
#include "util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Sets the verbosity for one scope. The member initializer reads the old value before the
// constructor body overwrites it, and the destructor puts it back even when a failed ASSERT leaves
// the test early.
struct VerboseGuard {
    int32_t saved = log_options.verbose;
    explicit VerboseGuard(int32_t verbose) {
        log_options.verbose = verbose;
    }
    ~VerboseGuard() {
        log_options.verbose = saved;
    }
};

// Takes the log function as a pointer, so that one table can run info, warning and error alike.
std::string logged(void (*call)(const char *, const char *), const char *module, const char *text) {
    CaptureStdout();
    call(module, text);
    return GetCapturedStdout();
}

} // namespace

// Info and warning lines appear only with verbosity on, while error lines ignore it. A NULL module
// gives the short form with a colon in place of the bracket. The line end is added without looking
// at the text, so a text that already has one gives an empty line after it.
TEST(Logging, LineFormsByLevelModuleAndVerbosity) {
    struct Case {
        void (*call)(const char *, const char *);
        const char *module;
        const char *text;
        int32_t verbose;
        const char *expected;
    } cases[] = {
        {info, "core", "woke up", 1, "vrnh:INFO [module=core] woke up\n"},
        {warning, "list", "odd", 1, "vrnh:WARNING [module=list] odd\n"},
        {error, "game.map", "write error", 1, "vrnh:ERROR [module=game.map] write error\n"},
        {info, NULL, "short", 1, "vrnh:INFO: short\n"},
        {error, "", "empty module", 1, "vrnh:ERROR: empty module\n"},
        {info, "core", "ends in a line end\n", 1, "vrnh:INFO [module=core] ends in a line end\n\n"},
        {info, "core", "hidden", 0, ""},
        {warning, "core", "hidden", 0, ""},
        {error, "core", "always", 0, "vrnh:ERROR [module=core] always\n"},
    };
    for (const Case &c : cases) {
        VerboseGuard guard(c.verbose);
        EXPECT_EQ(logged(c.call, c.module, c.text), c.expected) << c.text;
    }
}

TEST(Logging, AbsentTypeOrTextReportsAnInternalErrorFirst) {
    // Kept in variables because the message prints the pointers themselves: the call and the
    // expected text must use the same addresses.
    const char *module = "video";
    const char *type = "INFO";
    CaptureStdout();
    message(module, type, NULL);
    std::string out = GetCapturedStdout();
    char expected[512];
    // Formatting the expected text with %p as well makes it follow the C library's own way of
    // writing pointers, NULL included.
    snprintf(expected, sizeof expected,
             "vrnh:ERROR: internal error in message mgr (%p='video',%p='INFO',%p='')\n"
             "vrnh:INFO [module=video] \n",
             (const void *)module, (const void *)type, (const void *)NULL);
    EXPECT_EQ(out, expected);

    CaptureStdout();
    // A missing type is reported with another fixed text, and the line itself then goes out with
    // nothing where the level would be.
    message(NULL, NULL, "text");
    EXPECT_EQ(GetCapturedStdout(), "vrnh:ERROR: undefined error\nvrnh:: text\n");
}

TEST(Logging, FormattedFormsCutLongTextsAtTheBuffer) {
    std::string huge(20000, 'x');
    CaptureStdout();
    errorf("core", "cannot load map from file %s", huge.c_str());
    std::string out = GetCapturedStdout();
    std::string prefix = "vrnh:ERROR [module=core] ";
    // The text is cut to UTIL_TEXT_SIZE - 1 characters, which leaves room for the terminating zero
    // in the buffer. The final + 1 is the line end, which is still written after a cut.
    ASSERT_EQ(out.size(), prefix.size() + UTIL_TEXT_SIZE - 1 + 1);
    EXPECT_EQ(out.substr(0, prefix.size()), prefix);
}

TEST(LoggingDeath, FatalWritesItsLineAndExitsWithMinusOne) {
    EXPECT_FATAL(fatal("core", "stop here"), fatal_line("core", "stop here"));
    EXPECT_FATAL(fatal(NULL, "underflow"), fatal_line(NULL, "underflow"));
}

// ---------------------------------------------------------------- teardown

namespace {

// Each hook ends the process with a status of its own when it runs a
// second time, so a teardown run twice cannot pass for a clean one.
void first_hook() {
    static int calls = 0;
    if (++calls > 1) {
        // _exit runs no exit handlers and flushes no streams, so nothing can follow that would
        // change the status.
        _exit(3);
    }
    printf("first hook\n");
}

void second_hook() {
    static int calls = 0;
    if (++calls > 1) {
        _exit(4);
    }
    printf("second hook\n");
}

// Should this run after all, the process ends with status 5 instead of the one the test expects.
void hook_that_must_not_run() {
    _exit(5);
}

// Calls fatal while fatal is already running the hooks, to reach the nested case.
void hook_that_stops() {
    fatal("teardown", "stop inside the teardown");
}

} // namespace

// The repeated registration also leaves the hook in its old place. Had it moved to the end, "first
// hook" would be printed before "second hook".
TEST(TeardownDeath, FatalRunsEachHookOnceTheLastRegisteredFirst) {
    EXPECT_FATAL(
        {
            util_teardown_register(first_hook);
            util_teardown_register(second_hook);
            util_teardown_register(first_hook); // already there: not added again
            fatal("core", "stop here");
        },
        fatal_line("core", "stop here") + "\nsecond hook\nfirst hook\n");
}

// Hooks run last registered first, so hook_that_stops comes before hook_that_must_not_run. Its
// nested fatal must write its own line and end the process there, without going on to the
// remaining hook.
TEST(TeardownDeath, AStopInsideTheTeardownEndsAtOnce) {
    EXPECT_FATAL(
        {
            util_teardown_register(hook_that_must_not_run);
            util_teardown_register(hook_that_stops);
            fatal("core", "stop here");
        },
        fatal_line("core", "stop here") + "\n" +
            fatal_line("teardown", "stop inside the teardown") + "\n");
}

// Nine hooks with bodies of their own, so that no two share an address.
static volatile int hook_marks[UTIL_TEARDOWN_HOOKS + 1];

// The registry skips a hook it already holds, so filling it takes distinct functions: eight are
// accepted and the ninth stops the program.
TEST(TeardownDeath, AFullRegistryStops) {
    static void (*const hooks[])() = {
        [] { hook_marks[0] = 1; }, [] { hook_marks[1] = 1; }, [] { hook_marks[2] = 1; },
        [] { hook_marks[3] = 1; }, [] { hook_marks[4] = 1; }, [] { hook_marks[5] = 1; },
        [] { hook_marks[6] = 1; }, [] { hook_marks[7] = 1; }, [] { hook_marks[8] = 1; },
    };
    // Ties the list above to the capacity. When UTIL_TEARDOWN_HOOKS changes, the build fails here
    // until hooks are added or taken out to match.
    static_assert(sizeof hooks / sizeof hooks[0] == UTIL_TEARDOWN_HOOKS + 1, "one too many");
    EXPECT_FATAL(
        {
            for (void (*hook)() : hooks) {
                util_teardown_register(hook);
            }
        },
        fatal_line(NULL, "too many teardown hooks"));
}

// ------------------------------------------------------------------- lists

namespace {

// Content blocks for the list, each a malloc'ed copy of a word.
void *word(const char *text) {
    return util_strdup(text);
}

std::vector<std::string> forward(const list &l) {
    std::vector<std::string> out;
    for (p_cell c = l.head; c != NULL; c = c->next) {
        out.push_back((const char *)c->content);
    }
    return out;
}

// Walks from the tail but puts each word in front of those before it, so the result reads head to
// tail and can be compared with the same expected words as forward().
std::vector<std::string> backward(const list &l) {
    std::vector<std::string> out;
    for (p_cell c = l.tail; c != NULL; c = c->previous) {
        out.insert(out.begin(), (const char *)c->content);
    }
    return out;
}

// Both directions agree, size matches, and the ends are terminated.
void expect_consistent(const list &l, const std::vector<std::string> &expected) {
    EXPECT_EQ(forward(l), expected);
    EXPECT_EQ(backward(l), expected);
    EXPECT_EQ(l.size, expected.size());
    EXPECT_EQ(l.head == NULL, expected.empty());
    EXPECT_EQ(l.tail == NULL, expected.empty());
    // An empty list has no end cells to look at.
    if (l.head != NULL) {
        EXPECT_EQ(l.head->previous, nullptr);
        EXPECT_EQ(l.tail->next, nullptr);
    }
}

} // namespace

// The same three words give p, q, r when pushed and r, q, p when inserted.
TEST(List, PushAppendsAndInsertPrepends) {
    list pushed, inserted;
    list_init(&pushed);
    list_init(&inserted);
    for (const char *w : {"p", "q", "r"}) {
        // Each list needs a copy of its own, because clearing a list frees the contents it holds.
        list_push(&pushed, word(w));
        list_insert(&inserted, word(w));
    }
    expect_consistent(pushed, {"p", "q", "r"});
    expect_consistent(inserted, {"r", "q", "p"});
    list_clear(&pushed);
    list_clear(&inserted);
    expect_consistent(pushed, {});
    expect_consistent(inserted, {});
}

// Taking the last cell has to reset head and tail together, which expect_consistent checks on the
// emptied list.
TEST(List, PopTakesTheTailAndLeavesAnEmptyListConsistent) {
    list l;
    list_init(&l);
    list_push(&l, word("a"));
    list_push(&l, word("b"));
    list_pop(&l);
    expect_consistent(l, {"a"});
    list_pop(&l);
    expect_consistent(l, {});

    // The warning is written only with verbosity on. Popping from an empty list warns and returns,
    // whereas popping from a NULL list stops the program.
    VerboseGuard guard(1);
    CaptureStdout();
    list_pop(&l);
    EXPECT_EQ(GetCapturedStdout(),
              "vrnh:WARNING [module=list] attempting to pop from an empty list\n");
    expect_consistent(l, {});
}

TEST(List, RemoveCellRelinksHeadMiddleAndTail) {
    // `index` counts from the head, and `left` is what remains in order: taking out index 1 of a,
    // b, c leaves a, c.
    struct Case {
        int index;
        std::vector<std::string> left;
    } cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}};
    for (const Case &c : cases) {
        list l;
        list_init(&l);
        for (const char *w : {"a", "b", "c"}) {
            list_push(&l, word(w));
        }
        p_cell target = l.head;
        for (int i = 0; i < c.index; i++) {
            target = target->next;
        }
        // Read before the removal, to compare with what the cell holds afterwards.
        p_cell previous = target->previous, next = target->next;
        list_remove_cell(&l, target);
        EXPECT_EQ(target->content, nullptr);
        EXPECT_EQ(target->previous, previous) << "the cell keeps its own links";
        EXPECT_EQ(target->next, next);
        // list_remove_cell deals with the content and unlinks the cell, but the cell itself stays
        // with the caller. That is why its fields could still be read above, and why it has to be
        // freed here.
        xfree(&target);
        expect_consistent(l, c.left);
        list_clear(&l);
    }
}

TEST(List, RemoveTakesTheFirstCellCarryingTheContentOnly) {
    list l;
    list_init(&l);
    // One block put in two cells, which breaks the list's rule that each cell owns its content. It
    // shows that the removal stops at the first match.
    char *shared = util_strdup("twice");
    list_push(&l, word("a"));
    list_push(&l, shared);
    list_push(&l, shared);
    list_remove(&l, shared); // frees `shared`; the second cell now dangles
    ASSERT_EQ(l.size, 2u);
    // Compares the address only; the block behind it has been freed and must not be read.
    EXPECT_EQ(l.tail->content, shared);
    // Take the dangling cell out by hand, without releasing the block again.
    p_cell last = l.tail;
    // With the content cleared, the cell is unlinked from the tail end and the size corrected, so
    // that the checks and the list_clear below see an ordinary one-cell list.
    last->content = NULL;
    l.tail = last->previous;
    l.tail->next = NULL;
    l.size--;
    xfree(&last);
    expect_consistent(l, {"a"});

    VerboseGuard guard(1);
    // A local array, which must never be freed: a content that isn't found is left alone and only
    // a warning is written.
    char absent[] = "absent";
    CaptureStdout();
    list_remove(&l, absent);
    EXPECT_EQ(GetCapturedStdout(),
              "vrnh:WARNING [module=list] couldn't find a content to remove from a list\n");
    expect_consistent(l, {"a"});
    list_clear(&l);
}

TEST(List, ClearEmptiesAndLeavesTheListUsable) {
    list l;
    list_init(&l);
    for (const char *w : {"a", "b", "c", "d"}) {
        list_push(&l, word(w));
    }
    list_clear(&l);
    expect_consistent(l, {});
    // The list takes new cells straight after a clear, with no second list_init.
    list_push(&l, word("again"));
    expect_consistent(l, {"again"});
    list_clear(&l);
    list_clear(NULL); // silently ignored
}

// list_init only resets the list's own fields. Calling it on a list in use loses the cells, so
// list_clear has to come first wherever nothing else holds them.
TEST(List, InitForgetsCellsWithoutReleasingThem) {
    list l;
    list_init(&l);
    list_push(&l, word("kept"));
    // The only way left to reach the cell once the list has been reset.
    p_cell kept = l.head;
    list_init(&l);
    expect_consistent(l, {});
    EXPECT_STREQ((const char *)kept->content, "kept");
    // The content goes first, since it is reached through the cell.
    xfree(&kept->content);
    xfree(&kept);
}

// Each case passes one bad argument and keeps the other valid, so that the message can only come
// from the check it names. Unlike list_clear, these functions don't accept a NULL list.
TEST(ListDeath, MisuseStopsWithItsMessage) {
    list l;
    list_init(&l);
    char content[] = "c";
    cell lone = {NULL, NULL, NULL};
    struct Case {
        // std::function, because most of these lambdas capture the locals above and so can't
        // become plain function pointers.
        std::function<void()> call;
        const char *text;
    } cases[] = {
        {[] { list_init(NULL); }, "attempting to init a NULL p_list"},
        {[&] { list_insert(NULL, content); }, "attempting to insert to a NULL p_list"},
        {[&] { list_insert(&l, NULL); }, "attempting to insert a NULL content to a list"},
        {[&] { list_push(NULL, content); }, "attempting to push to a NULL p_list"},
        {[&] { list_push(&l, NULL); }, "attempting to push a NULL content to a list"},
        {[] { list_pop(NULL); }, "attempting to pop to a NULL p_list"},
        {[&] { list_remove_cell(NULL, &lone); }, "attempting to remove from a NULL p_list"},
        {[&] { list_remove_cell(&l, NULL); }, "attempting to remove a NULL cell from a list"},
        {[&] { list_remove(NULL, content); }, "attempting to remove from a NULL p_list"},
        {[&] { list_remove(&l, NULL); }, "attempting to remove a NULL content from a list"},
    };
    for (const Case &c : cases) {
        EXPECT_FATAL(c.call(), fatal_line("list", c.text)) << c.text;
    }
}

// ----------------------------------------------------------------- helpers

TEST(Helpers, XfreeReleasesAndClearsTheHolder) {
    char *block = util_strdup("block");
    EXPECT_EQ(xfree(&block), nullptr);
    EXPECT_EQ(block, nullptr);
    // Clearing the holder is what makes a second call harmless: it finds NULL and has nothing to
    // release.
    EXPECT_EQ(xfree(&block), nullptr) << "already NULL: stays NULL";
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(xfree(NULL), nullptr);
}

TEST(Helpers, StrdupCopiesAndPassesNullThrough) {
    char *copy = util_strdup("word");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "word");
    xfree(&copy);
    EXPECT_EQ(util_strdup(NULL), nullptr);
}

// A file that is there but read-only counts as not existing for file_exists, while util_path_taken
// reports it as taken.
TEST(Helpers, FileExistsNeedsReadAndWrite) {
    ScratchDir scratch;
    write_file_bytes(scratch.file("writable"), {1});
    write_file_bytes(scratch.file("readonly"), {1});
    // Set with chmod because the mode given at creation is narrowed by the umask.
    chmod(scratch.file("writable").c_str(), 0666);
    chmod(scratch.file("readonly").c_str(), 0444);
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {scratch.file("writable"), true},
        {scratch.file("readonly"), false},
        {scratch.file("missing"), false},
    };
    for (const Case &c : cases) {
        // Root could open the read-only file for writing, which would turn the second case round.
        EXPECT_EQ(run_unprivileged([&] { return file_exists(c.path.c_str()); }), c.exists)
            << c.path;
    }
    EXPECT_TRUE(util_path_taken(scratch.file("readonly").c_str()));
    EXPECT_FALSE(util_path_taken(scratch.file("missing").c_str()));
}

// Nothing put at a path makes the open wait: a FIFO without a writer would
// hold a blocking open (and this test) for ever.
TEST(Helpers, OpenRegularTakesOnlyRegularFilesAndNeverWaits) {
    ScratchDir scratch;
    write_file_bytes(scratch.file("plain"), {'a'});
    // The link's text is resolved from the directory the link is in, so the bare name finds
    // "plain".
    ASSERT_EQ(symlink("plain", scratch.file("link").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(scratch.file("dir").c_str(), 0755), 0);
    struct Case {
        const char *name;
        bool opens;
        // Tells the two failures apart: true when something other than a regular file is at the
        // path, false when nothing is there.
        bool not_regular;
    } cases[] = {
        {"plain", true, false}, {"link", true, false},     {"fifo", false, true},
        {"dir", false, true},   {"missing", false, false}, {"/dev/null", false, true},
    };
    for (const Case &c : cases) {
        // Names starting with a slash are used as they are; the others lie in the scratch
        // directory.
        std::string path = c.name[0] == '/' ? c.name : scratch.file(c.name);
        // Starts as the opposite of the expected answer, so a call that forgets to set it fails
        // the check.
        bool not_regular = !c.not_regular;
        FILE *file = util_open_regular(path.c_str(), &not_regular);
        EXPECT_EQ(file != NULL, c.opens) << c.name;
        EXPECT_EQ(not_regular, c.not_regular) << c.name;
        if (file != NULL) {
            EXPECT_EQ(fgetc(file), 'a') << "reads block again once checked";
            fclose(file);
        }
    }
    // The second argument may be NULL too, for callers that don't need the reason.
    EXPECT_EQ(util_open_regular(NULL, NULL), nullptr);
}

// A replacement is opened, written through its `file`, and then either committed or abandoned.
// Until the commit, the target keeps its earlier bytes.
TEST(Helpers, AReplacementIsPutInPlaceWholeOrNotAtAll) {
    ScratchDir scratch;
    const std::string target = scratch.file("saves/target");
    const std::vector<unsigned char> old_bytes = {'o', 'l', 'd'};
    // Writes 1000 times 10 bytes: the 10000 bytes expected after a commit, and well over the
    // 4096-byte limit used further down.
    auto write_new = [&](util_replacement *out) {
        for (int i = 0; i < 1000; i++) {
            fputs("new bytes ", out->file);
        }
    };

    // Committed: the target holds the new bytes, nothing else is left.
    util_replacement out;
    ASSERT_TRUE(util_replace_open(&out, target.c_str(), NULL));
    write_new(&out);
    EXPECT_TRUE(util_replace_commit(&out));
    EXPECT_EQ(read_file_bytes(target).size(), 10000u);
    // The name list shows that the commit leaves no working file beside the target.
    EXPECT_EQ(names_in(scratch.file("saves")), std::vector<std::string>{"target"});
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the mode a plain creation gives";

    // Abandoned, or cut short by a full disk: the earlier file is whole
    // and no partial file is left.
    write_file_bytes(target, old_bytes);
    ASSERT_TRUE(util_replace_open(&out, target.c_str(), NULL));
    write_new(&out);
    util_replace_abandon(&out);
    EXPECT_EQ(read_file_bytes(target), old_bytes);
    // The limit cuts the 10000 bytes short, and the commit has to report it by returning false.
    // The result comes back as printed text, "0", because the helper returns what was written on
    // standard output.
    EXPECT_EQ(stdout_with_file_limit(4096,
                                     [&] {
                                         util_replacement full;
                                         if (util_replace_open(&full, target.c_str(), NULL)) {
                                             write_new(&full);
                                             printf("%d", util_replace_commit(&full));
                                         }
                                     }),
              "0");
    EXPECT_EQ(read_file_bytes(target), old_bytes);
    EXPECT_EQ(names_in(scratch.file("saves")), std::vector<std::string>{"target"});

    // Anything but a regular file at the path is refused and left alone;
    // a link's target is never written.
    write_file_bytes(scratch.file("notes"), old_bytes);
    // Leads from saves/ up to "notes", a regular file, so the refusal must come from the link
    // itself and not from what it points to.
    ASSERT_EQ(symlink("../notes", scratch.file("saves/link").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.file("saves/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(scratch.file("saves/dir").c_str(), 0755), 0);
    for (const char *name : {"saves/link", "saves/fifo", "saves/dir"}) {
        bool not_regular = false;
        EXPECT_FALSE(util_replace_open(&out, scratch.file(name).c_str(), &not_regular)) << name;
        EXPECT_TRUE(not_regular) << name;
        // A refused open leaves no stream behind, even though `out` was used before.
        EXPECT_EQ(out.file, nullptr);
    }
    EXPECT_EQ(read_file_bytes(scratch.file("notes")), old_bytes);
    // The target, the link, the FIFO and the directory make four.
    EXPECT_EQ(names_in(scratch.file("saves")).size(), 4u) << "no new file made";
    // Starts true to show that it gets reset: a missing directory is a failure, but not one of
    // finding the wrong kind of file.
    bool not_regular = true;
    EXPECT_FALSE(util_replace_open(&out, scratch.file("no-dir/file").c_str(), &not_regular));
    EXPECT_FALSE(not_regular);

    // A file we may not write is not replaced either (root may write it).
    chmod(target.c_str(), 0444);
    // Anyone may create and rename files in the directory, so only the target's own mode can be
    // the reason for the refusal.
    chmod(scratch.file("saves").c_str(), 0777);
    EXPECT_TRUE(run_unprivileged([&] {
        util_replacement refused;
        return !util_replace_open(&refused, target.c_str(), NULL);
    }));
    EXPECT_EQ(read_file_bytes(target), old_bytes);
}
