// The site behind any host: a first visit downloads each file once, the
// compressed copies make it light, and once kept the page answers from its
// cache at once, even where the network takes requests and never answers.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { launch, openGame, serve, siteDir, waitForRest } from './browser.mjs';

// Opens the page on a fresh browser, lets the worker search a hint and waits
// until the service worker keeps the site: the whole of a first visit.
async function firstVisit(host) {
  const browser = await launch();
  try {
    const page = await openGame(browser, host.url);
    await waitForRest(page);
    await page.click('#Hint1');
    await page.waitForFunction(() => !document.getElementById('Hint1').disabled && !window.diskbattle.thinking());
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done));
      }
    });
  } finally {
    await browser.close();
  }
  return host.served;
}

test('a first visit from a host without caching headers fetches each file once, within its weight', async (t) => {
  for (const [precompressed, most] of [
    [false, 1.0e6],
    [true, 0.4e6],
  ]) {
    await t.test(precompressed ? 'the compressed copies sent' : 'the files sent as they are', async () => {
      const host = await serve(undefined, { caching: false, precompressed });
      try {
        const served = await firstVisit(host);
        const sent = served.files.filter(([, , method]) => method === 'GET').map(([path]) => path);
        assert.equal(sent.filter((path) => path === '/diskbattle_web.wasm').length, 1, 'the .wasm sent once');
        const again = sent.filter((path, k) => sent.indexOf(path) !== k || (path === '/index.html' && sent.includes('/')));
        assert.deepEqual(again, [], 'each file sent once, the page too');
        assert.ok(!sent.includes('/icon-512.png'), 'the icon the page never shows is not sent');
        assert.ok(served.bytes <= most, `${served.bytes} bytes sent: ${JSON.stringify(served.files)}`);
      } finally {
        await host.close();
      }
    });
  }
});

test('the compressed copies hold the large files\' bytes', () => {
  for (const name of ['diskbattle_web.wasm', 'diskbattle_web.js', 'main.js', 'style.css', 'index.html']) {
    const bytes = readFileSync(join(siteDir, name));
    assert.deepEqual(gunzipSync(readFileSync(join(siteDir, `${name}.gz`))), bytes, `${name}.gz`);
    assert.deepEqual(brotliDecompressSync(readFileSync(join(siteDir, `${name}.br`))), bytes, `${name}.br`);
  }
});

test('once kept, the page opens from its cache behind a network that never answers', async () => {
  const host = await serve();
  const browser = await launch();
  try {
    const page = await openGame(browser, host.url);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done));
      }
    });
    // The app's large icon, fetched only when asked for, is kept then.
    assert.equal(await page.evaluate(() => fetch('icon-512.png').then((answer) => answer.status)), 200);
    await page.waitForFunction(() => caches.match('icon-512.png').then((kept) => kept !== undefined), null, {
      polling: 100,
    });
    host.served.hang = true;
    await page.reload({ waitUntil: 'commit' });
    await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
    await waitForRest(page);
    assert.equal(await page.evaluate(() => fetch('icon-512.png').then((answer) => answer.status)), 200);
  } finally {
    await browser.close();
    await host.close();
  }
});
