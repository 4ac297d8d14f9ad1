// The page in network games through the room server: a game it creates that
// the tool's bot joins, across a restart of the server that the page rejoins by
// itself; two pages playing each other; what keeps a page out of a game; and a
// server gone for good, which the page gives up after a minute.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, openGame, screenPoint, serve, shown, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const cli = resolve(process.env.DISKBATTLE_CLI ?? join(root, 'build', 'cli', 'diskbattle-cli'));
const REJOINING = 'Connection lost; trying to rejoin\u2026';

let site;
let browser;
let room; // the room server: its port, state folder and process
before(async () => {
  assert.ok(existsSync(cli), `the room server is the command-line tool: ${cli} (DISKBATTLE_CLI names another)`);
  site = await serve();
  browser = await launch();
  const stateDir = mkdtempSync(join(tmpdir(), 'diskbattle-rooms-'));
  room = { port: await freePort(), stateDir, process: null, events: '' };
  await startRoom();
});
after(async () => {
  await browser?.close();
  await site?.close();
  await stopRoom();
  if (room) rmSync(room.stateDir, { recursive: true, force: true });
});

async function freePort() {
  const probe = createServer();
  await new Promise((done) => probe.listen(0, '127.0.0.1', done));
  const { port } = probe.address();
  await new Promise((done) => probe.close(done));
  return port;
}

// Starts `serve` on the room's port and state folder and waits until it takes connections.
async function startRoom() {
  // Every page and bot of these tests comes from one loopback address, which a real server's
  // limit of connections per address would soon refuse: the limits have tests of their own.
  const args = ['serve', '--port', String(room.port), '--bind', '127.0.0.1', '--state-dir', room.stateDir,
    '--max-per-address', '64'];
  room.process = spawn(cli, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  // One line a game event.
  room.process.stdout.on('data', (chunk) => (room.events += chunk));
  for (let tries = 0; ; ++tries) {
    const connected = await new Promise((done) => {
      const socket = createConnection(room.port, '127.0.0.1', () => done(true));
      socket.on('error', () => done(false));
      socket.on('connect', () => socket.end());
    });
    if (connected) return;
    assert.ok(tries < 100 && room.process.exitCode === null, 'the room server starts');
    await new Promise((done) => setTimeout(done, 50));
  }
}

// SIGTERM, as a service manager stops it: it keeps every game in its state folder.
async function stopRoom() {
  const child = room?.process;
  if (!child || child.exitCode !== null) return;
  child.kill('SIGTERM');
  await once(child, 'exit');
  assert.equal(child.exitCode, 0, 'the room server stops cleanly');
}

// The tool's bot, joining a game with its code.
function bot(code, level) {
  const args = ['play', '--join', `ws://127.0.0.1:${room.port}`, '--code', code, '--level', String(level)];
  const child = spawn(cli, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (chunk) => (child.output += chunk));
  child.stderr.on('data', (chunk) => (child.output += chunk));
  return child;
}

// A page with empty storage (for its first load) whose last messages are kept in order in `window.messages`.
async function freshPage(size = {}) {
  const page = await openGame(browser, site.url, {
    ...size,
    prepare: (page) =>
      page.addInitScript(() => {
        // Once for the tab: a reload keeps what the page itself stored.
        if (!sessionStorage.getItem('prepared')) localStorage.clear();
        sessionStorage.setItem('prepared', 'yes');
        addEventListener('DOMContentLoaded', () => {
          window.messages = [];
          const last = document.getElementById('Lastmessage1');
          new MutationObserver(() => {
            if (window.messages.at(-1) !== last.textContent) window.messages.push(last.textContent);
          }).observe(last, { childList: true, subtree: true });
        });
      }),
  });
  // Nothing may be thrown into the console; a connection refused is the browser's own report.
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error' && !/^WebSocket connection/.test(message.text())) page.errors.push(message.text());
  });
  return page;
}

// Through the menu's dialog: creates a game on the room server, or joins one with `code`.
async function joinThroughDialog(page, { code = null, comp = false, level = 0 } = {}) {
  await page.click('#JoinNetwork1');
  await page.fill('#JoinAddress', `ws://127.0.0.1:${room.port}`);
  await page.check(code === null ? '#JoinCreate' : '#JoinByCode');
  if (code !== null) await page.fill('#JoinCode', code);
  await page.setChecked('#JoinComp', comp);
  await page.fill('#JoinLevel', String(level));
  await page.click('#JoinOk');
  // It closes once the server has seated the page, or says in it why not.
  await page.waitForFunction(
    () => !document.getElementById('JoinDialog').open || !document.getElementById('JoinProblem').hidden,
  );
}

async function shownCode(page) {
  // A page the server kept out says why in the join dialog: that, not a time-out, is the failure.
  await page.waitForFunction(
    () => window.diskbattle.networkCode() !== '' || !document.getElementById('JoinProblem').hidden,
  );
  const problem = await page.evaluate(() => {
    const shown = document.getElementById('JoinProblem');
    return shown.hidden ? '' : shown.textContent;
  });
  assert.equal(problem, '', 'the join dialog says what kept the page out');
  await shown(page);
  return page.locator('#NetworkCodeText').textContent();
}

async function waitFor(condition, what, timeout = 10000) {
  for (const end = Date.now() + timeout; !condition(); ) {
    assert.ok(Date.now() < end, `waited in vain: ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

const position = (page) => page.evaluate(() => window.diskbattle.position());
const messages = (page) => page.evaluate(() => window.messages);

// Fails with the messages the page did say, which tell why the one awaited never came.
async function waitForMessage(page, pattern, timeout = 30000) {
  try {
    await page.waitForFunction((source) => window.messages.some((m) => new RegExp(source).test(m)), pattern.source, {
      timeout,
      polling: 50,
    });
  } catch (error) {
    const said = await page.evaluate(() => window.messages).catch(() => ['(the page is gone)']);
    throw new Error(`no message like ${pattern} within ${timeout} ms; the page said:\n${said.join('\n')}`, { cause: error });
  }
}

// A person's drag on the page: the first disk of `side` on the board, pulled back 40 px.
async function personShoots(page, side) {
  const { disks } = await position(page);
  const k = disks.findIndex((d, k) => d.alive && (k < 8 ? 0 : 1) === side);
  const [x, y] = [Math.round(Number(disks[k].x)), Math.round(Number(disks[k].y))];
  const from = await screenPoint(page, x, y);
  const to = await screenPoint(page, x, side === 0 ? y - 40 : y + 40);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

// Both pages at rest on the host's same resting position, with `turn` to move.
async function sameRest(pages, turn) {
  for (const page of pages) {
    await page.waitForFunction((t) => !window.diskbattle.moving() && window.diskbattle.position().turn === t, turn, {
      polling: 50,
      timeout: 20000,
    });
  }
  const [a, b] = await Promise.all(pages.map(position));
  assert.deepEqual(a, b);
  return a;
}

test('a game the page creates: a bot joins, the server restarts under them, the match goes into both histories', async () => {
  // The page's side is played by its computer at level 5, which ends a match soonest.
  const page = await freshPage();
  await joinThroughDialog(page, { comp: true, level: 5 });
  const code = await shownCode(page);
  assert.match(code, /^[a-z]{5}-[a-z]{5}$/);
  await waitForMessage(page, /^You have created a network game with the code [a-z]{5}-[a-z]{5}; it begins/);
  const opponent = bot(code, 1);
  const exited = once(opponent, 'exit');
  await waitForMessage(page, /^Comp has joined the game\. (Your turn|Turn of Comp 2 l:1)$/);

  // A few shots in, the server stops (keeping the game) and starts again.
  await page.waitForFunction((n) => window.diskbattle.position().disks.filter((d) => d.alive).length < n, 16, {
    timeout: 30000,
  });
  await stopRoom();
  await waitForMessage(page, new RegExp(`^${REJOINING}$`));
  await startRoom();
  await waitForMessage(page, /^Rejoined\. (Your turn|Turn of Comp 2 l:1)$/, 20000);
  assert.ok(await page.evaluate(() => window.diskbattle.inNetworkGame()));

  // The bot leaves after its match, having printed the record: the page's history holds the same two lines.
  const [exitCode] = await exited;
  assert.equal(exitCode, 0, opponent.output);
  // It left at its match's end: the page says who left and what the game waits for, not only that the match is over.
  await waitForMessage(page, /Comp left; the game waits for them to come back, or for a player with the code [a-z]{5}-[a-z]{5} if they gave their seat up$/);
  const record = opponent.output.match(/^.* \| Comp 1 l:5 \/ Comp 2 l:1 \| The beginner: .*\r?\nThe WINNER: .*$/m);
  assert.ok(record, opponent.output);
  await page.waitForFunction(() => localStorage.getItem('history.txt'), null, { polling: 100, timeout: 10000 });
  const history = await page.evaluate(() => localStorage.getItem('history.txt'));
  assert.equal(history, record[0].replace(/\r?\n/, '\r\n') + '\r\n');
  // Its own rests, in its double, were compared with the server's and the server's taken: never a fault.
  const rests = await page.evaluate(() => window.diskbattle.networkRests());
  assert.ok(rests.compared > 20, JSON.stringify(rests));
  const said = await messages(page);
  assert.ok(said.some((m) => / have wone last batle!/.test(m)), said.join('\n'));
  assert.ok(said.some((m) => /^Match 1 is over: The WINNER: Comp [12] l:[15]/.test(m)), said.join('\n'));
  assert.ok(!said.some((m) => /has ended|could not|not taken/i.test(m)), said.join('\n'));
  // The bot joined once: coming back after the restart is not a first join.
  assert.equal(said.filter((m) => /^Comp has joined the game\./.test(m)).length, 1, said.join('\n'));

  // Leaving says goodbye, and the page plays on its own.
  await page.click('#LeaveNetwork1');
  assert.equal(await page.evaluate(() => window.diskbattle.lastMessage()), 'You have left the network game');
  assert.equal(await page.evaluate(() => window.diskbattle.inNetworkGame()), false);
  // The page shows what changed in its next animation frame.
  await page.locator('#NetworkCode').waitFor({ state: 'hidden', timeout: 5000 });
  const normalCode = code.replace('-', '');
  await waitFor(() => new RegExp(`^left ${normalCode}: .*chose to leave$`, 'm').test(room.events), room.events);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('two pages play each other through the server: a shot on one shows on the other, resting alike, and one that leaves is missed', async () => {
  const [creator, joiner] = [await freshPage(), await freshPage({ width: 390, height: 844 })];
  await joinThroughDialog(creator);
  const code = await shownCode(creator);
  await joinThroughDialog(joiner, { code: code.toUpperCase().replace('-', ' ') });
  await waitForMessage(joiner, /^You have joined the game of Player1\. (Your turn|Turn of Player1)$/);
  await waitForMessage(creator, /^Player2 has joined the game\. (Your turn|Turn of Player2)$/);
  const pages = [creator, joiner];
  const opening = await sameRest(pages, (await position(creator)).turn);

  // Each side shoots once, by a drag on its own page; the other page's board follows.
  let rest = opening;
  for (let shot = 0; shot < 2; ++shot) {
    const turn = rest.turn;
    // Only the player whose turn it is can shoot: a drag on the other page fires nothing.
    await personShoots(pages[1 - turn], 1 - turn);
    await new Promise((done) => setTimeout(done, 300));
    for (const page of pages) assert.deepEqual(await position(page), rest);
    await personShoots(pages[turn], turn);
    rest = await sameRest(pages, 1 - turn);
    assert.notDeepEqual(rest.disks, opening.disks);
  }
  // A pause or the options open on one page are told on the other, and so is going on.
  for (const [page, other, name, open, close, told] of [
    [creator, joiner, 'Player1', '#Pause1', '#Pause1', 'has paused the game'],
    [joiner, creator, 'Player2', '#Showoptions1', '#BtnClose1', 'has opened the options'],
  ]) {
    await page.click(open);
    await waitForMessage(other, new RegExp(`^${name} ${told}$`));
    await page.click(close);
    await waitForMessage(other, new RegExp(`^${name} plays on$`));
  }
  // The joiner leaves: the creator is told that the game waits for it.
  await joiner.click('#LeaveNetwork1');
  await waitForMessage(creator, /^Player2 left; the game waits for them to come back, or for a player with the code [a-z]{5}-[a-z]{5} if they gave their seat up$/);
  for (const page of pages) {
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test("a seat is its player's: a stranger with the code is kept out, and the seat's secret takes it back from a new page", async () => {
  const [creator, joiner] = [await freshPage(), await freshPage()];
  await joinThroughDialog(creator);
  const code = await shownCode(creator);
  await joinThroughDialog(joiner, { code });
  await waitForMessage(creator, /^Player2 has joined the game\./);
  const seat = await joiner.evaluate(() => window.diskbattle.networkSeat());
  assert.equal(seat.side, 1);
  assert.match(seat.secret, /^[0-9a-f]{32}$/);
  assert.notEqual((await creator.evaluate(() => window.diskbattle.networkSeat())).secret, seat.secret);
  assert.ok(!(await messages(joiner)).some((m) => m.includes(seat.secret)), 'the secret is never shown');
  // The joiner's page goes away, as in a reload; the creator hears of it.
  await joiner.close();
  await waitForMessage(creator, /^Player2 left; the game waits for them to come back, or for a player with the code/);

  const stranger = await freshPage();
  await joinThroughDialog(stranger, { code });
  await stranger.waitForFunction(() => !window.diskbattle.inNetworkGame(), null, { polling: 50, timeout: 10000 });
  assert.match(await stranger.evaluate(() => window.diskbattle.lastMessage()), /that side is taken/);
  // Said in the dialog, as what happened: nobody closed or ended the game.
  assert.match(
    await stranger.locator('#JoinProblem').textContent(),
    /^The network game could not start: the host did not let you in: that side is taken$/,
  );
  await stranger.close();

  const back = await freshPage();
  const address = `ws://127.0.0.1:${room.port}`;
  await back.evaluate(({ address, seat }) => window.diskbattle.rejoinNetworkGame({ address, ...seat, name: 'Player2' }), {
    address,
    seat,
  });
  await waitForMessage(back, /^Rejoined\. (Your turn|Turn of Player1)$/);
  await waitForMessage(creator, /^Player2 has joined the game again\.|^Player2 has joined the game\./);
  assert.equal((await back.evaluate(() => window.diskbattle.networkSeat())).secret, seat.secret);
  for (const page of [creator, back]) {
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('what keeps a page out of a game is said in its texts, and it goes on playing on its own', async () => {
  const page = await freshPage({ width: 390, height: 844 });
  const cases = [
    // address, code, the dialog's answer (it stays open) or the last message once the game is given up
    {
      address: 'abcde-fghjk',
      code: 'abcde-fghjk',
      dialog: "That is not an address to join: type HOST:PORT, ws://HOST:PORT or a game's link",
    },
    { address: 'ROOM', code: 'abc', dialog: 'That is not a join code: it has ten letters, like abcde-fghjk' },
    { address: 'ROOM', code: 'abcde-fghjk', message: /^The host did not let you in: wrong code$/ },
    {
      address: 'ws://127.0.0.1:NOBODY',
      code: 'abcde-fghjk',
      message: /^The network game could not start: nothing answers at ws:\/\/127\.0\.0\.1:\d+\/$/,
    },
  ];
  const nobody = await freePort();
  for (const c of cases) {
    const address = c.address.replace('ROOM', `ws://127.0.0.1:${room.port}`).replace('NOBODY', String(nobody));
    if ((await page.locator('#JoinDialog').getAttribute('open')) === null) await page.click('#JoinNetwork1');
    await page.fill('#JoinAddress', address);
    await page.check('#JoinByCode');
    await page.fill('#JoinCode', c.code);
    await page.click('#JoinOk');
    if (c.dialog) {
      assert.equal(await page.locator('#JoinProblem').textContent(), c.dialog);
      assert.notEqual(await page.locator('#JoinDialog').getAttribute('open'), null);
      assert.equal(await page.evaluate(() => window.diskbattle.inNetworkGame()), false);
    } else {
      // What the server or the network answered is said in the dialog, which stays open, and in the last message.
      await page.waitForFunction(() => !document.getElementById('JoinProblem').hidden, null, { polling: 50 });
      assert.match(await page.locator('#JoinProblem').textContent(), c.message);
      assert.notEqual(await page.locator('#JoinDialog').getAttribute('open'), null);
      assert.equal(await page.evaluate(() => window.diskbattle.inNetworkGame()), false);
      assert.match(await page.evaluate(() => window.diskbattle.lastMessage()), c.message);
    }
  }
  await page.keyboard.press('Escape');
  // Back in a game of its own: a person's shot moves the disks at once.
  await waitForRest(page);
  const { turn } = await position(page);
  await personShoots(page, turn);
  assert.equal(await page.evaluate(() => window.diskbattle.moving()), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The game of `code` as the server keeps it in its state folder: its idle time, a blank, the game.
function keptGame(code) {
  const line = readFileSync(join(room.stateDir, `${code}.game`), 'utf8');
  return JSON.parse(line.slice(line.indexOf(' ') + 1));
}

test("a game the page creates has the panel's random factor and switch, and a page that joins brings its computer", async () => {
  const creator = await freshPage();
  await creator.click('#Showoptions1');
  await creator.$eval('#TBRnd1', (input) => {
    input.value = '3';
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await creator.setChecked('#CheckBox3', true);
  await creator.click('#BtnClose1');
  await joinThroughDialog(creator);
  const code = (await shownCode(creator)).replace('-', '');
  const joiner = await freshPage();
  await joinThroughDialog(joiner, { code, comp: true, level: 3 });
  await waitFor(() => new RegExp(`^joined ${code}: `, 'm').test(room.events), room.events);
  const game = keptGame(code);
  assert.deepEqual(
    { rnd: game.rnd, rndcomponly: game.rndcomponly, comp: game.comp, level: game.level },
    { rnd: 3, rndcomponly: true, comp: [false, true], level: [0, 3] },
  );
  await creator.close();
  await joiner.close();
});

test('a server gone for good: the page tries to rejoin for a minute, says it could not, and plays on its own', async () => {
  // The page's clock runs fast: a minute of attempts every 2 s.
  const page = await openGame(browser, site.url, {
    prepare: async (page) => {
      await page.clock.install();
      await page.addInitScript(() => localStorage.clear());
    },
  });
  const lastMessage = () => page.evaluate(() => window.diskbattle.lastMessage());
  const runUntil = async (condition, ms, what) => {
    for (let k = 0; k < 200 && !(await condition()); ++k) {
      await page.clock.runFor(ms);
      await new Promise((done) => setTimeout(done, 20)); // for the sockets' real events
    }
    assert.ok(await condition(), what);
  };
  await joinThroughDialog(page);
  await runUntil(async () => (await lastMessage()).startsWith('You have created'), 100, 'the game is created');
  await stopRoom();
  try {
    await runUntil(async () => (await lastMessage()) === REJOINING, 100, 'the page says it rejoins');
    await page.clock.runFor(50000);
    assert.equal(await lastMessage(), REJOINING);
    assert.ok(await page.evaluate(() => window.diskbattle.inNetworkGame()));
    await runUntil(async () => !(await page.evaluate(() => window.diskbattle.inNetworkGame())), 2000, 'it gives up');
    assert.match(await lastMessage(), /^Could not rejoin: .+\.$/);
    assert.equal(await page.locator('#JoinNetwork1').isDisabled(), false);
  } finally {
    await startRoom();
  }
  await page.close();
});

test('a reload puts the page back in its seat of the network game', async () => {
  const page = await freshPage();
  await joinThroughDialog(page);
  const code = await shownCode(page);
  const opponent = bot(code, 1);
  try {
    await waitForMessage(page, /^Comp has joined the game\./);
    const seat = await page.evaluate(() => window.diskbattle.networkSeat());
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await waitForMessage(page, /^Rejoined\. (Your turn|Turn of Comp 2 l:1)$/, 20000);
    assert.equal(await page.evaluate(() => window.diskbattle.inNetworkGame()), true);
    assert.equal(await shownCode(page), code);
    assert.deepEqual(await page.evaluate(() => window.diskbattle.networkSeat()), seat);
    // Leaving gives the seat up: the next reload plays on its own.
    await page.click('#LeaveNetwork1');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.evaluate(() => window.diskbattle.inNetworkGame()), false);
    // A static host answers the page's look for its own room server (./ws) with 404, which the browser reports.
    assert.deepEqual(
      page.errors.filter((error) => !/status of 404/.test(error)),
      [],
    );
  } finally {
    opponent.kill();
    await page.close();
  }
});
