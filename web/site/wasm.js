// The game's WebAssembly, downloaded and compiled once by the page; the
// worker is handed the compiled module and fetches nothing again.
import createModule from './diskbattle_web.js';

export async function compileGame() {
  const response = await fetch(new URL('./diskbattle_web.wasm', import.meta.url), { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`diskbattle_web.wasm: ${response.status}`);
  // A host that does not name the type of a .wasm file still serves its bytes.
  return (response.headers.get('Content-Type') ?? '').startsWith('application/wasm')
    ? WebAssembly.compileStreaming(response)
    : WebAssembly.compile(await response.arrayBuffer());
}

// The module's instance on `compiled`, or on its own download when there is none.
export function instantiateGame(compiled) {
  if (!compiled) return createModule();
  return createModule({
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  });
}
