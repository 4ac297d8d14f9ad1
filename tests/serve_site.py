#!/usr/bin/env python3
"""The room server's page and games from one address, plain and under TLS.

Usage: serve_site.py TOOL

Starts `diskbattle-cli serve --port 0 --site DIR` on loopback (and again with
a certificate made here for 127.0.0.1) and asks it over real sockets: the
site's files with their types and policy, requests that must never reach a
file (a way up, a symbolic link out, a folder, other methods), and the game's
WebSocket at /ws and at / (where the clients before the site ask for it);
and the tool playing a game by its links, watched by a third through its
watch link.
"""
import base64
import json
import os
import re
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]


def start(args):
    server = subprocess.Popen([TOOL, "serve", "--port", "0", "--bind", "127.0.0.1"] + args,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    line = server.stderr.readline()
    found = re.search(r"127\.0\.0\.1:(\d+)", line)
    assert found, f"the server says where it listens: {line!r}"
    return server, int(found.group(1))


def stop(server):
    if server.poll() is None:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def connect(port, tls, source="127.0.0.1"):
    sock = socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0))
    return tls.wrap_socket(sock, server_hostname="127.0.0.1") if tls else sock


def read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        assert chunk, f"closed before the answer's head: {data!r}"
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.lower(): v.strip() for k, v in (line.split(":", 1) for line in lines[1:])}
    return status, headers, rest


def request(port, tls, target, method="GET", extra=""):
    """One request on a connection of its own, written as is: no client tidies the target."""
    with connect(port, tls) as sock:
        sock.sendall(f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n{extra}Connection: close\r\n\r\n".encode())
        status, headers, body = read_head(sock)
        if method != "HEAD":
            while len(body) < int(headers.get("content-length", "0")):
                chunk = sock.recv(65536)
                if not chunk:
                    break
                body += chunk
        return status, headers, body


def frame(text):
    payload = text.encode()
    mask = os.urandom(4)
    assert len(payload) < 126
    return bytes([0x81, 0x80 | len(payload)]) + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(payload))


def upgrade(sock, path):
    """The WebSocket handshake on `sock`: what came after the answer's head."""
    key = base64.b64encode(os.urandom(16)).decode()
    sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    status, _, data = read_head(sock)
    assert status == 101, f"WebSocket at {path}: {status}"
    return data


def create_game(port, tls, path, source="127.0.0.1"):
    """A create over the game's WebSocket at `path`: the server's first answer but beats."""
    with connect(port, tls, source) as sock:
        data = upgrade(sock, path)
        sock.sendall(frame(json.dumps({"t": "create", "v": 1, "name": "Site", "comp": False, "level": 0, "rnd": 0,
                                       "rndcomponly": False, "randomfirst": False})))
        while True:
            while len(data) < 2 or len(data) < 2 + (data[1] & 0x7F if data[1] & 0x7F < 126 else 2):
                data += sock.recv(65536)
            n, start = data[1] & 0x7F, 2
            if n == 126:
                n, start = struct.unpack(">H", data[2:4])[0], 4
            while len(data) < start + n:
                data += sock.recv(65536)
            message, data = json.loads(data[start:start + n]), data[start + n:]
            if message["t"] != "beat":
                return message


def check(port, tls, site):
    status, headers, body = request(port, tls, "/")
    assert status == 200 and body == open(os.path.join(site, "index.html"), "rb").read(), (status, body)
    assert headers["content-type"] == "text/html; charset=utf-8", headers
    assert "script-src 'self' 'wasm-unsafe-eval'" in headers["content-security-policy"], headers
    assert headers["cache-control"] == "no-cache" and headers["etag"], headers
    assert headers["game-socket"] == "ws", headers
    status, headers, _ = request(port, tls, "/", extra=f"If-None-Match: {headers['etag']}\r\n")
    assert status == 304, status
    status, headers, body = request(port, tls, "/game.wasm")
    assert (status, headers["content-type"], body) == (200, "application/wasm", b"\0asm"), (status, headers)
    status, headers, body = request(port, tls, "/game.wasm", method="HEAD")
    assert (status, headers["content-length"], body) == (200, "4", b""), (status, headers, body)
    status, headers, body = request(port, tls, "/game.wasm", extra="Accept-Encoding: gzip, br\r\n")
    assert (headers.get("content-encoding"), body) == ("gzip", b"gzipped"), (headers, body)
    for target in ["/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/out.txt", "/up/secret.txt",
                   "/sub", "/sub/", "/.hidden"]:
        status, _, body = request(port, tls, target)
        assert status == 404 and b"outside" not in body, (target, status, body)
    for method in ["POST", "PUT", "DELETE"]:
        status, headers, _ = request(port, tls, "/", method=method)
        assert (status, headers["allow"]) == (405, "GET, HEAD"), (method, status)
    status, _, _ = request(port, tls, "/ws")
    assert status == 426, status
    for path in ["/ws", "/"]:
        created = create_game(port, tls, path)
        assert created["t"] == "created" and len(created["code"]) == 10, created


def play_by_links(port, scheme="http", env=None):
    """The tool creates a game and prints its links; another joins by the join link, a third watches by the other."""
    tools = []
    try:
        creator = subprocess.Popen([TOOL, "play", "--join", f"{scheme}://127.0.0.1:{port}/", "--new", "--level", "-2",
                                    "--matches", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=env)
        tools.append(creator)
        join, watch, code = (creator.stdout.readline().strip() for _ in range(3))
        assert re.fullmatch(rf"{scheme}://127\.0\.0\.1:{port}/#join=[a-z]{{5}}-[a-z]{{5}}", join), (join, creator)
        assert re.fullmatch(rf"{scheme}://127\.0\.0\.1:{port}/#watch=[a-z]{{5}}-[a-z]{{5}}", watch), watch
        assert join.endswith(code) and not watch.endswith(code), (join, watch, code)
        watcher = subprocess.Popen([TOOL, "play", "--watch", watch], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=env)
        tools.append(watcher)
        # A watch link seats nobody: as a join link it names no game.
        refused = subprocess.run([TOOL, "play", "--join", watch, "--level", "0"], capture_output=True, text=True,
                                 timeout=30, env=env)
        assert refused.returncode != 0 and "names no game" in refused.stderr, refused.stderr
        joiner = subprocess.run([TOOL, "play", "--join", join, "--level", "-3"], capture_output=True, text=True,
                                timeout=120, env=env)
        assert joiner.returncode == 0, joiner.stderr
        record = joiner.stdout
        assert "state hash " in record, record
        watched, said = watcher.communicate(timeout=60)
        assert watched == record, (watched, record)
        assert "You are watching the game of Comp 1 l:-2 and Comp 2 l:-3" in said, said
        created, _ = creator.communicate(timeout=60)
        assert created == record, (created, record)
    finally:
        for tool in tools:
            if tool.poll() is None:
                tool.kill()
                tool.wait()


def main():
    with tempfile.TemporaryDirectory() as folder:
        site = os.path.join(folder, "site")
        os.makedirs(os.path.join(site, "sub"))
        for name, data in [("index.html", b"<!doctype html>page"), ("game.wasm", b"\0asm"),
                           ("game.wasm.gz", b"gzipped"), (".hidden", b"hidden"), ("sub/file.txt", b"in")]:
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "secret.txt"), "wb") as f:
            f.write(b"outside")
        os.symlink(os.path.join(folder, "secret.txt"), os.path.join(site, "out.txt"))
        os.symlink(folder, os.path.join(site, "up"))

        server, port = start(["--site", site])
        try:
            check(port, None, site)
            play_by_links(port)
        finally:
            stop(server)
        print("plain: the site and the games at one address")

        # A certificate for 127.0.0.1 made now, which the client trusts alone.
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        tls = ssl.create_default_context(cafile=cert)
        server, port = start(["--site", site, "--tls-cert", cert, "--tls-key", key])
        try:
            check(port, tls, site)
            # The tool plays through wss:// when told to trust the certificate, as any OpenSSL program is,
            # and refuses a certificate nobody vouches for.
            play_by_links(port, "https", dict(os.environ, SSL_CERT_FILE=cert))
            untrusted = subprocess.run([TOOL, "play", "--join", f"https://127.0.0.1:{port}/", "--new", "--level", "0"],
                                       capture_output=True, text=True, timeout=30,
                                       env=dict(os.environ, SSL_CERT_FILE=os.path.join(folder, "none.pem")))
            assert untrusted.returncode != 0 and "certificate verify failed" in untrusted.stderr, untrusted.stderr
            # A client that speaks plain HTTP to it gets no page.
            with socket.create_connection(("127.0.0.1", port), timeout=10) as sock:
                sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                assert b"<!doctype" not in sock.recv(4096)
        finally:
            stop(server)
        print("TLS: the same over https:// and wss://")

        # A missing site folder or half a certificate is refused at the start.
        for args, said in [(["--site", os.path.join(folder, "none")], "not a folder"),
                           (["--tls-cert", cert], "--tls-key")]:
            refused = subprocess.run([TOOL, "serve", "--port", "0", "--bind", "127.0.0.1"] + args,
                                     capture_output=True, text=True, timeout=10)
            assert refused.returncode != 0 and said in refused.stderr, (args, refused.stderr)
    print("serve_site: passed")


if __name__ == "__main__":
    main()
