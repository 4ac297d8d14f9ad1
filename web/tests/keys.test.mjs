// The page's keys as a browser's user expects them: nothing acts while a text
// is typed, a shortcut is the game's always or never, two taps are no save,
// and Escape closes what is open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, openGame, screenPoint, serve, shown, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const opening = JSON.parse(readFileSync(join(root, 'tests', 'cli_opening.json'), 'utf8'));
const SHOT = { from: [210, 370], release: [214, 421] };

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

async function shotPlayed(page) {
  await waitForRest(page);
  await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
  const a = await screenPoint(page, ...SHOT.from);
  const b = await screenPoint(page, ...SHOT.release);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
  await waitForRest(page);
}

// Whether the page kept the key from the browser.
async function keyTaken(page, key) {
  await page.evaluate(() => {
    window.taken = null;
    const listen = (event) => {
      if (event.key === 'Control') return;
      window.taken = event.defaultPrevented;
      removeEventListener('keydown', listen);
    };
    addEventListener('keydown', listen);
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.taken);
}

const position = (page) => page.evaluate(() => window.diskbattle.position());

test('no shortcut acts while a name is typed, and each shortcut is always the game\'s or never', async () => {
  const page = await openGame(browser, server.url);
  await shotPlayed(page);
  const played = await position(page);
  await shown(page);
  assert.equal(await page.isDisabled('#WatchAgain1'), false);

  await page.click('#Showoptions1');
  await page.click('#Edit1');
  assert.equal(await keyTaken(page, 'Control+z'), false, 'Ctrl+Z is the text box\'s while it has the focus');
  assert.deepEqual(await position(page), played, 'nothing was taken back');
  await page.keyboard.press('Escape');
  await shown(page);
  assert.equal(await page.isHidden('#GroupBox1'), true, 'Escape closes the options');

  // Ctrl+R and Ctrl+H are the browser's, whether or not the game could watch again or hint.
  await page.focus('body');
  for (const key of ['Control+r', 'Control+h']) assert.equal(await keyTaken(page, key), false, key);
  assert.equal(await page.evaluate(() => window.diskbattle.moving()), false, 'no replay started');

  assert.equal(await keyTaken(page, 'Control+z'), true);
  assert.notDeepEqual(await position(page), played, 'Ctrl+Z took the shot back');
  await shown(page);
  assert.equal(await page.isDisabled('#TakeBack1'), true);
  assert.equal(await keyTaken(page, 'Control+z'), true, 'Ctrl+Z stays the game\'s when nothing can be taken back');
  assert.equal(await keyTaken(page, 'Control+p'), true);
  assert.match(await page.evaluate(() => window.diskbattle.lastMessage()), /pause/i);
  await page.close();
});

test('Escape closes every dialog', async () => {
  const page = await openGame(browser, server.url);
  for (const [opener, dialog] of [
    ['#About1', '#MessageBox1'],
    ['#Lastmessage1', '#MessageBox1'],
    ['#JoinNetwork1', '#JoinDialog'],
  ]) {
    await page.click(opener);
    assert.equal(await page.evaluate((d) => document.querySelector(d).open, dialog), true, opener);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate((d) => document.querySelector(d).open, dialog), false, `Escape closes ${dialog}`);
  }
  await page.close();
});

test('two quick taps are two presses, not a save; the options save the picture', async () => {
  const page = await openGame(browser, server.url, { width: 390, height: 844 });
  await waitForRest(page);
  const downloads = [];
  page.on('download', (file) => downloads.push(file.suggestedFilename()));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const table = await screenPoint(page, 20, 20);
  for (let tap = 0; tap < 2; ++tap) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [table] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  await page.waitForTimeout(500);
  assert.deepEqual(downloads, []);
  await page.click('#Showoptions1');
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#SavePicture1')]);
  assert.equal(file.suggestedFilename(), 'board.png');
  await page.close();
});
