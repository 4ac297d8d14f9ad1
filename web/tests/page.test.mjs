// The page in a real browser: shots by mouse and by touch, the computer's
// reply, the player's texts in storage, take back and watch again, the
// history's download, and a phone's screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { drag, launch, openGame, screenPoint, serve, shown, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const opening = JSON.parse(readFileSync(join(root, 'tests', 'cli_opening.json'), 'utf8'));
// The desktop's command-line tool plays a shot by the same rules; the page must agree with it.
const cli = resolve(process.env.DISKBATTLE_CLI ?? join(root, 'build', 'cli', 'diskbattle-cli'));
const scratch = mkdtempSync(join(tmpdir(), 'diskbattle-page-'));

function desktop(args, position) {
  const file = join(scratch, 'position.json');
  writeFileSync(file, JSON.stringify(position));
  return JSON.parse(execFileSync(cli, [args[0], file, ...args.slice(1)], { encoding: 'utf8' }));
}

// Every disk of `page` within 1e-6 px of the desktop's, and the same disks on the board.
function assertSameRest(page, desk) {
  assert.equal(page.disks.length, desk.disks.length);
  page.disks.forEach((disk, k) => {
    const other = desk.disks[k];
    assert.equal(disk.alive, other.alive, `disk ${k + 1} on the board`);
    if (!disk.alive) return;
    for (const axis of ['x', 'y']) {
      const gap = Math.abs(Number(disk[axis]) - Number(other[axis]));
      assert.ok(gap <= 1e-6, `disk ${k + 1} ${axis}: page ${disk[axis]}, desktop ${other[axis]}`);
    }
  });
}

// The colour the board shows at the centre of picture pixel (x, y), as "#rrggbb".
async function boardColor(page, x, y) {
  await shown(page);
  return page.evaluate(
    ([x, y]) => {
      const canvas = document.getElementById('Image1');
      const scale = canvas.width / 461;
      const [r, g, b] = canvas
        .getContext('2d')
        .getImageData(Math.floor((x + 0.5) * scale), Math.floor((y + 0.5) * scale), 1, 1).data;
      return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
    },
    [x, y],
  );
}

const boardImage = async (page) => {
  await shown(page);
  return page.evaluate(() => document.getElementById('Image1').toDataURL());
};
const position = (page) => page.evaluate(() => window.diskbattle.position());

// Puts the opening on the board, side 1 to move, once the first battle has started.
async function openingOnBoard(page) {
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
}

// Disk 12 (210, 370) shot up the board from a release point below it: it meets disk 4.
const SHOT = { disk: 12, from: [210, 370], release: [214, 421] };

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A page that starts with `settings` in storage (or none) and no history.
function freshPage(options = {}, settings = null) {
  const prepare = (page) =>
    page.addInitScript((text) => {
      // Once for the tab: a reload keeps what the page itself stored.
      if (sessionStorage.getItem('prepared')) return;
      sessionStorage.setItem('prepared', 'yes');
      localStorage.clear();
      if (text !== null) localStorage.setItem('tarvik.cfg', text);
    }, settings);
  return openGame(browser, server.url, { ...options, prepare });
}

test('a mouse drag shoots, and the disks rest where the match and the desktop say', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  await drag(page, SHOT.from, SHOT.release);
  await waitForRest(page);
  const rest = await position(page);
  assert.equal(rest.turn, 0, 'the turn has passed');
  if (existsSync(cli)) {
    assertSameRest(rest, desktop(['simulate', '--shot', String(SHOT.disk), ...SHOT.release.map(String)], opening));
  }
  // The board shows the disks where the match has them, and the shot disk's square empty.
  for (const disk of rest.disks.filter((d) => d.alive)) {
    const color = await boardColor(page, Math.round(Number(disk.x)), Math.round(Number(disk.y)));
    assert.ok(color === '#ff0000' || color === '#0000ff', `a disk shows at (${disk.x}, ${disk.y}): ${color}`);
  }
  assert.notEqual(await boardColor(page, ...SHOT.from), '#0000ff');
  await page.close();
});

test('a position from outside is checked whole before it reaches the match', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  const before = await position(page);
  for (const bad of ['{"turn": 7}', 'not json', '{}', JSON.stringify({ ...opening, disks: opening.disks.slice(1) })]) {
    const answer = await page.evaluate((text) => {
      try {
        window.diskbattle.setPosition(text);
        return 'taken';
      } catch (error) {
        return error.message;
      }
    }, bad);
    assert.match(answer, /^position: /, bad);
  }
  assert.deepEqual(await position(page), before);
  await page.close();
});

test('a position put on the board brings its battle losses: its side shown with one disk left loses it and the battle', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  // Side 1 down to disk 16 near the bottom edge; disk 8 of side 0 just above it, to move.
  const put = structuredClone(opening);
  put.turn = 0;
  put.disks.slice(8, 15).forEach((disk) => (disk.alive = false));
  Object.assign(put.disks[7], { x: '370', y: '300' });
  Object.assign(put.disks[15], { x: '370', y: '380' });
  const release = [370, 200];
  if (existsSync(cli)) {
    const shot = desktop(['simulate', '--shot', '8', ...release.map(String)], put);
    assert.deepEqual(shot.lost, [0, 1], 'the shot knocks disk 16 off the board');
  }
  await page.evaluate((json) => window.diskbattle.setPosition(json), put);
  await drag(page, [370, 300], release);
  await waitForRest(page);
  // The battle is over: the next one stands set up, side 0's line a row forward.
  const next = await position(page);
  assert.deepEqual(
    next.disks.map((disk) => [disk.alive, Number(disk.y)]),
    next.disks.map((_, k) => [true, k < 8 ? 130 : 370]),
  );
  assert.match(await page.evaluate(() => window.diskbattle.lastMessage()), /have wone last batle!/);
  await page.close();
});

test('a touch drag shoots like the mouse', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  await page.evaluate(() => {
    window.pointerKinds = new Set();
    document.getElementById('Image1').addEventListener('pointerdown', (e) => window.pointerKinds.add(e.pointerType));
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const a = await screenPoint(page, ...SHOT.from);
  const b = await screenPoint(page, ...SHOT.release);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [a] });
  for (let k = 1; k <= 4; ++k) {
    const p = { x: a.x + ((b.x - a.x) * k) / 4, y: a.y + ((b.y - a.y) * k) / 4 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitForRest(page);
  assert.deepEqual(await page.evaluate(() => [...window.pointerKinds]), ['touch']);
  const rest = await position(page);
  assert.equal(rest.turn, 0, 'the turn has passed');
  if (existsSync(cli)) {
    assertSameRest(rest, desktop(['simulate', '--shot', String(SHOT.disk), ...SHOT.release.map(String)], opening));
  }
  await page.close();
});

// Sets the options panel's controls and closes it.
async function setOptions(page, values) {
  await page.click('#Showoptions1');
  for (const [id, value] of Object.entries(values)) {
    if (typeof value === 'boolean') await page.setChecked(`#${id}`, value);
    else if (id.startsWith('Edit')) await page.fill(`#${id}`, value);
    else {
      await page.$eval(
        `#${id}`,
        (input, v) => {
          input.value = v;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        },
        value,
      );
    }
  }
  await page.click('#BtnClose1');
}

test('the computer replies at level 5 while frames keep coming', async () => {
  const page = await freshPage();
  // Side 1 at level 5; without a random first turn side 1 shoots first.
  await setOptions(page, { CheckBox2: true, TrackBar2: '5', CheckBox4: false });
  // The reply is held back, so that the computer thinks for as long as the test looks, on any machine.
  await page.evaluate(() => window.diskbattle.holdSearch(true));
  await page.click('#New1');
  // The position the computer thinks about, read in the same moment.
  const thought = await page.waitForFunction(() => window.diskbattle.thinking() && window.diskbattle.position(), null, {
    polling: 'raf',
  });
  const before = await thought.jsonValue();
  assert.equal(before.turn, 1);
  // Every animation frame the browser gives draws the page while the computer thinks.
  const drawn = await page.evaluate(async () => {
    const counted = window.diskbattle.frames();
    for (let k = 0; k < 3; k++) await new Promise(requestAnimationFrame);
    return { thinking: window.diskbattle.thinking(), drawn: window.diskbattle.frames() - counted };
  });
  assert.deepEqual(drawn, { thinking: true, drawn: 3 }, 'the page drew each frame while the computer thought');
  await page.evaluate(() => window.diskbattle.holdSearch(false));
  await page.waitForFunction(() => !window.diskbattle.thinking(), null, { timeout: 30000, polling: 'raf' });
  await waitForRest(page);
  const rest = await position(page);
  assert.equal(rest.turn, 0, 'the computer has shot and the turn has passed');
  if (existsSync(cli)) {
    // The desktop's level 5 chooses the same shot, and it ends where the page's did.
    const shot = desktop(['shot', '--level', '5'], before);
    assertSameRest(rest, desktop(['simulate', '--shot', String(shot.disk), String(shot.x), String(shot.y)], before));
  }
  await page.close();
});

test('the options survive a reload, kept as the settings file text', async () => {
  const page = await freshPage();
  await setOptions(page, { TBRnd1: '3', CheckBox3: true, Edit1: ' Ann/Lee ', TrackBar1: '-2' });
  const text = await page.evaluate(() => localStorage.getItem('tarvik.cfg'));
  assert.match(text, /^3 Random\r\n1 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n-2 CompType1\r\nAnnLee\r\n/);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.click('#Showoptions1');
  assert.equal(await page.inputValue('#TBRnd1'), '3');
  assert.equal(await page.isChecked('#CheckBox3'), true);
  assert.equal(await page.inputValue('#TrackBar1'), '-2');
  assert.equal(await page.inputValue('#Edit1'), 'AnnLee');
  await page.close();
});

test('damaged, empty or refused storage still gives a game that plays', async (t) => {
  const cases = [
    { name: 'damaged', text: '\u0000\u00ff garbage\r\nnot a number\r\n' },
    { name: 'empty', text: '' },
    { name: 'half a file', text: '5 Random\r\n1 Rnd for comp\r\n' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await freshPage({}, c.text);
      await openingOnBoard(page);
      await drag(page, SHOT.from, SHOT.release);
      await waitForRest(page);
      assert.equal((await position(page)).turn, 0);
      await page.click('#Showoptions1');
      assert.equal(await page.inputValue('#TBRnd1'), c.name === 'half a file' ? '5' : '0');
      assert.equal(await page.inputValue('#Edit2'), 'Player2');
      await page.close();
    });
  }
  await t.test('refused', async () => {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() {
          throw new DOMException('The storage is off', 'SecurityError');
        },
      });
    });
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.isVisible('#StorageNotice'), true);
    await openingOnBoard(page);
    await drag(page, SHOT.from, SHOT.release);
    await waitForRest(page);
    assert.equal((await position(page)).turn, 0);
    await page.close();
  });
});

test('take back and watch again put the board back as it was', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  const start = await position(page);
  const startImage = await boardImage(page);
  await drag(page, SHOT.from, SHOT.release);
  await waitForRest(page);
  const rest = await position(page);
  const restImage = await boardImage(page);
  assert.notDeepEqual(rest, start);

  await page.click('#WatchAgain1');
  await page.waitForFunction(() => window.diskbattle.moving(), null, { polling: 'raf' });
  const during = await position(page);
  assert.notDeepEqual(during, rest, 'the replay moves the disks');
  await waitForRest(page);
  assert.deepEqual(await position(page), rest);
  assert.equal(await boardImage(page), restImage);

  await page.click('#TakeBack1');
  assert.deepEqual(await position(page), start);
  assert.equal(await boardImage(page), startImage);
  await shown(page);
  assert.equal(await page.isDisabled('#TakeBack1'), true);
  await page.close();
});

test('a finished match goes into the history, which downloads as history.txt', async () => {
  // Two computers at level -1 play a match by themselves, on a clock run fast.
  const page = await openGame(browser, server.url, {
    prepare: async (page) => {
      await page.clock.install();
      await page.addInitScript(() => localStorage.clear());
    },
  });
  await setOptions(page, { CheckBox1: true, TrackBar1: '-1', CheckBox2: true, TrackBar2: '-1', Edit1: 'Ann' });
  await page.click('#New1');
  for (let k = 0; k < 600 && !(await page.evaluate(() => localStorage.getItem('history.txt'))); ++k) {
    await page.clock.runFor(2000);
  }
  const history = await page.evaluate(() => localStorage.getItem('history.txt'));
  assert.match(
    history,
    /^[^|\r\n]+ \| [^|\r\n]+ \| Comp 1 l:-1 \/ Comp 2 l:-1 \| The beginner: Comp [12] l:-1\r\nThe WINNER: Comp [12] l:-1\r\n/,
  );
  await page.click('#Showoptions1');
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#SaveHistory1')]);
  assert.equal(file.suggestedFilename(), 'history.txt');
  assert.equal(readFileSync(await file.path(), 'latin1'), history);
  await page.close();
});

test('once loaded, the page plays without a network', async () => {
  const page = await freshPage();
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done));
    }
  });
  await browser.setOffline(true);
  const requests = server.served.requests;
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(server.served.requests, requests, 'nothing was asked of the server');
    await openingOnBoard(page);
    await drag(page, SHOT.from, SHOT.release);
    await waitForRest(page);
    assert.equal((await position(page)).turn, 0);
  } finally {
    await browser.setOffline(false);
  }
  await page.close();
});

test('a phone held upright shows the whole board and the turn panel, and reaches the options', async () => {
  const page = await freshPage({ width: 390, height: 844 });
  const inView = async (selector) => {
    const box = await page.locator(selector).boundingBox();
    return box.x >= 0 && box.y >= 0 && box.x + box.width <= 390 && box.y + box.height <= 844;
  };
  for (const [selector, what] of [
    ['#Image1', 'the board'],
    ['#Panel1', 'the turn panel'],
    ['#ProgressBar1', 'the bar'],
    ['#New1', 'the commands'],
    ['#Lastmessage1', 'the last message'],
  ]) {
    assert.ok(await inView(selector), what);
  }
  const board = await page.locator('#Image1').boundingBox();
  assert.ok(board.width >= 380, `the board spans the width: ${board.width}`);
  // The turn panel and the bar under the board, the commands under them.
  const panel = await page.locator('#Panel1').boundingBox();
  const bar = await page.locator('#ProgressBar1').boundingBox();
  assert.ok(panel.y >= board.y + board.height && bar.y >= board.y + board.height, 'the panel and the bar under the board');
  assert.ok(bar.width > panel.width, 'the bar lies across');
  assert.ok((await page.locator('#New1').boundingBox()).y >= panel.y + panel.height, 'the commands under them');
  assert.deepEqual(
    await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]),
    [390, 844],
  );
  // Drawn in the screen's own pixels.
  assert.equal(
    await page.evaluate(() => {
      const c = document.getElementById('Image1');
      return c.width === Math.round(c.getBoundingClientRect().width * devicePixelRatio);
    }),
    true,
  );
  await page.click('#Showoptions1');
  await page.locator('#BtnClose1').scrollIntoViewIfNeeded();
  assert.ok(await inView('#BtnClose1'), 'the options close');
  await page.close();
});

test('a double click saves the board picture as board.png, at the picture\'s own size', async () => {
  const page = await freshPage();
  await openingOnBoard(page);
  const table = await screenPoint(page, 20, 20);
  const [file] = await Promise.all([page.waitForEvent('download'), page.mouse.dblclick(table.x, table.y)]);
  assert.equal(file.suggestedFilename(), 'board.png');
  const png = readFileSync(await file.path());
  // What the browser reads back from the file: its size and the colours at a disk and off it.
  const picture = await page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const hex = (x, y) =>
      '#' + [...context.getImageData(x, y, 1, 1).data.slice(0, 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
    return { width: image.width, height: image.height, disk: hex(210, 370), table: hex(20, 20) };
  }, png.toString('base64'));
  assert.deepEqual(picture, { width: 461, height: 461, disk: '#0000ff', table: await boardColor(page, 20, 20) });
  await page.close();
});
