#!/usr/bin/env python3
"""The game creates a network game on `diskbattle-cli serve` through Game >
Join a network game (the server's address typed, "Create a new game" chosen)
and shows the code; a diskbattle-cli bot joins with the code the server
announced (and shoots first if the creator's options give it the first turn). The
window's person then drags a disk of side 0: the shot moves the window's board and reaches the
bot's board. Once the bot has replied, the server stops (SIGTERM) and starts
again on its state folder: both rejoin by themselves, and the person's next
shot again reaches the bot.

Usage: serve_window.py GAME TOOL [FOLDER to keep the screenshots in]
"""
import argparse
import os
import re
import socket
import subprocess
import sys
import threading
import time

import window_kit as kit

SCREEN = (1024, 768)
# Side 0's disks stand on the board's top row, 40 px apart.
TOP_ROW = [(x, 90) for x in range(90, 371, 40)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def type_keys(*keys):
    """Keys to the window that has the focus: the dialog standing open."""
    time.sleep(0.5)
    kit.xdo("key", "--delay", 50, *keys, check=True)


def lines_of(stream, into):
    """Collects the lines of `stream` into `into` as they come."""
    threading.Thread(target=lambda: into.extend(iter(stream.readline, "")), daemon=True).start()


def wait_for(what, found, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        result = found()
        if result:
            return result
        time.sleep(0.2)
    raise kit.Failed(what)


def at_rest(game, seconds=20):
    """The screenshot once the game's board has stopped changing."""
    shot = kit.Screenshot()
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(0.5)
        previous, shot = shot, kit.Screenshot()
        if shot.differing(previous, game.board()) == 0:
            return shot
    raise kit.Failed("the board did not come to rest")


def serve(tool, port, state, events):
    # It serves a page too, so the game's links are shown and taken.
    site = os.path.join(state, "..", "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!doctype html>page")
    server = subprocess.Popen([tool, "serve", "--port", str(port), "--bind", "127.0.0.1", "--state-dir", state,
                               "--site", site],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines_of(server.stdout, events)
    return server


def released(bot_lines):
    return {l.split()[2] for l in bot_lines if l.startswith("latency release")}


def seen_by_bot(bot_lines):
    """The bot's first moved ticks of shots it did not release: the window's."""
    own = released(bot_lines)
    return [l for l in bot_lines if l.startswith("latency moved") and l.split()[2] not in own]


def person_shoots(screen, board):
    """Drags the first disk of side 0 on the top row up: it flies down the board."""
    disk = next((p for p in TOP_ROW if screen.pixel(*board.at(*p)) == kit.RED), None)
    if disk is None:
        raise kit.Failed("no disk of side 0 on the top row")
    kit.xdo("mousemove", *board.at(*disk), "mousedown", 1)
    kit.xdo("mousemove", *board.at(disk[0], disk[1] - 20))
    kit.xdo("mousemove", *board.at(disk[0], disk[1] - 45), "mouseup", 1)
    return disk


def created_game(folder, args):
    port = free_port()
    state = os.path.join(folder, "served")
    os.makedirs(state)
    events = []
    server = serve(args.tool, port, state, events)
    bot = None
    try:
        with kit.Game(args.game, folder, kit.settings_text(name1="Ann", left=0, top=0)) as game:
            game.menu("g", "j")
            type_keys("ctrl+a")
            # The page's address, as a host gives it out.
            kit.xdo("type", "--delay", 20, f"http://127.0.0.1:{port}/")
            type_keys("Tab", "Tab", "Down")  # past the code to the choice of joining: creating
            time.sleep(0.5)
            dialog = kit.Screenshot()
            type_keys("Return")
            line = wait_for("the server announced no game", lambda: [l for l in events if l.startswith("created ")])
            code = re.match(r"created (\w+)", line[0]).group(1)
            time.sleep(1)
            created = kit.Screenshot()
            type_keys("Return")  # the dialog that shows the code

            # The other player joins by the join link alone.
            bot = subprocess.Popen([args.tool, "play", "--join", f"http://127.0.0.1:{port}/#join={code}",
                                    "--level", "0", "--seed", "5", "--tick-ms", "5", "--latency"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            bot_lines = []
            lines_of(bot.stderr, bot_lines)
            # The creator's options say who begins: the bot's first shot, if it has it, comes at once.
            time.sleep(3)
            before = at_rest(game)
            board = game.board()
            bot_shots = len(released(bot_lines))
            disk = person_shoots(before, board)
            after = at_rest(game)
            seen = wait_for("the window's shot did not reach the bot", lambda: seen_by_bot(bot_lines))

            # The bot replies; then the server stops and starts again. The window
            # and the bot rejoin by themselves, and the person's next shot reaches the bot.
            wait_for("the bot did not reply", lambda: len(released(bot_lines)) > bot_shots)
            replied = at_rest(game)
            server.terminate()
            server.wait(timeout=10)
            time.sleep(1)
            lost = kit.Screenshot()
            server = serve(args.tool, port, state, events)
            wait_for("the bot did not rejoin", lambda: any(l.startswith("Rejoined.") for l in bot_lines))
            time.sleep(3)  # the window tries again every 2 s
            rejoined = kit.Screenshot()
            seen_before = len(seen_by_bot(bot_lines))
            person_shoots(rejoined, board)
            wait_for("the window's shot after the restart did not reach the bot",
                     lambda: len(seen_by_bot(bot_lines)) > seen_before)
            again = at_rest(game)
            game.check_alive()
            game.exit()
    finally:
        for process in (bot, server):
            if process and process.poll() is None:
                process.kill()
                process.wait()
    if args.keep:
        for name, screen in [("dialog", dialog), ("created", created), ("before", before), ("after", after),
                             ("replied", replied), ("lost", lost), ("rejoined", rejoined), ("again", again)]:
            screen.save(os.path.join(args.keep, f"serve-{name}.png"))
    moved = after.differing(before, board)
    print(f"the window's shot changed {moved} pixels of its board; the bot saw it move: {seen[0].strip()}")
    if moved == 0 or after.pixel(*board.at(*disk)) == kit.RED:
        raise kit.Failed("the person's disk did not leave its place")
    if again.differing(rejoined, board) == 0:
        raise kit.Failed("the person's shot after the restart did not move the window's board")
    print("the server restarted: both rejoined, and the person's next shot reached the bot")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("tool")
    parser.add_argument("keep", nargs="?")
    sys.exit(kit.run_test(lambda folder: created_game(folder, parser.parse_args()), SCREEN))
