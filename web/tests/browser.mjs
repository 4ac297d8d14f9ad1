// What the browser tests and the measurements share: a static server for the
// built site on localhost and Debian's Chromium driven headless.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));
// The site that `scripts/web build` makes, unless DISKBATTLE_SITE names another.
export const siteDir = resolve(process.env.DISKBATTLE_SITE ?? join(here, '..', '..', 'build-web', 'site'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the site on a free port of 127.0.0.1; counts the requests and the
// bytes of the files it sends ([path, bytes, method] each). `caching`: a validator on every file, as a plain static host
// sends, or no caching header at all; `precompressed`: the .br or .gz copy
// beside a file to a browser that accepts it.
export async function serve(dir = siteDir, { caching = true, precompressed = false } = {}) {
  // `hang`: every request is taken and never answered, as behind a network that has gone silent.
  const served = { bytes: 0, files: [], requests: 0, hang: false };
  const server = createServer((request, response) => {
    served.requests += 1;
    if (served.hang) return;
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = resolve(dir, '.' + (path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(dir + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' };
    // A validator, so that a browser asks again rather than fetch again.
    if (caching) {
      const stat = statSync(file);
      const tag = `"${stat.size}-${stat.mtimeMs}"`;
      Object.assign(headers, { ETag: tag, 'Cache-Control': 'no-cache' });
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers).end();
        return;
      }
    }
    let sent = file;
    if (precompressed) {
      const accepted = String(request.headers['accept-encoding'] ?? '');
      for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
        if (accepted.includes(encoding) && statSync(file + suffix, { throwIfNoEntry: false })?.isFile()) {
          sent = file + suffix;
          Object.assign(headers, { 'Content-Encoding': encoding, Vary: 'Accept-Encoding' });
          break;
        }
      }
    }
    // An answer to HEAD carries the headers alone.
    const body = request.method === 'HEAD' ? Buffer.alloc(0) : readFileSync(sent);
    served.bytes += body.length;
    served.files.push([path, body.length, request.method]);
    response.writeHead(200, headers).end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    served,
    close: () =>
      new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
  };
}

// Debian's Chromium, headless, with a fresh profile that is removed on close;
// `options` are the context's besides (a touch screen, certificates to ignore).
export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'diskbattle-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    ...options,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// Opens the page and waits until the game is on the board; `prepare` sees the page before it loads.
export async function openGame(context, url, { width = 1280, height = 800, prepare } = {}) {
  const page = await context.newPage();
  await page.setViewportSize({ width, height });
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  if (prepare) await prepare(page);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// The centre of board pixel (x, y) on the screen.
export async function screenPoint(page, x, y) {
  const box = await page.locator('#Image1').boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / 461, y: box.y + ((y + 0.5) * box.height) / 461 };
}

// Waits until every disk rests and no computer is thinking.
// The page draws what changed in its next animation frame: a look at what it
// shows waits until a frame has passed since whatever the test did last.
// A drag with the mouse from board pixel `from` to board pixel `to`.
export async function drag(page, from, to) {
  const a = await screenPoint(page, ...from);
  const b = await screenPoint(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

export async function shown(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

export async function waitForRest(page, timeout = 30000) {
  await page.waitForFunction(() => !window.diskbattle.moving() && !window.diskbattle.thinking(), null, {
    timeout,
    polling: 50,
  });
}
