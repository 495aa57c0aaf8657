#!/usr/bin/env python3
"""A level maker's mistakes, one per text, through the real level tool:
`check` flags each, `import` refuses each (and writes nothing), both say
it first where it was made, and one mistake gives one line; a text that
cannot be read is all check's report is about, and check counts the
problems it names; `--force` writes a level that reads but has problems.
The pair they are made in checks clean (also with a byte order mark and
CRLF line ends) and imports.

    level_faults.py --tool vrnh-map --work DIR [--table]

--table prints each text's first line as a Markdown table."""

import argparse
import os
import shutil
import subprocess
import sys

HALL = """; level 0: a corridor with a door worked by its button, stairs down
name "hall"
level 0
start 1 1 EAST

grid
    #######  0
    #..|..#  1
    #.###.#  2
    #....S#  3
    #######  4
end

(3, 1) door stage=CLOSED
    button
(5, 3) stairs orientation=WEST x=3 y=1 level=1
"""

CELLAR = """; level 1: the stairs arrive at (3, 1), the pit drops back into the hall
name "cellar"
level 1
start 1 1 SOUTH

grid
    #####  0
    #...#  1
    #.#.#  2
    #P..#  3
    #####  4
end

(1, 3) pit orientation=NEUTRAL x=4 y=3 level=0
"""


def edit(text, old, new):
    if old not in text:
        raise AssertionError("%r is not in the text" % old)
    return text.replace(old, new, 1)


# (name, level, the faulty text, its first line without the file's name,
# lines before the closing one, whether the reader takes it)
FAULTS = [
    ("records before end", 0, edit(HALL, "end\n", ""),
     "line 13, column 1: the grid has no end line before this line; expected end, at the start "
     "of a line, after the last row", 1, False),
    ("no grid line", 0, edit(HALL, "grid\n", ""),
     "line 6, column 5: a row of the grid before the grid line; expected grid on a line of its "
     "own before the first row", 1, False),
    ("short row", 0, edit(HALL, "#.###.#  2", "#.##.#  2"),
     "line 9, column 5: row 2 has 6 squares; expected 7 like the other rows", 1, False),
    ("long first row", 1, edit(CELLAR, "#####  0", "######  0"),
     "line 7, column 5: row 0 has 6 squares; expected 5 like the other rows", 1, False),
    ("end indented", 0, edit(HALL, "end\n", "    end\n"),
     "line 12, column 5: 'end' is indented; expected it at the start of its line", 1, False),
    ("unknown sign", 0, edit(HALL, "#....S#", "#..x.S#"),
     "line 10, column 8: 'x' is no sign of a square; expected one of . # M B F - | D S T P * o "
     "or ?", 1, False),
    ("door without its record", 0, edit(HALL, "(3, 1) door stage=CLOSED\n    button\n", ""),
     "line 8, column 8: '|' is a door but no door record at (3, 1)", 1, False),
    # The door's line names the square beside it: the door lacks its record,
    # and the floor square has one of another kind.
    ("record of another kind", 0, edit(HALL, "(3, 1) door", "(2, 1) door"),
     "line 8, column 8: '|' is a door but no door record at (3, 1)", 2, False),
    ("record outside the grid", 1, CELLAR + "(7, 1) ground\n",
     "line 15, column 1: (7, 1) lies outside the grid; expected a column from 0 to 4 and a row "
     "from 0 to 4", 1, False),
    ("stairs without level", 0, edit(HALL, " level=1", ""),
     "line 16, column 8: the stairs record at (5, 3) has no level=; expected x=, y= and level= "
     "for its destination", 1, False),
    ("sign against its record", 0, edit(HALL, "door stage=CLOSED", "door orientation=NORTH"),
     "line 14, column 12: '|' is a door seen facing east or west, but its record says "
     "otherwise; expected orientation=EAST or orientation=WEST, or the sign - for what the "
     "record says", 1, False),
    ("unknown field", 0, edit(HALL, "stage=CLOSED", "colour=red"),
     "line 14, column 13: 'colour=red' is no field of a door record; expected UID=, type=, "
     "orientation=, stage=, motion=, enabled=", 1, False),
    ("unknown stage", 0, edit(HALL, "stage=CLOSED", "stage=SHUT"),
     "line 14, column 19: 'SHUT' is no stage; expected CLOSED, NEARLY_CLOSED, HALF_CLOSED, "
     "NEARLY_OPENED, OPENED, BROKEN, or a number", 1, False),
    # Level 0's start is where every game begins; level 1's is never used
    # (ODD_START below).
    ("start outside the grid", 0, edit(HALL, "start 1 1 EAST", "start 9 1 EAST"),
     "line 4, column 1: (9, 1): the start square lies outside the grid; expected a column from 0 "
     "to 6 and a row from 0 to 4", 1, False),
    ("start facing none", 0, edit(HALL, "start 1 1 EAST", "start 1 1 NEUTRAL"),
     "line 4, column 1: (1, 1): the start facing 4 is no compass facing; expected NORTH, EAST, "
     "SOUTH or WEST", 1, False),
    ("second start line", 0, edit(HALL, "start 1 1 EAST\n", "start 1 1 EAST\nstart 2 1 EAST\n"),
     "line 5, column 1: a second 'start' line; the first is line 4", 1, False),
    ("no name line", 1, edit(CELLAR, 'name "cellar"\n', ""),
     "line 1, column 1: no name line; expected one before the grid", 1, False),
    ("wrong row number", 0, edit(HALL, "#....S#  3", "#....S#  5"),
     "line 10, column 14: row number '5' on row 3; expected 3 or nothing", 1, False),
    ("start inside a wall", 0, edit(HALL, "start 1 1 EAST", "start 2 2 EAST"),
     "line 4, column 1: (2, 2): the start square lies inside a wall; expected a square the "
     "party can stand on", 1, True),
    ("stairs off the map", 0, edit(HALL, "x=3 y=1 level=1", "x=9 y=1 level=1"),
     "line 16, column 1: (5, 3): the destination of the stairs, (9, 1), lies outside level 1; "
     "expected a column from 0 to 4 and a row from 0 to 4", 1, True),
    ("stairs into a wall", 0, edit(HALL, "x=3 y=1 level=1", "x=2 y=2 level=1"),
     "line 16, column 1: (5, 3): the destination of the stairs, (2, 2), lies inside a wall of "
     "level 1; expected a square the party can stand on", 1, True),
    ("stairs to level 2", 0, edit(HALL, "level=1", "level=2"),
     "line 16, column 1: (5, 3): the destination of the stairs, level 2, is not in play; "
     "expected level 0 or 1", 1, True),
    ("pit to a negative square", 1, edit(CELLAR, "x=4 y=3", "x=-1 y=3"),
     "line 14, column 1: (1, 3): the destination of the pit, (-1, 3), lies outside level 0; "
     "expected a column from 0 to 6 and a row from 0 to 4", 1, True),
    ("arrival facing none", 0, edit(HALL, "orientation=WEST", "orientation=7"),
     "line 16, column 1: (5, 3): the arrival facing 7 of the stairs is no facing; expected "
     "NORTH, EAST, SOUTH, WEST or NEUTRAL", 1, True),
    ("trap square", 1, edit(CELLAR, "#.#.#", "#.#T#"),
     "line 9, column 8: (3, 2): 'T' is a trap (tile kind 5), which the game has no rule for; "
     "expected one of . # M B F - | D S P", 1, True),
    # Named at its sign, not at its record's line.
    ("button square with its record", 1, edit(CELLAR, "#.#.#", "#.#o#") + "(3, 2) button\n",
     "line 9, column 8: (3, 2): 'o' is a button (tile kind 8), which the game has no rule "
     "for; expected one of . # M B F - | D S P", 1, True),
    ("teleporter square", 0, edit(HALL, "#.###.#", "#*###.#"),
     "line 9, column 6: (1, 2): '*' is a teleporter (tile kind 7), which the game has no "
     "rule for; expected one of . # M B F - | D S P", 1, True),
    ("tab inside a row", 0, edit(HALL, "#.###.#  2", "#.#\t#.#  2"),
     "line 9, column 8: a tab inside row 2; expected the row's signs side by side, then its "
     "number", 1, False),
    ("misspelt header word", 0, edit(HALL, "start 1 1 EAST", "strat 1 1 EAST"),
     "line 4, column 1: 'strat' is no header line; expected start, which it is taken for", 1,
     False),
    ("misspelt grid line", 1, edit(CELLAR, "grid\n", "gird\n"),
     "line 6, column 1: 'gird' is no header line; expected grid, which it is taken for", 1,
     False),
    # Two mistakes on one line: two problems, counted as two.
    ("two faulty fields", 0, edit(HALL, "door stage=CLOSED", "door stage=99 motion=7"),
     "line 14, column 1: stage 99 is no door stage; expected CLOSED, NEARLY_CLOSED, "
     "HALF_CLOSED, NEARLY_OPENED, OPENED or BROKEN", 2, False),
    # Level 1's pit lands on (4, 3) of level 0, walled up here: the import
    # of level 0 is refused for what level 1 beside it would run into.
    ("a landing walled up", 0, edit(HALL, "#....S#", "#...#S#"),
     "{level1}.map (1,3): the destination of the pit, (4, 3), lies inside a wall of level 0; "
     "expected a square the party can stand on", 2, True),
]


# Level 1 with a start off its grid and facing nowhere: noted, not a fault,
# since no game starts on level 1. The pair checks, imports and checks again
# as level files, with the note each time.
ODD_START = edit(CELLAR, "start 1 1 SOUTH", "start 9 1 NEUTRAL")
ODD_START_NOTE = ("note: the start square lies outside the grid; expected a column from 0 to 4 "
                  "and a row from 0 to 4; no game starts on level 1, so it is never used")


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60)
    return result.returncode, result.stdout.decode("latin-1").splitlines()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--table", action="store_true")
    options = parser.parse_args()
    tool = os.path.abspath(options.tool)
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    for name, text in (("hall.txt", HALL), ("cellar.txt", CELLAR)):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    status, lines = run([tool, "check", "hall.txt", "cellar.txt"], work)
    expect(status == 0 and lines[-1] == "hall.txt, cellar.txt: no problems",
           "the pair does not check clean:\n" + "\n".join(lines))
    # A magical wall that lets the party through is no wall to start on or
    # to land on: the game walks off it.
    with open(os.path.join(work, "gate.txt"), "w") as f:
        f.write(edit(edit(HALL, "#..|..#  1", "#F.|..#  1"), "#....S#  3", "#...FS#  3") +
                "(1, 1) wall\n(4, 3) wall\n")
    status, lines = run([tool, "check", "gate.txt", "cellar.txt"], work)
    expect(status == 0 and lines[-1] == "gate.txt, cellar.txt: no problems",
           "a start on a passable magical wall does not check clean:\n" + "\n".join(lines))
    status, lines = run([tool, "import", "gate.txt", "-o", "gate.map"], work)
    expect(status == 0, "a start on a passable magical wall does not import:\n" +
           "\n".join(lines))
    # An editor's habits are no mistakes: a UTF-8 byte order mark, CRLF line
    # ends.
    with open(os.path.join(work, "marked.txt"), "wb") as f:
        f.write(b"\xef\xbb\xbf" + HALL.replace("\n", "\r\n").encode())
    status, lines = run([tool, "check", "marked.txt", "cellar.txt"], work)
    expect(status == 0 and lines[-1] == "marked.txt, cellar.txt: no problems",
           "the pair with a byte order mark and CRLF does not check clean:\n" + "\n".join(lines))

    table = []
    for index, (name, level, text, first, count, reads) in enumerate(FAULTS):
        folder = os.path.join(work, "fault%02d" % index)
        os.makedirs(folder)
        faulty = "level%d.txt" % level
        with open(os.path.join(folder, faulty), "w") as f:
            f.write(text)
        other = 1 - level
        shutil.copy(os.path.join(work, ("hall.txt", "cellar.txt")[other]),
                    os.path.join(folder, "level%d.txt" % other))
        pair = ["level0.txt", "level1.txt"]
        status, checked = run([tool, "check"] + pair, folder)
        expect(status == 1, "%s: check passed:\n%s" % (name, "\n".join(checked)))
        # A file that cannot be read is what the report is about: nothing of
        # the sound one, which only leads to it or is reached from it.
        expect(reads or not any(line.startswith(pair[other]) for line in checked),
               "%s: check spoke of the sound file:\n%s" % (name, "\n".join(checked)))

        # Imported where the game reads it, with the other level beside.
        maps = os.path.join(folder, "maps")
        os.makedirs(maps)
        status, said = run([tool, "import", "level%d.txt" % other, "-o",
                            "maps/level%d.map" % other], folder)
        expect(status == 0, "%s: the sound level did not import:\n%s" % (name, "\n".join(said)))
        target = "maps/level%d.map" % level
        status, said = run([tool, "import", faulty, "-o", target], folder)
        expect(status == 1 and not os.path.exists(os.path.join(folder, target)),
               "%s: import wrote the level (status %d)" % (name, status))
        # A mistake of the pair names its file itself; any other is said of
        # the faulty file.
        cross_file = first.startswith("{")
        if cross_file:
            expected, message = first.format(level1="maps/level1"), first.split(": ", 1)[1]
        else:
            expected, message = faulty + ": " + first, first
        expect(said[:1] == [expected], "%s: import said first\n  %s\nnot\n  %s" %
               (name, said[:1], expected))
        expect(len(said) == count + 1, "%s: import said %d lines:\n%s" %
               (name, len(said), "\n".join(said)))
        expect(any(line.endswith(message) for line in checked),
               "%s: check did not say %r:\n%s" % (name, message, "\n".join(checked)))
        # The count is of the problems named, whatever file they are in.
        named = [line for line in checked[:-1] if not (
            ": note: " in line or line.endswith("open squares reached from the start") or
            line.endswith(": cannot be read as a level"))]
        plural = "" if len(named) == 1 else "s"
        expect(checked[-1:] == ["%d problem%s found" % (len(named), plural)],
               "%s: check counted otherwise than the %d problems it named:\n%s" %
               (name, len(named), "\n".join(checked)))
        table.append((name, expected if cross_file else (said[0] if said else "")))

        # Forced, a level that reads is written; one that does not, never.
        status, said = run([tool, "import", faulty, "-o", target, "--force"], folder)
        expect((status == 0) == reads and os.path.exists(os.path.join(folder, target)) == reads,
               "%s: import --force gave status %d:\n%s" % (name, status, "\n".join(said)))

    folder = os.path.join(work, "odd_start")
    os.makedirs(os.path.join(folder, "maps"))
    for name, text in (("level0.txt", HALL), ("level1.txt", ODD_START)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    note = "%s: " + ODD_START_NOTE
    for command, line in (
            (["check", "level0.txt", "level1.txt"], note % "level1.txt: line 4, column 1: (9, 1)"),
            (["import", "level0.txt", "level1.txt", "-o", "maps"],
             note % "level1.txt: line 4, column 1: (9, 1)"),
            (["check", "maps/level0.map", "maps/level1.map"], note % "maps/level1.map (9,1)"),
            # Alone, a file named level1.map is read as level 1.
            (["dump", "maps/level1.map"], "start: (9, 1) facing ? (4)"),
            (["export", "maps/level1.map"], "start 9 1 NEUTRAL"),
            (["render", "maps/level1.map", "-o", "level1.png"], None)):
        status, said = run([tool] + command, folder)
        expect(status == 0 and (line is None or line in said),
               "level 1's odd start, %s: status %d:\n%s" % (command[0], status, "\n".join(said)))

    if options.table:
        print("| # | mistake | first line of `import` |")
        print("|---|---|---|")
        for number, (name, line) in enumerate(table, 1):
            print("| %d | %s | `%s` |" % (number, name, line.replace("|", "\\|")))
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("ok: %d faulty texts, each flagged by check and refused by import" % len(FAULTS))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
