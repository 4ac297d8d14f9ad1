#!/usr/bin/env python3
"""Starts the real game in a virtual X display, takes a screenshot and checks that
the board is drawn: the table, a dark and a light square, the margin and a disk
of each side at their places; then leaves by Game > Exit.

Usage: smoke_window.py GAME
"""
import sys

import window_kit as kit


def smoke(folder):
    with kit.Game(sys.argv[1], folder, kit.settings_text(top=100)) as game:
        kit.check_pixels(kit.Screenshot(), game.board(), kit.OPENING)
        game.exit()
    print("board drawn")


if __name__ == "__main__":
    sys.exit(kit.run_test(smoke))
