// The page at every size a player may meet: phones and tablets both ways up,
// desktop windows, half screens. At each the layout settles at once and stays
// put, the board and the turn panel are whole on screen, every command and
// the last message can be reached, and at some of them a drag fires a shot.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, openGame, screenPoint, serve, waitForRest } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const opening = JSON.parse(readFileSync(join(root, 'tests', 'cli_opening.json'), 'utf8'));
const SHOT = { from: [210, 370], release: [214, 421] };

// Screens of phones, tablets and desktops, each upright and on its side, and
// windows of common desktops at their whole, half and quarter size.
const screens = [
  [320, 480], [320, 568], [360, 640], [360, 740], [360, 780], [360, 800], [375, 667], [375, 812], [384, 854],
  [390, 844], [393, 851], [393, 873], [400, 700], [412, 732], [412, 869], [412, 915], [414, 736], [414, 896],
  [428, 926], [430, 932], [480, 800], [540, 960], [600, 960], [601, 962], [600, 1024], [712, 1138], [744, 1133],
  [768, 1024], [800, 1280], [810, 1080], [820, 1180], [834, 1112], [834, 1194], [900, 1440], [1024, 1366],
];
const desktops = [
  [1024, 768], [1152, 864], [1280, 720], [1280, 800], [1280, 1024], [1366, 768], [1440, 900], [1536, 864],
  [1600, 900], [1680, 1050], [1920, 1080], [1920, 1200], [2560, 1080], [2560, 1440], [3440, 1440], [3840, 2160],
];
const sizes = new Map();
const add = (width, height) => {
  if (width >= 320 && height >= 480 && width <= 3840 && height <= 2160) sizes.set(`${width}x${height}`, [width, height]);
};
for (const [w, h] of screens) {
  add(w, h);
  add(h, w);
}
for (const [w, h] of desktops) {
  add(w, h);
  add(Math.floor(w / 2), h); // snapped to half the screen
  add(w, Math.floor(h / 2));
  add(Math.floor(w / 2), Math.floor(h / 2));
  add(w - 100, h - 120); // a window with the browser's bars
}
// And the sizes between, where a window is dragged to any size.
for (let w = 320; w <= 1000; w += 40) for (let h = 480; h <= 1100; h += 120) add(w, h);
for (const [w, h] of [[640, 700], [720, 800], [800, 900], [700, 640], [800, 600], [500, 500], [480, 480]]) add(w, h);
const all = [...sizes.values()];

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

// The boxes of the board and of the body's arrangement over `frames` frames.
function boxesOverFrames(page, frames) {
  return page.evaluate(async (frames) => {
    const seen = new Set();
    for (let k = 0; k < frames; ++k) {
      await new Promise((done) => requestAnimationFrame(done));
      const box = document.getElementById('Image1').getBoundingClientRect();
      seen.add(`${box.x},${box.y},${box.width},${box.height},${document.body.className}`);
    }
    return [...seen];
  }, frames);
}

// What lies outside the window or is covered, among the board, the turn panel, the commands and the last message.
function outOfReach(page) {
  return page.evaluate(() => {
    const ids = ['Image1', 'Panel1', 'ProgressBar1'].concat(
      [...document.querySelectorAll('#MainMenu1 button:not([hidden])')].map((b) => b.id),
    );
    return ids.filter((id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      if (box.width < 1 || box.height < 1) return true;
      if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) return true;
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return !document.getElementById(id).contains(hit);
    });
  });
}

async function mouseDrag(page) {
  const a = await screenPoint(page, ...SHOT.from);
  const b = await screenPoint(page, ...SHOT.release);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

async function touchDrag(page, cdp) {
  const a = await screenPoint(page, ...SHOT.from);
  const b = await screenPoint(page, ...SHOT.release);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [a] });
  for (let k = 1; k <= 4; ++k) {
    const p = { x: a.x + ((b.x - a.x) * k) / 4, y: a.y + ((b.y - a.y) * k) / 4 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test(`the layout settles at ${all.length} sizes, and a drag shoots at 20 of them`, async () => {
  assert.ok(all.length >= 200, `sizes: ${all.length}`);
  const page = await openGame(browser, server.url, { width: 1280, height: 800 });
  const cdp = await page.context().newCDPSession(page);
  const faults = [];
  const dragEvery = Math.floor(all.length / 20);
  let shots = 0;
  for (const [k, [width, height]] of all.entries()) {
    const size = `${width} x ${height}`;
    await page.setViewportSize({ width, height });
    // Settled within a frame of the resize: the first frame after it already shows the board where it stays.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    const boxes = await boxesOverFrames(page, 30);
    if (boxes.length !== 1) faults.push(`${size}: the board moves: ${boxes.join(' | ')}`);
    const missing = await outOfReach(page);
    if (missing.length) faults.push(`${size}: out of reach: ${missing.join(', ')}`);
    if (k % dragEvery === 0 && shots < 20) {
      shots += 1;
      await waitForRest(page);
      await page.evaluate((json) => window.diskbattle.setPosition(json), opening);
      const touch = width < 700;
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: 1 });
      // Touch or not changes the page's pointer media queries and so its layout: the drag
      // aims at the board once it stands still where it now belongs.
      for (let tries = 0; tries < 20 && (await boxesOverFrames(page, 3)).length !== 1; ++tries);
      await (touch ? touchDrag(page, cdp) : mouseDrag(page));
      await waitForRest(page);
      const turn = (await page.evaluate(() => window.diskbattle.position())).turn;
      if (turn !== 0) faults.push(`${size}: the ${touch ? 'touch' : 'mouse'} drag fired nothing`);
    }
  }
  assert.equal(shots, 20);
  assert.deepEqual(faults, []);
  await page.close();
});
