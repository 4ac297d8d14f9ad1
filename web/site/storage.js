// The page's texts in the browser's storage: the desktop's two files, the
// match at its last rest, a network game's seat. A write says whether it
// was kept; each tab keeps its match in a slot of its own.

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

// The match and a network game's seat are kept for each tab apart, in a
// slot of their own: the tab holds its slot's lock while it is open, so that
// no other tab writes there. A reload takes back the tab's own slot (named
// in the tab's session storage); a new tab the slot kept last that no open
// tab holds, or else a new one. Slot '' keeps under the plain names "match"
// and "seat" that pages kept them under before there were slots.
const SLOT = 'diskbattle-slot';
const SLOTS = 'match-slots'; // the slots with a match kept, the last kept first

export const slotKey = (name, slot) => (slot ? `${name}-${slot}` : name);
const slotLock = (slot) => slotKey('diskbattle-match', slot);

function keptSlots() {
  try {
    const slots = JSON.parse(stored(SLOTS) || '[]');
    return Array.isArray(slots) ? slots.filter((slot) => typeof slot === 'string') : [];
  } catch {
    return [];
  }
}

// Marks `slot` as the one kept last.
export function keptInSlot(slot) {
  const slots = [slot, ...keptSlots().filter((other) => other !== slot)];
  if (stored(SLOTS) !== JSON.stringify(slots)) store(SLOTS, JSON.stringify(slots));
}

// Takes `slot`'s lock and holds it while the tab is open; `wait` ms for a
// tab that is closing to let it go. Whether it was taken; null where the
// browser's locks do not work here.
function holdSlot(slot, wait) {
  return new Promise((answer) => {
    let options = { ifAvailable: true };
    const giveUp = new AbortController();
    if (wait) {
      setTimeout(() => giveUp.abort(), wait);
      options = { signal: giveUp.signal };
    }
    try {
      navigator.locks
        .request(slotLock(slot), options, (lock) => {
          answer(lock !== null);
          return lock ? new Promise(() => {}) : undefined;
        })
        .catch(() => answer(giveUp.signal.aborted ? false : null));
    } catch {
      answer(null);
    }
  });
}

// The slot this tab keeps its match and seat in.
export async function holdMatchSlot() {
  if (!navigator.locks) return '';
  let own = null;
  try {
    own = sessionStorage.getItem(SLOT);
  } catch {
    // a tab without a session storage has no slot to take back
  }
  // The page this tab showed before a reload may still be letting its slot go;
  // a tab duplicated from another has its slot's name and waits in vain.
  let slot = null;
  if (own !== null) {
    const held = await holdSlot(own, 500);
    if (held === null) return '';
    if (held) slot = own;
  }
  const candidates = [...keptSlots(), ''];
  for (let k = 2; slot === null && k < 1000; ++k) {
    const candidate = candidates.length ? candidates.shift() : String(k);
    if (candidate === own) continue;
    const held = await holdSlot(candidate, 0);
    if (held === null) return ''; // every tab keeps in the one slot, as before there were slots
    if (held) slot = candidate;
  }
  slot ??= '';
  try {
    sessionStorage.setItem(SLOT, slot);
  } catch {
    // kept for this page alone
  }
  return slot;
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
