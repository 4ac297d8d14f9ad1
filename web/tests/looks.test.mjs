// How the page looks to a new player: the board centred, the sliders' values
// shown, the history read on the page, a name no longer than its band, the
// options beside the board rather than over it on a phone (upright or on its side), the colour chooser
// by its panel, and touch targets a finger can hit.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, openGame, serve, waitForRest } from './browser.mjs';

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

const box = (page, selector) => page.locator(selector).boundingBox();

test('the board in the middle, the sliders\' values and the history on the page, a name that fits its band', async () => {
  for (const width of [1280, 1920]) {
    const page = await openGame(browser, server.url, { width, height: 900 });
    const client = await box(page, '#Client');
    const left = client.x;
    const right = width - (client.x + client.width);
    assert.ok(Math.abs(left - right) <= 2, `at ${width} the game is centred: ${left} px left, ${right} px right`);
    await page.close();
  }
  const page = await openGame(browser, server.url);
  await waitForRest(page);
  await page.click('#Showoptions1');
  for (const [id, value] of [
    ['TrackBar1', '4'],
    ['TrackBar2', '0'],
    ['TBRnd1', '3'],
  ]) {
    await page.$eval(
      `#${id}`,
      (input, v) => {
        input.value = v;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      },
      value,
    );
    assert.equal(await page.textContent(`#${id}Value`), value, id);
  }
  await page.fill('#Edit1', 'W'.repeat(80));
  const name = await page.inputValue('#Edit1');
  assert.ok(name.length > 5 && name.length < 40, `the name is cut to its band: ${name.length} letters`);
  await page.click('#ShowHistory1');
  assert.equal(await page.evaluate(() => document.getElementById('MessageBox1').open), true);
  await page.close();
});

test('on a phone the options leave the board in sight, and a finger\'s targets are 44 px', async () => {
  const page = await openGame(browser, server.url, { width: 390, height: 844 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
  await page.click('#Showoptions1');
  const board = await box(page, '#Image1');
  const options = await box(page, '#GroupBox1');
  assert.ok(options.y >= board.y + board.height - 1, 'the options open under the board');
  const small = await page.evaluate(() =>
    [...document.querySelectorAll('#MainMenu1 button, #GroupBox1 button, #GroupBox1 label, #GroupBox1 input[type="range"]')]
      .filter((e) => e.getClientRects().length)
      .map((e) => [e.id || e.textContent, e.getBoundingClientRect()])
      .filter(([, r]) => r.width < 44 || r.height < 44)
      .map(([id, r]) => `${id} ${r.width} x ${r.height}`),
  );
  assert.deepEqual(small, []);
  // A phone on its side: the options stand in a column beside the whole board, covering none of it.
  for (const [width, height] of [[568, 320], [640, 360]]) {
    await page.setViewportSize({ width, height });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const [board, options] = [await box(page, '#Image1'), await box(page, '#GroupBox1')];
    const size = `${width} x ${height}: board ${JSON.stringify(board)}, options ${JSON.stringify(options)}`;
    assert.ok(options.x >= board.x + board.width - 1, `the options beside the board at ${size}`);
    assert.ok(board.x >= 0 && board.y >= 0 && board.y + board.height <= height + 1, `the board whole at ${size}`);
    assert.ok(board.width > 100, `the board above its least size at ${size}`);
  }
  // Their caption folds them away and back.
  await page.click('#GroupBox1Caption');
  const folded = await box(page, '#GroupBox1');
  assert.ok(folded.height < 80, `folded to its caption: ${folded.height} px`);
  await page.click('#GroupBox1Caption');
  assert.ok((await box(page, '#GroupBox1')).height > folded.height + 50, 'and open again');
  await page.setViewportSize({ width: 390, height: 844 });
  // The colour chooser opens at the panel that was pressed.
  await page.evaluate(() => (document.getElementById('ColorDialog1').click = () => {}));
  await page.click('#Panel4');
  const panel = await box(page, '#Panel4');
  const chooser = await box(page, '#ColorDialog1');
  assert.ok(Math.abs(chooser.x - panel.x) < 2 && Math.abs(chooser.y - (panel.y + panel.height)) < 2, JSON.stringify(chooser));
  await page.close();
});
