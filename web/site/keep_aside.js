// A stored settings text that did not read whole, kept under a name of its own
// before the next save writes over it: "tarvik.cfg.bad", or ".bad2", ".bad3", ...
// beside an earlier copy of other content. Returns the name, or '' when the
// browser keeps nothing.
export function keepAside(name, text, stored, store) {
  for (let k = 1; k <= 100; ++k) {
    const copy = `${name}.bad${k > 1 ? k : ''}`;
    const earlier = stored(copy);
    if (earlier === text) return copy;
    if (earlier) continue;
    return store(copy, text) ? copy : '';
  }
  return '';
}
