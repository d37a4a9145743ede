// A page that reads a glTF file with three.js's own GLTFLoader and plays its clip with an
// AnimationMixer, as an engine or a web viewer would. The page and the pinned three.js package
// (view/node_modules/three) are served from memory to the browser under a made-up origin: a
// page from a file URL may not import modules, and nothing is fetched from the network.
import { readFileSync } from 'node:fs';
import { dirname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const threeDir = resolve(dirname(fileURLToPath(import.meta.url)), '../node_modules/three');
const origin = 'http://gltf-reader.test';

const readerPage = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>glTF reader</title>
<script type="importmap">{"imports": {"three": "/three/build/three.module.js", "three/addons/": "/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
window.readGltf = async (base64, names, times) => {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const gltf = await new GLTFLoader().parseAsync(bytes.buffer, '');
  // The file's own node names, whatever the loader makes of them for its tracks.
  const nodes = gltf.parser.json.nodes;
  const objects = new Map();
  for (const [object, { nodes: index }] of gltf.parser.associations)
    if (index !== undefined && object.isObject3D) objects.set(nodes[index].name, object);
  const mixer = new THREE.AnimationMixer(gltf.scene);
  const action = mixer.clipAction(gltf.animations[0]);
  // Held at the clip's end instead of wrapping round to its start.
  action.setLoop(THREE.LoopOnce, 1);
  action.clampWhenFinished = true;
  action.play();
  const missing = names.filter((name) => !objects.has(name));
  if (missing.length) throw new Error('no node named ' + missing.join(', '));
  const world = new THREE.Vector3();
  const positions = times.map((time) => {
    mixer.setTime(time);
    gltf.scene.updateMatrixWorld(true);
    return Object.fromEntries(names.map((name) => [name, objects.get(name).getWorldPosition(world).toArray()]));
  });
  return {
    clips: gltf.animations.map((clip) => ({ name: clip.name, duration: clip.duration, tracks: clip.tracks.length })),
    bones: [...objects.values()].filter((object) => object.isBone).length,
    positions,
  };
};
document.body.dataset.state = 'ready';
</script></head><body data-state="loading"></body></html>`;

// Opens the reader in a new page of the browser. Collects the page's console errors and warnings.
export async function openGltfReader(browser) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') messages.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => messages.push(String(error)));
  page.on('response', (response) => {
    if (response.status() >= 400) messages.push(`${response.status()}: ${response.url()}`);
  });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.origin !== origin) return request.abort();
    if (url.pathname === '/') return request.respond({ contentType: 'text/html', body: readerPage });
    // The browser asks for the icon of every page it opens.
    if (url.pathname === '/favicon.ico') return request.respond({ status: 204, body: '' });
    const file = normalize(join(threeDir, decodeURIComponent(url.pathname.replace(/^\/three\//, ''))));
    if (!url.pathname.startsWith('/three/') || !file.startsWith(threeDir + sep)) return request.respond({ status: 404, body: '' });
    return request.respond({ contentType: 'text/javascript', body: readFileSync(file) });
  });
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  // The world positions (in glTF's axes) of the named nodes at each time, with the clips read.
  const read = (file, names, times) => page.evaluate((data, n, t) => window.readGltf(data, n, t),
    readFileSync(file).toString('base64'), names, times);
  return { page, messages, read };
}
