#!/usr/bin/env python3
"""A storm of seeded random input on the real game window in a virtual X display.

Presses, drags and double clicks on and near the disks of either side, releases
outside the board, the menus and their keys, Ctrl+P, every control of the
options panel and New game, with the sides played by people or the computer at
varied levels. Every few seconds it checks that the process lives and that the
window still answers; at the end it leaves through Game > Exit and checks the
settings file and the history file.

Usage: storm.py GAME [--seconds N] [--seed S] [--keep]
"""
import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import time

import window_kit as kit
from window_kit import xdo

ANSWER_SECONDS = int(os.environ.get("STORM_ANSWER_SECONDS", 180))  # a computer side at a high level may hold the window this long in a sanitizer build

# The options panel's controls, by their object names.
CHECK_BOXES = ["CheckBox3", "CheckBox4", "CheckBox1", "CheckBox2"]
TRACK_BARS = ["TBRnd1", "TrackBar1", "TrackBar2"]
EDITS = ["Edit1", "Edit2"]
COLOUR_PANELS = ["Panel2", "Panel3", "Panel4", "Panel5", "Panel6"]
SIDE_COLOUR_PANELS = ["Panel5", "Panel6"]
CLOSE_BUTTON = "BtnClose1"
NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /:|.-_"
TRACK_KEYS = ["Left", "Right", "Home", "End", "Prior", "Next", "Up", "Down"]
# Keys that are safe anywhere: none of them reaches Game > Exit.
LOOSE_KEYS = ["Escape", "Tab", "shift+Tab", "Return", "space", "Left", "Right", "Up", "Down", "a", "n", "o", "p", "s"]


def pixel_points(shot, rect, colour, step=3):
    wanted = bytes(colour)
    points = []
    for y in range(max(rect.y, 0), min(rect.y + rect.height, shot.height), step):
        row = y * shot.width * 3
        for x in range(max(rect.x, 0), min(rect.x + rect.width, shot.width), step):
            i = row + x * 3
            if shot.rgb[i:i + 3] == wanted:
                points.append((x, y))
    return points


def settings_text(rng):
    comp = [rng.random() < 0.5, rng.random() < 0.5]
    return kit.settings_text(random=rng.randint(0, 8), random_for_computer=rng.randint(0, 1),
                             random_first_turn=rng.randint(0, 1), computer1=int(comp[0]), level1=rng.randint(-4, 15),
                             computer2=int(comp[1]), level2=rng.randint(-4, 15), left=40, top=30)


# A level is -4 to 15: the specified ones, the master (5) and the pupils above it.
LEVEL = r"(?:-?[0-4]|[5-9]|1[0-5]) CompType1"
SETTINGS_LINE = [
    r"[0-8] Random", r"[01] Rnd for comp", r"[01] Rnd first turn", r"[01] Comp1", LEVEL, r"[^\r\n]*",
    r"[01] Comp1", LEVEL, r"[^\r\n]*", r"\d+ Colors", r"\d+", r"\d+", r"\d+", r"\d+",
    r"-?\d+ Position", r"-?\d+"]


def check_settings(text):
    lines = text.split("\r\n")
    if len(lines) != 17 or lines[-1] != "":
        raise kit.Failed(f"tarvik.cfg does not hold sixteen lines each ended by CR LF: {text!r}")
    for number, (line, pattern) in enumerate(zip(lines, SETTINGS_LINE), 1):
        if not re.fullmatch(pattern, line):
            raise kit.Failed(f"tarvik.cfg line {number} reads {line!r}")


RECORD_FIRST = re.compile(r".+ \| .+ \| .* / .* \| The beginner: .*")


def check_history(text):
    """The number of records; every record is whole."""
    if text and not text.endswith("\r\n"):
        raise kit.Failed("history.txt ends inside a line")
    lines = text.split("\r\n")[:-1]
    if len(lines) % 2:
        raise kit.Failed("history.txt ends inside a record")
    for i in range(0, len(lines), 2):
        if not RECORD_FIRST.fullmatch(lines[i]) or not lines[i + 1].startswith("The WINNER: "):
            raise kit.Failed(f"history.txt record {i // 2 + 1} is not whole: {lines[i]!r} / {lines[i + 1]!r}")
    return len(lines) // 2


def start_game(binary, folder, log, settings=None):
    """The game under test, given the time a busy computer side may hold the window."""
    return kit.Game(binary, folder, settings, log=log, seconds=60)


def leave(game, log_path):
    """Game > Exit, given the time a busy computer side may hold the window."""
    game.dismiss()
    xdo("key", "Escape")
    try:
        game.exit(seconds=ANSWER_SECONDS)
    except kit.Failed as failure:
        raise kit.Failed(f"{failure}:\n{open(log_path, errors='replace').read()[-4000:]}")


class Storm:
    def __init__(self, game, rng):
        self.game = game
        self.rng = rng
        self.counts = {}
        self.targets = {0: [], 1: []}
        self.side_colours = {0: kit.RED, 1: kit.BLUE}  # as the storm's settings file starts them
        self.places = game.widget_map()  # where the widgets stand, read afresh at each step
        self.slowest_answer = 0.0

    def panel_point(self, name):
        """A point inside the panel's control `name`, away from its edges."""
        place = self.places[name]
        return place.at(self.rng.randint(2, place.width - 3), self.rng.randint(2, place.height - 3))

    def panel_open(self):
        self.places = self.game.widget_map()
        return "GroupBox1" in self.places

    def look_for_disks(self):
        shot = kit.Screenshot()
        if self.panel_open():
            # The storm may have picked new colours: the sides' colour panels show them.
            for side, name in enumerate(SIDE_COLOUR_PANELS):
                self.side_colours[side] = shot.pixel(*self.places[name].at(4, 12))
        for side, colour in self.side_colours.items():
            self.targets[side] = pixel_points(shot, self.places["Image1"], colour)

    def near_disk(self):
        board = self.places["Image1"]
        side = self.rng.randint(0, 1)
        if self.targets[side] and self.rng.random() < 0.8:
            x, y = self.rng.choice(self.targets[side])
            return x + self.rng.randint(-12, 12), y + self.rng.randint(-12, 12)
        return board.at(self.rng.randint(0, board.width - 1), self.rng.randint(0, board.height - 1))

    def outside_board(self):
        bx, by, size, _ = self.places["Image1"]
        return self.rng.choice([
            (bx - self.rng.randint(5, 60), by + self.rng.randint(0, size)),
            (bx + self.rng.randint(0, size), by + size + self.rng.randint(5, 200)),
            (bx + size + self.rng.randint(5, 400), by + self.rng.randint(-40, size)),
            (self.rng.randint(0, kit.SCREEN[0] - 1), self.rng.randint(0, kit.SCREEN[1] - 1)),
        ])

    # The actions, each a burst of input.

    def press_and_drag(self):
        x, y = self.near_disk()
        steps = []
        for _ in range(self.rng.randint(0, 6)):
            x += self.rng.randint(-80, 80)
            y += self.rng.randint(-80, 80)
            steps += ["mousemove", x, y, "sleep", f"{self.rng.uniform(0, 0.08):.3f}"]
        end = self.outside_board() if self.rng.random() < 0.3 else (x, y)
        start = self.near_disk() if not steps else (x, y)
        xdo("mousemove", *start, "mousedown", "1", *steps, "mousemove", *end, "mouseup", "1")

    def click(self):
        xdo("mousemove", *self.near_disk(), "click", "1")

    def double_click(self):
        xdo("mousemove", *self.near_disk(), "click", "--repeat", "2", "--delay", "60", "1")
        time.sleep(0.5)
        self.game.dismiss()

    def menu_key(self):
        xdo("key", self.rng.choice(["alt+g", "alt+o"]))
        time.sleep(0.2)
        second = self.rng.choice(["n", "p", "o", "s", "Escape", "Down", "Return", "Right"])
        # Down and Return could reach Exit in the Game menu: they only ever follow the Options menu.
        xdo("key", second if second not in ("Down", "Return") else "Escape")
        time.sleep(0.2)
        self.game.dismiss()

    def menu_bar_click(self):
        menu_bar = self.places["MainMenu1"]
        xdo("mousemove", *menu_bar.at(self.rng.randint(2, 300), menu_bar.height // 2), "click", "1")
        time.sleep(0.3)
        key = self.rng.choice(["a", "h", "o", "s", "n", "p", "Escape", "Escape"])
        xdo("key", key)
        time.sleep(0.3)
        self.game.dismiss()

    def pause(self):
        xdo("key", "ctrl+p")
        if self.rng.random() < 0.7:  # mostly a short pause, so that matches go on and end
            time.sleep(self.rng.uniform(0, 1))
            xdo("key", "ctrl+p")

    def new_game(self):
        xdo("key", "alt+g")
        time.sleep(0.2)
        xdo("key", "n")

    def loose_key(self):
        xdo("key", self.rng.choice(LOOSE_KEYS))

    def options(self):
        if not self.panel_open():
            xdo("key", "alt+o")
            time.sleep(0.2)
            xdo("key", "o")
            time.sleep(0.3)
            if not self.panel_open():
                return
        kind = self.rng.choice(["check", "check", "track", "track", "edit", "colour", "close"])
        if kind == "check":
            xdo("mousemove", *self.panel_point(self.rng.choice(CHECK_BOXES)), "click", "1")
        elif kind == "track":
            xdo("mousemove", *self.panel_point(self.rng.choice(TRACK_BARS)), "click", "1")
            for _ in range(self.rng.randint(0, 4)):
                xdo("key", self.rng.choice(TRACK_KEYS))
        elif kind == "edit":
            xdo("mousemove", *self.panel_point(self.rng.choice(EDITS)), "click", "1")
            if self.rng.random() < 0.5:
                xdo("key", "ctrl+a", "BackSpace")
            text = "".join(self.rng.choice(NAME_CHARACTERS) for _ in range(self.rng.randint(0, 12)))
            if text:
                xdo("type", "--delay", "5", text)
            if self.rng.random() < 0.7:
                xdo("key", "Tab")  # leaving the box cleans the name
        elif kind == "colour":
            xdo("mousemove", *self.panel_point(self.rng.choice(COLOUR_PANELS)), "click", "--repeat", "2",
                "--delay", "60", "1")
            time.sleep(0.6)
            if self.rng.random() < 0.3:
                # A colour of its own through the dialog's Red, Green and Blue boxes: the dialog's
                # own choice, the last colour taken in it, would soon paint every panel black.
                for box in ("alt+r", "alt+g", "alt+u"):
                    xdo("key", box, "ctrl+a")
                    xdo("type", str(self.rng.randint(0, 255)))
                xdo("key", "Return")
                time.sleep(0.2)
            self.game.dismiss()
        if kind == "close" or self.rng.random() < 0.4:  # an open panel holds the game still
            xdo("mousemove", *self.panel_point(CLOSE_BUTTON), "click", "1")

    def calm(self):
        """A spell without input, so that the sides' shots run on and matches come to an end."""
        time.sleep(self.rng.uniform(2, 30))

    ACTIONS = [(press_and_drag, 30), (click, 8), (double_click, 4), (menu_key, 6), (menu_bar_click, 3),
               (pause, 4), (new_game, 1), (loose_key, 5), (options, 20), (calm, 3)]

    def step(self):
        action = self.rng.choices([a for a, _ in self.ACTIONS], [w for _, w in self.ACTIONS])[0]
        self.counts[action.__name__] = self.counts.get(action.__name__, 0) + 1
        self.places = self.game.widget_map()
        action(self)
        time.sleep(self.rng.uniform(0.01, 0.15))
        # A dialog left standing would swallow the rest of the storm.
        if self.game.dialogs():
            time.sleep(0.3)
            self.game.dismiss()

    def toggle_panel(self, open_now):
        if open_now:
            xdo("mousemove", *self.panel_point(CLOSE_BUTTON), "click", "1")
        else:
            xdo("key", "alt+o")
            time.sleep(0.2)
            xdo("key", "o")

    def check_answers(self):
        """The window shows the options panel when asked and hides it again, within the allowed time."""
        self.game.check_alive()
        self.game.dismiss()
        for _ in range(2):
            before = self.panel_open()
            started = time.time()
            asked = started
            self.toggle_panel(before)
            while self.panel_open() == before:
                self.game.check_alive()
                waited = time.time() - started
                if waited > ANSWER_SECONDS:
                    raise kit.Failed(f"the window has not answered for {waited:.0f} s")
                if time.time() - asked > 10:  # a menu may have swallowed the keys while the window was busy
                    self.game.dismiss()
                    self.toggle_panel(before)
                    asked = time.time()
                time.sleep(0.5)
            self.slowest_answer = max(self.slowest_answer, time.time() - started)


def run(args):
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="diskbattle-storm-")
    ok = False
    try:
        log_path = os.path.join(folder, "game.log")
        with open(log_path, "w") as log, start_game(args.game, folder, log, settings_text(rng)) as game:
            storm = Storm(game, rng)
            started = time.time()
            next_check = started + 10
            next_look = 0
            while time.time() - started < args.seconds:
                if time.time() >= next_look:
                    storm.look_for_disks()
                    next_look = time.time() + 4
                storm.step()
                game.check_alive()
                if time.time() >= next_check:
                    storm.check_answers()
                    next_check = time.time() + 10
            storm.check_answers()
            leave(game, log_path)
        output = open(log_path, errors="replace").read()
        if "ERROR: AddressSanitizer" in output or "runtime error:" in output:
            raise kit.Failed(f"the game reported:\n{output[-4000:]}")
        settings = kit.read_settings(folder)
        check_settings(settings)

        # The file loads back into the same controls: a fresh window started on it writes it again unchanged.
        with open(log_path, "a") as log, start_game(args.game, folder, log) as again:
            leave(again, log_path)
        rewritten = kit.read_settings(folder)
        if rewritten != settings:
            raise kit.Failed(f"tarvik.cfg did not load back into the same controls:\n{settings!r}\n{rewritten!r}")

        history = os.path.join(folder, "history.txt")
        records = check_history(open(history, "rb").read().decode("latin-1")) if os.path.exists(history) else 0
        actions = ", ".join(f"{name} {count}" for name, count in sorted(storm.counts.items()))
        print(f"storm of {args.seconds} s, seed {args.seed}: {sum(storm.counts.values())} actions ({actions});"
              f" slowest answer {storm.slowest_answer:.1f} s; {records} whole history records;"
              f" settings written and loaded back")
        ok = True
    except kit.Failed as failure:
        kit.Screenshot().save(os.path.join(folder, "failure.png"))
        print(f"storm failed (seed {args.seed}): {failure}", file=sys.stderr)
    finally:
        if ok and not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print(f"files kept in {folder}", file=sys.stderr)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game", type=os.path.realpath)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the game's folder")
    args = parser.parse_args()
    kit.run_in_virtual_display()
    sys.exit(run(args))


if __name__ == "__main__":
    main()
