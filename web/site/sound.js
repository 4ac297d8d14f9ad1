// The game's sounds through Web Audio: the game says which sound and how loud,
// and makes the samples itself. A browser lets a page sound only after the
// player's first press or key, so the output wakes then; a page driven by a
// test (navigator.webdriver) stays silent and only keeps the list of its sounds.
const RATE = 44100; // samples a second

export function soundPlayer(Module) {
  const heard = []; // every sound the game asked for: {kind, volume}
  const silent = navigator.webdriver === true;
  const buffers = {};
  let context = null;

  function wake() {
    if (silent) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    context ??= new AudioContext({ sampleRate: RATE });
    if (context.state === 'suspended') context.resume();
  }
  for (const type of ['pointerdown', 'keydown']) addEventListener(type, wake, { capture: true });

  function buffer(kind) {
    if (!buffers[kind]) {
      const samples = Module.soundSamples(kind, RATE);
      buffers[kind] = context.createBuffer(1, samples.length, RATE);
      buffers[kind].copyToChannel(samples, 0);
    }
    return buffers[kind];
  }

  return {
    play(kind, volume) {
      heard.push({ kind, volume });
      if (heard.length > 100) heard.shift();
      if (!context || context.state !== 'running') return;
      const source = context.createBufferSource();
      source.buffer = buffer(kind);
      const gain = context.createGain();
      gain.gain.value = volume;
      source.connect(gain).connect(context.destination);
      source.start();
    },
    heard: () => heard.slice(),
  };
}

// The options panel's Sound box, before the file commands; its caption comes with the others.
export function addSoundBox() {
  const label = document.createElement('label');
  label.className = 'wide';
  const box = document.createElement('input');
  box.id = 'CheckBox5';
  box.type = 'checkbox';
  label.append(box, document.createElement('span'));
  document.querySelector('#GroupBox1 .files').before(label);
}
