#!/usr/bin/env python3
"""Starts the real game in a virtual X display and double-clicks with each mouse
button on an empty square of the board and on the options panel's "Table
color": only the primary (left) button's double click opens a dialog, the save
dialog on the board and the colour dialog on the panel.

Usage: double_click_window.py GAME [FOLDER to keep the screenshots in]
"""
import os
import sys
import time

import window_kit as kit

LEFT, MIDDLE, RIGHT = 1, 2, 3


def double_click(game, button, point):
    """Double-clicks with `button` at `point`; how many dialogs stand open once one
    has appeared, or after three seconds."""
    kit.xdo("mousemove", *point, "click", "--repeat", 2, "--delay", 60, button)
    for _ in range(10):
        time.sleep(0.3)
        open_now = len(game.dialogs())
        if open_now:
            return open_now
    return 0


def double_clicks(folder):
    keep = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None
    with kit.Game(sys.argv[1], folder, kit.settings_text(random_first_turn=1)) as game:

        def expect(what, button, point, want):
            got = double_click(game, button, point)
            print(f"{what}, button {button}: {got} dialog(s) open")
            if got != want:
                if keep:
                    kit.Screenshot().save(os.path.join(keep, "failure.png"))
                raise kit.Failed(f"expected {want}")
            if got:
                if keep:
                    kit.Screenshot().save(os.path.join(keep, f"dialog-{what}.png"))
                game.dismiss()
                time.sleep(0.5)
                if game.dialogs():
                    raise kit.Failed("the dialog did not close")
                game.focus()

        # The middle of the board: no disk stands there at the start of a match.
        board = game.board().middle()
        for button in (RIGHT, MIDDLE):
            expect("board", button, board, 0)
        expect("board", LEFT, board, 1)

        game.open_options()
        table_colour = game.widget("Panel2")
        screen = kit.Screenshot()
        if keep:
            screen.save(os.path.join(keep, "panel.png"))
        kit.check_pixels(screen, table_colour, [("Table color", 4, 4, kit.TABLE)])
        for button in (RIGHT, MIDDLE):
            expect("table-color", button, table_colour.middle(), 0)
        expect("table-color", LEFT, table_colour.middle(), 1)
        game.exit()
    print("only the left button's double click opened the save and colour dialogs")


if __name__ == "__main__":
    sys.exit(kit.run_test(double_clicks))
