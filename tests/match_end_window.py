#!/usr/bin/env python3
"""Starts the real game in a virtual X display with the computer on both sides,
sets a name and a level in the options panel and moves the window. Once the
match has ended (its record appears in history.txt) and the next one has begun,
the window must stand where it was put, and Game > Exit must write the name,
the level and that place: the match's end keeps what the player set.

Usage: match_end_window.py GAME
"""
import os
import sys
import time

import window_kit as kit

# Both sides at first: level 5 draws no random number, so with no random factor
# the match is the same every time, over in about 25 s.
LEVEL = 5
MOVED = (150, 120)  # the window's place on the screen after the move


def match_end(folder):
    stored = kit.settings_text(computer1=1, level1=LEVEL, computer2=1, level2=LEVEL)
    expected = kit.settings_text(computer1=1, level1=LEVEL, name1="Ann", computer2=1, level2=LEVEL - 1,
                                 left=MOVED[0], top=MOVED[1])
    with kit.Game(sys.argv[1], folder, stored) as game:
        game.open_options()
        kit.xdo("mousemove", *game.widget("Edit1").middle(), "click", 1)
        kit.xdo("key", "ctrl+a", "BackSpace")
        kit.xdo("type", "Ann")
        # A click on the groove left of the handle moves the level one step down.
        kit.xdo("mousemove", *game.widget("TrackBar2").at(4, 12), "click", 1)
        kit.xdo("mousemove", *game.widget("BtnClose1").middle(), "click", 1)
        kit.xdo("windowmove", "--sync", game.window, *MOVED)
        started = time.time()
        history = os.path.join(folder, "history.txt")
        while not os.path.exists(history):
            game.check_alive()
            if time.time() - started > 200:
                raise kit.Failed("no match ended within 200 s")
            time.sleep(0.2)
        time.sleep(1)  # the next match begins
        print(f"the match ended after {time.time() - started:.0f} s")
        place = game.geometry()
        game.exit(seconds=15)
    if (place.x, place.y) != MOVED:
        raise kit.Failed(f"after the match's end the window stands at ({place.x}, {place.y}), not at {MOVED}")
    written = kit.read_settings(folder)
    if written != expected:
        raise kit.Failed(f"Exit wrote:\n{written!r}\nexpected:\n{expected!r}")
    print("the name, the level and the window's place survived the match's end")


if __name__ == "__main__":
    sys.exit(kit.run_test(match_end))
