// A friend's first visit from a link, measured on loopback: a host's page
// creates a game on the room server ("Play a friend"); then, ten times, a
// browser with an empty profile (nothing cached) opens the join link, the
// friend presses OK on the name it proposes, and the time from the start of
// the navigation to the welcome that seats them is taken, with the bytes the
// server sent for that visit (the bodies of every answer, as sent).
//   node measure_link.mjs [RUNS]      (DISKBATTLE_CLI names the tool, DISKBATTLE_SITE the site)
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';

import { launch, openGame, siteDir } from './tests/browser.mjs';

const runs = Number(process.argv[2] ?? 10);
const cli = resolve(process.env.DISKBATTLE_CLI ?? join(siteDir, '..', '..', 'build', 'cli', 'diskbattle-cli'));
const server = spawn(cli, ['serve', '--port', '0', '--bind', '127.0.0.1', '--site', siteDir], {
  stdio: ['ignore', 'ignore', 'pipe'],
});
const contexts = [];
try {
  const port = await new Promise((done, fail) => {
    let said = '';
    server.stderr.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/127\.0\.0\.1:(\d+)/);
      if (found) done(Number(found[1]));
    });
    server.on('exit', () => fail(new Error(said)));
  });
  const hostBrowser = await launch();
  contexts.push(hostBrowser);
  const host = await openGame(hostBrowser, `http://127.0.0.1:${port}/`);
  const times = [];
  const bytes = [];
  for (let run = 0; run < runs; ++run) {
    if (run > 0) await host.click('#LeaveNetwork1');
    await host.waitForSelector('#PlayFriend1:not([hidden]):not([disabled])');
    await host.click('#PlayFriend1');
    await host.waitForFunction(() => document.getElementById('JoinLinkText').textContent.includes('#join='));
    const link = await host.locator('#JoinLinkText').textContent();

    const context = await launch();
    contexts.push(context);
    const page = await context.newPage();
    await page.setViewportSize({ width: 390, height: 844 });
    const bodies = [];
    // As they crossed the wire: a precompressed twin counts at its own size.
    page.on('requestfinished', (request) =>
      bodies.push(request.sizes().then((size) => size.responseBodySize + size.responseHeadersSize, () => 0)),
    );
    await page.addInitScript(() => {
      addEventListener('DOMContentLoaded', () => {
        const last = document.getElementById('Lastmessage1');
        new MutationObserver(() => {
          if (/^You have joined the game of /.test(last.textContent) && !window.seatedAt) {
            window.seatedAt = performance.now();
          }
        }).observe(last, { childList: true, subtree: true, characterData: true });
      });
    });
    await page.goto(link);
    await page.waitForSelector('#JoinDialog[open]');
    await page.click('#JoinOk');
    await page.waitForFunction(() => window.seatedAt, null, { polling: 10 });
    times.push(await page.evaluate(() => window.seatedAt));
    // Everything the visit asked for, the worker's copy of the module among it, once it has come.
    await page.waitForLoadState('networkidle');
    await page.waitForTimeout(1000);
    bytes.push((await Promise.all(bodies)).reduce((a, b) => a + b, 0));
    await context.close();
    contexts.pop();
  }
  const sorted = [...times].sort((a, b) => a - b);
  const median = (sorted[(runs - 1) >> 1] + sorted[runs >> 1]) / 2;
  console.log(`opening the link to the seat, ${runs} cold visits: median ${median.toFixed(0)} ms ` +
    `(2nd..9th of 10: ${sorted[1].toFixed(0)} .. ${sorted[runs - 2].toFixed(0)}; fastest ${sorted[0].toFixed(0)})`);
  console.log(`  each: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);
  console.log(`bytes of that first visit: ${Math.min(...bytes)} .. ${Math.max(...bytes)} ` +
    `(${(Math.max(...bytes) / 1048576).toFixed(2)} MB)`);
} finally {
  for (const context of contexts) await context.close();
  server.kill('SIGTERM');
}
