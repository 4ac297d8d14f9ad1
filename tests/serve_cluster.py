#!/usr/bin/env python3
"""Room servers sharing their games through one Redis.

Usage: serve_cluster.py TOOL BOTS HAPROXY_CONFIG

1. Two servers on one port (SO_REUSEPORT): games created on both, each
   joined through the port whichever server the join reaches.
2. Two servers: a join that reaches the server not holding the game plays all
   the same (carried to its owner); the owner is stopped (SIGSTOP) until its
   lease runs out, the other server takes the game over from its last rest
   when a player rejoins there, and the old owner, woken with a shot waiting
   for it, neither keeps nor tells anything of that shot.
3. A seeded bot game plays alike, byte for byte (its shots, the fired shots
   and rests with their state hashes its creator hears, its record), on one
   server keeping its games in a folder and on three behind HAProxy.
4. Three servers behind HAProxy (the configuration in data/, its ports
   changed): bots' games spread over the three; one server is killed with
   SIGKILL while shots fly; every game ends with one identical record on both
   sides, no match is ended twice, and no player loses its connection more
   than once. The failover's timeline is printed.
"""
import difflib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_kit import Redis, Serve, create, free_port, join, listening, start  # noqa: E402

TOOL, BOTS, CONFIG = sys.argv[1], sys.argv[2], sys.argv[3]


def wait(what, done, seconds=20):
    deadline = time.monotonic() + seconds
    while not (value := done()):
        if time.monotonic() > deadline:
            raise SystemExit("waited in vain for " + what)
        time.sleep(0.02)
    return value


def move_kept(redis, code):
    value = redis("HGET", "diskbattle:games", code)
    return None if value is None else json.loads(value.split(" ", 2)[2])["move"]


def shot(rest):
    """A shot of the side to move: its first disk on the board, straight at the other side."""
    turn = rest["state"]["turn"]
    disk = next(d for d in range(8 * turn, 8 * turn + 8) if rest["state"]["disks"][d][4])
    x, y = (round(float.fromhex(v)) for v in rest["state"]["disks"][disk][:2])
    return {"t": "shot", "move": rest["move"], "disk": disk + 1, "x": x, "y": y - 40 if turn == 0 else y + 40}


def shooter(rest, players):
    return players[rest["state"]["turn"]]


def frames_until_closed(client):
    kinds = []
    try:
        while True:
            kinds.append(client.frame()["t"])
    except EOFError as closed:
        return kinds, str(closed)


def paused_owner(redis):
    a = Serve(TOOL, free_port(), "--store", redis.url)
    b = Serve(TOOL, free_port(), "--store", redis.url)
    try:
        creator, code, first = create(a.port)
        joiner, seated = join(a.port, code)
        secret = seated["secret"]
        ready = creator.until("rest")  # the match set up
        owner_a, owner_b = a.health()["server"], b.health()["server"]
        assert redis("HGET", "diskbattle:owners", code) == owner_a
        # The joiner comes back through the other server: carried to the owner, it plays on.
        joiner, seated = join(b.port, code, side=1, secret=secret)
        assert seated["move"] == ready["move"]
        assert b.health()["carried"] == 1 and a.health()["served"] == 1, (a.health(), b.health())
        shooter(ready, [creator, joiner]).send(shot(ready))
        rest = joiner.until("rest")
        assert rest["move"] == ready["move"] + 1 and "fired" in [m["t"] for m in joiner.passed], joiner.passed
        assert creator.until("rest") == rest

        # The owner stands still until its lease runs out.
        a.process.send_signal(signal.SIGSTOP)
        wait("the lease to run out", lambda: redis("EXISTS", "diskbattle:alive:" + owner_a) == 0)
        # The creator's shot waits in the stopped owner's socket (the creator moves second when it is not its turn).
        if rest["state"]["turn"] == 1:
            raise SystemExit("the set-up shot left the creator's side not to move")
        creator.send(shot(rest))
        kinds, closed = frames_until_closed(joiner)
        assert "the game's server is gone" in closed, (kinds, closed)
        joiner, seated = join(b.port, code, side=1, secret=secret)
        assert seated["move"] == rest["move"] and redis("HGET", "diskbattle:owners", code) == owner_b
        # Woken, the old owner may not play the shot it finds waiting.
        a.process.send_signal(signal.SIGCONT)
        kinds, closed = frames_until_closed(creator)
        assert "fired" not in kinds and "rest" not in kinds, kinds
        assert "the game moved to another server" in closed, closed
        assert move_kept(redis, code) == rest["move"]
        # The creator rejoins the game where it rests now and the match goes on.
        creator, again = join(b.port, code, side=0, secret=first["secret"])
        assert again["move"] == rest["move"]
        shooter(again, [creator, joiner]).send(shot(again))
        assert joiner.until("rest")["move"] == rest["move"] + 1 and move_kept(redis, code) == rest["move"] + 1
        assert a.health()["games"] == 0 and b.health()["games"] == 1
        print("a paused owner whose lease ran out kept nothing and told nothing; the game went on at the other server")
    finally:
        a.end()
        b.end()


def behind_haproxy(ports, folder):
    """HAProxy with the configuration of data/ in front of the servers on `ports`: its port and process."""
    program = shutil.which("haproxy") or "/usr/sbin/haproxy"
    if not os.path.exists(program):
        raise SystemExit("haproxy is missing: scripts/setup installs it")
    front = free_port()
    config = open(CONFIG).read()
    config = re.sub(r"(?m)^(\s*bind )\S+", rf"\g<1>127.0.0.1:{front}", config)
    config = re.sub(r"(?m)^\s*server .*\n", "", config)
    config = re.sub(r"(?m)^(\s*maxconn )\d+", r"\g<1>1000", config)  # within a test machine's descriptors
    config += "".join(f"    server serve{k + 1} 127.0.0.1:{port}\n" for k, port in enumerate(ports))
    path = os.path.join(folder, "haproxy.cfg")
    with open(path, "w") as f:
        f.write(config)
    haproxy = start([program, "-db", "-f", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    listening(front, haproxy, "haproxy")
    return front, haproxy


def transcript(port):
    """A seeded bot game through the server at `port`: its shots, what its creator heard, its record."""
    bots = subprocess.run([BOTS, "--url", f"ws://127.0.0.1:{port}", "--games", "1", "--matches", "1", "--think-ms",
                           "20", "--seconds", "120", "--transcript", "1"], capture_output=True, text=True, timeout=150)
    assert bots.returncode == 0, (bots.stdout, bots.stderr)
    # The codes differ, and the last line counts the shots timed at both players, which the timing decides.
    return re.sub(r"(?m)^game \w+ ", "game CODE ", bots.stdout.rsplit("shots ", 1)[0])


def same_games(redis):
    """A seeded game plays alike on one server with its folder and on three behind HAProxy."""
    folder = tempfile.mkdtemp(prefix="serve_cluster.")
    servers = []
    try:
        one = Serve(TOOL, free_port(), "--state-dir", os.path.join(folder, "games"), "--seed", "44")
        servers.append(one)
        alone = transcript(one.port)
        one.end()
        ports = [free_port() for _ in range(3)]
        servers = [Serve(TOOL, port, "--store", redis.url, "--proxy", "127.0.0.1", "--max-per-address", "1000",
                         "--seed", "44") for port in ports]
        front, haproxy = behind_haproxy(ports, folder)
        shared = transcript(front)
        assert shared == alone, "\n".join(difflib.unified_diff(alone.splitlines(), shared.splitlines(), lineterm=""))
        print(f"a seeded game ({len(alone.splitlines())} lines: shots, fired, rests and hashes, the record) "
              "played alike on one server and on three behind HAProxy")
        haproxy.terminate()
        haproxy.wait(timeout=10)
    finally:
        for s in servers:
            s.end()
        shutil.rmtree(folder, True)


def failover(redis):
    ports = [free_port() for _ in range(3)]
    servers = [Serve(TOOL, port, "--store", redis.url, "--proxy", "127.0.0.1", "--max-per-address", "1000")
               for port in ports]
    folder = tempfile.mkdtemp(prefix="serve_cluster.")
    try:
        front, haproxy = behind_haproxy(ports, folder)
        games = 12
        bots = start([BOTS, "--url", f"ws://127.0.0.1:{front}", "--games", str(games), "--matches", "1",
                      "--think-ms", "30", "--seconds", "150"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     text=True)
        wait("every game joined", lambda: sum(len(s.events("joined ")) for s in servers) >= games)
        created = [len(s.events("created ")) for s in servers]
        assert all(created), f"the games did not spread over the three servers: {created}"
        time.sleep(1)  # shots fly
        assert bots.poll() is None, bots.communicate()
        victim = max(servers, key=lambda s: s.health()["games"])
        name = victim.health()["server"]
        owners = redis("HGETALL", "diskbattle:owners")
        codes = [owners[k] for k in range(0, len(owners), 2) if owners[k + 1] == name]
        moves = {code: move_kept(redis, code) for code in codes}
        killed = time.monotonic()
        victim.process.kill()
        lapsed = wait("the lease to run out", lambda: redis("EXISTS", "diskbattle:alive:" + name) == 0 and
                      time.monotonic())
        survivors = [s for s in servers if s is not victim]

        def rejoined():
            times = [t for s in survivors for t, line in s.lines
                     if t > killed and any(line.startswith(f"joined {code} again") for code in codes)]
            return min(times) if times else None

        first_rejoin = wait("a player's rejoin", rejoined, 30)
        first_shot = wait("a shot after the failover", lambda: any(
            (move := move_kept(redis, code)) is not None and move > moves[code] or move is None for code in codes)
            and time.monotonic(), 30)
        out, err = bots.communicate(timeout=170)
        assert bots.returncode == 0, (out, err)
        records = re.findall(r"game (\w+) match 1\n(.*)\n(.*)\n", out)
        assert len(records) == games and len({code for code, _, _ in records}) == games, out
        lost = int(re.search(r"most connections lost by one player: (\d+)", out).group(1))
        assert lost <= 1, (out, err, [line for s in servers for _, line in s.lines + s.said if "left" in line or "serve:" in line])
        lines = [line for s in servers for line in s.end()]
        for code, _, _ in records:
            ended = [line for line in lines if line.startswith(f"ended {code} match 1: ")]
            assert len(ended) <= 1, ended
        print(f"games created on each server: {created}; the killed server owned {len(codes)}")
        print(f"failover: kill 0 ms, lease run out {1000 * (lapsed - killed):.0f} ms, first rejoin at its new owner "
              f"{1000 * (first_rejoin - killed):.0f} ms, first shot kept after {1000 * (first_shot - killed):.0f} ms")
        print(f"every game ended with one record on both sides; most connections lost by one player: {lost}; "
              f"{out.splitlines()[-1]}")
        haproxy.terminate()
        haproxy.wait(timeout=10)
    finally:
        for s in servers:
            s.end()
        shutil.rmtree(folder, True)


def one_port(redis):
    """Two servers on one port (the system spreading the connections): every game is reachable from either."""
    port = free_port()
    servers = [Serve(TOOL, port, "--reuse-port", "--store", redis.url, "--max-per-address", "1000") for _ in range(2)]
    try:
        games = [create(port) for _ in range(24)]
        created = [len(s.events("created ")) for s in servers]
        assert all(created), f"the system gave every connection to one server: {created}"
        for creator, code, _ in games:
            joiner, seated = join(port, code)
            assert seated["side"] == 1
            creator.until("rest")
            joiner.close()
            creator.close()
        print(f"two servers on one port: games created on each {created}, every one joined through the port")
    finally:
        for s in servers:
            s.end()


redis = Redis()
paused_owner(redis)
one_port(redis)
redis("FLUSHALL")
same_games(redis)
redis("FLUSHALL")
failover(redis)
redis.stop()
