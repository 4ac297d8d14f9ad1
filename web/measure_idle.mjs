// Measures what an idle page costs: the game open at rest, nothing touched,
// for SECONDS seconds (10 unless set). Prints the CPU time the page's renderer
// process used over that time, and the main thread's busy time,
// script time, animation frames and style recalculations the browser counted.
// The renderer's CPU time is the browser's own account of its processes.
//   node web/measure_idle.mjs            after scripts/web build
//   RUNS=5 SECONDS=10 node web/measure_idle.mjs
import { chromium } from 'playwright-core';
import { serve } from './tests/browser.mjs';

const SECONDS = Number(process.env.SECONDS ?? 10);
const RUNS = Number(process.env.RUNS ?? 3);

// The CPU seconds each renderer process of `browser` has used so far.
async function rendererCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}

const server = await serve();
const results = [];
try {
  for (let run = 0; run < RUNS; ++run) {
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
    });
    try {
      const system = await browser.newBrowserCDPSession();
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
      await page.goto(server.url);
      await page.waitForSelector('body[data-ready="true"]');
      await page.evaluate(() => navigator.serviceWorker?.ready);
      await page.waitForTimeout(2000); // the worker started, the first frames drawn
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Performance.enable');
      const metrics = async () =>
        Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(({ name, value }) => [name, value]));
      const frames = () =>
        page.evaluate(() => {
          window.idleFrames ??= 0;
          return window.idleFrames;
        });
      // Counts every animation frame the page asks for, by wrapping requestAnimationFrame.
      await page.evaluate(() => {
        window.idleFrames = 0;
        const ask = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) =>
          ask((now) => {
            window.idleFrames += 1;
            callback(now);
          });
      });
      const start = await metrics();
      const cpuBefore = await rendererCpu(system);
      await page.waitForTimeout(SECONDS * 1000);
      const end = await metrics();
      const result = {
        rendererCpuS: (await rendererCpu(system)) - cpuBefore,
        taskS: end.TaskDuration - start.TaskDuration,
        scriptS: end.ScriptDuration - start.ScriptDuration,
        styleRecalcs: end.RecalcStyleCount - start.RecalcStyleCount,
        frames: await frames(),
      };
      results.push(result);
      console.log(
        `run ${run + 1}: renderer CPU ${result.rendererCpuS.toFixed(2)} s, main thread busy ${result.taskS.toFixed(3)} s, ` +
          `script ${result.scriptS.toFixed(3)} s, ${result.frames} animation frames asked, ` +
          `${result.styleRecalcs} style recalculations over ${SECONDS} s`,
      );
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
console.log(
  `median of ${RUNS}: renderer CPU ${median(results.map((r) => r.rendererCpuS)).toFixed(2)} s, ` +
    `main thread busy ${median(results.map((r) => r.taskS)).toFixed(3)} s over ${SECONDS} s idle`,
);
