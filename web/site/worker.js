// The computer's search, away from the page's thread: the page hands over the
// match's position and generator, the same module chooses the shot here, and
// the page fires it.
import createModule from './diskbattle_web.js';

const ready = createModule();

self.onmessage = async ({ data }) => {
  const Module = await ready;
  const progress = (ownDisk) => self.postMessage({ kind: 'progress', id: data.id, ownDisk });
  const shot = Module.chooseShotFor(data.request, data.kind === 'turn' ? progress : undefined);
  self.postMessage({ kind: data.kind, id: data.id, shot });
};
