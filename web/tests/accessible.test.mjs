// The page as assistive technology meets it: every control named, the turn
// and the last message announced, the turn shown by more than a colour, and
// axe-core's checks with no serious or critical violation, the options and
// the dialogs open as well.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { launch, openGame, serve, waitForRest } from './browser.mjs';

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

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

// axe-core's serious and critical violations on the page as it stands, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return found
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('axe-core finds no serious or critical violation, on the board, in the options and in the dialogs', async () => {
  for (const [width, height] of [
    [1280, 800],
    [390, 844],
  ]) {
    const page = await openGame(browser, server.url, { width, height });
    await waitForRest(page);
    const found = { board: await violations(page) };
    await page.click('#Showoptions1');
    found.options = await violations(page);
    await page.click('#BtnClose1');
    await page.click('#JoinNetwork1');
    found.join = await violations(page);
    await page.keyboard.press('Escape');
    await page.click('#About1');
    found.about = await violations(page);
    console.log(`axe-core at ${width} x ${height}: ${JSON.stringify(found)}`);
    assert.deepEqual(found, { board: [], options: [], join: [], about: [] });
    await page.close();
  }
});

test('every control has a name of its own, and the turn and the last message are announced', async () => {
  const page = await openGame(browser, server.url);
  await waitForRest(page);
  await page.click('#Showoptions1');
  const names = await page.evaluate(() => {
    const controls = [
      ...document.querySelectorAll('button, input:not([hidden]):not([aria-hidden="true"]), canvas, [role="progressbar"]'),
    ];
    return controls
      .filter((c) => c.getClientRects().length > 0)
      .map((c) => {
        const labelled = c.getAttribute('aria-labelledby');
        const name =
          c.getAttribute('aria-label') ||
          (labelled && labelled.split(' ').map((id) => document.getElementById(id)?.textContent ?? '').join(' ')) ||
          (c.labels && [...c.labels].map((l) => l.textContent).join(' ')) ||
          c.textContent;
        return [c.id, (name ?? '').trim()];
      });
  });
  for (const [id, name] of names) assert.ok(name, `${id} has a name`);
  assert.notEqual(
    names.find(([id]) => id === 'CheckBox1')[1],
    names.find(([id]) => id === 'CheckBox2')[1],
    'the two computer boxes are told apart',
  );
  for (const id of ['Lastmessage1', 'Panel1']) {
    assert.equal(await page.evaluate((id) => document.getElementById(id).closest('[aria-live]') !== null, id), true, id);
  }
  // The turn panel says whose turn it is in words, not by its colour alone.
  const turn = await page.evaluate(() => window.diskbattle.position().turn);
  assert.match(await page.textContent('#Panel1'), new RegExp(turn === 0 ? 'Player1' : 'Player2'));
  await page.close();
});
