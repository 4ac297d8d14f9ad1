#!/usr/bin/env python3
"""Checks the Debian package as a player's machine would meet it: lintian finds no
error, its dependencies name Qt and the font, and the game unpacked from it
(dpkg -x) starts in a virtual X display with its icon on the window and the
board painted. Leaves a screenshot of the window with its options panel open.

Usage: package_window.py PACKAGE.deb SCREENSHOT.png
"""
import os
import shutil
import subprocess
import sys

import window_kit as kit

ICON_SIZES = [(16, 16), (32, 32), (48, 48), (256, 256)]
ICON_PIXEL = (20, 18)  # inside the blue disk of the 32 px picture


def window_icons(window):
    """The window's _NET_WM_ICON: each size as width, height and width x height ARGB pixels."""
    out = subprocess.run(["xprop", "-id", window, "-len", "1000000", "-notype", "32c", "_NET_WM_ICON"],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    values = [int(v) for v in out.split("=", 1)[1].split(",")]
    icons = {}
    while values:
        width, height = values[:2]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def check_service(root, folder):
    """The room server's units are installed, name the packaged program and pass systemd's own check."""
    program = "/usr/games/diskbattle-cli"
    site = "/usr/share/diskbattle/site"
    units = {"diskbattle-serve.service": ["StateDirectory=diskbattle"],
             "diskbattle-serve@.service": ["--reuse-port --store ", "CPUAffinity=%i"]}
    for name, own in units.items():
        unit = os.path.join(root, "usr/lib/systemd/system", name)
        if not os.path.exists(unit):
            raise kit.Failed(f"the package installs no {name}")
        text = open(unit).read()
        for needed in [f"ExecStart={program} serve ", f"--site {site} ", "DynamicUser=yes", "NoNewPrivileges=yes",
                       "ProtectSystem=strict", "SystemCallFilter=@system-service", *own]:
            if needed not in text:
                raise kit.Failed(f"{name} lacks {needed}")
        if shutil.which("systemd-analyze"):
            # Checked with the program as unpacked here: the unit names where the package puts it.
            local = os.path.join(folder, name.replace("@.", "@0."))
            with open(local, "w") as f:
                f.write(text.replace(program, os.path.join(root, program.lstrip("/"))).replace(
                    site, os.path.join(root, site.lstrip("/"))))
            subprocess.run(["systemd-analyze", "verify", "--man=no", local], check=True, timeout=60)
        print(f"{name} installed and verified")
    for example in ["haproxy-diskbattle.cfg", "nginx-diskbattle.conf"]:
        if not os.path.isfile(os.path.join(root, "usr/share/doc/diskbattle/examples", example)):
            raise kit.Failed(f"the package lacks the example {example}")
    # The page it serves by default is in the package, whole.
    for page_file in ["index.html", "main.js", "diskbattle_web.wasm", "sw.js"]:
        if not os.path.isfile(os.path.join(root, site.lstrip("/"), page_file)):
            raise kit.Failed(f"the package lacks the room server's page: {site}/{page_file}")


def check_package(folder):
    deb, shot_path = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    lintian = subprocess.run(["lintian", "--fail-on", "error", deb], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    for line in lintian.stdout.splitlines():
        print(f"lintian: {line}")
    if lintian.returncode != 0:
        raise kit.Failed("lintian found an error")
    depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True, text=True,
                             check=True).stdout.strip()
    print(f"depends: {depends}")
    for needed in ["libqt6widgets6", "libqt6gui6", "libqt6core6", "fonts-freefont-ttf"]:
        if needed not in depends:
            raise kit.Failed(f"the package does not depend on {needed}")

    root = os.path.join(folder, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True)
    check_service(root, folder)
    with kit.Game(os.path.join(root, "usr/games/diskbattle"), folder, kit.settings_text(left=0, top=0)) as game:
        icons = window_icons(game.window)
        kit.check_pixels(kit.Screenshot(), game.board(), kit.OPENING)
        game.open_options()
        subprocess.run(["import", "-window", game.window, shot_path], check=True, timeout=60)
        game.exit()

    print(f"window icon sizes: {' '.join(f'{w}x{h}' for w, h in icons)}")
    for size in ICON_SIZES:
        if size not in icons:
            raise kit.Failed(f"the window's icon has no {size[0]}x{size[1]} picture")
    installed = os.path.join(root, "usr/share/icons/hicolor/32x32/apps/diskbattle.png")
    want = subprocess.run(["convert", installed, "-format", "%%[hex:p{%d,%d}]" % ICON_PIXEL, "info:"],
                          capture_output=True, text=True, check=True).stdout[:6]
    got = "%06X" % (icons[(32, 32)][ICON_PIXEL[1] * 32 + ICON_PIXEL[0]] % 0x1000000)
    if got != want:
        raise kit.Failed(f"window icon pixel {got}, the installed icon has {want}")
    print(f"window icon pixel {ICON_PIXEL} of 32x32: #{got}, as installed")
    print(f"the packaged game starts with its icon and paints the board; screenshot in {shot_path}")


if __name__ == "__main__":
    sys.exit(kit.run_test(check_package))
