#!/usr/bin/env python3
"""The room server behind nginx, as data/nginx-diskbattle.conf sets it up.

Usage: serve_proxy.py TOOL CONF

Runs the server on loopback with --proxy 127.0.0.1 and nginx (as this user,
on a loopback port, with a certificate made here) from CONF with only its
names, ports and certificate replaced; then asks nginx for the page over
https:// and for games over wss://, from two loopback addresses: the
server counts each client by the address nginx names, not nginx's own.
Exits 77 (skipped) where nginx is not installed.
"""
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_site as site  # noqa: E402

CONF = sys.argv[2]
NGINX = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    if NGINX is None:
        print("nginx is not installed (scripts/setup installs nginx-light): skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "site")
        os.makedirs(root)
        with open(os.path.join(root, "index.html"), "wb") as f:
            f.write(b"<!doctype html>page")
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        server, upstream = site.start(["--site", root, "--proxy", "127.0.0.1", "--max-per-address", "1"])
        nginx = None
        try:
            port = free_port()
            text = open(CONF).read()
            text = text.replace("listen 443 ssl;", f"listen 127.0.0.1:{port} ssl;")
            text = re.sub(r"\n\s*listen \[::\]:443 ssl;", "", text)
            text = text.replace("/etc/letsencrypt/live/games.example.org/fullchain.pem", cert)
            text = text.replace("/etc/letsencrypt/live/games.example.org/privkey.pem", key)
            text = text.replace("127.0.0.1:47474", f"127.0.0.1:{upstream}")
            assert f"127.0.0.1:{upstream}" in text and cert in text, "the configuration names what the test replaces"
            with open(os.path.join(folder, "diskbattle.conf"), "w") as f:
                f.write(text)
            temp = "".join(f"{kind}_temp_path {folder}/{kind};\n" for kind in
                           ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"])
            with open(os.path.join(folder, "nginx.conf"), "w") as f:
                f.write(f"daemon off;\nmaster_process off;\nworker_processes 1;\npid {folder}/nginx.pid;\n"
                        f"error_log stderr warn;\nevents {{ worker_connections 256; }}\n"
                        f"http {{\naccess_log off;\n{temp}include {folder}/diskbattle.conf;\n}}\n")
            nginx = subprocess.Popen([NGINX, "-p", folder, "-c", os.path.join(folder, "nginx.conf")],
                                     stderr=subprocess.PIPE, text=True)
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    assert nginx.poll() is None, nginx.stderr.read()
                    time.sleep(0.05)
            tls = ssl.create_default_context(cafile=cert)
            status, headers, body = site.request(port, tls, "/")
            assert (status, body) == (200, b"<!doctype html>page"), (status, body)
            assert "wasm-unsafe-eval" in headers["content-security-policy"] and headers["game-socket"] == "ws"
            # One game connection a client: a second from 127.0.0.2 is refused, one from 127.0.0.3 is not.
            held = site.connect(port, tls, "127.0.0.2")
            try:
                site.upgrade(held, "/ws")
                second = site.create_game(port, tls, "/ws", "127.0.0.2")
                assert second == {"t": "error", "reason": "too many connections from your address"}, second
                other = site.create_game(port, tls, "/ws", "127.0.0.3")
                assert other["t"] == "created", other
            finally:
                held.close()
        finally:
            if nginx is not None:
                nginx.terminate()
                nginx.wait(timeout=10)
            site.stop(server)
    print("serve_proxy: passed")


main()
