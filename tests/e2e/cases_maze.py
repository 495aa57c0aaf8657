"""End-to-end cases: the walk, the door, the inventory, leaving and playing
again, iconifying in the maze."""

import os
import time

from harness import check
from common import (
    BACK, FRONT, INVENTORY_UP, LEFT, RIGHT, SCENE, TURN_LEFT, TURN_RIGHT, VIEW, act, case,
    check_menu_shot, check_scene_shot, ended_cleanly, enter_game, leave_menu, region, scene_step,
    shot, start_menu, team)


# ---------------------------------------------------------------- the walk

# From the start square through the open door at (1, 9), along the row
# above the doors, back down through the nearly open door at (3, 9), down
# the corridor to the bottom row, east and up to the pit at (10, 9), which
# drops to (2, 2) of level 1; then up the stairs of level 1 at (4, 3) to
# (18, 18) of level 0, facing west. Rows: action, x, y, facing, motion,
# and the level's name when it changes.
WALK = [
    (FRONT, 1, 9, "NORTH", 1, None),
    (FRONT, 1, 8, "NORTH", 1, None),
    (LEFT, 1, 8, "NORTH", 1, None),  # into the wall at (0, 8)
    (RIGHT, 2, 8, "NORTH", 2, None),
    (RIGHT, 3, 8, "NORTH", 2, None),
    (TURN_RIGHT, 3, 8, "EAST", 2, None),
    (TURN_RIGHT, 3, 8, "SOUTH", 2, None),
    (FRONT, 3, 9, "SOUTH", 1, None),
] + [(FRONT, 3, y, "SOUTH", 1, None) for y in range(10, 19)] + [
    (FRONT, 3, 18, "SOUTH", 1, None),  # into the bottom wall
    (TURN_LEFT, 3, 18, "EAST", 1, None),
] + [(FRONT, x, 18, "EAST", 1, None) for x in range(4, 11)] + [
    (TURN_LEFT, 10, 18, "NORTH", 1, None),
] + [(FRONT, 10, y, "NORTH", 1, None) for y in range(17, 9, -1)] + [
    (FRONT, 2, 2, "NORTH", 1, "map: #0 'map #2' \\(5, 5\\)"),
    (BACK, 2, 3, "NORTH", 3, None),
    (RIGHT, 3, 3, "NORTH", 2, None),
    (RIGHT, 18, 18, "WEST", 2, "map: #0 'map #1 \\(default\\)' \\(20, 20\\)"),
    (FRONT, 17, 18, "WEST", 1, None),
]
BUMPS = {2, 17}

# Where the screenshots of the walk are taken (after these rows).
WALK_SHOTS = {0: "doorway", 7: "through-second-door", 17: "corridor-end", 34: "before-pit",
              35: "level1", 38: "back-on-level0"}

# The on-screen keypad: the middle of each arrow box, logical units.
KEYPAD_BOXES = {TURN_LEFT: (246, 135), FRONT: (275, 135), TURN_RIGHT: (304, 135),
                LEFT: (246, 157), BACK: (275, 157), RIGHT: (304, 157)}


def walk(ctx, game, by_clicks, scale=1):
    previous = shot(ctx, game, "walk-start", scale)
    check_scene_shot(ctx, previous)
    for index, (key, x, y, facing, motion, level) in enumerate(WALK):
        if by_clicks:
            bx, by = KEYPAD_BOXES[key]
            action = ("click", bx * scale, by * scale)
        else:
            action = key
        mark = game.mark()
        act(game, action)
        game.next_line("team: ", team(x, y, facing, motion))
        if level is not None:
            game.next_line("map: ", level)
        game.wait_line(SCENE)
        game.next_line("team: ", team(x, y, facing, motion))
        game.wait_line(SCENE)
        bumped = game.saw(r"\[module=game\] collision!$", mark)
        check(bumped == (index in BUMPS), "step %d: collision %s" % (index, bumped))
        if index in WALK_SHOTS:
            picture = shot(ctx, game, WALK_SHOTS[index], scale)
            check_scene_shot(ctx, picture)
            check(region(picture, VIEW) != region(previous, VIEW),
                  "the view did not change by step %d" % index)
            previous = picture


@case("walk_by_keypad_keys")
def walk_by_keypad_keys(ctx):
    game = start_menu(ctx)
    enter_game(game)
    walk(ctx, game, by_clicks=False)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("walk_by_keypad_clicks")
def walk_by_keypad_clicks(ctx):
    game = start_menu(ctx, ["--scale", "2"])
    enter_game(game)
    walk(ctx, game, by_clicks=True, scale=2)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------------- the door

def door_moves(game, x, y):
    """A click on the door button at (x, y) starts the door's timer: four
    stages of 300 ms, a repaint after each, and the timer ends with the
    last."""
    mark = game.mark()
    game.click(x, y)
    game.wait_line(r"\[module=core.timers\] new timer registered$")
    started = time.time()
    for _ in range(4):
        game.wait_line(r"\[module=core.timers\] timer processing$")
    game.wait_line(r"\[module=core.timers\] timer expiration$")
    game.wait_line(SCENE)
    check(game.count(SCENE, mark) == 4, "not one repaint per door stage")
    return time.time() - started


@case("door_button")
def door_button(ctx):
    game = start_menu(ctx)
    enter_game(game)
    opened = shot(ctx, game, "door-open")
    # Just beside the button: nothing starts.
    mark = game.mark()
    for x, y in [(176, 77), (167, 77), (171, 72), (171, 82)]:
        game.click(x, y)
    shot(ctx, game, "door-open-again")
    check(not game.saw("timer", mark), "a click beside the button moved the door")
    took = door_moves(game, 168, 73)
    check(took >= 0.85, "the door closed in %.2f s" % took)
    closed = shot(ctx, game, "door-closed")
    check_scene_shot(ctx, closed)
    check(region(closed, VIEW) != region(opened, VIEW), "the closed door looks open")
    mark = game.mark()
    scene_step(game, FRONT, team(1, 10, "NORTH", 0))
    check(game.saw(r"\[module=game\] collision!$", mark), "no collision with the shut door")
    door_moves(game, 175, 81)
    reopened = shot(ctx, game, "door-reopened")
    check(region(reopened, VIEW) == region(opened, VIEW), "the reopened door looks otherwise")
    scene_step(game, FRONT, team(1, 9, "NORTH", 1))
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("door_half_closed_blocks")
def door_half_closed_blocks(ctx):
    """From its second stage on, the closing door stops the party."""
    game = start_menu(ctx)
    enter_game(game)
    game.mark()
    game.click(171, 77)
    game.wait_line(r"timer processing$")
    game.wait_line(r"timer processing$")
    mark = game.mark()
    game.key(FRONT)
    game.wait_line(r"\[module=game\] collision!$")
    game.wait_line(r"timer expiration$")
    check(not game.saw(team(1, 9, "NORTH", 1), mark), "the party went through")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------------- inventory

@case("inventory")
def inventory(ctx):
    """The middle button opens the empty inventory; Escape or the middle
    button closes it, the maze as it was; a door goes on moving meanwhile."""
    game = start_menu(ctx)
    enter_game(game)
    # The right button does nothing in the maze.
    mark = game.mark()
    game.click(100, 100, 3)
    maze = shot(ctx, game, "maze")
    check(not game.saw(r"inventory|team:", mark), "the right button did something")
    for closer in ("Escape", ("click", 100, 100, 2)):
        game.mark()
        game.click(100, 100, 2)
        game.wait_line(INVENTORY_UP)
        game.wait_line(r"^redrawed INVENTORY$")
        black = shot(ctx, game, "inventory")
        check(black.all_black(), "the inventory is not black")
        # The left and the right button do nothing there.
        game.click(100, 100, 1)
        game.click(100, 100, 3)
        mark = game.mark()
        shot(ctx, game, "inventory-again")
        check(not game.saw(r"\[module=inventory\] starting module reset", mark),
              "a left or right click closed the inventory")
        act(game, closer)
        game.wait_line(r"\[module=inventory\] module reset completed$")
        game.next_line("team: ", team(1, 10, "NORTH", 0))
        game.wait_line(SCENE)
        back = shot(ctx, game, "maze-again")
        check(region(back, VIEW) == region(maze, VIEW), "the maze changed behind the inventory")
    # The door keeps moving while the inventory is open.
    game.mark()
    game.click(171, 77)
    game.wait_line(r"new timer registered$")
    game.click(100, 100, 2)
    game.wait_line(INVENTORY_UP)
    game.wait_line(r"timer expiration$")
    game.key("Escape")
    game.wait_line(r"\[module=inventory\] module reset completed$")
    game.wait_line(SCENE)
    mark = game.mark()
    scene_step(game, FRONT, team(1, 10, "NORTH", 0))
    check(game.saw(r"collision!$", mark), "the door did not close meanwhile")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ------------------------------------------------------- leaving and again

@case("escape_and_play_again")
def escape_and_play_again(ctx):
    """Escape in the maze goes back to the menu; playing again starts
    afresh and writes the levels again."""
    work = ctx.workdir()
    game = start_menu(ctx, work=work)
    enter_game(game)
    for name in ("level0.map", "level1.map"):
        with open(work.file("saves/" + name), "rb") as written, \
                open(work.file("data/maps/" + name), "rb") as shipped:
            check(written.read() == shipped.read(), "saves/%s is not the built-in level" % name)
    check(os.path.getsize(work.file("saves/level0.map")) == 3636, "level0.map size")
    check(os.path.getsize(work.file("saves/level1.map")) == 266, "level1.map size")
    scene_step(game, FRONT, team(1, 9, "NORTH", 1))
    scene_step(game, TURN_RIGHT, team(1, 9, "EAST", 1))
    os.remove(work.file("saves/level0.map"))
    os.remove(work.file("saves/level1.map"))
    game.mark()
    game.key("Escape")
    for line in (r"\[module=game.maze\] module reset completed$",
                 r"\[module=game\] module reset completed$", r"^redrawed MENU$"):
        game.wait_line(line)
    check_menu_shot(ctx, shot(ctx, game, "menu-again"))
    enter_game(game)
    check(os.path.exists(work.file("saves/level0.map")) and
          os.path.exists(work.file("saves/level1.map")), "the levels were not written again")
    check_scene_shot(ctx, shot(ctx, game, "maze-afresh"))
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    leave_menu(game)


@case("screenshots")
def screenshots(ctx):
    """F12 fills the first free number; without saves/ it fails, and the
    game goes on (the levels cannot be written either)."""
    work = ctx.workdir()
    game = start_menu(ctx, work=work)
    names = [os.path.basename(game.screenshot()) for _ in range(3)]
    check(names == ["screenshot0.bmp", "screenshot1.bmp", "screenshot2.bmp"], str(names))
    os.remove(work.file("saves/screenshot1.bmp"))
    check(os.path.basename(game.screenshot()) == "screenshot1.bmp", "the free number 1 not used")
    check(os.path.basename(game.screenshot()) == "screenshot3.bmp", "number 3 not next")
    # Holding a modifier, F12 is an ordinary key: no screenshot.
    mark = game.mark()
    game.key_with("Shift_L", "F12")
    game.key("F12")
    game.wait_line(r"screenshot saved \(\./saves/screenshot4\.bmp\)$")
    check(game.count(r"screenshot saved", mark) == 1, "Shift+F12 saved a screenshot")
    game.close_window()
    ended_cleanly(game, game.wait_exit())

    work = ctx.workdir(with_saves=False)
    game = start_menu(ctx, work=work)
    game.key("F12")
    game.wait_line(r"^vrnh:ERROR \[module=video\] failed to save screenshot "
                   r"\(\./saves/screenshot0\.bmp\)$")
    enter_game(game)
    check(game.saw(r"ERROR \[module=game.map\] cannot save map to file \./saves/level0\.map$"),
          "no message for the level that cannot be written")
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# --------------------------------------------------------- iconify, restore

@case("iconify_in_maze")
def iconify_in_maze(ctx):
    """Iconifying pauses (and holds the door's timer), restoring wakes up;
    the game goes on as before."""
    game = start_menu(ctx)
    game.iconify()
    game.wait_line(r"\[module=core\] paused$")
    game.restore()
    game.wait_line(r"\[module=core\] woke up$")
    enter_game(game)
    game.mark()
    game.click(171, 77)
    game.wait_line(r"timer processing$")
    game.iconify()
    game.wait_line(r"\[module=core\] paused$")
    mark = game.mark()
    # Away for longer than two door stages.
    time.sleep(0.8)
    check(not game.saw(r"timer processing", mark), "the door moved while paused")
    game.restore()
    game.wait_line(r"\[module=core\] woke up$")
    for _ in range(3):
        game.wait_line(r"timer processing$")
    game.wait_line(r"timer expiration$")
    game.wait_line(SCENE)
    check_scene_shot(ctx, shot(ctx, game, "restored"))
    scene_step(game, TURN_LEFT, team(1, 10, "WEST", 0))
    game.close_window()
    ended_cleanly(game, game.wait_exit())
