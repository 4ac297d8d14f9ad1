#!/usr/bin/env python3
"""The real window at several sizes in a virtual X display.

At each size the screenshot must show the client area at one scale that fits
the window, centred: the board fills its scaled square and the turn panel its
scaled place, and every screen pixel of the board shows one of the board's
colours. Then a new game, and disk 12 is shot by a drag of the same picture
pixels at every size from 1 up; the disks must come to rest where they do at
the natural size. Game > Exit must store the last size on the settings file's
seventeenth line.

Usage: scale_window.py GAME [FOLDER to keep the screenshots in]
"""
import os
import sys
import time

import window_kit as kit

SCREEN = (2000, 1500)
CLIENT = (525, 461)  # the client area's own pixels, the options panel hidden
BOARD_LEFT = 64  # the board's left edge in the client area
BOARD = 461
TABLE, LIGHT, RED, BLUE, TURN_BLUE = kit.TABLE, kit.LIGHT, kit.RED, kit.BLUE, kit.BLUE
# The dark squares in navy, so that no pixel of a fully painted board is black.
DARK = (0, 0, 128)
# Window sizes: the natural one, whole scale 2, two that fit no whole scale,
# one wider than the client's aspect and one taller, and two smaller than the
# natural size.
SIZES = [None, (1050, 922), (900, 700), (1400, 1350), (500, 450), (400, 300)]
# Disk 12 rests at (210, 370): pressed there and released 50 picture pixels below.
PRESS, RELEASE = (210, 370), (210, 420)


def wait_until_still(seconds=30):
    """Waits until two screenshots a moment apart are the same; returns the last."""
    previous = kit.Screenshot()
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(0.6)
        shot = kit.Screenshot()
        if shot == previous:
            return shot
        previous = shot
    raise kit.Failed("the window did not come to rest")


class Layout:
    """Where the window shows the client area: the scale and the board's origin on the screen."""

    def __init__(self, geometry, menu, bars):
        x, y, width, height = geometry
        view = (width, height - bars)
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
        return [[shot.pixel(int(self.board[0] + (x + 0.5) * self.scale), int(self.board[1] + (y + 0.5) * self.scale))
                 for x in range(BOARD)] for y in range(BOARD)]


def check_fills(shot, layout):
    """The table colour spans exactly the board's scaled square; the turn panel its scaled place."""
    size = BOARD * layout.scale
    left, top = layout.board
    for name, x, y, inside in [("left edge", left + 0.5, top + size / 2, True), ("right edge", left + size - 1.5, top + size / 2, True),
                               ("top edge", left + size / 2, top + 0.5, True), ("bottom edge", left + size / 2, top + size - 1.5, True),
                               ("left of the board", left - 2.5, top + size / 2, False),
                               ("right of the board", left + size + 1.5, top + size / 2, False)]:
        if (shot.pixel(int(x), int(y)) == TABLE) != inside:
            raise kit.Failed(f"scale {layout.scale:.3f}: the {name} at ({int(x)}, {int(y)}) is {shot.pixel(int(x), int(y))}")
    turn = layout.client
    for name, x, y in [("turn panel's middle", turn[0] + 28 * layout.scale, turn[1] + 40 * layout.scale),
                       ("turn panel's right edge", turn[0] + 55 * layout.scale, turn[1] + 28 * layout.scale)]:
        if shot.pixel(int(x), int(y)) != TURN_BLUE:
            raise kit.Failed(f"scale {layout.scale:.3f}: the {name} is {shot.pixel(int(x), int(y))}, not the side to move's blue")


def check_painted(shot, board, layout):
    """Every screen pixel of the board widget shows a colour of the board: the table,
    a square, a disk, or the light name on the table, smoothed at its edges."""
    allowed = {bytes(c) for c in (TABLE, LIGHT, DARK, RED, BLUE)}
    allowed |= {bytes((r, TABLE[1], 0)) for r in range(LIGHT[0])}
    unpainted = []
    for y in range(board.y, board.y + board.height):
        start = (y * shot.width + board.x) * 3
        row = shot.rgb[start:start + board.width * 3]
        unpainted += [(board.x + i // 3, y) for i in range(0, len(row), 3) if row[i:i + 3] not in allowed]
    if unpainted:
        xs, ys = [p[0] for p in unpainted], [p[1] for p in unpainted]
        raise kit.Failed(f"scale {layout.scale:.3f}: {len(unpainted)} of the board's {board.width * board.height} "
                         f"pixels show no colour of the board, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; "
                         f"the first {shot.pixel(*unpainted[0])} at {unpainted[0]}")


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


def check_reported(game, geometry, layout):
    """The game's map of its widgets, which the other real-window tests go by, has
    followed the resize: the board and the turn panel stand where the layout puts them."""
    expected = {"Image1": (*layout.board, BOARD * layout.scale), "Panel1": (*layout.client, 57 * layout.scale)}
    deadline = time.time() + 10
    while game.widget_map().get("Form1") != geometry:
        if time.time() > deadline:
            raise kit.Failed(f"the widget map did not follow the window to {geometry}: {game.widget_map()}")
        time.sleep(0.1)
    places = game.widget_map()
    for name, (x, y, size) in expected.items():
        got = places[name]
        if max(abs(got.x - x), abs(got.y - y), abs(got.width - size), abs(got.height - size)) > 1:
            raise kit.Failed(f"scale {layout.scale:.3f}: the map puts {name} at {got}, the layout at "
                             f"({x:.1f}, {y:.1f}) {size:.1f} px square")


def scale_window(folder):
    keep = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None
    # Two people, the window at the screen's corner, no stored size.
    navy = DARK[2] << 16
    with kit.Game(sys.argv[1], folder, kit.settings_text(left=0, top=0, dark=navy)) as game:
        geometry = game.geometry()
        if geometry.width != CLIENT[0]:
            raise kit.Failed(f"with no stored size the window opens {geometry.width} wide, not at scale 1 ({CLIENT[0]})")
        # The menu bar above the client area, the standing below it.
        bars = geometry.height - CLIENT[1]
        menu = game.widget("MainMenu1").height
        at_natural_size = None
        for size in SIZES:
            if size:
                kit.xdo("windowsize", game.window, size[0], size[1] + bars)
                time.sleep(0.5)
            geometry = game.geometry()
            if size and geometry[2:] != (size[0], size[1] + bars):
                raise kit.Failed(f"the window did not take the size {size}: {geometry}")
            layout = Layout(geometry, menu, bars)
            check_reported(game, geometry, layout)
            # The settings load never clears "Random first turn": a new game until blue is to move.
            turn_panel = (int(layout.client[0] + 28 * layout.scale), int(layout.client[1] + 40 * layout.scale))
            for _ in range(20):
                game.menu("g", "n")
                shot = wait_until_still()
                if shot.pixel(*turn_panel) == TURN_BLUE:
                    break
            check_fills(shot, layout)
            check_painted(shot, game.widget_map()["Image1"], layout)
            if layout.scale < 1:
                # Below scale 1 a screen pixel spans more than a picture pixel: not
                # every picture pixel can be pressed on, so the same drag cannot be made.
                if keep:
                    shot.save(os.path.join(keep, f"scale-{layout.scale:.3f}.png"))
                print(f"window {geometry.width} x {geometry.height}: scale {layout.scale:.3f}, every board pixel painted")
                continue
            press, release = layout.screen(PRESS), layout.screen(RELEASE)
            kit.xdo("mousemove", *press, "mousedown", 1)
            kit.xdo("mousemove", press[0], (press[1] + release[1]) // 2)
            kit.xdo("mousemove", *release, "mouseup", 1)
            shot = wait_until_still()
            if keep:
                shot.save(os.path.join(keep, f"scale-{layout.scale:.3f}.png"))
            rest = disks(layout.picture(shot))
            print(f"window {geometry.width} x {geometry.height}: scale {layout.scale:.3f}, the board "
                  f"{BOARD * layout.scale:.1f} px at ({layout.board[0]:.1f}, {layout.board[1]:.1f}), "
                  f"{len(rest)} disks at rest after the shot")
            if at_natural_size is None:
                at_natural_size = rest
                if len(rest) < 15:
                    raise kit.Failed(f"only {len(rest)} disks found at the natural size")
            elif not same_disks(rest, at_natural_size):
                raise kit.Failed(f"scale {layout.scale:.3f}: the disks rest at {rest}, at the natural size at {at_natural_size}")
        game.exit()
    lines = kit.read_settings(folder).split("\r\n")
    stored = round(CLIENT[1] * layout.scale)
    if len(lines) != 18 or lines[16] != f"{stored} Size":
        raise kit.Failed(f"tarvik.cfg should end with the line '{stored} Size': {lines}")
    print(f"the same drag gave the same shot at every size; the size is stored as '{lines[16]}'")


if __name__ == "__main__":
    sys.exit(kit.run_test(scale_window, SCREEN))
