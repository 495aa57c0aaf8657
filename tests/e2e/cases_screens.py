"""End-to-end cases: the intro, the menu and the credits."""

import os
import time

import harness
from harness import Failure, check
from common import (
    MENU_UP, case, check_menu_shot, ended_cleanly, enter_game, shot, start_menu,
    start_menu_with_credits)


# --------------------------------------------------------------------- intro

@case("intro_plays_through")
def intro_plays_through(ctx):
    """With no key or button, the intro runs its full time. With
    --check-focus, the window gaining the pointer and the keyboard while
    never having lost them neither stretches nor cuts it."""
    game = ctx.start(["--nosound", "--check-focus"])
    logo, _ = game.wait_line(r"\[module=intro\] showing logo\.\.$")
    game.focus()
    game.move_pointer(160, 100)
    game.wait_line(r"\[module=intro\] showing title\.\.$")
    played, _ = game.wait_line(r"\[module=intro\] intro played\.\.$", 15)
    length = played - logo
    # 500 + 1000 + 250 + 1000 + 1500 + 500 ms, and the drawing.
    check(4.65 <= length <= 6.5, "the intro lasted %.2f s" % length)
    check(not game.saw("aborted"), "the intro was cut short")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


def faded_from(ctx, picture, names):
    """Which of the pictures `names` a screenshot taken during the intro or
    the credits shows: its pixels, each colour at most as bright as the
    picture's own (a fade), or black between two pictures. Returns the
    name (None for black) and whether it was shown at full colour."""
    if picture.all_black():
        return None, False
    for name in names:
        source = ctx.picture(name)
        if all(picture.rows[y] == source.rows[y][:harness.LOGICAL_W]
               for y in range(harness.LOGICAL_H)):
            used = set(b for row in picture.rows for b in row)
            for index in used:
                shown, own = picture.palette[index], source.palette[index]
                check(all(s <= o for s, o in zip(shown, own)),
                      "colour %d of %s shown as %s, brighter than %s" % (index, name, shown, own))
            return name, all(picture.palette[i] == source.palette[i] for i in used)
    raise Failure("a screenshot that shows none of %s" % (names,))


def shots_until(ctx, game, names, end, label):
    """F12 again and again until each of the pictures `names` was seen at
    full colour, or until the line `end` (a key pressed as the screen ends
    is flushed away with it): the pictures seen, in order, each with
    whether it was seen at full colour."""
    seen = []
    while not (len(seen) == len(names) and all(full for _, full in seen)):
        game.key("F12")
        _, match = game.wait_line(r"screenshot saved \((.*)\)|" + end)
        if match.group(1) is None:
            break
        path = os.path.join(game.workdir, match.group(1))
        ctx.keep(path, label)
        name, full = faded_from(ctx, harness.read_bmp(path), names)
        if name is None:
            continue
        if not seen or seen[-1][0] != name:
            seen.append([name, False])
        if full and not seen[-1][1]:
            seen[-1][1] = True
            ctx.keep(path, label + "-" + name + "-full")
    return seen


@case("intro_screenshots")
def intro_screenshots(ctx):
    """F12 during the intro saves what is shown, fading, and cuts nothing
    short: the logo, then the title, each at full colour in its hold."""
    game = ctx.start(["--nosound"])
    game.wait_line(r"showing logo\.\.$")
    seen = shots_until(ctx, game, ("logo", "title"), r"intro played\.\.$", "intro")
    check(seen == [["logo", True], ["title", True]], "the intro showed %s" % seen)
    game.wait_line(r"intro played\.\.$", from_start=True)
    check(not game.saw("aborted"), "F12 cut the intro short")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("intro_key_during_logo")
def intro_key_during_logo(ctx):
    game = ctx.start(["--nosound"])
    game.wait_line(r"showing logo\.\.$")
    game.key("space")
    game.wait_line(r"\[module=core\] wait loop aborted by user \(key\)$")
    game.wait_line(r"intro played\.\.$")
    game.wait_line(MENU_UP)
    check(not game.saw(r"showing title"), "the title was shown")
    # The key that ended the intro does not reach the menu.
    check_menu_shot(ctx, shot(ctx, game, "menu"))
    leave_menu_quickly(game)


def leave_menu_quickly(game):
    """Escape, then a key to cut the credits short."""
    game.key("Escape")
    game.wait_line(r"displaying credits\.\.$")
    game.key("space")
    game.wait_line(r"\[module=core\] wait loop aborted by user \(key\)$")
    game.wait_line(r"credits displayed$")
    ended_cleanly(game, game.wait_exit(), credits=True)


@case("intro_click_during_title")
def intro_click_during_title(ctx):
    game = ctx.start(["--nosound"])
    title, _ = game.wait_line(r"showing title\.\.$")
    game.click(160, 100)
    aborted, _ = game.wait_line(r"\[module=core\] wait loop aborted by user \(mouse button\)$")
    game.wait_line(r"intro played\.\.$")
    check(aborted - title < 2.5, "the click ended the title only after %.2f s" % (aborted - title))
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


@case("intro_iconified")
def intro_iconified(ctx):
    """Iconified during the logo, the intro waits: the time spent iconified
    does not count."""
    away = 2.0
    game = ctx.start(["--nosound"])
    game.find_window()
    logo, _ = game.wait_line(r"showing logo\.\.$")
    game.iconify()
    iconified = time.time()
    # The player is away for a while.
    time.sleep(away)
    check(not game.saw(r"showing title"), "the intro went on while iconified")
    restored = time.time()
    game.restore()
    title, _ = game.wait_line(r"showing title\.\.$")
    played, _ = game.wait_line(r"intro played\.\.$", 15)
    paused = restored - iconified
    # At most the logo's 500 ms fade-in ran out while iconified.
    check(played - logo >= 4.75 + paused - 0.5 - 0.1,
          "the intro lasted %.2f s with %.2f s iconified" % (played - logo, paused))
    check(title > restored, "the title came before the window was restored")
    game.wait_line(MENU_UP)
    game.close_window()
    ended_cleanly(game, game.wait_exit())


# ---------------------------------------------------------- menu and credits

@case("menu_return_and_keypad_enter")
def menu_return_and_keypad_enter(ctx):
    for key in ("Return", "KP_Enter"):
        game = start_menu(ctx)
        enter_game(game, key)
        game.close_window()
        ended_cleanly(game, game.wait_exit())


@case("menu_escape_with_modifiers")
def menu_escape_with_modifiers(ctx):
    """Escape with Shift held or with Num Lock on does nothing: the Return
    that follows still finds the menu. Then Escape alone quits through the
    credits, which a key cuts short."""
    game = start_menu_with_credits(ctx)
    game.key_with("Shift_L", "Escape")
    game.key("Num_Lock")
    game.key("Escape")
    game.key("Num_Lock")
    enter_game(game)
    check(not game.saw(r"\[module=menu\] starting module reset"), "an Escape left the menu")
    game.key("Escape")
    game.wait_line(r"^redrawed MENU$")
    leave_menu_quickly(game)


@case("credits")
def credits(ctx):
    """Escape in the menu shows the credits, held without input, then the
    program ends with status 0. F12 during them saves them and cuts
    nothing short."""
    game = start_menu_with_credits(ctx)
    mark = game.mark()
    game.key("Escape")
    shown, _ = game.wait_line(r"\[module=credits\] displaying credits\.\.$")
    # Until full colour, then leave them alone.
    while True:
        name, full = faded_from(ctx, shot(ctx, game, "credits"), ("credits",))
        check(not game.saw(r"credits displayed"), "the credits never showed at full colour")
        if full:
            break
    done, _ = game.wait_line(r"\[module=credits\] credits displayed$", 15)
    # 1000 + 5000 + 500 ms.
    check(done - shown >= 6.4, "the credits lasted %.2f s" % (done - shown))
    check(not game.saw("aborted", mark), "the credits were cut short")
    ended_cleanly(game, game.wait_exit(), credits=True)
