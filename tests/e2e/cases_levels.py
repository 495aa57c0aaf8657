"""End-to-end cases: damaged data files, an imported level, squares without
their record."""

import os
import re
import struct
import subprocess

import harness
from harness import check
from common import (
    BACK, FATAL, FRONT, GATEHOUSE_TO_CORRIDOR, SCENE, TURN_LEFT, TURN_RIGHT, case, ended_cleanly,
    enter_game, enter_level, scene_step, shot, start_menu, team, walk)


# ------------------------------------------------------- damaged data files

def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


@case("damaged_level0")
def damaged_level0(ctx):
    """Without a readable level 0 there is no game: the message for the file
    and an orderly stop once the party has no level to stand on."""
    table = [
        (lambda p: truncate(p, 1000), "map file ./data/maps/level0.map is damaged, nothing loaded"),
        (lambda p: truncate(p, 0), "map file ./data/maps/level0.map is damaged, nothing loaded"),
        (os.remove, "cannot load map from file ./data/maps/level0.map"),
    ]
    for damage, message in table:
        work = ctx.workdir()
        damage(work.file("data/maps/level0.map"))
        game = start_menu(ctx, work=work)
        game.key("Return")
        game.wait_line(r"^vrnh:ERROR \[module=game.map\] " + re.escape(message) + "$")
        game.wait_line(r"^vrnh:FATAL ERROR \[module=game.team\] cannot load NULL map$")
        status = game.wait_exit()
        check(status == 255, "status %d" % status)
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)


@case("damaged_level1")
def damaged_level1(ctx):
    """A damaged level 1 is reported; level 0 is played, and its pit, which
    leads nowhere now, stops the party like a wall."""
    work = ctx.workdir()
    truncate(work.file("data/maps/level1.map"), 100)
    game = start_menu(ctx, work=work)
    enter_game(game)
    check(game.saw(r"^vrnh:ERROR \[module=game.map\] map file ./data/maps/level1.map is "
                   r"damaged, nothing loaded$"), "no message for level 1")
    route = [(BACK, 1, y, "NORTH", 3) for y in range(11, 19)] + [
        (TURN_RIGHT, 1, 18, "EAST", 3)] + [(FRONT, x, 18, "EAST", 1) for x in range(2, 11)] + [
        (TURN_LEFT, 10, 18, "NORTH", 1)] + [(FRONT, 10, y, "NORTH", 1) for y in range(17, 9, -1)]
    walk(game, route)
    mark = game.mark()
    scene_step(game, FRONT, team(10, 10, "NORTH", 1))
    check(game.saw(r"^vrnh:ERROR \[module=game.maze\] undefined pit destination in map 0 at "
                   r"\(10,9\)$", mark), "no message for the pit")
    check(game.saw(r"collision!$", mark), "no collision at the pit")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("level1_start_unused")
def level1_start_unused(ctx):
    """Level 1's start is never played: one off its grid and facing nowhere
    loads all the same, the stairs of level 0 lead onto it and back."""
    work = ctx.workdir()
    level1 = work.file("data/maps/level1.map")
    with open(level1, "r+b") as f:
        # After the name "map #2": level, columns, rows, then the start.
        f.seek(4 + 6 + 12)
        f.write(struct.pack("<3i", 9, -3, 4))
    game = start_menu(ctx, work=work)
    enter_game(game)
    check(not game.saw(r"ERROR"), "an error while the levels loaded:\n" + game.output()[-2000:])
    check(game.count(r"\[module=game.map\] map loaded$") == 2, "a level did not load")
    route = [(BACK, 1, y, "NORTH", 3) for y in range(11, 19)] + [
        (TURN_RIGHT, 1, 18, "EAST", 3)] + [(FRONT, x, 18, "EAST", 1) for x in range(2, 19)]
    walk(game, route)
    mark = game.mark()
    scene_step(game, FRONT, team(3, 3, "WEST", 1))
    check(game.saw(r"^map: #0 'map #2' \(5, 5\)$", mark), "the stairs did not lead to level 1")
    walk(game, [(TURN_LEFT, 3, 3, "SOUTH", 1), (TURN_LEFT, 3, 3, "EAST", 1)])
    mark = game.mark()
    scene_step(game, FRONT, team(18, 18, "WEST", 1))
    check(game.saw(r"^map: #0 'map #1 \(default\)' \(20, 20\)$", mark),
          "the stairs of level 1 did not lead back")
    check(not game.saw(r"ERROR|undefined"), "an error on the way:\n" + game.output()[-2000:])
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("damaged_pictures")
def damaged_pictures(ctx):
    table = [
        ("title", os.remove, 7),
        ("set1D", lambda p: truncate(p, 100), 5),
        ("menu", lambda p: open(p, "w").write("not a picture\n"), 8),
    ]
    for name, damage, number in table:
        work = ctx.workdir()
        damage(work.file("data/gfx/%s.png" % name))
        game = ctx.start(["--nosound"], work)
        status = game.wait_exit()
        check(status == 255, "%s: status %d" % (name, status))
        check(game.saw(r"^vrnh:FATAL ERROR \[module=video\] cannot load resource #%d from "
                       r"'\./data/gfx/%s\.png' \(.+\)$" % (number, name)),
              "no message for %s:\n%s" % (name, game.output()[-1500:]))
        check(not game.saw(r"\[module=intro\]"), "the intro started without %s" % name)
        check(not harness.lock_held_by(game.pid), "%s left behind" % harness.LOCK_FILE)


# ------------------------------------------------------- an imported level

def import_pair(ctx, texts, folder):
    """The two texts as the levels of `folder`, imported as a pair: the
    levels there before lead elsewhere."""
    result = subprocess.run([ctx.options.map_tool, "import"] + texts + ["-o", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "import of %s failed:\n%s" % (texts, result.stdout.decode()))


def check_view(ctx, game, picture, text, x, y, facing, board_set):
    """The screenshot is, pixel for pixel, what the level tool draws from
    the same square through the maze view."""
    out = game.work.file("view-%d-%d-%s-%d.png" % (x, y, facing, board_set))
    result = subprocess.run([ctx.options.map_tool, "render", text, "--view",
                             "%d,%d,%s" % (x, y, facing), "--set", str(board_set), "-o", out],
                            cwd=game.work.path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60)
    check(result.returncode == 0, "render --view failed:\n%s" % result.stdout.decode())
    view = harness.read_picture(out)
    check((view.width, view.height) == (harness.LOGICAL_W, harness.LOGICAL_H),
          "the view is %dx%d" % (view.width, view.height))
    check(harness.same_pixels(picture, view, (0, 0, harness.LOGICAL_W, harness.LOGICAL_H)),
          "the screenshot at (%d, %d) facing %s differs from render --view" % (x, y, facing))


@case("imported_level")
def imported_level(ctx):
    """The game plays a pair of levels written as texts and imported: the
    hand-written gatehouse replaces data/maps/, and the view at each place
    is the one the level tool renders."""
    work = ctx.workdir()
    examples = os.path.join(ctx.source, "data", "maps", "examples", "gatehouse")
    texts = [os.path.join(examples, "level%d.txt" % n) for n in (0, 1)]
    import_pair(ctx, texts, work.file("data/maps"))
    game = start_menu(ctx, work=work)
    enter_level(game, r"map: #0 'the gatehouse' \(7, 5\)")
    check_view(ctx, game, shot(ctx, game, "gatehouse-start"), texts[0], 1, 1, "EAST", 2)
    walk(game, GATEHOUSE_TO_CORRIDOR)
    # Eight motions: the board set the game started with again.
    check_view(ctx, game, shot(ctx, game, "gatehouse-corridor"), texts[0], 5, 3, "EAST", 2)
    scene_step(game, TURN_LEFT, team(5, 3, "NORTH", 1))
    check_view(ctx, game, shot(ctx, game, "gatehouse-door"), texts[0], 5, 3, "NORTH", 1)
    scene_step(game, TURN_RIGHT, team(5, 3, "EAST", 1))
    game.mark()
    game.key(FRONT)
    game.next_line("team: ", team(3, 1, "WEST", 1))
    game.next_line("map: ", r"map: #1 'the cellar' \(5, 5\)")
    game.wait_line(SCENE)
    game.wait_line(SCENE)
    check_view(ctx, game, shot(ctx, game, "cellar"), texts[1], 3, 1, "WEST", 1)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ----------------------------------------------- squares without their record

# The kinds of square that need a record, each with a record of another
# kind that a file may give it instead (its fields all 0).
RECORD_KINDS = [(2, "magical wall", 3, 11), (3, "door", 1, 7), (4, "stairs", 6, 8),
                (6, "pit", 4, 6)]


def square_level(kind, record):
    """A level file of 5 by 3 squares: the party at (1,1) facing east, the
    square (2,1) of `kind`, walls around. `record` is the square's entry
    in the element block: its presence flag and what follows."""
    def value(number):
        return struct.pack("<i", number)
    tiles = [1] * 15
    tiles[6], tiles[8] = 0, 0
    tiles[7] = kind
    name = b"one square"
    data = value(len(name)) + name + b"".join(value(v) for v in (0, 5, 3, 1, 1, 1))
    data += b"".join(value(t) for t in tiles)
    for index in range(15):
        data += record if index == 7 else value(0)
    return data + value(0)


@case("squares_without_their_record")
def squares_without_their_record(ctx):
    """Each kind of square that needs a record, once without it and once
    with a record of another kind: the level loads, the party walking onto
    the square is stopped as by a wall and the square is named, the game
    goes on; the level tool's check names the same square."""
    work = ctx.workdir()
    level0 = work.file("data/maps/level0.map")
    level1 = work.file("data/maps/level1.map")
    game = start_menu(ctx, work=work)
    for kind, what, other, fields in RECORD_KINDS:
        for label, record in (("without its record", struct.pack("<i", 0)),
                              ("with a record of kind %d" % other,
                               struct.pack("<%di" % (2 + fields), 1, other, *[0] * fields))):
            with open(level0, "wb") as f:
                f.write(square_level(kind, record))
            checked = subprocess.run([ctx.options.map_tool, "check", level0, level1],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            report = checked.stdout.decode()
            check(checked.returncode == 1 and
                  "%s (2,1): %s without its record\n" % (level0, what) in report,
                  "%s %s: check said\n%s" % (what, label, report))
            if label != "without its record":
                check("%s (2,1): unexpected map element type, map file may be damaged\n" % level0
                      in report, "%s %s: check said\n%s" % (what, label, report))
            enter_level(game, r"map: #0 'one square' \(5, 3\)")
            if kind == 3:
                ctx.keep(game.screenshot(), "door-" + label.replace(" ", "-"))
            mark = game.mark()
            scene_step(game, FRONT, team(1, 1, "EAST", 0))
            check(game.saw(r"^vrnh:ERROR \[module=game.maze\] undefined %s element in map 0 at "
                           r"\(2,1\)$" % what, mark), "%s %s: no message" % (what, label))
            check(game.saw(r"collision!$", mark), "%s %s: no collision" % (what, label))
            scene_step(game, TURN_LEFT, team(1, 1, "NORTH", 0))
            check(not game.saw(FATAL), "%s %s: a fatal stop" % (what, label))
            game.key("Escape")
            game.wait_line(r"^redrawed MENU$")
    game.close_window()
    ended_cleanly(game, game.wait_exit())
