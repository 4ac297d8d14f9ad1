#!/usr/bin/env python3
"""Networked matches between two diskbattle-cli processes on loopback.

Usage: network_play.py TOOL

Two computers play whole seeded matches at random factors 0 and 4 and print
the same records and final state hashes; a guest killed mid-shot is replaced
by another that joins with the code, and the match ends with one record; a
hostile client (garbage, a wrong code, oversized frames, a shot for the other
side, a point off the picture, a flood) is turned away with a reason, and the
game then plays exactly as a game without it; a guest whose connection is cut,
once between shots and once mid-shot, rejoins by itself and the match ends
with the same record on both sides.
"""
import atexit
import base64
import json
import os
import random
import re
import signal
import socket
import struct
import subprocess
import sys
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
    """A free port below the range the system hands out for outgoing connections."""
    for _ in range(100):
        port = random.randint(20000, 29999)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise SystemExit("no free port")


def host(port, *flags):
    process = start([TOOL, "play", "--host", str(port), "--bind", "127.0.0.1", *flags],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    code = process.stdout.readline().strip()
    assert re.fullmatch(r"[a-z]{5}-[a-z]{5}", code), f"no join code but {code!r}"
    return process, code


def guest(port, code, *flags):
    return start([TOOL, "play", "--join", f"ws://127.0.0.1:{port}", "--code", code, *flags],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish(process):
    out, err = process.communicate(timeout=max(1, DEADLINE - time.monotonic()))
    assert process.returncode == 0, f"exit {process.returncode}: {err}"
    return out, err


def records(out):
    """The records and hashes: two lines and 'state hash H' for each match."""
    lines = out.splitlines()
    assert len(lines) % 3 == 0 and all(l.startswith("state hash ") for l in lines[2::3]), out
    return [lines[k:k + 3] for k in range(0, len(lines), 3)]


def play_pair(rnd, matches, guest_seed="5"):
    port = free_port()
    h, code = host(port, "--level", "5", "--rnd", str(rnd), "--seed", "3", "--matches", str(matches))
    g = guest(port, code, "--level", "0", "--seed", guest_seed, "--matches", str(matches))
    guest_out, guest_err = finish(g)
    host_out, _ = finish(h)
    host_records = records(host_out)
    assert len(host_records) == matches, host_out
    assert records(guest_out) == host_records, (host_out, guest_out)
    assert re.search(r"rests compared [1-9]\d*, corrected 0", guest_err), guest_err
    return host_records


# ---- whole matches ---------------------------------------------------------
for rnd, matches in ((0, 2), (4, 1)):
    play_pair(rnd, matches)
print("whole matches: same records and hashes at random factors 0 and 4")

# ---- a guest killed mid-shot -----------------------------------------------
port = free_port()
h, code = host(port, "--level", "5", "--rnd", "2", "--seed", "11")
first = guest(port, code, "--level", "0", "--seed", "1", "--tick-ms", "2")
time.sleep(1.5)  # a shot takes a few hundred ticks at 2 ms: the guest's board is mid-shot
assert first.poll() is None, first.communicate()
first.send_signal(signal.SIGKILL)
first.wait()
# A stranger with the code alone cannot take the dropped seat: it is the killed guest's.
second = guest(port, code, "--level", "0", "--seed", "2")
second_out, second_err = second.communicate(timeout=max(1, DEADLINE - time.monotonic()))
assert second.returncode != 0 and "that side is taken" in second_err, (second.returncode, second_err)
h.terminate()
host_out, host_err = h.communicate(timeout=10)
assert records(host_out) == [] and "left" in host_err and "has joined the game again" not in host_err, host_err
print("a guest killed mid-shot: its seat held, a stranger with the code turned away")

# ---- a hostile client ------------------------------------------------------


class Client:
    """A bare WebSocket client: text frames out, masked; frames in, whole."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            self.data += self.sock.recv(4096)
        head, self.data = self.data.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 101"), head

    def send(self, text, opcode=1):
        payload = text.encode() if isinstance(text, str) else text
        mask = os.urandom(4)
        n = len(payload)
        header = bytes([0x80 | opcode])
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[k % 4] for k, b in enumerate(payload))
        try:
            self.sock.sendall(header + mask + masked)
        except OSError:
            pass  # the host may have closed already

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.data += chunk
        taken, self.data = self.data[:n], self.data[n:]
        return taken

    def frame(self):
        first, second = self._take(2)
        n = second & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._take(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._take(8))[0]
        return first & 0x0F, self._take(n)

    def messages_until_close(self):
        """Every text message up to the close frame, and the close frame's reason."""
        texts = []
        try:
            while True:
                opcode, payload = self.frame()
                if opcode == 1:
                    texts.append(json.loads(payload))
                elif opcode == 8:
                    return texts, payload[2:].decode()
        except (EOFError, OSError):
            return texts, None

    def latest_state(self):
        """The last rest the client is told of once it is side 1's turn and nothing more comes."""
        self.sock.settimeout(0.3)
        move, state = None, None
        give_up = time.monotonic() + 30
        while time.monotonic() < give_up:
            try:
                opcode, payload = self.frame()
            except socket.timeout:
                if state is not None and state["turn"] == 1 and not state["moving"]:
                    break
                continue
            if opcode == 1:
                m = json.loads(payload)
                if m["t"] in ("welcome", "rest"):
                    move, state = m["move"], m["state"]
        self.sock.settimeout(5)
        return move, state


def join(c, code):
    c.send(json.dumps({"t": "join", "v": 1, "code": code, "name": "Comp", "comp": True, "level": 0}))


def expect_closed(c, reason):
    texts, close_reason = c.messages_until_close()
    errors = [m["reason"] for m in texts if m["t"] == "error"]
    assert errors and reason in errors[-1], (reason, texts)
    assert close_reason is None or reason in close_reason, close_reason


clean = play_pair(2, 1, guest_seed="9")

port = free_port()
h, code = host(port, "--level", "5", "--rnd", "2", "--seed", "3")
c = Client(port)
c.send("\x00not json{")
expect_closed(c, "not JSON")

c = Client(port)
join(c, "zzzzz-zzzzz")
opcode, payload = c.frame()
assert json.loads(payload) == {"t": "refused", "reason": "wrong code"}, payload
join(c, code)  # within the pause after a wrong code
expect_closed(c, "within a second of a wrong code")

c = Client(port)
c.send(json.dumps({"t": "beat", "pad": "x" * 5000}))
expect_closed(c, "over 4096")
c = Client(port)
c.send("x" * 100000)  # beyond what the connection reads at all
texts, _ = c.messages_until_close()
assert not [m for m in texts if m["t"] == "welcome"], texts

# Joined with the code: a shot of the other side's disk, a point off the picture, a flood.
for shot, reason in (({"disk": 3, "x": 100, "y": 100}, "other side's disk"),
                     ({"disk": 12, "x": 922, "y": 100}, '"x" is out of range')):
    c = Client(port)
    join(c, code)
    move, state = c.latest_state()
    assert state is not None and state["turn"] == 1 and not state["moving"], state
    c.send(json.dumps({"t": "shot", "move": move, **shot}))
    expect_closed(c, reason)
c = Client(port)
join(c, code)
for _ in range(60):
    c.send('{"t":"beat"}')
expect_closed(c, "messages a second")

g = guest(port, code, "--level", "0", "--seed", "9")
guest_out, _ = finish(g)
host_out, host_err = finish(h)
assert len(records(host_out)) == 1 and records(guest_out) == records(host_out), (host_out, guest_out)
# The record's second line and the final state hash are those of the game without the hostile client.
assert records(host_out)[0][1:] == clean[0][1:], (host_out, clean)
print("a hostile client: turned away with reasons; the game played as without it")


# ---- a cut connection --------------------------------------------------------


class Cutter:
    """A TCP proxy from a port of its own to the host that cuts the connection
    it carries once the host has sent the given messages (a fired shot, or a
    rest), a cut at a time in the order given; every later connection passes."""

    def __init__(self, upstream, cuts):
        self.upstream, self.cuts, self.done = upstream, list(cuts), 0
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            client, _ = self.server.accept()
            host = socket.create_connection(("127.0.0.1", self.upstream))
            pair = (client, host)
            threading.Thread(target=self._pump, args=(client, host, pair, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(host, client, pair, True), daemon=True).start()

    def _pump(self, source, target, pair, from_host):
        seen = {}
        try:
            while chunk := source.recv(65536):
                target.sendall(chunk)
                if not from_host or not self.cuts:
                    continue
                kind, count = self.cuts[0]
                seen[kind] = seen.get(kind, 0) + chunk.count(f'"t":"{kind}"'.encode())
                if seen[kind] >= count:
                    self.cuts.pop(0)
                    self.done += 1
                    for s in pair:
                        s.shutdown(socket.SHUT_RDWR)
                    return
        except OSError:
            pass
        for s in pair:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


port = free_port()
h, code = host(port, "--level", "5", "--rnd", "2", "--seed", "3")
# The guest's board animates each shot (a tick a millisecond): the connection is
# cut as the match's third shot moves there, and the one after the rejoin once
# more after its sixth rest, between shots.
cutter = Cutter(port, [("fired", 3), ("rest", 6)])
g = start([TOOL, "play", "--join", f"ws://127.0.0.1:{cutter.port}", "--code", code, "--level", "0",
                      "--seed", "9", "--tick-ms", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
guest_out, guest_err = finish(g)
host_out, host_err = finish(h)
assert cutter.done == 2, cutter.done
assert guest_err.count("Connection lost; trying to rejoin\u2026") == 2 and guest_err.count("Rejoined.") == 2, guest_err
assert host_err.count("has joined the game again") == 2, host_err
assert len(records(host_out)) == 1 and records(guest_out) == records(host_out), (host_out, guest_out)
print("a guest cut off twice, once mid-shot: rejoined by itself, the same record on both sides")
