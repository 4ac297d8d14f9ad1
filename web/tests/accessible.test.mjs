// The page as assistive technology meets it: every control named, the turn
// and the last message announced, the turn shown by more than a colour, and
// axe-core's checks with no serious or critical violation, the options and
// the dialogs open as well, beside the board on a phone on its side, and with
// a network game's links shown.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openGame, serve, siteDir, waitForRest } from './browser.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const cli = resolve(process.env.DISKBATTLE_CLI ?? join(siteDir, '..', '..', 'build', 'cli', 'diskbattle-cli'));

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
  // Evaluated from outside the page: a room server's page allows no script but its own.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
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

// A phone on its side, by touch, the options in their column beside the board.
test('axe-core finds no serious or critical violation on a phone on its side, the options beside the board', async () => {
  const page = await openGame(browser, server.url, { width: 844, height: 390 });
  try {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await waitForRest(page);
    await page.click('#Showoptions1');
    const found = await violations(page);
    console.log(`axe-core at 844 x 390 by touch, the options open: ${JSON.stringify(found)}`);
    assert.deepEqual(found, []);
  } finally {
    await page.close();
  }
});

// `serve --site` of the built site on a port of the system's choosing; resolves to the server and its port.
function startRoomServer() {
  const server = spawn(cli, ['serve', '--port', '0', '--bind', '127.0.0.1', '--site', siteDir], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  return new Promise((done, fail) => {
    let said = '';
    server.stderr.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/127\.0\.0\.1:(\d+)/);
      if (found) done({ server, port: Number(found[1]) });
    });
    server.on('exit', (code) => fail(new Error(`the server ended (${code}): ${said}`)));
  });
}

test('axe-core finds no serious or critical violation with a network game\'s links shown', async () => {
  assert.ok(existsSync(cli), `the room server is the command-line tool: ${cli} (DISKBATTLE_CLI names another)`);
  const { server: room, port } = await startRoomServer();
  const page = await openGame(browser, `http://127.0.0.1:${port}/`);
  try {
    await page.waitForSelector('#PlayFriend1:not([hidden])');
    await page.click('#PlayFriend1');
    await page.waitForFunction(() => document.getElementById('JoinLinkText').textContent.includes('#join='));
    for (const [width, height] of [
      [1280, 800],
      [390, 844],
    ]) {
      await page.setViewportSize({ width, height });
      const found = await violations(page);
      console.log(`axe-core at ${width} x ${height}, a created game's links shown: ${JSON.stringify(found)}`);
      assert.deepEqual(found, []);
    }
  } finally {
    await page.close();
    room.kill('SIGTERM');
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
