// The page from its room server: one address, "Play a friend", the link a
// friend opens on a phone, a watcher through the watch link seeing every rest,
// the same over TLS, and the requests the server never answers with a file.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { launch, openGame, siteDir } from './browser.mjs';

const cli = resolve(process.env.DISKBATTLE_CLI ?? join(siteDir, '..', '..', 'build', 'cli', 'diskbattle-cli'));
let folder; // the site copied beside a secret, with a link out of it and a folder in it
const servers = [];
const contexts = [];

before(() => {
  assert.ok(existsSync(cli), `the room server is the command-line tool: ${cli} (DISKBATTLE_CLI names another)`);
  folder = mkdtempSync(join(tmpdir(), 'diskbattle-links-'));
  cpSync(siteDir, join(folder, 'site'), { recursive: true });
  writeFileSync(join(folder, 'secret.txt'), 'outside');
  symlinkSync(join(folder, 'secret.txt'), join(folder, 'site', 'out.txt'));
  mkdirSync(join(folder, 'site', 'folder'));
  writeFileSync(join(folder, 'site', 'folder', 'inside.txt'), 'inside');
});

after(async () => {
  for (const context of contexts) await context.close();
  for (const server of servers) if (server.exitCode === null) server.kill('SIGTERM');
  rmSync(folder, { recursive: true, force: true });
});

// `serve --site` on a port of the system's choosing; resolves to its port once it says where it listens.
function startServer(...args) {
  const server = spawn(cli, ['serve', '--port', '0', '--bind', '127.0.0.1', '--site', join(folder, 'site'), ...args], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  servers.push(server);
  return new Promise((done, fail) => {
    let said = '';
    server.stderr.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/127\.0\.0\.1:(\d+)/);
      if (found) done(Number(found[1]));
    });
    server.on('exit', (code) => fail(new Error(`the server ended (${code}): ${said}`)));
  });
}

async function browser(options = {}) {
  const context = await launch(options);
  contexts.push(context);
  return context;
}

const lastMessage = (page) => page.evaluate(() => window.diskbattle.lastMessage());
const restHashes = (page) => page.evaluate(() => window.diskbattle.networkRestHashes());

// Every message the page shows, in order, from before it starts.
const collectMessages = (page) =>
  page.addInitScript(() => {
    window.messages = [];
    addEventListener('DOMContentLoaded', () => {
      const last = document.getElementById('Lastmessage1');
      new MutationObserver(() => {
        if (window.messages.at(-1) !== last.textContent) window.messages.push(last.textContent);
      }).observe(last, { childList: true, subtree: true, characterData: true });
    });
  });
const said = (page, pattern) =>
  page.waitForFunction((source) => window.messages.some((m) => new RegExp(source).test(m)), pattern.source, {
    polling: 50,
  });

// Every page error and console error, kept for the end of the test.
function watchErrors(page) {
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
}

async function playFriend(page) {
  await page.waitForSelector('#PlayFriend1:not([hidden])');
  await page.click('#PlayFriend1');
  await page.waitForFunction(() => document.getElementById('JoinLinkText').textContent.includes('#join='));
  return {
    join: await page.locator('#JoinLinkText').textContent(),
    watch: await page.locator('#WatchLinkText').textContent(),
  };
}

// The friend opens the link: the dialog asks the name alone, and OK seats them.
async function takeSeat(page, name, { comp = false, level = 0 } = {}) {
  await page.waitForSelector('#JoinDialog[open]');
  assert.match(await page.locator('#JoinCode').inputValue(), /^[a-z]{5}-[a-z]{5}$/);
  await page.fill('#JoinName', name);
  await page.setChecked('#JoinComp', comp);
  await page.fill('#JoinLevel', String(level));
  await page.tap('#JoinOk');
  await said(page, /^You have joined the game of /).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await page.evaluate(() => window.messages))}`);
  });
}

test('a friend from a link: the host copies it, a phone opens it and plays the match out across a reload of each, a watcher sees every rest', async () => {
  const port = await startServer();
  const address = `http://127.0.0.1:${port}/`;
  const desktop = await browser({ permissions: ['clipboard-read', 'clipboard-write'] });
  const phone = await browser({ hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });

  // The host's side is its computer at level 5, which ends a match soonest; the friend's at level 1.
  const host = await openGame(desktop, address, { width: 1280, height: 900, prepare: collectMessages });
  watchErrors(host);
  await host.click('#Showoptions1');
  await host.check('#CheckBox1');
  await host.locator('#TrackBar1').fill('5');
  await host.click('#BtnClose1');
  const links = await playFriend(host);
  assert.match(links.join, new RegExp(`^http://127\\.0\\.0\\.1:${port}/#join=[a-z]{5}-[a-z]{5}$`));
  assert.match(links.watch, new RegExp(`^http://127\\.0\\.0\\.1:${port}/#watch=[a-z]{5}-[a-z]{5}$`));
  assert.notEqual(links.join.slice(-11), links.watch.slice(-11));
  await host.click('#CopyJoinLink');
  assert.equal(await host.evaluate(() => navigator.clipboard.readText()), links.join);

  // The watcher in a browser of its own: its storage is not the host's.
  const watcher = await openGame(await browser(), links.watch, { prepare: collectMessages });
  watchErrors(watcher);
  await said(watcher, /^You are watching the game of Comp 1 l:5 and a player still to come/);
  await host.waitForFunction(() => document.getElementById('WatchersText').textContent === '1 person watches');

  const friend = await openGame(phone, links.join, { width: 390, height: 844, prepare: collectMessages });
  watchErrors(friend);
  await takeSeat(friend, 'Friend', { comp: true, level: 1 });
  await said(watcher, /^You are watching the game of Comp 1 l:5 and Comp 2 l:1/);
  await friend.waitForFunction(() => document.getElementById('WatchersText').textContent === '1 person watches');
  // A watcher's drag fires nothing.
  const box = await watcher.locator('#Image1').boundingBox();
  await watcher.mouse.move(box.x + box.width / 2, box.y + 10);
  await watcher.mouse.down();
  await watcher.mouse.move(box.x + box.width / 2, box.y + 60, { steps: 4 });
  await watcher.mouse.up();

  // A reload of each player's page mid-match puts it back in its own seat, with no code typed.
  for (const [page, side] of [
    [friend, 1],
    [host, 0],
  ]) {
    await page.waitForFunction(() => window.diskbattle.networkRestHashes().length >= 3, null, { polling: 50 });
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await said(page, /^Rejoined\./);
    assert.equal(await page.evaluate(() => window.diskbattle.networkSeat().side), side);
    assert.equal(await page.locator('#JoinDialog[open]').count(), 0);
  }

  // The match ends: both players' histories hold the one record, the watcher's holds none.
  for (const page of [host, friend]) {
    await page.waitForFunction(() => localStorage.getItem('history.txt'), null, { polling: 100, timeout: 240000 });
  }
  const [record, friendRecord] = await Promise.all(
    [host, friend].map((page) => page.evaluate(() => localStorage.getItem('history.txt'))),
  );
  assert.equal(friendRecord, record);
  assert.match(record, /\| Comp 1 l:5 \/ Comp 2 l:1 \|/);
  assert.equal(await watcher.evaluate(() => localStorage.getItem('history.txt')), null);

  // Every rest the players saw since their reloads, the watcher saw, in order, by state hash.
  for (const page of [host, friend]) {
    const seen = await restHashes(page);
    assert.ok(seen.length > 5, `${seen.length} rests`);
    await watcher.waitForFunction((last) => window.diskbattle.networkRestHashes().includes(last), seen.at(-1), {
      polling: 100,
    });
    const watched = await restHashes(watcher);
    const from = watched.indexOf(seen[0]);
    assert.ok(from >= 0, 'the watcher saw the rest after the reload');
    assert.deepEqual(watched.slice(from, from + seen.length), seen);
  }
  for (const page of [host, friend, watcher]) assert.deepEqual(page.errors, []);
  await host.screenshot({ path: join(folder, 'host.png') });
});

test('over TLS: the page at https:// plays through wss:// from a link', async () => {
  const cert = join(folder, 'cert.pem');
  const key = join(folder, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
    { stdio: 'ignore' });
  const port = await startServer('--tls-cert', cert, '--tls-key', key);
  // The certificate was made here: Chromium is told to take it.
  const context = await browser({ ignoreHTTPSErrors: true, hasTouch: true });
  const host = await openGame(context, `https://127.0.0.1:${port}/`, { prepare: collectMessages });
  watchErrors(host);
  const links = await playFriend(host);
  assert.match(links.join, new RegExp(`^https://127\\.0\\.0\\.1:${port}/#join=`));
  const friend = await openGame(context, links.join, { width: 390, height: 844, prepare: collectMessages });
  watchErrors(friend);
  await takeSeat(friend, 'Friend');
  await said(host, /^Friend has joined the game/);
  await friend.waitForFunction(() => window.diskbattle.networkRestHashes().length > 0);
  await host.waitForFunction(() => window.diskbattle.networkRestHashes().length > 0);
  assert.deepEqual(await restHashes(friend), await restHashes(host));
  // Only the browser's own report of the certificate it was told to take may show.
  for (const page of [host, friend]) assert.deepEqual(page.errors.filter((e) => !/certificate|SSL/i.test(e)), []);
});

// A request written as is, which no browser would send: the status line of the answer.
function rawStatus(port, target) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1', () =>
      socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`),
    );
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('end', () => done(answer));
    socket.on('error', fail);
  });
}

test('the server answers no file outside the site, behind a link that leads out, or for a folder', async () => {
  const port = await startServer();
  for (const target of ['/../secret.txt', '/%2e%2e/secret.txt', '/out.txt', '/folder/', '/folder']) {
    const answer = await rawStatus(port, target);
    assert.match(answer, /^HTTP\/1\.1 404 /, target);
    assert.ok(!answer.includes('outside') && !answer.includes('inside.txt'), target);
  }
  assert.match(await rawStatus(port, '/folder/inside.txt'), /^HTTP\/1\.1 200 [^]*inside$/);
});
