// Keeps the site for playing without a network, and answers from what it
// keeps at once, whatever the network does. Each build names its own cache
// and the digest of every file (the build stamps them), so a new build
// installs beside the old one, behind the page, and replaces it once whole.
const CACHE_NAME = 'diskbattle-@BUILD_ID@';
const DIGESTS = @FILE_DIGESTS@;

// Files the page itself never loads, asked for only by a browser that
// installs the page as an app: kept when first asked for, so that a first
// visit does not download them.
const WHEN_ASKED = ['icon-512.png'];

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
const ofThisBuild = async (name, response) =>
  response.ok && hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === DIGESTS[name];

// A file of this build: the copy the page has just downloaded, if the
// browser holds one of this build, else a new download. The page itself was
// downloaded as its folder ('./') when it was opened by that address.
async function thisBuilds(name) {
  const held = name === 'index.html' ? ['./', name] : [name];
  for (const [address, cache] of [...held.map((address) => [address, 'force-cache']), [name, 'reload']]) {
    const response = await fetch(new Request(address, { cache }));
    if (await ofThisBuild(name, response)) return response;
  }
  throw new Error(`${name}: no copy of this build`);
}

async function keepSite() {
  const cache = await caches.open(CACHE_NAME);
  await Promise.all(
    Object.keys(DIGESTS)
      .filter((name) => !WHEN_ASKED.includes(name))
      .map(async (name) => {
        const response = await thisBuilds(name);
        if (name === 'index.html') await cache.put('./', response.clone());
        await cache.put(name, response);
      }),
  );
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE_NAME).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// What is kept answers at once; anything else (another site, a socket's
// address) goes to the network, and a file kept when asked for is kept then.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE_NAME).then(async (cache) => {
      const kept = await cache.match(event.request, { ignoreSearch: true });
      if (kept) return kept;
      const response = await fetch(event.request);
      const name = WHEN_ASKED.find((file) => new URL(file, self.registration.scope).pathname === url.pathname);
      if (name) {
        const copy = response.clone();
        event.waitUntil(ofThisBuild(name, copy).then((ours) => ours && cache.put(name, copy)));
      }
      return response;
    }),
  );
});
