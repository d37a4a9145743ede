// What `quellomark export` writes, read by a real client: three.js's GLTFLoader loads the glTF
// (text with its buffer inside, and binary), an AnimationMixer plays its clip, and the end joints'
// world positions at every time are those `run --json` reports for the scene.
// QUELLOMARK names the command to test (default: the ci build's).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { quellomark, source } from './quellomark_command.mjs';
import { launchBrowser } from './browser.mjs';
import { openGltfReader } from './gltf_reader.mjs';

// A motion-capture take of Debian's assimp-testmodels, which nobody here wrote.
const capturedTake = '/usr/share/assimp/models/BVH/01_01.bvh';

// The formats hold single precision.
const TOLERANCE = 1e-5;

let work;
let browser;
let closeBrowser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'quellomark-gltf-test-'));
  ({ browser, close: closeBrowser } = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  if (work) rmSync(work, { recursive: true, force: true });
});


// The host is left-handed and glTF right-handed, both with Y up and Z to the front: export
// mirrors X, so a host point (x, y, z) is (-x, y, z) in the file, and back.
const hostPoint = ([x, y, z]) => [-x, y, z];

// The captured take with its left arm and left leg wired, each pinned to its own wrist and ankle.
function wiredTake() {
  const take = join(work, 'take.json');
  const wired = join(work, 'take_wired.json');
  quellomark(['import', capturedTake, '--save', take]);
  quellomark(['wire', take, '--limb', 'LeftArm', '--limb', 'LeftUpLeg', '--pin', '--save', wired]);
  return wired;
}

const scenes = [
  { name: 'the demonstration arm', scene: () => join(source, 'examples/demo_arm.json'), ends: ['Hand', 'Forearm'], range: [] },
  { name: 'the rigging guide\'s leg', scene: () => join(source, 'examples/leg.json'), ends: ['Foot', 'Shin'], range: [] },
  // A second of the take, at its 120 frames per second.
  { name: 'a captured take wired with --pin', scene: wiredTake, ends: ['LeftHand', 'LeftFoot', 'Head'], range: ['--to', '1'],
    skip: !existsSync(capturedTake) && `${capturedTake} is missing (Debian's assimp-testmodels)` },
];

for (const { name, scene: makeScene, ends, range, skip } of scenes) {
  test(`GLTFLoader and AnimationMixer play the export of ${name} where run --json has it`, { skip }, async (t) => {
    const scene = makeScene();
    const run = JSON.parse(quellomark(['run', scene, '--json', '-', ...ends.flatMap((n) => ['--track', n]), ...range]));
    const times = run.samples.map((s) => s.time);
    assert.ok(times.length > 10);
    for (const extension of ['gltf', 'glb']) {
      await t.test(`.${extension}`, async () => {
        const file = join(work, `export.${extension}`);
        quellomark(['export', scene, '--out', file, ...range]);
        const { page, messages, read } = await openGltfReader(browser);
        try {
          const shown = await read(file, ends, times);
          assert.deepEqual(messages, [], 'the loader and the mixer say nothing is wrong');
          assert.equal(shown.clips.length, 1);
          assert.ok(Math.abs(shown.clips[0].duration - (times.at(-1) - times[0])) < 1e-6, `the clip lasts ${shown.clips[0].duration} s`);
          let worst = 0;
          run.samples.forEach((sample, f) => {
            for (const end of ends) {
              const expected = sample.tracked[end];
              const got = hostPoint(shown.positions[f][end]);
              const off = Math.max(...got.map((v, i) => Math.abs(v - expected[i])));
              worst = Math.max(worst, off);
              assert.ok(off <= TOLERANCE, `${end} at ${sample.time} s: ${JSON.stringify(got)} where run has ${JSON.stringify(expected)}`);
            }
          });
          t.diagnostic(`${name}, .${extension}: ${times.length} times, ${shown.bones} bones, largest difference ${worst.toExponential(2)}`);
        } finally {
          await page.close();
        }
      });
    }
  });
}
