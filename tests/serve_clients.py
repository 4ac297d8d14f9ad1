#!/usr/bin/env python3
"""Two diskbattle-cli bots play through `diskbattle-cli serve` on loopback.

Usage: serve_clients.py TOOL

One bot creates a game (play --join URL --new) and prints its code, the other
joins it with the code. The server is stopped with SIGTERM mid-match and
started again on its state folder: both bots, creator and joiner, rejoin by
themselves and the match ends with the same record and state hash on both.
"""
import atexit
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

TOOL = sys.argv[1]
DEADLINE = time.monotonic() + 240


def start(command, **options):
    """A process of this test's, ended with the test however the test ends."""
    process = subprocess.Popen(command, **options)
    atexit.register(lambda: process.poll() is None and process.kill())
    return process


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(port, state):
    server = start([TOOL, "serve", "--port", str(port), "--bind", "127.0.0.1", "--state-dir", state],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    give_up = time.monotonic() + 10
    while time.monotonic() < give_up:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server
        except OSError:
            assert server.poll() is None, server.communicate()
            time.sleep(0.05)
    raise SystemExit("the server does not listen")


def bot(url, *flags):
    return start([TOOL, "play", "--join", url, "--tick-ms", "1", *flags], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(process):
    out, err = process.communicate(timeout=max(1, DEADLINE - time.monotonic()))
    assert process.returncode == 0, f"exit {process.returncode}: {err}"
    return out, err


def record(out):
    lines = out.splitlines()
    assert len(lines) == 3 and lines[2].startswith("state hash "), out
    return lines


with tempfile.TemporaryDirectory() as state:
    port = free_port()
    url = f"ws://127.0.0.1:{port}"
    server = serve(port, state)
    creator = bot(url, "--new", "--level", "5", "--rnd", "2", "--rnd-comp-only", "--seed", "3", "--name", "Ann")
    code = creator.stdout.readline().strip()
    assert re.fullmatch(r"[a-z]{5}-[a-z]{5}", code), f"no join code but {code!r}"
    joiner = bot(url, "--code", code, "--level", "0", "--seed", "5", "--name", "Bob")

    time.sleep(2)  # some shots into the match, each moving a millisecond a tick on both boards
    assert creator.poll() is None and joiner.poll() is None, "the match ended before the restart"
    server.send_signal(signal.SIGTERM)
    first_events, _ = server.communicate(timeout=10)
    assert server.returncode == 0, server.returncode
    # The game was created with the creator's random factor and its switch.
    with open(os.path.join(state, code.replace("-", "") + ".game")) as f:
        kept = f.read()
    assert '"rnd":2' in kept and '"rndcomponly":true' in kept, kept
    server = serve(port, state)

    creator_out, creator_err = finish(creator)
    joiner_out, joiner_err = finish(joiner)
    server.send_signal(signal.SIGTERM)
    events, _ = server.communicate(timeout=10)

for name, err in (("creator", creator_err), ("joiner", joiner_err)):
    assert "Connection lost; trying to rejoin\u2026" in err and "Rejoined." in err, (name, err)
assert "Bob has joined the game" in creator_err, creator_err
assert record(joiner_out) == record(creator_out), (creator_out, joiner_out)
assert re.search(rf"^created {code.replace('-', '')}", first_events, re.M), first_events
assert "ended" in events, events
print("a created game, the server restarted mid-match: both bots rejoined, the same record and hash on both")


def said_in_time(lines, text, seconds=20):
    """Waits until one of `lines` (a queue a reader fills) holds `text`; the lines read."""
    read, give_up = [], time.monotonic() + seconds
    while True:
        try:
            line = lines.get(timeout=max(0.01, give_up - time.monotonic()))
        except queue.Empty:
            raise AssertionError((f"not said within {seconds} s: {text}", read))
        assert line is not None, ("the tool ended", read)
        read.append(line.rstrip("\n"))
        if text in line:
            return read


def lines_of(stream):
    """A queue of the lines of `stream`, then None at its end, read on a thread of its own."""
    lines = queue.Queue()

    def read():
        for line in stream:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    return lines


# A served player that drops out is named to the other, with the code to come back by.
with tempfile.TemporaryDirectory() as state:
    port = free_port()
    url = f"ws://127.0.0.1:{port}"
    server = serve(port, state)
    creator = bot(url, "--new", "--level", "0", "--seed", "3", "--name", "Ann")
    code = creator.stdout.readline().strip()
    joiner = bot(url, "--code", code, "--level", "0", "--seed", "5", "--name", "Bob")
    told = lines_of(creator.stderr)
    said_in_time(told, "Bob has joined the game")
    joiner.kill()
    said_in_time(told, f"Bob left; the game waits for them to come back, or for a player with the code {code} "
                       "if they gave their seat up")
    creator.kill()
    server.kill()
    for process in (joiner, creator, server):
        process.wait()
print("a served player that drops out is named to the other")
