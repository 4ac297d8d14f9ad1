// What every player expects of the page: the match's standing beside the board
// and its end until the next shot, the game's sounds as loud as the impact with
// a switch for them, Help and About in the game's own words, and stored
// options that did not read whole kept aside before they are written over.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { drag, launch, openGame, serve, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const opening = JSON.parse(readFileSync(join(root, 'tests', 'cli_opening.json'), 'utf8'));

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function freshPage(options = {}) {
  const prepare = (page) => page.addInitScript(() => localStorage.clear());
  return openGame(browser, server.url, { ...options, prepare });
}

// Side 1 down to disk 16 near the bottom edge and side 0's disk 8 above it, to
// move: the shot knocks disk 16 off the board and side 0 wins the battle.
async function winABattle(page) {
  await waitForRest(page);
  const put = structuredClone(opening);
  put.turn = 0;
  put.disks.slice(8, 15).forEach((disk) => (disk.alive = false));
  Object.assign(put.disks[7], { x: '370', y: '300' });
  Object.assign(put.disks[15], { x: '370', y: '380' });
  await page.evaluate((json) => window.diskbattle.setPosition(json), put);
  await drag(page, [370, 300], [370, 200]);
  await waitForRest(page);
}

const standing = (page) => page.evaluate(() => window.diskbattle.standing());

test('the standing is in sight, and a match\'s end until the next shot', async (t) => {
  for (const size of [{ width: 1280, height: 900 }, { width: 390, height: 844 }]) {
    await t.test(`${size.width} x ${size.height}`, async () => {
      const page = await freshPage(size);
      assert.equal(await page.textContent('#Standing1'), 'Battle 1: 0 won by Player1, 0 by Player2; the lines stand on rows 1 and 8');
      assert.equal(await page.isVisible('#Standing1'), true);
      const line = await page.locator('#Standing1').boundingBox();
      assert.ok(line.y + line.height <= size.height && line.x + line.width <= size.width + 1, 'within the screen');
      await winABattle(page);
      assert.equal(await standing(page), 'Battle 2: 1 won by Player1, 0 by Player2; the lines stand on rows 2 and 8');
      for (let battle = 2; battle <= 7; ++battle) await winABattle(page);
      const ended = 'Player1 has won the match, 7 battles to 0, its line on row 8';
      assert.equal(await page.textContent('#Standing1'), ended);
      assert.match(await page.evaluate(() => window.diskbattle.lastMessage()), /^The game was successfully loaded at /);
      assert.match(await page.evaluate(() => localStorage.getItem('history.txt')), /\r\nThe WINNER: Player1\r\n$/);
      if (size.width === 390) await page.screenshot({ path: join(root, 'build-web', 'standing-phone.png') });
      else await page.screenshot({ path: join(root, 'build-web', 'standing-wide.png') });
      // The next shot takes the notice away.
      await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
      assert.equal(await standing(page), ended);
      await drag(page, [210, 370], [214, 421]);
      await waitForRest(page);
      assert.equal(await standing(page), 'Battle 1: 0 won by Player1, 0 by Player2; the lines stand on rows 1 and 8');
      await page.close();
    });
  }
});

test('contacts and a disk leaving sound as loud as they are, and not with the sound off', async () => {
  const page = await freshPage();
  await winABattle(page);
  const heard = await page.evaluate(() => window.diskbattle.sounds());
  assert.equal(heard[0].kind, 'contact');
  assert.ok(heard[0].volume > 0.5 && heard[0].volume < 1, `a hard head-on contact: ${heard[0].volume}`);
  assert.ok(heard.some((s) => s.kind === 'leaving'), 'disk 16 leaves the board');
  // The switch in the options panel, kept with the settings.
  await page.click('#Showoptions1');
  assert.equal(await page.textContent('#CheckBox5 + span'), 'Sound');
  await page.uncheck('#CheckBox5');
  await page.click('#BtnClose1');
  assert.match(await page.evaluate(() => localStorage.getItem('tarvik.cfg')), /\r\n\d+ Size\r\n0 Sound\r\n$/);
  const before = (await page.evaluate(() => window.diskbattle.sounds())).length;
  await winABattle(page);
  assert.equal((await page.evaluate(() => window.diskbattle.sounds())).length, before);
  await page.close();
});

test('Help opens a page of the rules, controls and keys; About names the version', async () => {
  const page = await freshPage();
  await page.click('#Help1');
  assert.equal(await page.isVisible('#HelpPage'), true);
  assert.equal(await page.textContent('#HelpTitle'), 'How to play');
  const help = await page.textContent('#HelpText');
  for (const part of ['drag away from it and release', 'Ctrl+P', 'Ctrl+Z', 'F1', 'from -4 to 15']) assert.ok(help.includes(part), part);
  // Ctrl+R and Ctrl+H are the browser's on the page.
  assert.ok(!help.includes('Ctrl+R') && !help.includes('Ctrl+H'), help);
  await page.screenshot({ path: join(root, 'build-web', 'help-page.png') });
  await page.click('#HelpClose');
  assert.equal(await page.isVisible('#HelpPage'), false);
  await page.keyboard.press('F1');
  assert.equal(await page.isVisible('#HelpPage'), true);
  await page.keyboard.press('Escape');
  await page.click('#About1');
  assert.match(await page.textContent('#MessageText1'), /Version \d+\.\d+\.\d+/);
  await page.close();
});

test('stored options that do not read whole are kept aside, and the last message says so', async () => {
  const damaged = 'x Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nAnn\r\n';
  const page = await openGame(browser, server.url, {
    prepare: (page) =>
      page.addInitScript((text) => {
        if (sessionStorage.getItem('prepared')) return;
        sessionStorage.setItem('prepared', 'yes');
        localStorage.clear();
        localStorage.setItem('tarvik.cfg', text);
        localStorage.setItem('tarvik.cfg.bad', 'an earlier copy');
      }, damaged),
  });
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvik.cfg.bad2')), damaged);
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvik.cfg.bad')), 'an earlier copy');
  assert.match(
    await page.evaluate(() => window.diskbattle.lastMessage()),
    /^The game was successfully loaded at .+\. Line 1 of tarvik\.cfg could not be read, so the options from there on are the game's own; the file as it was is kept in tarvik\.cfg\.bad2$/,
  );
  await page.close();
});
