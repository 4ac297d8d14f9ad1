"""What the room server's tests with several servers share: processes ended
with the test however it ends, ports of the system's choice, a bare WebSocket
client, a redis-server of the test's own and `serve` with its event lines."""
import atexit
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time


def start(command, **options):
    """A process of the test's, ended with the test however the test ends."""
    process = subprocess.Popen(command, **options)
    atexit.register(lambda: process.poll() is None and process.kill())
    return process


def free_port():
    """A loopback port the system gives out, free when it is checked."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port, process, what):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and process.poll() is None:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise SystemExit(f"{what} does not listen on port {port}")


class Redis:
    """A redis-server of the test's own on a loopback port, keeping nothing on disk."""

    def __init__(self):
        server = shutil.which("redis-server")
        if not server:
            raise SystemExit("redis-server is missing: scripts/setup installs it")
        self.port = free_port()
        self.folder = tempfile.mkdtemp(prefix="serve_redis.")
        atexit.register(shutil.rmtree, self.folder, True)
        self.process = start([server, "--port", str(self.port), "--bind", "127.0.0.1", "--dir", self.folder,
                              "--save", "", "--appendonly", "no"], stdout=subprocess.DEVNULL)
        listening(self.port, self.process, "redis-server")
        self.url = f"redis://127.0.0.1:{self.port}"

    def __call__(self, *words):
        """One command, its answer: a number, a text, None or a list of them."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as s:
            s.sendall(f"*{len(words)}\r\n".encode() + b"".join(f"${len(w)}\r\n{w}\r\n".encode() for w in words))
            reader = s.makefile("rb")
            return self._answer(reader)

    def _answer(self, reader):
        line = reader.readline().rstrip(b"\r\n")
        kind, rest = line[:1], line[1:]
        if kind == b":":
            return int(rest)
        if kind in (b"+", b"-"):
            return rest.decode()
        if kind == b"$":
            if int(rest) < 0:
                return None
            value = reader.read(int(rest) + 2)[:-2]
            return value.decode()
        if kind == b"*":
            return [self._answer(reader) for _ in range(max(int(rest), 0))]
        raise ValueError(line)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Serve:
    """`serve` on a port checked free, its event lines kept with the moment each came."""

    def __init__(self, tool, port, *flags):
        self.port = port
        self.process = start([tool, "serve", "--port", str(port), "--bind", "127.0.0.1", *flags],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []  # (time.monotonic(), line)
        self.said = []
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True),
                        threading.Thread(target=self._read, args=(self.process.stderr, self.said), daemon=True)]
        for reader in self.readers:
            reader.start()
        # Its own word that it listens: with --reuse-port another server may answer on the port already.
        deadline = time.monotonic() + 10
        while not any(line.startswith("serve: games at ") for _, line in self.said):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise SystemExit(f"serve does not listen on port {port}: {[line for _, line in self.said]}")
            time.sleep(0.02)

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.append((time.monotonic(), line.rstrip("\n")))

    def events(self, prefix=""):
        return [line for _, line in self.lines if line.startswith(prefix)]

    def health(self):
        """The server's /health, read as a load balancer's check reads it."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as s:
            s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            answer = b""
            while chunk := s.recv(65536):
                answer += chunk
        head, body = answer.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 200"), head
        return json.loads(body)

    def end(self):
        """Stopped as a host stops it; its event lines."""
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        for reader in self.readers:
            reader.join(5)
        return self.events()


class Client:
    """A bare WebSocket client."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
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
        head = bytes([0x81, 0x80 | len(payload)]) if len(payload) < 126 else \
            bytes([0x81, 0x80 | 126]) + struct.pack(">H", len(payload))
        self.sock.sendall(head + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))

    def _take(self, n):
        while len(self.data) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the server closed the connection")
            self.data += chunk
        taken, self.data = self.data[:n], self.data[n:]
        return taken

    def frame(self):
        """The next message, or EOFError with the close's reason."""
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            if first & 0x0F == 8:
                raise EOFError("closed: " + payload[2:].decode(errors="replace"))
            if first & 0x0F == 1:
                return json.loads(payload)

    def until(self, kind):
        """The next message of that kind; the others before it are in self.passed."""
        self.passed = []
        while (message := self.frame())["t"] != kind:
            self.passed.append(message)
        return message

    def close(self):
        self.sock.close()


def create(port, name="Creator"):
    """A game created at the server on `port`: the client, its code and its seat's secret."""
    c = Client(port)
    c.send({"t": "create", "v": 1, "name": name, "comp": False, "level": 0, "rnd": 0, "rndcomponly": False,
            "randomfirst": False})
    code = c.until("created")["code"]
    return c, code, c.until("welcome")


def join(port, code, side=None, secret=None, name="Joiner"):
    c = Client(port)
    message = {"t": "join", "v": 1, "code": code, "name": name, "comp": False, "level": 0}
    if side is not None:
        message["side"] = side
    if secret:
        message["secret"] = secret
    c.send(message)
    return c, c.until("welcome")
