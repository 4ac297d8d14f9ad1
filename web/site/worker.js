// The computer's search, away from the page's thread: the page hands over the
// match's position and generator, the same module chooses the shot here, and
// the page fires it. Its first message may bring the page's compiled module.
import { instantiateGame } from './wasm.js';

let ready = null;

self.onmessage = async ({ data }) => {
  if (data.kind === 'module') {
    ready ??= instantiateGame(data.module);
    return;
  }
  ready ??= instantiateGame(null);
  const Module = await ready;
  const progress = (ownDisk) => self.postMessage({ kind: 'progress', id: data.id, ownDisk });
  const shot = Module.chooseShotFor(data.request, data.kind === 'turn' ? progress : undefined);
  self.postMessage({ kind: data.kind, id: data.id, shot });
};
