#!/usr/bin/env python3
"""Two games in one virtual X display, each in a folder of its own: the first
hosts a network game through Game > Host a network game (a port free on every
address typed into the dialog, the join code copied from the next one), the
second joins it through Game > Join a network game (the address typed, the code
pasted). The joiner's person drags a disk of side 1, which moves first by the
host's options: the shot shows on both boards, which end alike. Then the joiner
leaves through Game > Leave the network game.

Usage: network_window.py GAME [FOLDER to keep the screenshots in]
"""
import argparse
import os
import random
import socket
import sys
import time

import window_kit as kit

SCREEN = (1280, 800)
# Disk 12 rests at (210, 370) on the board: released 50 px below, it flies up at disk 4.
PRESS, RELEASE = (210, 370), (210, 420)
# Where the game listens: every address, of both families where the system has IPv6.
EVERY_ADDRESS = (socket.AF_INET6, "::") if socket.has_ipv6 else (socket.AF_INET, "0.0.0.0")


def free_port():
    """A port free on every address, where the game listens, and below the range the
    system hands out for outgoing connections, so that none takes it meanwhile."""
    for _ in range(100):
        port = random.randint(20000, 29999)
        with socket.socket(*EVERY_ADDRESS[:1]) as s:
            if socket.has_ipv6:
                s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
            try:
                s.bind((EVERY_ADDRESS[1], port))
                return port
            except OSError:
                continue
    raise kit.Failed("no free port")


def host_game(host):
    """Game > Host a network game on a free port, the join code copied; the port."""
    port = free_port()
    host.menu("g", "o")
    type_keys("ctrl+a")
    kit.xdo("type", "--delay", 50, str(port))
    type_keys("Return")
    deadline = time.time() + 10
    while time.time() < deadline:
        if host.messages():
            raise kit.Failed(f"hosting on port {port}: the window says: {host.messages()[0]}")
        if any(kit.xdo("getwindowname", window).strip() == "Network game hosted" for window in host.dialogs()):
            time.sleep(0.5)  # time to paint
            return port
        time.sleep(0.2)
    raise kit.Failed(f"hosting on port {port}: no dialog told the join code")


def board_at_rest(games, what, seconds=20):
    """The screenshot once the boards of `games` have stopped changing."""
    shot = kit.Screenshot()
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(0.5)
        previous, shot = shot, kit.Screenshot()
        if all(shot.differing(previous, game.board()) == 0 for game in games):
            return shot
    raise kit.Failed(f"{what}: the boards did not come to rest")


def type_keys(*keys):
    """Keys to the window that has the focus: the dialog standing open."""
    time.sleep(0.5)
    kit.xdo("key", "--delay", 50, *keys, check=True)


def network_game(folder, args):
    host_folder, guest_folder = os.path.join(folder, "host"), os.path.join(folder, "guest")
    os.makedirs(host_folder)
    os.makedirs(guest_folder)
    with kit.Game(args.game, host_folder, kit.settings_text(name1="Ann", left=0, top=0)) as host, \
            kit.Game(args.game, guest_folder, kit.settings_text(name2="Bob", left=620, top=0)) as guest:
        opening = board_at_rest([host, guest], "opening")

        port = host_game(host)
        hosted = kit.Screenshot()
        type_keys("ctrl+c", "Return")  # the code stands selected in the dialog that tells it

        guest.menu("g", "j")
        type_keys("ctrl+a")
        kit.xdo("type", "--delay", 20, f"ws://127.0.0.1:{port}")
        type_keys("Tab", "ctrl+v", "Return")
        joined = board_at_rest([host, guest], "joined")
        host.check_alive()
        guest.check_alive()

        board = guest.board()
        kit.xdo("mousemove", *board.at(*PRESS), "mousedown", 1)
        kit.xdo("mousemove", *board.at(PRESS[0], (PRESS[1] + RELEASE[1]) // 2))
        kit.xdo("mousemove", *board.at(*RELEASE), "mouseup", 1)
        shot = board_at_rest([host, guest], "shot")

        guest.menu("g", "l")
        left = board_at_rest([host, guest], "left")
        host_board, guest_board = host.board(), guest.board()
        guest.exit()
        host.exit()
    if args.keep:
        for name, screen in [("opening", opening), ("hosted", hosted), ("joined", joined), ("shot", shot),
                             ("left", left)]:
            screen.save(os.path.join(args.keep, f"network-{name}.png"))

    def differing(a, b):
        """Pixels that differ between the host's board on `a` and the guest's on `b`."""
        return sum(a.pixel(*host_board.at(x, y)) != b.pixel(*guest_board.at(x, y))
                   for y in range(host_board.height) for x in range(host_board.width))

    moved = shot.differing(joined, guest_board), shot.differing(joined, host_board)
    print("pixels the shot changed on the guest's board: %d, on the host's: %d" % moved)
    if min(moved) == 0:
        raise kit.Failed("the shot did not show on both boards")
    for what, screen in [("joined", joined), ("after the shot", shot)]:
        if differing(screen, screen):
            raise kit.Failed(f"{what}: the two boards differ in {differing(screen, screen)} pixels")
        print(f"{what}: both boards alike")
    if shot.pixel(*guest_board.at(*PRESS)) == kit.BLUE:
        raise kit.Failed("disk 12 did not leave its place")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("keep", nargs="?")
    sys.exit(kit.run_test(lambda folder: network_game(folder, parser.parse_args()), SCREEN))
