// Keeps the site for playing without a network, and answers from what it
// keeps at once, whatever the network does. Each build names its own cache
// and the digest of every file (the build stamps them), so a new build
// installs beside the old one, behind the page, and replaces it once whole.
const CACHE_NAME = 'diskbattle-@BUILD_ID@';
const DIGESTS = @FILE_DIGESTS@;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// A file of this build: the copy the page has just downloaded, if the
// browser holds one of this build, else a new download.
async function thisBuilds(name) {
  for (const cache of ['force-cache', 'reload']) {
    const response = await fetch(new Request(name, { cache }));
    if (!response.ok) continue;
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest === DIGESTS[name]) return response;
  }
  throw new Error(`${name}: no copy of this build`);
}

async function keepSite() {
  const cache = await caches.open(CACHE_NAME);
  await Promise.all(
    Object.keys(DIGESTS).map(async (name) => {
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

// What is kept answers at once; anything else (another site, a socket's address) goes to the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches
      .open(CACHE_NAME)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((kept) => kept ?? fetch(event.request)),
  );
});
