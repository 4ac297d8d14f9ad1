#!/usr/bin/env python3
"""The room server's games kept in Redis: `serve --store redis://HOST:PORT`.

Usage: serve_redis.py TOOL BOTS

The test starts its own redis-server on a loopback port of the system's
choice (and ends it however the test ends). Bots (tests/serve_bots.cpp) play
three games through `serve --store`; the server is killed with SIGKILL
mid-game, Redis holds every game, a new server on the same Redis takes them
back, the bots rejoin with their codes and every game ends with the same
single record on both sides.
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_kit import Redis, free_port, listening, start  # noqa: E402

TOOL, BOTS = sys.argv[1], sys.argv[2]


redis = Redis()
STORE = redis.url


class Server:
    def __init__(self, port):
        self.process = start([TOOL, "serve", "--port", str(port), "--bind", "127.0.0.1", "--store", STORE],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # One reader a stream, to the end: a line the server wrote just before it died is still counted.
        self.lines, self.errors = [], []
        self.readers = [threading.Thread(target=self._read, args=(stream, into), daemon=True)
                        for stream, into in ((self.process.stdout, self.lines), (self.process.stderr, self.errors))]
        for reader in self.readers:
            reader.start()
        listening(port, self.process, "serve")

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.append(line.rstrip("\n"))

    def _ended(self):
        self.process.wait(timeout=10)
        for reader in self.readers:
            reader.join(5)

    def kill(self):
        self.process.kill()
        self._ended()
        return self.lines

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self._ended()
        err = "".join(line + "\n" for line in self.errors)
        assert self.process.returncode == 0, (self.process.returncode, err)
        return self.lines


# A Redis that does not answer stops the start with a clear message.
refused = subprocess.run([TOOL, "serve", "--port", "0", "--bind", "127.0.0.1", "--store",
                          f"redis://127.0.0.1:{free_port()}"], capture_output=True, text=True, timeout=20)
assert refused.returncode != 0 and "cannot reach Redis at redis://127.0.0.1:" in refused.stderr, refused.stderr

port = free_port()
server = Server(port)
bots = start([BOTS, "--url", f"ws://127.0.0.1:{port}", "--games", "3", "--matches", "1", "--think-ms", "30",
              "--seconds", "150"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
deadline = time.monotonic() + 20
while sum(line.startswith("joined ") for line in server.lines) < 3 and time.monotonic() < deadline:
    time.sleep(0.05)
codes = [re.match(r"created (\w+): Bot$", line).group(1) for line in server.lines if line.startswith("created ")]
assert len(codes) == 3, server.lines

time.sleep(2)  # shots are fired
assert bots.poll() is None, bots.communicate()
before = server.kill()
assert redis("HLEN", "diskbattle:games") == 3
for code in codes:
    assert redis("HEXISTS", "diskbattle:games", code) == 1, code
server = Server(port)
out, err = bots.communicate(timeout=170)
after = server.stop()
assert bots.returncode == 0, (out, err)
records = re.findall(r"game (\w+) match 1\n(.*)\n(.*)\n", out)
assert sorted(code for code, _, _ in records) == sorted(codes), out
assert sum(line.startswith("joined ") and " again: " in line for line in after) == 6, after
assert sum(line.startswith("ended ") and " match 1: " in line for line in before + after) == 3, before + after
print(f"SIGKILL mid-game, games in Redis: 3 games finished with one record on both sides ({out.splitlines()[-1]})")
redis.stop()
