// Measures the page in headless Chromium and prints the figures: the computer's
// turn at each level of LEVELS (level 5 when it is not set) on the shared positions (random factors 0, 2 and 8), the
// time from opening the page to the first board on screen, and the bytes the
// first visit transfers.
import { launch, openGame, serve } from './tests/browser.mjs';

const RUNS = Number(process.env.RUNS ?? 3); // turns timed for each position and factor
const OPENINGS = Number(process.env.OPENINGS ?? 5); // first visits timed
const LEVELS = (process.env.LEVELS ?? '5').split(',').map(Number); // the levels whose turns are timed

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (v) => `${v.toFixed(0)} ms`;

// First visits: a fresh profile each, nothing cached, from a host that sends
// no caching header, with the compressed copies of the large files and without.
async function firstVisits(server) {
  const firstBoard = [];
  const bytes = [];
  for (let run = 0; run < OPENINGS; ++run) {
    const browser = await launch();
    server.served.bytes = 0;
    server.served.files = [];
    const page = await openGame(browser, server.url);
    firstBoard.push(
      await page.evaluate(async () => {
        while (!performance.getEntriesByName('diskbattle-first-board').length) {
          await new Promise((done) => requestAnimationFrame(done));
        }
        return performance.getEntriesByName('diskbattle-first-board')[0].startTime;
      }),
    );
    // What the worker and the service worker fetch belongs to the first visit too.
    await page.evaluate(() => navigator.serviceWorker?.ready);
    await page.waitForTimeout(1000);
    bytes.push(server.served.bytes);
    if (run === 0) {
      for (const [path, size, method] of server.served.files) console.log(`  ${method} ${path}: ${size} bytes sent`);
    }
    await browser.close();
  }
  return { firstBoard, bytes };
}

const visits = {};
for (const precompressed of [true, false]) {
  const host = await serve(undefined, { caching: false, precompressed });
  console.log(precompressed ? 'a host that sends the compressed copies:' : 'a host that sends the files as they are:');
  visits[precompressed] = await firstVisits(host);
  await host.close();
}
const { firstBoard } = visits[false];
const server = await serve();

// Level 5's turns, timed as the page waits for them: from handing the request
// to the worker to its answer.
const browser = await launch();
const page = await openGame(browser, server.url);
const turns = await page.evaluate(
  async ({ runs, levels }) => {
    const { default: createModule } = await import('./diskbattle_web.js');
    const Module = await createModule();
    const worker = new Worker('./worker.js', { type: 'module' });
    const ask = (request) =>
      new Promise((done) => {
        const started = performance.now();
        worker.onmessage = ({ data }) => {
          if (data.kind === 'turn') done(performance.now() - started);
        };
        worker.postMessage({ kind: 'turn', id: 0, request });
      });
    await ask(Module.searchRequestFor(Module.sharedPositions()[0].position, 0, 0, false)); // the worker's start
    const times = [];
    for (const level of levels) {
      for (const factor of [0, 2, 8]) {
        for (const { name, position } of Module.sharedPositions()) {
          const request = Module.searchRequestFor(position, level, factor, false);
          for (let run = 0; run < runs; ++run) times.push({ level, name, factor, ms: await ask(request) });
        }
      }
    }
    worker.terminate();
    return times;
  },
  { runs: RUNS, levels: LEVELS },
);
await browser.close();
await server.close();

for (const level of LEVELS) {
  const ofLevel = turns.filter((t) => t.level === level);
  for (const factor of [0, 2, 8]) {
    const of = ofLevel.filter((t) => t.factor === factor);
    const line = [...new Set(of.map((t) => t.name))]
      .map((name) => `${name} ${ms(median(of.filter((t) => t.name === name).map((t) => t.ms)))}`)
      .join(', ');
    console.log(`level ${level}, random factor ${factor}: ${line}`);
  }
  const all = ofLevel.map((t) => t.ms);
  const worst = ofLevel.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(
    `level ${level} turn: median ${ms(median(all))}, worst ${ms(worst.ms)} (${worst.name} at factor ${worst.factor}; ` +
      `${all.length} turns, ${RUNS} on each position and factor)`,
  );
}
console.log(
  `first board on screen: median ${ms(median(firstBoard))}, worst ${ms(Math.max(...firstBoard))} (${OPENINGS} first visits)`,
);
for (const precompressed of [true, false]) {
  const most = Math.max(...visits[precompressed].bytes);
  console.log(
    `first visit transfers, ${precompressed ? 'compressed copies sent' : 'files sent as they are'}: ` +
      `${most} bytes at most (${(most / 1048576).toFixed(2)} MB)`,
  );
}
