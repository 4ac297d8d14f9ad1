#!/usr/bin/env python3
"""The room server's store on a folder that fills up or cannot be written.

Usage: serve_store.py TOOL

Where the system lets it (a user and mount namespace of its own, as
`unshare -rm` gives), the test runs inside one and mounts a small tmpfs:
games are created until the disk is full, and the server must say so at once
on standard error, go on serving, and exit non-zero at SIGTERM; once the disk
has room again a new start takes back every game whose write succeeded. A
read-only folder stops the start with a clear message. Elsewhere the same
faults come from a file size limit (prlimit) and a folder below a file.
"""
import atexit
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

TOOL = sys.argv[1]
INSIDE = len(sys.argv) > 2 and sys.argv[2] == "--inside"
if not INSIDE and shutil.which("unshare") and subprocess.run(["unshare", "-rm", "true"]).returncode == 0:
    os.execvp("unshare", ["unshare", "-rm", sys.executable, __file__, TOOL, "--inside"])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            chunk = self.sock.recv(4096)
            assert chunk, "closed during the handshake"
            self.data += chunk
        self.data = self.data.split(b"\r\n\r\n", 1)[1]

    def send(self, text):
        payload, mask = text.encode(), os.urandom(4)
        header = bytes([0x81, 0x80 | 126]) + struct.pack(">H", len(payload)) if len(payload) >= 126 else \
            bytes([0x81, 0x80 | len(payload)])
        self.sock.sendall(header + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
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
            if first & 0x0F == 1 and json.loads(payload)["t"] == kind:
                return json.loads(payload)


def create(port):
    c = Client(port)
    c.send(json.dumps({"t": "create", "v": 1, "name": "Filler", "comp": False, "level": 0, "rnd": 0,
                       "rndcomponly": False, "randomfirst": False}))
    return c, c.until("created")["code"]


def serve(state, port, limit=None):
    command = [TOOL, "serve", "--port", str(port), "--bind", "127.0.0.1", "--state-dir", state]
    if limit is not None:
        command = ["prlimit", f"--fsize={limit}", "--"] + command
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.set_blocking(process.stderr.fileno(), False)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and process.poll() is None:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return process
        time.sleep(0.05)
    return process


def error_text(process):
    """What the server has said on standard error since the last look."""
    text = b""
    try:
        while chunk := os.read(process.stderr.fileno(), 65536):
            text += chunk
    except BlockingIOError:
        pass
    return text.decode()


folder = tempfile.mkdtemp(prefix="serve_store.")
atexit.register(shutil.rmtree, folder, True)  # after the processes using it have ended
state = os.path.join(folder, "state")
os.mkdir(state)
processes = []
try:
    if INSIDE:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=40k", "tmpfs", state], check=True)
    port = free_port()
    server = serve(state, port, None if INSIDE else 1000)
    processes.append(server)
    assert server.poll() is None, error_text(server)
    codes, said = [], ""
    # Each game's file takes a few kilobytes: the disk fills within a few dozen games.
    for _ in range(60):
        c, code = create(port)
        c.sock.close()  # the game stays, its creator's seat held for it
        codes.append(code)
        said += error_text(server)
        if "cannot write" in said:
            break
    fault = "No space left on device" if INSIDE else "File too large"
    assert f"cannot write {state}/" in said and fault in said, said
    # It goes on serving: a game created now still gets its code.
    c, code = create(port)
    c.sock.close()
    assert len(code) == 10
    kept = sorted(name[:-5] for name in os.listdir(state) if name.endswith(".game"))
    assert INSIDE or kept == [], kept
    # A game whose creation was written may have lost a later change (its creator's leaving), not itself.
    assert not INSIDE or (kept and set(kept) <= set(codes)), (kept, codes)
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=10)
    said += error_text(server)
    assert server.returncode != 0 and "could not be kept" in said, (server.returncode, said)
    print(f"a full disk: said at once ({fault}), served on, exit status {server.returncode}")

    if INSIDE:
        # Room again: every game that was written comes back, and only those.
        for name in os.listdir(state):
            if name.endswith(".tmp"):
                os.remove(os.path.join(state, name))
        subprocess.run(["mount", "-o", "remount,size=4m", state], check=True)
        port = free_port()
        server = serve(state, port)
        processes.append(server)
        for code in kept:
            c = Client(port)
            c.send(json.dumps({"t": "join", "v": 1, "code": code, "name": "Back", "comp": False, "level": 0}))
            assert c.until("welcome")["side"] == 1
            c.sock.close()
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=10)
        assert server.returncode == 0, error_text(server)
        print(f"with room again: the {len(kept)} games written came back")
        subprocess.run(["mount", "-o", "remount,ro", state], check=True)
        unwritable = state
    else:
        unwritable = os.path.join(folder, "a-file", "state")
        open(os.path.join(folder, "a-file"), "w").close()
    started = subprocess.run([TOOL, "serve", "--port", str(free_port()), "--bind", "127.0.0.1", "--state-dir",
                              unwritable], capture_output=True, text=True, timeout=10)
    assert started.returncode == 2 and f"--state-dir {unwritable}: cannot " in started.stderr, started
    print("an unwritable state folder:", started.stderr.strip())
finally:
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()
    if INSIDE:
        subprocess.run(["umount", state])
    shutil.rmtree(folder, ignore_errors=True)
