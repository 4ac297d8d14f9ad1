#!/usr/bin/env python3
"""The real window at several sizes in a virtual X display.

At each size the screenshot must show the client area at one scale that fits
the window, centred: the board fills its scaled square and the turn panel its
scaled place. Then a new game, and disk 12 is shot by a drag of the same
picture pixels at every size; the disks must come to rest where they do at the
natural size. Game > Exit must store the last size on the settings file's
seventeenth line.

Usage: scale_window.py GAME [FOLDER to keep the screenshots in]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN = (2000, 1500)
CLIENT = (525, 461)  # the client area's own pixels, the options panel hidden
BOARD_LEFT = 64  # the board's left edge in the client area
BOARD = 461
TABLE, RED, BLUE, TURN_BLUE = (0, 128, 0), (255, 0, 0), (0, 0, 255), (0, 0, 255)
# Window sizes: the natural one, whole scale 2, and two that fit no whole scale,
# one wider than the client's aspect and one taller.
SIZES = [None, (1050, 922), (900, 700), (1400, 1350)]
# Disk 12 rests at (210, 370): pressed there and released 50 picture pixels below.
PRESS, RELEASE = (210, 370), (210, 420)


class Failed(Exception):
    pass


def run(*args):
    return subprocess.run(list(map(str, args)), capture_output=True, text=True, timeout=60).stdout


def screenshot():
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                          timeout=60).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not header:
        raise Failed("no screenshot")
    return int(header.group(1)), int(header.group(2)), data[header.end():]


def pixel(shot, x, y):
    width, _, rgb = shot
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


def window_geometry(window):
    info = run("xwininfo", "-id", window)
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def wait_until_still(window, seconds=30):
    """Waits until two screenshots a moment apart are the same; returns the last."""
    previous = screenshot()
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(0.6)
        shot = screenshot()
        if shot == previous:
            return shot
        previous = shot
    raise Failed("the window did not come to rest")


class Layout:
    """Where the window shows the client area: the scale and the board's origin on the screen."""

    def __init__(self, geometry, menu):
        x, y, width, height = geometry
        view = (width, height - menu)
        self.scale = max(0.5, min(view[0] / CLIENT[0], view[1] / CLIENT[1]))
        shown = [round(c * self.scale) for c in CLIENT]
        left, top = (view[0] - shown[0]) // 2, (view[1] - shown[1]) // 2
        self.client = (x + left, y + menu + top)
        self.board = (self.client[0] + BOARD_LEFT * self.scale, self.client[1])

    def screen(self, point):
        """The screen pixel whose position falls in picture pixel `point` of the board."""
        return tuple(int(-(-(o + p * self.scale) // 1)) for o, p in zip(self.board, point))

    def picture(self, shot):
        """The board as the screenshot shows it, one sample in the middle of each picture pixel."""
        return [[pixel(shot, int(self.board[0] + (x + 0.5) * self.scale), int(self.board[1] + (y + 0.5) * self.scale))
                 for x in range(BOARD)] for y in range(BOARD)]


def check_fills(shot, layout):
    """The table colour spans exactly the board's scaled square; the turn panel its scaled place."""
    size = BOARD * layout.scale
    left, top = layout.board
    for name, x, y, inside in [("left edge", left + 0.5, top + size / 2, True), ("right edge", left + size - 1.5, top + size / 2, True),
                               ("top edge", left + size / 2, top + 0.5, True), ("bottom edge", left + size / 2, top + size - 1.5, True),
                               ("left of the board", left - 2.5, top + size / 2, False),
                               ("right of the board", left + size + 1.5, top + size / 2, False)]:
        if (pixel(shot, int(x), int(y)) == TABLE) != inside:
            raise Failed(f"scale {layout.scale:.3f}: the {name} at ({int(x)}, {int(y)}) is {pixel(shot, int(x), int(y))}")
    turn = layout.client
    for name, x, y in [("turn panel's middle", turn[0] + 28 * layout.scale, turn[1] + 40 * layout.scale),
                       ("turn panel's right edge", turn[0] + 55 * layout.scale, turn[1] + 28 * layout.scale)]:
        if pixel(shot, int(x), int(y)) != TURN_BLUE:
            raise Failed(f"scale {layout.scale:.3f}: the {name} is {pixel(shot, int(x), int(y))}, not the side to move's blue")


def disks(picture):
    """The centres of the red and the blue blobs on the board, in picture pixels."""
    found = []
    seen = set()
    for y in range(BOARD):
        for x in range(BOARD):
            colour = picture[y][x]
            if colour not in (RED, BLUE) or (x, y) in seen:
                continue
            stack, points = [(x, y)], []
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                points.append((px, py))
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < BOARD and 0 <= ny < BOARD and (nx, ny) not in seen and picture[ny][nx] == colour:
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            if len(points) > 20:
                found.append((colour, sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points)))
    return sorted(found)


def same_disks(a, b):
    return len(a) == len(b) and all(ca == cb and abs(xa - xb) <= 1 and abs(ya - yb) <= 1
                                    for (ca, xa, ya), (cb, xb, yb) in zip(a, b))


def main():
    game = os.path.realpath(sys.argv[1])
    keep = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None
    if not os.environ.get("SCALE_WINDOW_DISPLAY"):
        return subprocess.run(["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24",
                               "env", "SCALE_WINDOW_DISPLAY=1", sys.executable, __file__, *sys.argv[1:]]).returncode
    work = tempfile.mkdtemp()
    os.chdir(work)
    # Two people, the window at the screen's corner, no stored size.
    with open("tarvik.cfg", "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in [
            "0 Random", "0 Rnd for comp", "0 Rnd first turn", "0 Comp1", "0 CompType1", "Player1", "0 Comp1",
            "0 CompType1", "Player2", "32768 Colors", "32896", "0", "255", "16711680", "0 Position", "0"]))
    process = subprocess.Popen([game], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        for _ in range(50):
            time.sleep(0.2)
            window = run("xdotool", "search", "--name", "^Form1$").split()
            if window:
                window = window[0]
                break
        if not window:
            raise Failed("no window")
        time.sleep(1)
        run("xdotool", "windowfocus", "--sync", window)
        _, _, width, height = window_geometry(window)
        if width != CLIENT[0]:
            raise Failed(f"with no stored size the window opens {width} wide, not at scale 1 ({CLIENT[0]})")
        menu = height - CLIENT[1]
        at_natural_size = None
        for size in SIZES:
            if size:
                run("xdotool", "windowsize", window, size[0], size[1] + menu)
                time.sleep(0.5)
            geometry = window_geometry(window)
            if size and geometry[2:] != (size[0], size[1] + menu):
                raise Failed(f"the window did not take the size {size}: {geometry}")
            layout = Layout(geometry, menu)
            # The settings load never clears "Random first turn": a new game until blue is to move.
            turn_panel = (int(layout.client[0] + 28 * layout.scale), int(layout.client[1] + 40 * layout.scale))
            for _ in range(20):
                run("xdotool", "key", "--window", window, "alt+g")
                time.sleep(0.4)
                run("xdotool", "key", "n")
                shot = wait_until_still(window)
                if pixel(shot, *turn_panel) == TURN_BLUE:
                    break
            check_fills(shot, layout)
            press, release = layout.screen(PRESS), layout.screen(RELEASE)
            run("xdotool", "mousemove", *press, "mousedown", "1")
            run("xdotool", "mousemove", press[0], (press[1] + release[1]) // 2)
            run("xdotool", "mousemove", *release, "mouseup", "1")
            shot = wait_until_still(window)
            if keep:
                subprocess.run(["convert", "ppm:-", os.path.join(keep, f"scale-{layout.scale:.3f}.png")],
                               input=b"P6 %d %d 255\n" % shot[:2] + shot[2], check=True)
            rest = disks(layout.picture(shot))
            print(f"window {geometry[2]} x {geometry[3]}: scale {layout.scale:.3f}, the board "
                  f"{BOARD * layout.scale:.1f} px at ({layout.board[0]:.1f}, {layout.board[1]:.1f}), "
                  f"{len(rest)} disks at rest after the shot")
            if at_natural_size is None:
                at_natural_size = rest
                if len(rest) < 15:
                    raise Failed(f"only {len(rest)} disks found at the natural size")
            elif not same_disks(rest, at_natural_size):
                raise Failed(f"scale {layout.scale:.3f}: the disks rest at {rest}, at the natural size at {at_natural_size}")
        run("xdotool", "key", "--window", window, "alt+g")
        time.sleep(0.4)
        run("xdotool", "key", "x")
        process.wait(timeout=10)
        lines = open("tarvik.cfg", newline="").read().split("\r\n")
        stored = round(CLIENT[1] * layout.scale)
        if len(lines) != 18 or lines[16] != f"{stored} Size":
            raise Failed(f"tarvik.cfg should end with the line '{stored} Size': {lines}")
        print(f"the same drag gave the same shot at every size; the size is stored as '{lines[16]}'")
        return 0
    except Failed as failure:
        print(failure)
        return 1
    finally:
        if process.poll() is None:
            process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
