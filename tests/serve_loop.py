#!/usr/bin/env python3
"""The room server's loop goes on whatever its surroundings do.

Usage: serve_loop.py TOOL

Standard output on a pipe that nobody reads: games are still created and
joined, the event lines beyond what waits are dropped and counted on standard
error, and once the pipe is read again the lines come out whole and new ones
follow. The server's loop stopped for longer than a silent player is kept
(SIGSTOP) while the players' heartbeats wait unread: once it goes on, it
reads them and drops nobody.
"""
import atexit
import base64
import fcntl
import json
import os
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import time

TOOL = sys.argv[1]


class Client:
    """A bare WebSocket client."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            chunk = self.sock.recv(4096)
            assert chunk, "closed during the handshake"
            self.data += chunk
        head, self.data = self.data.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 101"), head

    def send(self, message):
        payload, mask = json.dumps(message).encode(), os.urandom(4)
        assert len(payload) < 126
        self.sock.sendall(bytes([0x81, 0x80 | len(payload)]) + mask +
                          bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the server closed the connection")
            self.data += chunk
        taken, self.data = self.data[:n], self.data[n:]
        return taken

    def until(self, kind):
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            payload = self._take(n)
            if first & 0x0F == 8:
                raise EOFError("closed: " + payload[2:].decode(errors="replace"))
            if first & 0x0F == 1 and json.loads(payload)["t"] == kind:
                return json.loads(payload)

    def forget_received(self):
        """Drops every frame received so far (whole frames: the server is stopped)."""
        self.sock.setblocking(False)
        try:
            while chunk := self.sock.recv(65536):
                self.data += chunk
        except BlockingIOError:
            pass
        self.sock.settimeout(5)
        self.data = b""

    def close(self):
        self.sock.close()


def create(port, name="Creator"):
    c = Client(port)
    c.send({"t": "create", "v": 1, "name": name, "comp": False, "level": 0, "rnd": 0, "rndcomponly": False,
            "randomfirst": False})
    return c, c.until("created")["code"]


def join(port, code):
    c = Client(port)
    c.send({"t": "join", "v": 1, "code": code, "name": "Joiner", "comp": False, "level": 0})
    c.until("welcome")
    return c


class Server:
    """`serve` on a port of the system's choice, ended with the test however the test ends."""

    def __init__(self, *flags, stdout=subprocess.DEVNULL):
        self.process = subprocess.Popen([TOOL, "serve", "--port", "0", "--bind", "127.0.0.1", *flags],
                                        stdout=stdout, stderr=subprocess.PIPE)
        atexit.register(lambda: self.process.poll() is None and self.process.kill())
        os.set_blocking(self.process.stderr.fileno(), False)
        self.said = ""
        deadline = time.monotonic() + 10
        while not (found := re.search(r"ws://127\.0\.0\.1:(\d+)/ws", self.said)):
            assert self.process.poll() is None and time.monotonic() < deadline, "serve did not start: " + self.said
            select.select([self.process.stderr], [], [], 0.1)
            self.errors()
        self.port = int(found.group(1))

    def errors(self):
        """Everything said on standard error so far."""
        try:
            while chunk := os.read(self.process.stderr.fileno(), 65536):
                self.said += chunk.decode()
        except BlockingIOError:
            pass
        return self.said

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        assert self.process.wait(timeout=10) == 0, self.errors()
        os.set_blocking(self.process.stderr.fileno(), True)
        self.said += self.process.stderr.read().decode()
        return self.said


def read_available(fd):
    data = b""
    while select.select([fd], [], [], 0)[0]:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        data += chunk
    return data


def unread_standard_output():
    server = Server("--max-per-address", "5000", stdout=subprocess.PIPE)
    out = server.process.stdout.fileno()
    fcntl.fcntl(out, fcntl.F_SETPIPE_SZ, 8192)  # a small pipe, filled by a few hundred lines
    # Far more lines than the pipe and what may wait beside it hold: a created and a left line a game.
    created = 0
    while "game-event lines are dropped" not in server.errors():
        assert created < 3000, "nothing dropped after 3000 games: " + server.errors()
        client, _ = create(server.port)
        client.close()
        created += 1
    # The games go on while nobody reads.
    creator, code = create(server.port)
    joiner = join(server.port, code)
    creator.until("welcome")
    # Read again: what waited comes out, the pipe's worth at each pass of the loop, until it is all out.
    text = b""
    while select.select([out], [], [], 1)[0]:
        text += read_available(out)
    # The lines come out whole, and the next ones follow.
    marker, marker_code = create(server.port, "Marker")
    deadline = time.monotonic() + 10
    while f"created {marker_code}: Marker\n" not in text.decode():
        assert time.monotonic() < deadline, "no line after the pipe was read again"
        select.select([out], [], [], 0.1)
        text += read_available(out)
    lines = text.decode().split("\n")
    assert lines[-1] == "", "a line cut short"
    for line in lines[:-1]:
        assert re.fullmatch(r"(created|joined|left|ended) [a-z]{10}[: ].*", line), line
    for c in (creator, joiner, marker):
        c.close()
    said = server.stop()
    dropped = int(re.search(r"serve: (\d+) game-event lines dropped in all", said).group(1))
    assert 0 < dropped < 2 * created, said
    print(f"unread standard output: {created} games created, {dropped} lines dropped, {len(lines) - 1} read")


def stalled_loop():
    server = Server()
    creator, code = create(server.port)
    joiner = join(server.port, code)
    creator.until("welcome")
    server.process.send_signal(signal.SIGSTOP)
    stalled = time.monotonic()
    try:
        time.sleep(0.2)
        for c in (creator, joiner):
            c.forget_received()
        for c in (creator, joiner):
            c.send({"t": "beat"})
        time.sleep(11)  # beyond the 10 s of silence that drops a player
    finally:
        server.process.send_signal(signal.SIGCONT)
    for c in (creator, joiner):
        c.send({"t": "beat"})
    # Both are kept: the server's heartbeats come for longer than a pass of its loop.
    for c in (creator, joiner):
        c.until("beat")
        c.until("beat")
    assert "the loop stood still for" in server.errors(), server.errors()
    for c in (creator, joiner):
        c.close()
    server.stop()
    print(f"stalled loop: stopped {time.monotonic() - stalled:.1f} s ago, both players kept")


unread_standard_output()
stalled_loop()
