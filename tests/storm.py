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
import subprocess
import sys
import tempfile
import time

SCREEN = (1024, 768)
PANEL_X = 528  # the options panel's left edge in the client area
BOARD_X = 64
BOARD_SIZE = 461
CLOSED_WIDTH, OPEN_WIDTH = 525, 777
ANSWER_SECONDS = int(os.environ.get("STORM_ANSWER_SECONDS", 180))  # a computer side at a high level may hold the window this long in a sanitizer build
TABLE = (0, 128, 0)

# Places in the options panel (left, top, width, height).
CHECK_BOXES = [(8, 72, 177, 17), (8, 96, 177, 17), (8, 160, 121, 17), (8, 192, 121, 17)]
TRACK_BARS = [(8, 38, 233, 33), (40, 127, 201, 33), (40, 216, 201, 33)]
EDITS = [(128, 160, 105, 24), (128, 192, 105, 24)]
COLOUR_PANELS = [(8, 256 + 32 * i, 233, 25) for i in range(5)]
CLOSE_BUTTON = (168, 424, 75, 25)
NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /:|.-_"
TRACK_KEYS = ["Left", "Right", "Home", "End", "Prior", "Next", "Up", "Down"]
# Keys that are safe anywhere: none of them reaches Game > Exit.
LOOSE_KEYS = ["Escape", "Tab", "shift+Tab", "Return", "space", "Left", "Right", "Up", "Down", "a", "n", "o", "p", "s"]


class StormFailed(Exception):
    pass


def xdo(*args, check=False):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise StormFailed(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


def screenshot():
    """The screen as (width, height, rgb bytes)."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, timeout=60).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not header:
        raise StormFailed("no screenshot")
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, data[header.end():]


def pixel_points(shot, left, top, size, colour, step=3):
    width, height, rgb = shot
    wanted = bytes(colour)
    points = []
    for y in range(max(top, 0), min(top + size, height), step):
        row = y * width * 3
        for x in range(max(left, 0), min(left + size, width), step):
            i = row + x * 3
            if rgb[i:i + 3] == wanted:
                points.append((x, y))
    return points


def settings_text(rng):
    comp = [rng.random() < 0.5, rng.random() < 0.5]
    return "".join(line + "\r\n" for line in [
        f"{rng.randint(0, 8)} Random", f"{rng.randint(0, 1)} Rnd for comp", f"{rng.randint(0, 1)} Rnd first turn",
        f"{int(comp[0])} Comp1", f"{rng.randint(-4, 4)} CompType1", "Player1",
        f"{int(comp[1])} Comp1", f"{rng.randint(-4, 4)} CompType1", "Player2",
        "32768 Colors", "32896", "0", "255", "16711680", "40 Position", "30"])


SETTINGS_LINE = [
    r"[0-8] Random", r"[01] Rnd for comp", r"[01] Rnd first turn", r"[01] Comp1", r"(?:-?[0-4]|5) CompType1", r"[^\r\n]*",
    r"[01] Comp1", r"(?:-?[0-4]|5) CompType1", r"[^\r\n]*", r"\d+ Colors", r"\d+", r"\d+", r"\d+", r"\d+",
    r"-?\d+ Position", r"-?\d+"]


def check_settings(text):
    lines = text.split("\r\n")
    if len(lines) != 17 or lines[-1] != "":
        raise StormFailed(f"tarvik.cfg does not hold sixteen lines each ended by CR LF: {text!r}")
    for number, (line, pattern) in enumerate(zip(lines, SETTINGS_LINE), 1):
        if not re.fullmatch(pattern, line):
            raise StormFailed(f"tarvik.cfg line {number} reads {line!r}")


RECORD_FIRST = re.compile(r".+ \| .+ \| .* / .* \| The beginner: .*")


def check_history(text):
    """The number of records; every record is whole."""
    if text and not text.endswith("\r\n"):
        raise StormFailed("history.txt ends inside a line")
    lines = text.split("\r\n")[:-1]
    if len(lines) % 2:
        raise StormFailed("history.txt ends inside a record")
    for i in range(0, len(lines), 2):
        if not RECORD_FIRST.fullmatch(lines[i]) or not lines[i + 1].startswith("The WINNER: "):
            raise StormFailed(f"history.txt record {i // 2 + 1} is not whole: {lines[i]!r} / {lines[i + 1]!r}")
    return len(lines) // 2


class Game:
    def __init__(self, binary, folder, log):
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "storm_leaks.supp")
        env = dict(os.environ, LSAN_OPTIONS=f"suppressions={suppressions}:print_suppressions=0")
        self.process = subprocess.Popen([binary], cwd=folder, stdout=log, stderr=subprocess.STDOUT, env=env)
        self.window = None
        deadline = time.time() + 60
        while time.time() < deadline and not self.window:
            self.check_alive()
            found = xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "^Form1$").split()
            self.window = found[0] if found else None
            time.sleep(0.2)
        if not self.window:
            raise StormFailed("the window did not appear")
        time.sleep(1)
        xdo("windowfocus", self.window)

    def check_alive(self):
        if self.process.poll() is not None:
            raise StormFailed(f"the game ended on its own with status {self.process.returncode}")

    def geometry(self):
        out = xdo("getwindowgeometry", self.window, check=True)
        x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", out).groups())
        w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", out).groups())
        return x, y, w, h

    def other_windows(self):
        found = xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "").split()
        return [w for w in found if w != self.window]

    def dismiss(self):
        """Closes whatever dialog or menu stands open; a dialog's Escape cancels it."""
        dismissed = 0
        for _ in range(10):
            others = self.other_windows()
            if not others:
                break
            xdo("windowfocus", others[-1])
            xdo("key", "Escape")
            dismissed += 1
            time.sleep(0.15)
        xdo("windowfocus", self.window)
        return dismissed

    def exit(self):
        self.dismiss()
        xdo("key", "Escape")
        xdo("key", "alt+g")
        time.sleep(0.3)
        xdo("key", "x")
        try:
            return self.process.wait(timeout=ANSWER_SECONDS)
        except subprocess.TimeoutExpired:
            raise StormFailed("Game > Exit did not end the game")


class Storm:
    def __init__(self, game, rng):
        self.game = game
        self.rng = rng
        self.counts = {}
        self.targets = {0: [], 1: []}
        self.side_colours = {0: (255, 0, 0), 1: (0, 0, 255)}  # as the storm's settings file starts them
        self.origin = None  # the board's top-left pixel, relative to the window
        self.geometry = game.geometry()  # the window's place and size, taken afresh at each step
        self.slowest_answer = 0.0

    def find_board(self):
        wx, wy, _, _ = self.geometry
        shot = screenshot()
        for x, y in pixel_points(shot, wx, wy, 200, TABLE, step=1):
            self.origin = (x - wx, y - wy)
            return
        raise StormFailed("no board on the screen")

    def board(self):
        wx, wy, w, h = self.geometry
        return wx + self.origin[0], wy + self.origin[1], w

    def panel_point(self, place):
        bx, by, _ = self.board()
        left, top, width, height = place
        return (bx - BOARD_X + PANEL_X + left + self.rng.randint(2, width - 3),
                by + top + self.rng.randint(2, height - 3))

    def panel_open(self):
        self.geometry = self.game.geometry()
        return self.geometry[2] == OPEN_WIDTH

    def look_for_disks(self):
        self.geometry = self.game.geometry()
        bx, by, width = self.board()
        shot = screenshot()
        if width == OPEN_WIDTH:
            # The storm may have picked new colours: the sides' colour panels show them.
            for side, (_, top, _, _) in enumerate(COLOUR_PANELS[3:]):
                x, y = bx - BOARD_X + PANEL_X + 12, by + top + 12
                i = (y * shot[0] + x) * 3
                self.side_colours[side] = tuple(shot[2][i:i + 3])
        for side, colour in self.side_colours.items():
            self.targets[side] = pixel_points(shot, bx, by, BOARD_SIZE, colour)

    def near_disk(self):
        bx, by, _ = self.board()
        side = self.rng.randint(0, 1)
        if self.targets[side] and self.rng.random() < 0.8:
            x, y = self.rng.choice(self.targets[side])
            return x + self.rng.randint(-12, 12), y + self.rng.randint(-12, 12)
        return bx + self.rng.randint(0, BOARD_SIZE - 1), by + self.rng.randint(0, BOARD_SIZE - 1)

    def outside_board(self):
        bx, by, _ = self.board()
        return self.rng.choice([
            (bx - self.rng.randint(5, 60), by + self.rng.randint(0, BOARD_SIZE)),
            (bx + self.rng.randint(0, BOARD_SIZE), by + BOARD_SIZE + self.rng.randint(5, 200)),
            (bx + BOARD_SIZE + self.rng.randint(5, 400), by + self.rng.randint(-40, BOARD_SIZE)),
            (self.rng.randint(0, SCREEN[0] - 1), self.rng.randint(0, SCREEN[1] - 1)),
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
        wx, wy, _, _ = self.geometry
        xdo("mousemove", wx + self.rng.randint(2, 300), wy + max(self.origin[1] // 2, 1), "click", "1")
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
        self.geometry = self.game.geometry()
        action(self)
        time.sleep(self.rng.uniform(0.01, 0.15))
        # A dialog left standing would swallow the rest of the storm.
        if self.game.other_windows():
            time.sleep(0.3)
            self.game.dismiss()

    def toggle_panel(self, open_now):
        self.geometry = self.game.geometry()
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
            before = self.game.geometry()[2]
            started = time.time()
            asked = started
            self.toggle_panel(before == OPEN_WIDTH)
            while self.game.geometry()[2] == before:
                self.game.check_alive()
                waited = time.time() - started
                if waited > ANSWER_SECONDS:
                    raise StormFailed(f"the window has not answered for {waited:.0f} s")
                if time.time() - asked > 10:  # a menu may have swallowed the keys while the window was busy
                    self.game.dismiss()
                    self.toggle_panel(before == OPEN_WIDTH)
                    asked = time.time()
                time.sleep(0.5)
            self.slowest_answer = max(self.slowest_answer, time.time() - started)


def run(args):
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="diskbattle-storm-")
    ok = False
    try:
        with open(os.path.join(folder, "tarvik.cfg"), "w", newline="") as f:
            f.write(settings_text(rng))
        log_path = os.path.join(folder, "game.log")
        with open(log_path, "w") as log:
            game = Game(args.game, folder, log)
            storm = Storm(game, rng)
            storm.find_board()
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
            status = game.exit()
        output = open(log_path, errors="replace").read()
        if status != 0 or "ERROR: AddressSanitizer" in output or "runtime error:" in output:
            raise StormFailed(f"the game ended with status {status}:\n{output[-4000:]}")
        settings = open(os.path.join(folder, "tarvik.cfg"), "rb").read().decode("latin-1")
        check_settings(settings)

        # The file loads back into the same controls: a fresh window started on it writes it again unchanged.
        with open(log_path, "a") as log:
            again = Game(args.game, folder, log)
            status = again.exit()
        if status != 0:
            raise StormFailed(f"the second window ended with status {status}")
        rewritten = open(os.path.join(folder, "tarvik.cfg"), "rb").read().decode("latin-1")
        if rewritten != settings:
            raise StormFailed(f"tarvik.cfg did not load back into the same controls:\n{settings!r}\n{rewritten!r}")

        history = os.path.join(folder, "history.txt")
        records = check_history(open(history, "rb").read().decode("latin-1")) if os.path.exists(history) else 0
        actions = ", ".join(f"{name} {count}" for name, count in sorted(storm.counts.items()))
        print(f"storm of {args.seconds} s, seed {args.seed}: {sum(storm.counts.values())} actions ({actions});"
              f" slowest answer {storm.slowest_answer:.1f} s; {records} whole history records;"
              f" settings written and loaded back")
        ok = True
    except StormFailed as failure:
        subprocess.run(["import", "-window", "root", os.path.join(folder, "failure.png")], timeout=60)
        print(f"storm failed (seed {args.seed}): {failure}", file=sys.stderr)
    finally:
        if ok and not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print(f"files kept in {folder}", file=sys.stderr)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the game's folder")
    args = parser.parse_args()
    args.game = os.path.realpath(args.game)
    if "STORM_DISPLAY" not in os.environ:
        # A virtual display of its own, so that no input reaches a real desktop.
        env = dict(os.environ, STORM_DISPLAY="1")
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24", sys.executable, *sys.argv]
        sys.exit(subprocess.run(command, env=env).returncode)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
