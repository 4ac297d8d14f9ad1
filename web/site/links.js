// The page's own room server: a server that serves this page answers a page's
// request for its game socket (./ws) with 426, a plain static host does not.
// Its address is then the one to play on, with nothing typed.
export async function findOwnServer(Module) {
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return null;
  try {
    const answer = await fetch(new URL('ws', location.href), { cache: 'no-store' });
    if (answer.status !== 426) return null;
  } catch {
    return null;
  }
  return Module.gameAddress(location.href);
}
