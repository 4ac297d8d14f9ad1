// The page's texts in the browser's storage: the desktop's two files, the
// match at its last rest, a network game's seat. A write says whether it
// was kept, and the match is kept by one tab at a time: the first one open.

// The browser's local storage, or null where it refuses any (a private window, a policy).
export const storage = (() => {
  try {
    const probe = '__diskbattle_probe__';
    localStorage.setItem(probe, probe);
    localStorage.removeItem(probe);
    return localStorage;
  } catch {
    return null;
  }
})();

export function stored(key) {
  try {
    return (storage && storage.getItem(key)) || '';
  } catch {
    return '';
  }
}

// 'kept', 'full' (the storage has no room for it) or 'refused'.
export function store(key, text) {
  if (!storage) return 'refused';
  try {
    storage.setItem(key, text);
    return 'kept';
  } catch (error) {
    return error?.name === 'QuotaExceededError' ? 'full' : 'refused';
  }
}

export function forget(key) {
  try {
    storage?.removeItem(key);
  } catch {
    // nothing kept, nothing to forget
  }
}

// Whether this tab keeps the match: it holds the lock of the match while it
// is open; a tab opened beside it does not, until the first one closes,
// when `tookOver` is called.
export async function holdMatch(tookOver) {
  if (!navigator.locks) return true;
  const hold = () => new Promise(() => {});
  const held = await new Promise((answer) => {
    navigator.locks
      .request('diskbattle-match', { ifAvailable: true }, (lock) => {
        answer(lock !== null);
        return lock ? hold() : undefined;
      })
      .catch(() => answer(true));
  });
  if (!held) {
    navigator.locks
      .request('diskbattle-match', () => {
        tookOver();
        return hold();
      })
      .catch(() => {});
  }
  return held;
}

// A file's text: UTF-8 where it is, else the 8-bit text of an older system ("Zoë" in Latin-1).
export async function fileText(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}
