#!/usr/bin/env python3
"""Starts two games in one folder in a virtual X display. The second ticks
"Random for comp only" and leaves, then the first leaves unchanged: both run
side by side, and the settings file holds whole what the last one closed had.

Usage: two_windows.py GAME
"""
import sys
import time

import window_kit as kit


def two_windows(folder):
    stored = kit.settings_text(random_first_turn=1)
    second_ticked = kit.settings_text(random_first_turn=1, random_for_computer=1)
    with kit.Game(sys.argv[1], folder, stored) as first, kit.Game(sys.argv[1], folder) as second:
        second.open_options()
        kit.xdo("mousemove", *second.widget("CheckBox3").at(12, 8), "click", 1)
        time.sleep(0.5)
        second.exit()
        after_second = kit.read_settings(folder)
        first.check_alive()
        first.exit()
    if after_second != second_ticked:
        raise kit.Failed(f"the second window wrote:\n{after_second!r}")
    if kit.read_settings(folder) != stored:
        raise kit.Failed(f"the first window, closed last, wrote:\n{kit.read_settings(folder)!r}")
    print("two windows in one folder: each wrote its settings whole, the last one closed kept")


if __name__ == "__main__":
    sys.exit(kit.run_test(two_windows))
