#!/usr/bin/env python3
"""Starts the real game in a virtual X display against the computer, plays a shot
with the mouse, takes it back with Ctrl+Z and checks that the client area
(turn panel, bar and board) is pixel for pixel what it was before the shot;
then asks for a hint with Ctrl+H and checks that an arrow appears.
Level 5 thinks on a thread of its own while the window goes on.

Usage: take_back_window.py GAME [LEVEL of the computer, -1 by default] [FOLDER to keep the screenshots in]
"""
import argparse
import os
import sys
import time

import window_kit as kit

# Disk 12 rests at (210, 370) on the board: released 50 px below, it flies up at disk 4.
PRESS, RELEASE = (210, 370), (210, 420)


def wait_for_rest(game, what):
    """The screenshot once the person (blue) is to move and the client area has stopped changing."""
    client, turn = game.widget("client"), game.widget("Panel1")
    shot = kit.Screenshot()
    for _ in range(30):
        time.sleep(0.5)
        previous, shot = shot, kit.Screenshot()
        if shot.pixel(*turn.at(8, 8)) == kit.BLUE and shot.differing(previous, client) == 0:
            return shot
    raise kit.Failed(f"{what}: the game did not come to rest with the person to move")


def take_back(folder, args):
    # Side 0 is the computer at the level, side 1 (the bottom line) a person; either may shoot first.
    with kit.Game(args.game, folder, kit.settings_text(computer1=1, level1=args.level, top=100)) as game:
        before = wait_for_rest(game, "before")
        board = game.board()
        kit.xdo("mousemove", *board.at(*PRESS), "mousedown", 1)
        kit.xdo("mousemove", *board.at(PRESS[0], (PRESS[1] + RELEASE[1]) // 2))
        kit.xdo("mousemove", *board.at(*RELEASE), "mouseup", 1)
        shot = wait_for_rest(game, "shot")  # after the computer's reply
        game.key("ctrl+z")
        time.sleep(0.5)
        back = kit.Screenshot()
        game.key("ctrl+h")
        time.sleep(4)
        hint = kit.Screenshot()
        client = game.widget("client")
        game.exit()
    if args.keep:
        for name, screen in [("before", before), ("shot", shot), ("back", back), ("hint", hint)]:
            screen.save(os.path.join(args.keep, f"{name}.png"))
    changed = before.differing(shot, client), before.differing(back, client), back.differing(hint, client)
    print("pixels changed by the shot: %d; left changed after taking it back: %d; changed by the hint: %d" % changed)
    if changed[0] == 0:
        raise kit.Failed("the shot changed nothing")
    if changed[1] != 0:
        raise kit.Failed("taking back did not restore the window")
    if changed[2] == 0:
        raise kit.Failed("no hint arrow")
    print("shot taken back, hint shown")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game", type=os.path.realpath)
    parser.add_argument("level", nargs="?", type=int, default=-1)
    parser.add_argument("keep", nargs="?", type=os.path.realpath, help="a folder to keep the screenshots in")
    args = parser.parse_args()
    return kit.run_test(lambda folder: take_back(folder, args))


if __name__ == "__main__":
    sys.exit(main())
