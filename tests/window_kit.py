"""The kit of the tests that drive the real game window in a virtual X display.

A test script hands its body to `run_test`, which runs the script again under
a virtual X server of its own and gives the body a fresh folder. `Game` writes
the settings file there, starts the game in that folder, waits for its window and finds each
widget by its object name: the game keeps the screen rectangles of its named
widgets in the file that DISKBATTLE_WIDGET_MAP names. `Game.exit` leaves through
the menu, Game > Exit. `Screenshot` reads the screen's pixels.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple

SCREEN = (1024, 768)  # the virtual display, pixels
# Allocations that system libraries keep until the process ends, for LeakSanitizer.
SYSTEM_LEAKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "system_leaks.supp")
MESSAGE = "message: "  # a line of the widget map that holds a message box's text
INSIDE_DISPLAY = "WINDOW_KIT_DISPLAY"  # set once the script runs in its virtual display

# Colours as the screen shows the board in the default colours.
TABLE, LIGHT, DARK, RED, BLUE = (0, 128, 0), (128, 128, 0), (0, 0, 0), (255, 0, 0), (0, 0, 255)
# Pixels of the board picture at the start of a match: (what, x, y, colour).
OPENING = [("table", 20, 200, TABLE), ("dark square", 90, 170, DARK), ("light square", 130, 170, LIGHT),
           ("light margin", 67, 200, LIGHT), ("disk of side 0", 90, 90, RED), ("disk of side 1", 370, 370, BLUE)]

# The sixteen lines of tarvik.cfg: the keyword that sets a line in `settings_text`,
# the value the tests start from, and the label the game writes after it.
SETTINGS_LINES = [
    ("random", 0, " Random"),
    ("random_for_computer", 0, " Rnd for comp"),
    ("random_first_turn", 0, " Rnd first turn"),
    ("computer1", 0, " Comp1"),
    ("level1", 0, " CompType1"),
    ("name1", "Player1", ""),
    ("computer2", 0, " Comp1"),
    ("level2", 0, " CompType1"),
    ("name2", "Player2", ""),
    ("table", 32768, " Colors"),
    ("light", 32896, ""),
    ("dark", 0, ""),
    ("colour1", 255, ""),
    ("colour2", 16711680, ""),
    ("left", 100, " Position"),
    ("top", 80, ""),
]


class Failed(Exception):
    """A check failed; the message says what the window did instead."""


def settings_text(lines=len(SETTINGS_LINES), **values):
    """The settings file's first `lines` lines: two people, no random factor, the
    default colours, the window at (100, 80), but for `values` (the keywords of
    SETTINGS_LINES)."""
    unknown = set(values) - {key for key, _, _ in SETTINGS_LINES}
    if unknown:
        raise TypeError(f"no settings line {', '.join(sorted(unknown))}")
    return "".join(f"{values.get(key, start)}{label}\r\n" for key, start, label in SETTINGS_LINES[:lines])


def write_settings(folder, text):
    with open(os.path.join(folder, "tarvik.cfg"), "wb") as f:
        f.write(text.encode("latin-1"))


def read_settings(folder):
    with open(os.path.join(folder, "tarvik.cfg"), "rb") as f:
        return f.read().decode("latin-1")


def xdo(*args, check=False):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise Failed(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


class Rect(NamedTuple):
    x: int
    y: int
    width: int
    height: int

    def at(self, dx, dy):
        """The screen point `dx`, `dy` pixels right of and below the top-left corner."""
        return self.x + dx, self.y + dy

    def middle(self):
        return self.at(self.width // 2, self.height // 2)


class Screenshot:
    """The whole screen's pixels, taken at once."""

    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                              timeout=60).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not header:
            raise Failed("no screenshot")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.rgb = data[header.end():]

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def differing(self, other, rect):
        """How many pixels inside `rect` differ between the two screenshots."""
        count = 0
        for y in range(rect.y, rect.y + rect.height):
            start, end = (y * self.width + rect.x) * 3, (y * self.width + rect.x + rect.width) * 3
            row, other_row = self.rgb[start:end], other.rgb[start:end]
            if row != other_row:
                count += sum(row[i:i + 3] != other_row[i:i + 3] for i in range(0, len(row), 3))
        return count

    def save(self, path):
        subprocess.run(["convert", "ppm:-", path], input=b"P6 %d %d 255\n" % (self.width, self.height) + self.rgb,
                       check=True, timeout=60)


def check_pixels(shot, rect, expected):
    """Each (what, x, y, colour) of `expected` at that place in `rect` on the screenshot."""
    for what, x, y, colour in expected:
        got = shot.pixel(*rect.at(x, y))
        if got != colour:
            raise Failed(f"{what} at ({x}, {y}): {got}, expected {colour}")
        print(f"{what} at ({x}, {y}): {got}")


class Game:
    """The game started in `folder` on the `settings` text, its window shown;
    `log` takes its output. Use it in a `with` block: it ends a game still running."""

    def __init__(self, binary, folder, settings=None, log=None, env=None, seconds=30):
        if settings is not None:
            write_settings(folder, settings)
        self.map_folder = tempfile.mkdtemp(prefix="diskbattle-widgets-")
        self.map = os.path.join(self.map_folder, "widgets.txt")
        # In a sanitizer build, leaks of the system libraries are not the game's.
        environment = dict(os.environ, DISKBATTLE_WIDGET_MAP=self.map,
                           LSAN_OPTIONS=f"suppressions={SYSTEM_LEAKS}:print_suppressions=0")
        environment.update(env or {})
        self.process = subprocess.Popen([os.path.realpath(binary)], cwd=folder, env=environment, stdout=log,
                                        stderr=subprocess.STDOUT if log else None)
        self.window = None
        try:
            deadline = time.time() + seconds
            while not self.window:
                self.check_alive()
                if time.time() > deadline:
                    raise Failed("the window did not appear")
                time.sleep(0.2)
                found = xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "^Form1$").split()
                self.window = found[0] if found else None
            self.board()
            time.sleep(1)  # time to paint
            self.focus()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.map_folder, ignore_errors=True)

    def check_alive(self):
        if self.process.poll() is not None:
            raise Failed(f"the game ended on its own with status {self.process.returncode}")

    def map_lines(self):
        try:
            with open(self.map) as f:
                return [line for line in f.read().split("\n") if line]
        except FileNotFoundError:
            return []

    def widget_map(self):
        """Each visible named widget's Rect on the screen, as the game last wrote them."""
        return {name: Rect(*map(int, place))
                for name, *place in (line.split() for line in self.map_lines() if not line.startswith(MESSAGE))}

    def messages(self):
        """The texts of the game's message boxes standing open."""
        return [line[len(MESSAGE):] for line in self.map_lines() if line.startswith(MESSAGE)]

    def widget(self, name, seconds=10):
        """The widget's Rect once it shows and the window has stood still for a moment."""
        deadline = time.time() + seconds
        last, still_since = None, time.time()
        while True:
            places = self.widget_map()
            if places != last:
                last, still_since = places, time.time()
            elif name in places and time.time() - still_since >= 0.3:
                return places[name]
            if time.time() > deadline:
                raise Failed(f"no widget {name} stood still in the window: {sorted(places)}")
            time.sleep(0.05)

    def board(self):
        return self.widget("Image1")

    def geometry(self):
        """The window's Rect on the screen, as X has it."""
        out = xdo("getwindowgeometry", self.window, check=True)
        x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", out).groups())
        width, height = map(int, re.search(r"Geometry: (\d+)x(\d+)", out).groups())
        return Rect(x, y, width, height)

    def focus(self):
        xdo("windowfocus", "--sync", self.window)

    def key(self, *keys):
        self.focus()
        xdo("key", *keys)

    def menu(self, menu, item):
        """Chooses a menu item by its access keys: menu("g", "x") is Game > Exit."""
        self.key(f"alt+{menu}")
        time.sleep(0.5)
        xdo("key", item)

    def open_options(self):
        """Options > Show options; the panel's Rect."""
        self.menu("o", "o")
        return self.widget("GroupBox1")

    def dialogs(self):
        """The game's windows besides the main one: dialogs and menus standing open."""
        found = xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "").split()
        return [window for window in found if window != self.window]

    def dismiss(self):
        """Closes whatever dialog or menu stands open, the last opened first (Escape cancels a
        dialog); returns how many it closed."""
        dismissed = 0
        for _ in range(10):
            others = self.dialogs()
            if not others:
                break
            xdo("windowfocus", others[-1])
            xdo("key", "Escape")
            dismissed += 1
            time.sleep(0.15)
        xdo("windowfocus", self.window)
        return dismissed

    def exit(self, seconds=5):
        """Game > Exit, which must end the game with status 0."""
        self.menu("g", "x")
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failed("Game > Exit did not end the game")
        if status != 0:
            raise Failed(f"Game > Exit ended the game with status {status}")


def run_in_virtual_display(screen=SCREEN):
    """Runs this script again in a virtual X display of its own, so that no input
    reaches a real desktop, and exits with its status; returns inside the display."""
    if os.environ.get(INSIDE_DISPLAY):
        return
    # The server picks a free display number itself and writes it to the pipe: two
    # tests started at once never race for one number, as xvfb-run -a does.
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                sys.exit(f"Xvfb did not start: status {server.wait()}")
            number += chunk
        os.close(read)
        display = dict(os.environ, DISPLAY=":" + number.decode().strip(), **{INSIDE_DISPLAY: "1"})
        status = subprocess.run([sys.executable, *sys.argv], env=display).returncode
    finally:
        server.terminate()
        server.wait()
    sys.exit(status)


def run_test(body, screen=SCREEN):
    """Runs `body(folder)` in a virtual display with a fresh folder, removed after;
    returns the script's exit status: 1 with the message of a failed check."""
    run_in_virtual_display(screen)
    sys.stdout.reconfigure(line_buffering=True)  # in step with the game's own output
    folder = tempfile.mkdtemp(prefix="diskbattle-window-")
    try:
        body(folder)
        return 0
    except Failed as failure:
        print(failure)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
