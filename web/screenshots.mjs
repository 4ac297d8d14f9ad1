// Retakes the page's screenshots that the README shows, into data/ (or the
// folder named): a seeded game after a few shots, at a desktop's, a phone's
// (upright and on its side, by touch) and a tablet's sizes.
import { launch, openGame, screenPoint, serve, shown, waitForRest } from './tests/browser.mjs';
const out = process.argv[2] ?? new URL('../data', import.meta.url).pathname;
const server = await serve();
const browser = await launch();

async function shootOnce(page, behind, sideways) {
  const p = await page.evaluate(() => window.diskbattle.position());
  const side = p.turn;
  const disks = p.disks.map((d, k) => ({ ...d, n: k + 1 })).filter((d) => d.alive && (d.n <= 8) === (side === 0));
  const d = disks[Math.floor(disks.length / 2)];
  const x = Number(d.x), y = Number(d.y);
  const a = await screenPoint(page, x, y);
  const b = await screenPoint(page, x + sideways, y + (side === 0 ? -behind : behind));
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
  await waitForRest(page);
}

async function take(name, { width, height, touch = false, options = false, hint = false, shots = 3 }) {
  const page = await openGame(browser, `${server.url}?seed=4`, { width, height });
  try {
    if (touch) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    }
    await waitForRest(page);
    for (let k = 0; k < shots; ++k) await shootOnce(page, 60 + 5 * k, k % 2 ? 4 : -3);
    if (hint) {
      await page.click('#Hint1');
      await page.waitForFunction(() => !window.diskbattle.thinking());
    }
    if (options) await page.click('#Showoptions1');
    await shown(page);
    await page.mouse.move(0, 0);
    await page.screenshot({ path: `${out}/${name}.png` });
    console.log(`${name}: ${width} x ${height}${touch ? ' by touch' : ''}`);
  } finally {
    await page.close();
  }
}

try {
  await take('web-screenshot', { width: 1280, height: 900, options: true, hint: true });
  await take('web-phone', { width: 390, height: 844, touch: true });
  await take('web-phone-side', { width: 844, height: 390, touch: true, options: true });
  await take('web-tablet', { width: 820, height: 1180, touch: true });
  await take('web-1280', { width: 1280, height: 800, options: true });
  await take('web-1920', { width: 1920, height: 1080, shots: 4 });
} finally {
  await browser.close();
  await server.close();
}
