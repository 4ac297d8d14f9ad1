#!/usr/bin/env python3
"""Starts the real game in a virtual X display on a settings file and leaves by
Game > Exit touching nothing, so that the file must come back as the game
understood it.
  unticked: a whole file with "Random first turn" unticked is written back
            byte for byte.
  short:    a file that ends after the names sets what it holds; the board is
            drawn in the default colours, the window stands at its default
            place, and the file is written back whole with those defaults.

Usage: settings_window.py unticked|short GAME [FOLDER to keep the screenshot in]
"""
import argparse
import os
import sys

import window_kit as kit

# The options that the names end: a random factor, two levels and two names of their own.
NAMES = dict(random=3, level1=-2, name1="Ann", level2=1, name2="Bob")


def settings(folder, args):
    if args.case == "unticked":
        stored = expected = kit.settings_text(**NAMES)
    else:
        stored = kit.settings_text(lines=9, **NAMES)
        expected = kit.settings_text(**NAMES, left=122, top=174)  # the window's default place
    with kit.Game(args.game, folder, stored) as game:
        screen = kit.Screenshot()
        if args.keep:
            screen.save(os.path.join(args.keep, f"settings-{args.case}.png"))
        if args.case == "short":
            kit.check_pixels(screen, game.board(), kit.OPENING)
        game.exit()
    written = kit.read_settings(folder)
    if written != expected:
        raise kit.Failed(f"Exit wrote:\n{written!r}\nexpected:\n{expected!r}")
    print(f"{args.case}: the settings came back as the game read them")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=["unticked", "short"])
    parser.add_argument("game", type=os.path.realpath)
    parser.add_argument("keep", nargs="?", type=os.path.realpath, help="a folder to keep the screenshot in")
    args = parser.parse_args()
    return kit.run_test(lambda folder: settings(folder, args))


if __name__ == "__main__":
    sys.exit(main())
