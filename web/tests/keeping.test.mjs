// What the page keeps in the browser: the local match exactly as it stood,
// with the shots to take back and watch again, after a reload or in a new
// tab, each tab its own; a full storage says what it could not keep, and a
// tab never writes its older options over another's;
// a settings file that is not one says so, and names keep their letters.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { drag, launch, openGame, screenPoint, serve, shown, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const opening = JSON.parse(readFileSync(join(root, 'tests', 'cli_opening.json'), 'utf8'));
const scratch = mkdtempSync(join(tmpdir(), 'diskbattle-keeping-'));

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

// A page on an empty storage but for `settings`, the first time this tab opens it.
function freshPage(settings = null, options = {}) {
  const prepare = (page) =>
    page.addInitScript((text) => {
      if (sessionStorage.getItem('prepared')) return;
      sessionStorage.setItem('prepared', 'yes');
      localStorage.clear();
      if (text !== null) localStorage.setItem('tarvik.cfg', text);
    }, settings);
  return openGame(browser, server.url, { ...options, prepare });
}

// Side 1 shoots disk 12 up the board, released at (x, y).
async function shoot(page, [x, y]) {
  const a = await screenPoint(page, 210, 370);
  const b = await screenPoint(page, x, y);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
  await waitForRest(page);
}

const state = (page) =>
  page.evaluate(() => ({ hash: window.diskbattle.stateHash(), position: window.diskbattle.position() }));

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await waitForRest(page);
}

// Bends every shot by the random factor: what follows a reload draws on the generator.
const BENT = '8 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nAnn\r\n0 Comp2\r\n0 CompType2\r\nBob\r\n';

test('a reload puts the local match back exactly, its generator with it', async () => {
  const page = await freshPage(BENT);
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
  await shoot(page, [214, 421]);
  const before = await state(page);
  const kept = await page.evaluate(() => localStorage.getItem('match'));
  assert.ok(kept, 'the match is kept at its rest');
  console.log(`state hash before the reload: ${before.hash}`);

  await reload(page);
  const after = await state(page);
  console.log(`state hash after the reload: ${after.hash}`);
  assert.deepEqual(after, before);
  // The same shot from here draws the same deviation as it would have without the reload.
  await page.evaluate((json) => window.diskbattle.setPosition({ ...json, turn: 1 }), after.position);
  const unbent = await page.evaluate(() => localStorage.getItem('match'));
  await shoot(page, [205, 425]);
  const shotAfterReload = await state(page);
  await page.evaluate((text) => localStorage.setItem('match', text), unbent);
  await reload(page);
  await shoot(page, [205, 425]);
  assert.deepEqual(await state(page), shotAfterReload);

  // A closed tab and a new one: the same.
  const second = await browser.newPage();
  await page.close();
  await second.goto(server.url);
  await second.waitForSelector('body[data-ready="true"]');
  await waitForRest(second);
  assert.deepEqual(await state(second), shotAfterReload);
  await second.close();
});

// The disk at board pixel `from` shot by a release at `release`.
async function shootFrom(page, from, release) {
  await drag(page, from, release);
  await waitForRest(page);
}

// Watches the last shot again: the sounds it made, and the match it leaves.
async function watchAgain(page) {
  const heard = (await page.evaluate(() => window.diskbattle.sounds())).length;
  await page.click('#WatchAgain1');
  await waitForRest(page);
  return { sounds: (await page.evaluate(() => window.diskbattle.sounds())).slice(heard), after: await state(page) };
}

test('take back and watch again go on over a reload as without one', async (t) => {
  const page = await freshPage(BENT);
  t.after(() => page.close());
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
  const start = await state(page);
  await shootFrom(page, [210, 370], [214, 421]);
  const beforeLast = await state(page);
  await shootFrom(page, [370, 90], [371, 20]);
  const last = await state(page);
  const watched = await watchAgain(page);
  assert.deepEqual(watched.after, last, 'a replay leaves the match as it stood');
  assert.ok(watched.sounds.length > 0, 'the last shot strikes a disk');

  await reload(page);
  assert.deepEqual(await state(page), last);
  await shown(page);
  assert.equal(await page.isDisabled('#WatchAgain1'), false);
  assert.deepEqual(await watchAgain(page), watched, 'the same shot watched again');
  await page.click('#TakeBack1');
  const takenBack = await state(page);
  console.log(`state hash before the last shot: ${beforeLast.hash}; taken back after a reload: ${takenBack.hash}`);
  assert.deepEqual(takenBack, beforeLast);

  // What was taken back stays taken back, and the shot before it can be taken back still.
  await reload(page);
  assert.deepEqual(await state(page), beforeLast);
  await page.click('#TakeBack1');
  assert.deepEqual(await state(page), start);
  await shown(page);
  assert.equal(await page.isDisabled('#TakeBack1'), true);

  // A match kept by a page from before the shots were kept comes back without them.
  await shootFrom(page, [210, 370], [214, 421]);
  const kept = await page.evaluate(() => localStorage.getItem('match'));
  assert.match(kept, /^match2:[0-9a-f]+\.[0-9a-f]+$/);
  await page.evaluate((text) => localStorage.setItem('match', text), 'match1:' + kept.slice(7, kept.indexOf('.')));
  await reload(page);
  assert.deepEqual(await state(page), beforeLast);
  await shown(page);
  assert.equal(await page.isDisabled('#TakeBack1'), true);
  assert.equal(await page.isDisabled('#WatchAgain1'), true);
});

test('a kept match that does not read is dropped, and a new match begins', async () => {
  const page = await freshPage();
  await waitForRest(page);
  const fresh = await state(page);
  for (const bad of ['match1:00ff', 'not a match', 'match1:' + 'ff'.repeat(2000), 'match2:' + 'ff'.repeat(2000)]) {
    await page.evaluate((text) => localStorage.setItem('match', text), bad);
    await reload(page);
    assert.deepEqual((await state(page)).position.disks, fresh.position.disks, bad.slice(0, 20));
  }
  await page.close();
});

// A tab opened on the page, the first time in this tab; `slot`, the slot's name its session already holds, as in a duplicated tab.
async function newTab(slot = null) {
  const page = await browser.newPage();
  if (slot !== null) await page.addInitScript((name) => sessionStorage.setItem('diskbattle-slot', name), slot);
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]');
  await waitForRest(page);
  return page;
}

test('two tabs each keep their own match over a reload, and neither writes older options over the other\'s', async () => {
  const tabs = [];
  try {
    const first = await freshPage(BENT);
    tabs.push(first);
    await waitForRest(first);
    await first.evaluate((json) => window.diskbattle.setPosition(json), opening);
    await shootFrom(first, [210, 370], [214, 421]);
    const firstMatch = await state(first);

    const second = await newTab();
    tabs.push(second);
    assert.notDeepEqual(await state(second), firstMatch, 'a tab beside the first starts a match of its own');
    await second.evaluate((json) => window.diskbattle.setPosition(json), opening);
    await shootFrom(second, [130, 370], [127, 425]);
    const secondMatch = await state(second);
    assert.notDeepEqual(secondMatch, firstMatch);

    // The first tab reloads while the second is open, then the second: each has its own match back.
    await reload(first);
    assert.deepEqual(await state(first), firstMatch);
    await reload(second);
    assert.deepEqual(await state(second), secondMatch);
    for (const tab of [first, second]) {
      await shown(tab);
      assert.equal(await tab.isHidden('#StorageNotice'), true, 'all is kept');
      assert.equal(await tab.isDisabled('#TakeBack1'), false);
    }

    // The first tab names its player Zed; the second, opened with Player1, closes after it.
    await first.click('#Showoptions1');
    await first.fill('#Edit1', 'Zed');
    await first.click('#BtnClose1');
    await second.waitForFunction(() => window.diskbattle.position() && true);
    await second.close({ runBeforeUnload: true });
    assert.match(await first.evaluate(() => localStorage.getItem('tarvik.cfg')), /\r\nZed\r\n/);

    // With both closed, a new tab takes the match kept last; a tab beside it, with the
    // first one's slot in its session as a duplicated tab has, the other.
    await first.close({ runBeforeUnload: true });
    const third = await newTab();
    tabs.push(third);
    assert.deepEqual(await state(third), secondMatch);
    const fourth = await newTab(await third.evaluate(() => sessionStorage.getItem('diskbattle-slot')));
    tabs.push(fourth);
    assert.deepEqual(await state(fourth), firstMatch);
  } finally {
    for (const tab of tabs) await tab.close();
  }
});

test('where the browser\'s locks fail, the page plays and keeps its match all the same', async (t) => {
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.addInitScript(() => {
    navigator.locks.request = () => {
      throw new DOMException('no locks here', 'SecurityError');
    };
    if (sessionStorage.getItem('prepared')) return;
    sessionStorage.setItem('prepared', 'yes');
    localStorage.clear();
  });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]');
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
  await shootFrom(page, [210, 370], [214, 421]);
  const kept = await state(page);
  await reload(page);
  assert.deepEqual(await state(page), kept);
});

// Takes everything else the storage can hold.
const fillStorage = (page) =>
  page.evaluate(() => {
    let chunk = 'x'.repeat(1 << 20);
    for (let k = 0; chunk.length > 0; ++k) {
      try {
        localStorage.setItem(`filler${k}`, chunk);
      } catch {
        chunk = chunk.slice(0, chunk.length >> 1);
      }
    }
  });

test('a storage with no room for the shots keeps the match without them', async (t) => {
  const page = await freshPage(BENT);
  t.after(async () => {
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
  await shootFrom(page, [210, 370], [214, 421]);
  // The room left is the match with one shot: a second shot does not fit, the match alone does.
  await fillStorage(page);
  await page.evaluate(() => localStorage.removeItem('match'));
  await shootFrom(page, [370, 90], [371, 20]);
  const last = await state(page);
  assert.match(await page.evaluate(() => localStorage.getItem('match')), /^match2:[0-9a-f]+$/);
  await shown(page);
  const notice = await page.textContent('#StorageNotice');
  assert.match(notice, /full: the shots that Take back and Watch again go back to are not kept/);
  assert.doesNotMatch(notice, /match at its rest/);
  await reload(page);
  assert.deepEqual(await state(page), last);
  await shown(page);
  assert.equal(await page.isDisabled('#TakeBack1'), true);
});

test('a full storage says what it could not keep, and the history is not lost', async () => {
  const page = await openGame(browser, server.url, {
    prepare: async (page) => {
      await page.clock.install();
      await page.addInitScript(() => localStorage.clear());
    },
  });
  await page.click('#Showoptions1');
  await page.setChecked('#CheckBox1', true);
  await page.setChecked('#CheckBox2', true);
  for (const id of ['TrackBar1', 'TrackBar2']) {
    await page.$eval(`#${id}`, (input) => {
      input.value = '-1';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
  }
  await page.click('#BtnClose1');
  await fillStorage(page);
  await page.click('#New1');
  // The match ends, and the next one starts with the start-up's message.
  const loaded = /loaded/;
  assert.doesNotMatch(await page.evaluate(() => window.diskbattle.lastMessage()), loaded);
  for (let k = 0; k < 600 && !loaded.test(await page.evaluate(() => window.diskbattle.lastMessage())); ++k) {
    await page.clock.runFor(2000);
  }
  await page.click('#Showoptions1');
  const notice = await page.textContent('#StorageNotice');
  assert.match(notice, /storage for this page is full: .*the history's last records.* not kept/);
  assert.match(notice, /Save history\.txt in the options saves the whole history/);
  assert.doesNotMatch(notice, /keeps nothing/);
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#SaveHistory1')]);
  assert.match(readFileSync(await file.path(), 'utf8'), /\r\nThe WINNER: Comp [12] l:-1\r\n/);
  await page.close();
});

test('a tarvik.cfg that is not one says so; a Latin-1 name keeps its letters', async (t) => {
  const cases = [
    { name: 'not a settings file', bytes: Buffer.from('hello\r\nworld\r\n'), problem: /not a tarvik\.cfg/, edit1: 'Player1' },
    { name: 'half a file', bytes: Buffer.from('5 Random\r\n1 Rnd for comp\r\n'), problem: /first 2 of the 16 lines/, edit1: 'Player1' },
    {
      name: 'Latin-1',
      bytes: Buffer.from(
        '0 Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nZo\xeb\r\n0 Comp2\r\n0 CompType2\r\nPlayer2\r\n' +
          '32768\r\n32896\r\n0\r\n255\r\n16711680\r\n100\r\n100\r\n',
        'latin1',
      ),
      problem: null,
      edit1: 'Zo\u00eb',
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await freshPage();
      const file = join(scratch, `${c.name}.cfg`);
      writeFileSync(file, c.bytes);
      await page.click('#Showoptions1');
      await page.setInputFiles('#OpenDialog1', file);
      await page.waitForFunction((name) => document.getElementById('Edit1').value === name, c.edit1);
      if (c.problem) assert.match(await page.textContent('#LoadProblem'), c.problem);
      else assert.equal(await page.isHidden('#LoadProblem'), true);
      await page.click('#BtnClose1');
      await reload(page);
      await page.click('#Showoptions1');
      assert.equal(await page.inputValue('#Edit1'), c.edit1, 'kept over a reload');
      await page.close();
    });
  }
});
