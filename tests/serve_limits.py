#!/usr/bin/env python3
"""Nobody locks the room server: attacks from many loopback addresses.

Usage: serve_limits.py TOOL

Each attack is bounded in count and time, on 127.0.0.0/8, and each ends with
an honest player from another network getting its game:
- lobby connections that only send heartbeats, from 40 addresses of one /24:
  they count against their network, and are closed after five seconds;
- a seat taken back with its secret while silent connections hold every
  ordinary connection of its network and the games are at --max-games;
- games created and abandoned from many addresses of one /24;
- wrong codes from 30 networks as fast as they go: the server answers no more
  than its allowance, whose measured rate is printed;
- TCP connections that never send a handshake, from 240 networks, under a
  descriptor limit (prlimit): the server says so once, its live game goes on,
  and it takes connections again once they are gone; `play --host` as well.
"""
import base64
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

TOOL = sys.argv[1]
PER_ADDRESS = 8
processes = []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    """A bare WebSocket client from a loopback address of its own."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("closed during the handshake")
            self.data += chunk
        head, self.data = self.data.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise EOFError(head.decode(errors="replace"))

    def send(self, text):
        payload, mask = text.encode(), os.urandom(4)
        n = len(payload)
        header = bytes([0x81, 0x80 | n]) if n < 126 else bytes([0x81, 0x80 | 126]) + struct.pack(">H", n)
        try:
            self.sock.sendall(header + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))
        except OSError:
            pass

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("closed")
            self.data += chunk
        taken, self.data = self.data[:n], self.data[n:]
        return taken

    def next(self):
        """The next message, or ("close", reason) once the server closes."""
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            if first & 0x0F == 1:
                return json.loads(payload)
            if first & 0x0F == 8:
                return {"t": "close", "reason": payload[2:].decode(errors="replace")}

    def until(self, *kinds):
        while True:
            m = self.next()
            if m["t"] in kinds or m["t"] == "close":
                return m

    def close(self):
        self.sock.close()


CREATE = json.dumps({"t": "create", "v": 1, "name": "Honest", "comp": False, "level": 0, "rnd": 0,
                     "rndcomponly": False, "randomfirst": False})


def join(code, name="Joiner"):
    return json.dumps({"t": "join", "v": 1, "code": code, "name": name, "comp": False, "level": 0})


def honest_create(port, source="127.0.9.1"):
    c = Client(port, source)
    c.send(CREATE)
    m = c.until("created", "error")
    assert m["t"] == "created", m
    return c, m["code"]


class Server:
    def __init__(self, *flags, nofile=None):
        self.port = free_port()
        command = [TOOL, "serve", "--port", str(self.port), "--bind", "127.0.0.1",
                   "--max-per-address", str(PER_ADDRESS), *flags]
        if nofile:
            command = ["prlimit", f"--nofile={nofile}:{nofile}", "--"] + command
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        processes.append(self.process)
        self.said = []
        threading.Thread(target=lambda: self.said.extend(self.process.stderr), daemon=True).start()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            time.sleep(0.05)
        raise SystemExit("the server does not listen")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)


def opened(port, source):
    try:
        return Client(port, source)
    except (EOFError, OSError):
        return None


try:
    # ---- a lobby filled from one network ---------------------------------------
    server = Server("--max-games", "10")  # room for 276 connections
    held = [c for a in range(2, 42) for c in [opened(server.port, f"127.0.0.{a}") for _ in range(PER_ADDRESS)] if c]
    for c in held:
        c.send('{"t":"beat"}')
    c, code = honest_create(server.port)
    # The network's share of the lobby is taken; the rest are told why at once, and
    # those taken are closed once five seconds have passed without a create or a join.
    reasons = [h.until("error").get("reason", "") for h in held]
    turned = sum("too many connections from your" in r for r in reasons)
    timed_out = sum(r == "no create or join within 5 s" for r in reasons)
    assert timed_out <= 4 * PER_ADDRESS and turned + timed_out == len(held), reasons
    print(f"a lobby filled from 40 addresses of one /24: {timed_out} of {len(held)} connections taken and closed "
          "after 5 s, an honest create served")
    for h in held:
        h.close()
    c.close()
    server.stop()

    # ---- a seat taken back while its network and the games are full --------------
    server = Server("--max-games", "4")
    creator, code = honest_create(server.port, "127.0.7.1")
    joiner = Client(server.port, "127.0.7.2")
    joiner.send(join(code))
    secret = joiner.until("welcome")["secret"]
    others = [honest_create(server.port, f"127.0.{n}.1")[0] for n in (20, 21, 22)]  # --max-games reached
    # Silent connections from the players' own /24 take all its ordinary connections.
    silent = []
    for a in range(3, 8):
        for _ in range(4 * PER_ADDRESS):
            s = socket.socket()
            s.bind((f"127.0.7.{a}", 0))
            s.settimeout(1)
            s.connect(("127.0.0.1", server.port))
            silent.append(s)
    time.sleep(0.5)
    # A stranger from that network is taken only to take a seat back, which it cannot.
    stranger = Client(server.port, "127.0.7.9")
    stranger.send(join(code))
    m = stranger.until("welcome", "error")
    assert m.get("reason") == "too many connections from your network", m
    # The joiner's connection drops; it comes back, over every limit, with its seat's secret.
    joiner.close()
    assert creator.until("welcome")["alone"], "the creator is not told it waits"
    joiner = Client(server.port, "127.0.7.2")
    joiner.send(json.dumps({"t": "join", "v": 1, "code": code, "name": "Joiner", "comp": False, "level": 0,
                            "side": 1, "secret": secret}))
    m = joiner.until("welcome", "error")
    assert m["t"] == "welcome" and m["side"] == 1, m
    print(f"a seat taken back with its secret past {len(silent)} silent connections from its network and "
          "--max-games reached; a stranger from that network turned away")
    for p in [creator, joiner, stranger, *others, *silent]:
        p.close()
    server.stop()

    # ---- games created and abandoned from one network --------------------------
    server = Server("--max-games", "200")
    made = refused = 0
    for k in range(200):
        g = opened(server.port, f"127.0.0.{2 + k % 100}")
        g.send(CREATE)
        m = g.until("created", "error")
        made += m["t"] == "created"
        refused += m["t"] == "error" and "from your network" in m["reason"]
        g.close()
    assert made == 4 * 4 * PER_ADDRESS and refused == 200 - made, (made, refused)
    c, code = honest_create(server.port)
    print(f"200 games created and abandoned from one /24: {made} taken, an honest create served")
    c.close()
    server.stop()

    # ---- guessing codes from many networks -------------------------------------
    server = Server()
    answered, start = 0, time.monotonic()
    stop_at = start + 3
    networks = [f"127.0.{n}.1" for n in range(30, 60)]
    while time.monotonic() < stop_at:
        for source in networks:
            g = opened(server.port, source)
            if not g:
                continue
            g.send(join("zzzzz-zzzzz"))
            answered += g.until("refused", "error")["t"] == "refused"
            g.close()
    elapsed = time.monotonic() - start
    # A burst of 100, then 20 a second over the whole server.
    assert answered <= 100 + 20 * (elapsed + 1), (answered, elapsed)
    print(f"wrong codes from 30 networks for {elapsed:.1f} s: {answered} answered, "
          f"{(answered - 100) / elapsed:.1f} a second after the burst of 100")
    server.stop()

    # ---- descriptors run out -----------------------------------------------------
    server = Server("--max-games", "50", nofile=128)
    creator, code = honest_create(server.port, "127.0.8.1")
    joiner = Client(server.port, "127.0.8.2")
    joiner.send(join(code))
    welcome = joiner.until("welcome")
    silent = []
    for n in range(10, 250):
        s = socket.socket()
        try:
            s.bind((f"127.0.{n}.1", 0))
            s.settimeout(1)
            s.connect(("127.0.0.1", server.port))
            silent.append(s)
        except OSError:
            s.close()
    time.sleep(1)
    assert sum("taking no connection for a moment" in line for line in server.said) == 1, server.said
    # The live game goes on: the side to move shoots, and both players hear the shot come to rest.
    mover, disk = (creator, 1) if welcome["state"]["turn"] == 0 else (joiner, 9)
    x, y = (float.fromhex(v) for v in welcome["state"]["disks"][disk - 1][:2])
    mover.send(json.dumps({"t": "shot", "move": welcome["move"], "disk": disk, "x": round(x),
                           "y": round(y - 40 if disk == 1 else y + 40)}))
    for player in (creator, joiner):
        assert player.until("rest")["t"] == "rest"
    for s in silent:
        s.close()
    time.sleep(0.5)
    c, code = honest_create(server.port)
    print(f"descriptors run out under {len(silent)} silent connections: said once, the game played on, "
          "new games once they were gone")
    for p in (c, creator, joiner):
        p.close()
    server.stop()

    # ---- play --host after the descriptors ran out -------------------------------
    # The undefined-behaviour checker reads memory through a pipe of its own, which
    # a process out of descriptors cannot open: in that build its first check of a
    # type then fails for no fault of the tool's, so only the plain build runs this.
    if os.environ.get("DISKBATTLE_SANITIZED"):
        print("play --host after its descriptors ran out: left to the plain build")
        sys.exit(0)
    port = free_port()
    host = subprocess.Popen(["prlimit", "--nofile=32:32", "--", TOOL, "play", "--host", str(port), "--bind",
                             "127.0.0.1", "--level", "-4"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    processes.append(host)
    code = host.stdout.readline().strip()
    silent = []
    for n in range(60):
        s = socket.socket()
        try:
            s.settimeout(1)
            s.connect(("127.0.0.1", port))
            silent.append(s)
        except OSError:
            s.close()
    time.sleep(0.5)
    for s in silent:
        s.close()
    time.sleep(0.5)
    guest = Client(port)
    guest.send(join(code))
    assert guest.until("welcome")["t"] == "welcome"
    print("play --host: still takes a guest after its descriptors ran out")
    guest.close()
finally:
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()
