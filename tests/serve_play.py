#!/usr/bin/env python3
"""Games through `diskbattle-cli serve` on loopback.

Usage: serve_play.py TOOL BOTS

Bots (BOTS, tests/serve_bots.cpp) play three games through the server; while
they play, hostile clients from other loopback addresses send garbage, wrong
codes, a join for a seat already held, floods and oversized frames, and open
more connections than an address may hold, and a stranger tries to take a
dropped player's seat with the game's code and with another seat's secret;
then the server is killed with SIGKILL mid-game and started again on the
same state folder, the bots rejoin
with their codes, and every game ends with the same single record on both
sides.
"""
import atexit
import base64
import json
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

TOOL, BOTS = sys.argv[1], sys.argv[2]


def start(command, **options):
    """A process of this test's, ended with the test however the test ends."""
    process = subprocess.Popen(command, **options)
    atexit.register(lambda: process.poll() is None and process.kill())
    return process
PER_ADDRESS = 8


def free_port():
    for _ in range(100):
        port = random.randint(20000, 29999)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise SystemExit("no free port")


class Client:
    """A bare WebSocket client from a loopback address of its own."""

    def __init__(self, port, source):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            chunk = self.sock.recv(4096)
            assert chunk, "closed during the handshake"
            self.data += chunk
        head, self.data = self.data.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 101"), head

    def send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        n = len(payload)
        header = bytes([0x81])
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        try:
            self.sock.sendall(header + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))
        except OSError:
            pass  # the server may have closed already

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.data += chunk
        taken, self.data = self.data[:n], self.data[n:]
        return taken

    def until(self, kind):
        """The messages up to the first of type `kind`, that one last."""
        texts = []
        while not texts or texts[-1]["t"] != kind:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            assert first & 0x0F != 8, ("closed before a", kind, texts)
            if first & 0x0F == 1:
                texts.append(json.loads(payload))
        return texts

    def messages_until_close(self):
        texts = []
        try:
            while True:
                first, second = self._take(2)
                n = second & 0x7F
                if n == 126:
                    n = struct.unpack(">H", self._take(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", self._take(8))[0]
                payload = self._take(n)
                if first & 0x0F == 1:
                    texts.append(json.loads(payload))
                elif first & 0x0F == 8:
                    return texts
        except (EOFError, OSError):
            return texts


def join(code, side=None, secret=None, name="Intruder"):
    m = {"t": "join", "v": 1, "code": code, "name": name, "comp": False, "level": 0}
    if side is not None:
        m["side"] = side
    if secret is not None:
        m["secret"] = secret
    return json.dumps(m)


def expect_closed(client, reason):
    texts = client.messages_until_close()
    errors = [m["reason"] for m in texts if m["t"] == "error"]
    assert errors and reason in errors[-1], (reason, texts)
    return texts


class Server:
    def __init__(self, port, state, *flags, per_address=PER_ADDRESS):
        self.process = start([TOOL, "serve", "--port", str(port), "--bind", "127.0.0.1", "--state-dir", state,
                              "--max-per-address", str(per_address), *flags],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # One reader a stream, to the end: a line the server wrote just before it died is still counted.
        self.lines, self.errors = [], []
        self.readers = [threading.Thread(target=self._read, args=(stream, into), daemon=True)
                        for stream, into in ((self.process.stdout, self.lines), (self.process.stderr, self.errors))]
        for reader in self.readers:
            reader.start()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) == 0:
                    return
            time.sleep(0.05)
        raise SystemExit("the server does not listen")

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.append(line.rstrip("\n"))

    def _ended(self):
        self.process.wait(timeout=10)
        for reader in self.readers:
            reader.join(5)

    def kill(self):
        """SIGKILL, as a crash or the kernel's out-of-memory killer ends it: nothing is written at the end."""
        self.process.kill()
        self._ended()
        return self.lines

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self._ended()
        err = "".join(line + "\n" for line in self.errors)
        assert self.process.returncode == 0, (self.process.returncode, err)
        # Nothing on standard error but where it listens.
        err = "".join(line for line in err.splitlines(keepends=True) if not line.startswith("serve: games at "))
        assert err == "", err
        return self.lines


port = free_port()
state = tempfile.mkdtemp(prefix="serve_play.")
atexit.register(shutil.rmtree, state, True)  # after the processes using it have ended
server = Server(port, state)
bots = start([BOTS, "--url", f"ws://127.0.0.1:{port}", "--games", "3", "--matches", "1",
                         "--think-ms", "30", "--seconds", "150"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        text=True)
deadline = time.monotonic() + 20
while sum(line.startswith("joined ") for line in server.lines) < 3 and time.monotonic() < deadline:
    time.sleep(0.05)
codes = [re.match(r"created (\w+): Bot$", line).group(1) for line in server.lines if line.startswith("created ")]
assert len(codes) == 3, server.lines

# ---- hostile clients, while the bots play ------------------------------------
c = Client(port, "127.0.0.2")
c.send("\x00not json{")
expect_closed(c, "not JSON")
c = Client(port, "127.0.0.2")
c.send(join("zzzzz-zzzzz"))
c.send(join(codes[0]))  # within the pause after a wrong code
texts = expect_closed(c, "within a second of a wrong code")
assert texts[0] == {"t": "refused", "reason": "wrong code"}, texts
for side in (0, 1):
    c = Client(port, "127.0.0.2")
    c.send(join(codes[1], side))
    expect_closed(c, "that side is taken")
c = Client(port, "127.0.0.2")
c.send(json.dumps({"t": "shot", "move": 0, "disk": 1, "x": 1, "y": 1}))
expect_closed(c, "a message before the join")
c = Client(port, "127.0.0.2")
for _ in range(60):
    c.send('{"t":"beat"}')
expect_closed(c, "messages a second")
c = Client(port, "127.0.0.2")
c.send(json.dumps({"t": "beat", "pad": "x" * 5000}))
expect_closed(c, "over 4096")
c = Client(port, "127.0.0.2")
c.send("x" * 100000)  # beyond what a connection reads at all
assert not [m for m in c.messages_until_close() if m["t"] != "beat"]
held = [Client(port, "127.0.0.3") for _ in range(PER_ADDRESS)]
expect_closed(Client(port, "127.0.0.3"), "too many connections from your address")
for h in held:
    h.sock.close()
print("hostile clients: each turned away with its reason")

# ---- a dropped seat is its player's ------------------------------------------
creator = Client(port, "127.0.0.4")
creator.send(json.dumps({"t": "create", "v": 1, "name": "Owner", "comp": True, "level": -4, "rnd": 0,
                         "rndcomponly": False, "randomfirst": False}))
texts = creator.until("welcome")
game_code = next(m["code"] for m in texts if m["t"] == "created")
creator_secret = texts[-1]["secret"]
joiner = Client(port, "127.0.0.5")
joiner.send(join(game_code, name="Joiner"))
joined = joiner.until("welcome")[-1]
assert joined["side"] == 1 and len(joined["secret"]) == 32 and joined["secret"] != creator_secret, joined
told = creator.until("welcome")[-1]
assert "alone" not in told and "secret" not in told, told
joiner.sock.close()  # the joiner's connection drops
told = creator.until("welcome")[-1]
assert told.get("alone") and told["names"][1] == "Joiner" and "secret" not in told, told
for frame, reason in ((join(game_code), "that side is taken"), (join(game_code, 1), "that side is taken")):
    thief = Client(port, "127.0.0.6")
    thief.send(frame)
    texts = expect_closed(thief, reason)
    assert not [m for m in texts if m["t"] in ("welcome", "record")], texts
thief = Client(port, "127.0.0.6")
thief.send(join(game_code, 1, creator_secret))
assert thief.until("refused")[-1]["reason"] == "wrong secret for that side"
thief.sock.close()
back = Client(port, "127.0.0.5")
back.send(join(game_code, 1, joined["secret"], name="Joiner"))
rejoined = back.until("welcome")[-1]
assert rejoined["side"] == 1 and "secret" not in rejoined, rejoined
assert "alone" not in creator.until("welcome")[-1]
creator.send(json.dumps({"t": "bye", "reason": "done"}))
back.send(json.dumps({"t": "bye", "reason": "done"}))
creator.sock.close()
back.sock.close()
print("a dropped seat: held for its player, strangers with the code turned away, taken back with its secret")

# ---- a crash mid-game ------------------------------------------------------------
time.sleep(1)
assert bots.poll() is None, bots.communicate()
before = server.kill()
kept = sorted(name for name in os.listdir(state) if name.endswith(".game"))
# The bots' three games and the one whose seat was kept, each as its last change left it.
assert len(kept) == 4 and all(f"{code}.game" in kept for code in codes), kept
# Two of the bots' games as kept, both seats held.
saved = [open(os.path.join(state, f"{code}.game")).read().strip() for code in codes[:2]]
server = Server(port, state)
out, err = bots.communicate(timeout=170)
after = server.stop()
assert bots.returncode == 0, (out, err)
records = re.findall(r"game (\w+) match 1\n(.*)\n(.*)\n", out)
assert sorted(code for code, _, _ in records) == sorted(codes), out
for _, first, second in records:
    assert re.fullmatch(r".* \| .* \| Comp 1 l:-4 / Comp 2 l:-4 \| The beginner: Comp [12] l:-4", first), first
    assert re.fullmatch(r"The WINNER: Comp [12] l:-4", second), second
assert not [line for line in before + after if line.startswith("ended") and "match 2" in line]
assert sum(line.startswith("joined ") and " again: " in line for line in after) == 6, after
assert sum(line.startswith("ended ") and " match 1: " in line for line in before + after) == 3, before + after
assert not [name for name in os.listdir(state) if name.endswith(".tmp")], os.listdir(state)
print(f"SIGKILL mid-game: 3 games finished with one record on both sides ({out.splitlines()[-1]})")
print("server's lines:", *before, "-- restart --", *after, sep="\n  ")

# ---- the limits the options set ------------------------------------------------------
# Games untouched for most of --idle-minutes are kept, and those untouched longer removed.
kept, stale = (json.loads(line.split(" ", 1)[1]) for line in saved[:2])
state = tempfile.mkdtemp(prefix="serve_play.")
atexit.register(shutil.rmtree, state, True)  # after the processes using it have ended
with open(os.path.join(state, "games"), "w") as f:
    f.write(f"45000 {json.dumps(kept)}\n61000 {json.dumps(stale)}\n")
server = Server(port, state, "--idle-minutes", "1", per_address=1)
time.sleep(0.5)  # the server's next tick removes what is idle
# The one file of every game, as servers before kept them, is read once and kept aside.
assert not os.path.exists(os.path.join(state, "games")) and os.path.exists(os.path.join(state, "games.read"))
c = Client(port, "127.0.0.8")
c.send(join(kept["code"]))
expect_closed(c, "that side is taken")
c = Client(port, "127.0.0.10")
c.send(join(stale["code"]))
assert c.until("refused")[-1]["reason"] == "wrong code"
c.sock.close()
# One connection at a time from an address, each closed in its turn: four games, and no fifth.
for k in range(5):
    while sum(line.startswith("left ") for line in server.lines) < k:
        time.sleep(0.05)
    c = Client(port, "127.0.0.9")
    c.send(json.dumps({"t": "create", "v": 1, "name": f"Maker{k}", "comp": True, "level": 0, "rnd": 0,
                       "rndcomponly": False, "randomfirst": False}))
    if k < 4:
        c.until("welcome")
        c.sock.close()
expect_closed(c, "too many games created from your address")
server.stop()
print("the options' limits: idle games kept and removed by --idle-minutes, four games an address for one connection")
