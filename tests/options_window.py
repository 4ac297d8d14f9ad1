#!/usr/bin/env python3
"""Starts the real game in a virtual X display, opens the options panel through
the menu's access keys, checks the panel on a screenshot, pauses with Ctrl+P
(the Game menu then shows the pause checked) and leaves with Game > Exit, which
must write the settings file.

Usage: options_window.py GAME [SCREENSHOT]
"""
import os
import sys
import time

import window_kit as kit

CLOSED_WIDTH, OPEN_WIDTH = 525, 777  # the window without and with the panel, pixels
# Each colour panel shows its colour, sampled 4 px inside its corner.
COLOUR_PANELS = [("Table color", "Panel2", kit.TABLE), ("Light squares color", "Panel3", kit.LIGHT),
                 ("Dark squares color", "Panel4", kit.DARK), ("Player1 color", "Panel5", kit.RED),
                 ("Player2 color", "Panel6", kit.BLUE)]


def options(folder):
    shot_path = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None
    with kit.Game(sys.argv[1], folder, kit.settings_text()) as game:
        closed = game.geometry().width
        game.open_options()
        opened = game.geometry().width
        panels = game.widget_map()
        screen = kit.Screenshot()
        game.key("alt+g")
        time.sleep(0.5)
        menu_running = kit.Screenshot()
        kit.xdo("key", "Escape")
        time.sleep(0.3)
        game.key("ctrl+p")
        time.sleep(0.3)
        game.key("alt+g")
        time.sleep(0.5)
        menu_paused = kit.Screenshot()
        kit.xdo("key", "Escape")
        game.exit()
    for what, name, colour in COLOUR_PANELS:
        kit.check_pixels(screen, panels[name], [(what, 4, 4, colour)])
    if shot_path:
        screen.save(shot_path)
    print(f"window width: {closed} with the panel hidden, {opened} shown")
    if (closed, opened) != (CLOSED_WIDTH, OPEN_WIDTH):
        raise kit.Failed(f"expected {CLOSED_WIDTH} and {OPEN_WIDTH}")
    # With the game held still by the panel, the pause's check mark is all that
    # differs between the Game menu before and after Ctrl+P.
    whole = kit.Rect(0, 0, screen.width, screen.height)
    changed = menu_running.differing(menu_paused, whole)
    if changed == 0:
        raise kit.Failed("Ctrl+P left the Game menu unchanged")
    print(f"Ctrl+P checked the pause: {changed} pixels of the menu changed")
    if "\r\n100 Position\r\n" not in kit.read_settings(folder):
        raise kit.Failed(f"Exit wrote no settings: {kit.read_settings(folder)!r}")
    print("options panel shown, settings written on exit")


if __name__ == "__main__":
    sys.exit(kit.run_test(options))
