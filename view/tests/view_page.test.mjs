// The page of `quellomark view` in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. QUELLOMARK names the command to test (default: the ci build's).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { command, quellomark, source } from './quellomark_command.mjs';
import { chromiumScreenshot, launchBrowser, openPage } from './browser.mjs';
import { manyRigsScene, namedRigsScene } from './rig_scene.mjs';

const demoScene = join(source, 'examples/demo_arm.json');
// A motion-capture take of Debian's assimp-testmodels, which nobody here wrote.
const capturedTake = '/usr/share/assimp/models/BVH/01_01.bvh';

// Colours of the page as a rigger reads them (view.css and view.js): the bone colours of "bent"
// and "capped", and the joints.
const BENT = [0x4e, 0x79, 0xa7];
const CAPPED = [0xe1, 0x57, 0x59];
// The bones of the scene's skeleton.
const SKELETON = [0x76, 0x83, 0x8f];

let work;
let browser;
let closeBrowser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'quellomark-view-test-'));
  ({ browser, close: closeBrowser } = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  if (work) rmSync(work, { recursive: true, force: true });
});


function writeView(scene, name, extra = []) {
  const page = join(work, name);
  quellomark(['view', scene, '--out', page, ...extra]);
  return page;
}

// What `run --json` reports, with the world positions of the named items.
function runJson(scene, track, extra = []) {
  return JSON.parse(quellomark(['run', scene, '--json', '-', ...track.flatMap((n) => ['--track', n]), ...extra]));
}

// The table's texts: degrees or lengths with fixed decimals, no sign on a zero.
function fixedText(value, decimals) {
  const text = value.toFixed(decimals);
  return /^-[0.]+$/.test(text) ? text.slice(1) : text;
}
const degreesText = (radians) => `${fixedText((radians * 180) / Math.PI, 3)}\u00b0`;

function expectedKeys(keys) {
  return {
    AngleArm1: degreesText(keys.AngleArm1),
    AngleArm2: degreesText(keys.AngleArm2),
    ZPosArm2: fixedText(keys.ZPosArm2, 4),
    ZPosArm3: fixedText(keys.ZPosArm3, 4),
  };
}

async function readout(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      time: text('readout-time'),
      AngleArm1: text('key-AngleArm1'),
      AngleArm2: text('key-AngleArm2'),
      ZPosArm2: text('key-ZPosArm2'),
      ZPosArm3: text('key-ZPosArm3'),
      region: document.getElementById('readout-region').dataset.region,
      regionText: text('readout-region-text'),
      rigs: text('readout-rigs'),
    };
  });
}

// Scrubs as a user does: the timeline's slider takes the value and tells the page.
async function scrubTo(page, frame) {
  await page.$eval('#scrub', (slider, f) => {
    slider.value = String(f);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, frame);
}

// The screenshot's pixels in a square of the given radius around each point (CSS pixels, which
// are the screenshot's at a device scale of 1), decoded by the browser itself.
async function screenshotPixels(page, points, radius) {
  return pngPixels(page, await page.screenshot({ encoding: 'base64' }), points, radius);
}

// The same for a PNG given as base64, decoded by the page's browser.
async function pngPixels(page, png, points, radius) {
  return page.evaluate(async (data, spots, r) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return spots.map(({ x, y }) => {
      const size = 2 * r + 1;
      const pixels = context.getImageData(Math.round(x) - r, Math.round(y) - r, size, size).data;
      const out = [];
      for (let i = 0; i < pixels.length; i += 4) out.push([pixels[i], pixels[i + 1], pixels[i + 2]]);
      return out;
    });
  }, png, points, radius);
}

// How many pixels of the screenshot in the rectangle (CSS pixels) lie within the tolerance of the colour.
async function countColour(page, { left, top, right, bottom }, colour, tolerance) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (data, r, c, tol) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(r.left, r.top, r.right - r.left, r.bottom - r.top).data;
    let count = 0;
    for (let i = 0; i < pixels.length; i += 4)
      if (Math.max(...c.map((v, k) => Math.abs(v - pixels[i + k]))) <= tol) ++count;
    return count;
  }, png, { left: Math.round(left), top: Math.round(top), right: Math.round(right), bottom: Math.round(bottom) }, colour, tolerance);
}

// Whether the text is one directional isolate from its first character to its last: U+2068
// first, U+2069 last, and no character between closes it early. Any text inside then leaves the
// text around it as it is.
function isolatedText(text) {
  const chars = [...text];
  if (chars[0] !== '\u2068' || chars.at(-1) !== '\u2069') return false;
  let depth = 0;
  for (let i = 0; i < chars.length; ++i) {
    if ('\u2066\u2067\u2068'.includes(chars[i])) ++depth;
    else if (chars[i] === '\u2069' && depth > 0 && --depth === 0) return i === chars.length - 1;
  }
  return false;
}
// The text as it reads, without the invisible isolate marks.
const withoutIsolates = (text) => text.replace(/[\u2066-\u2069]/g, '');

const colourDistance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
const nearest = (pixels, colour) => Math.min(...pixels.map((p) => colourDistance(p, colour)));
const meanDifference = (a, b) => a.reduce((sum, p, i) => sum + colourDistance(p, b[i]), 0) / a.length;
const project = (page, point) => page.evaluate((p) => window.quellomarkView.project(p), point);
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
const midpoint = (a, b) => a.map((v, i) => (v + b[i]) / 2);

test('the page loads from a file URL with no console error and no network request', async () => {
  const file = writeView(demoScene, 'demo_view.html');
  const { page, errors, requests, state } = await openPage(browser, file);
  try {
    assert.equal(state, 'ready', await page.$eval('#message', (m) => m.textContent));
    assert.deepEqual(errors, []);
    assert.deepEqual(requests, []);
    // The library's licence travels with it.
    const html = readFileSync(file, 'utf8');
    assert.match(html, /Permission is hereby granted, free of charge/);
    assert.match(html, /three\.js authors/);
  } finally {
    await page.close();
  }
});

test('frame 0 and the last frame: the picture changes where the limb moved, the readout shows the keys of run --json', async () => {
  const file = writeView(demoScene, 'demo_view.html');
  const run = runJson(demoScene, ['Hand', 'HandCtrl']);
  const { page, state } = await openPage(browser, file);
  try {
    assert.equal(state, 'ready');
    const count = await page.evaluate(() => window.quellomarkView.frameCount);
    assert.equal(count, run.samples.length);
    const first = run.samples[0];
    const last = run.samples[count - 1];
    const handFirst = await project(page, first.tracked.Hand);
    const handLast = await project(page, last.tracked.Hand);
    // A spot of the stage that nothing of the motion comes near.
    const stage = await page.$eval('#stage', (s) => { const r = s.getBoundingClientRect(); return { x: r.left + 12, y: r.top + 12 }; });
    assert.ok(Math.hypot(handFirst.x - handLast.x, handFirst.y - handLast.y) > 40, 'the hand moves across the picture');

    await scrubTo(page, 0);
    const [atFirst0, atLast0, still0] = await screenshotPixels(page, [handFirst, handLast, stage], 4);
    assert.deepEqual(await readout(page).then(({ AngleArm1, AngleArm2, ZPosArm2, ZPosArm3 }) => ({ AngleArm1, AngleArm2, ZPosArm2, ZPosArm3 })),
      expectedKeys(first.instances[0].keys));
    assert.equal((await readout(page)).time, `${fixedText(first.time, 4)} s`);

    await scrubTo(page, count - 1);
    const [atFirst1, atLast1, still1] = await screenshotPixels(page, [handFirst, handLast, stage], 4);
    const shown = await readout(page);
    assert.deepEqual({ AngleArm1: shown.AngleArm1, AngleArm2: shown.AngleArm2, ZPosArm2: shown.ZPosArm2, ZPosArm3: shown.ZPosArm3 },
      expectedKeys(last.instances[0].keys));
    assert.equal(shown.time, `${fixedText(last.time, 4)} s`);

    // The wrist's joint is drawn dark where the hand is (at frame 0 under the controller it
    // reaches), and is gone from there at the other end.
    const joint = [0x26, 0x26, 0x2b];
    const controller = [0xb0, 0x7a, 0xa1];
    assert.ok(Math.min(nearest(atFirst0, joint), nearest(atFirst0, controller)) < 40, 'the wrist shows at frame 0');
    assert.ok(nearest(atLast1, joint) < 40, 'the wrist shows at the last frame');
    assert.ok(meanDifference(atFirst0, atFirst1) > 30, 'where the hand was at frame 0 the picture changed');
    assert.ok(meanDifference(atLast0, atLast1) > 30, 'where the hand is at the last frame the picture changed');
    assert.equal(meanDifference(still0, still1), 0, 'the stage away from the limb stays the same');
  } finally {
    await page.close();
  }
});

test('scrubbing to a capped frame shows the capped colour and the readout says so', async () => {
  const file = writeView(demoScene, 'demo_view.html');
  const run = runJson(demoScene, ['Shoulder', 'Forearm', 'HandCtrl']);
  // The cap from the scene file itself: (Stretch + autoStretch) x (upper + middle bone) x (1 + maxStretch).
  const scene = JSON.parse(readFileSync(demoScene, 'utf8'));
  const bone = (name) => scene.items.find((item) => item.name === name).restLength;
  const data = scene.items.find((item) => item.name === 'Shoulder').handlers[0].data;
  const cap = (1 + data[2].float) * (bone('UpperArm') + bone('Forearm')) * (1 + data[3].float);
  const reach = (s) => distance(s.tracked.Shoulder, s.tracked.HandCtrl);
  const capped = run.samples.findIndex((s) => reach(s) > 1.01 * cap);
  assert.ok(capped > 0, 'the demonstration leaves the arm\'s reach');
  assert.ok(reach(run.samples[0]) < 0.9 * cap);

  const { page } = await openPage(browser, file);
  try {
    // The middle of the upper bone, from the shoulder to the elbow.
    const upperBone = (s) => project(page, midpoint(s.tracked.Shoulder, s.tracked.Forearm));

    await scrubTo(page, 0);
    const [bent] = await screenshotPixels(page, [await upperBone(run.samples[0])], 1);
    const atStart = await readout(page);
    assert.ok(nearest(bent, BENT) < 40, `the bent arm is drawn in the bent colour: ${JSON.stringify(bent)}`);
    assert.ok(nearest(bent, CAPPED) > 60);
    assert.equal(atStart.region, 'bent');

    await scrubTo(page, capped);
    assert.equal(await page.evaluate(() => window.quellomarkView.frame), capped);
    const [straight] = await screenshotPixels(page, [await upperBone(run.samples[capped])], 1);
    const atCap = await readout(page);
    assert.ok(nearest(straight, CAPPED) < 40, `the capped arm is drawn in the capped colour: ${JSON.stringify(straight)}`);
    assert.equal(atCap.region, 'capped');
    assert.match(atCap.regionText, /^capped/);
    assert.equal(await page.$eval('#readout-cap', (e) => e.textContent), fixedText(cap, 4));
  } finally {
    await page.close();
  }
});

// Pixels of the bent colour near each scene point, read from the canvas's own drawing buffer (the
// page keeps it): what the page has drawn by now. A screenshot would not do here, as taking one
// makes the browser draw a fresh frame first, which hides a frame that was painted blank.
function installCanvasReader(page) {
  return page.evaluate((colour) => {
    window.testBentNear = (points, radius) => {
      const canvas = document.querySelector('#stage canvas');
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d');
      context.drawImage(canvas, 0, 0);
      const rect = canvas.getBoundingClientRect();
      const scale = canvas.width / rect.width;
      const r = Math.round(radius * scale);
      return points.map((point) => {
        const { x, y } = window.quellomarkView.project(point);
        const pixels = context.getImageData(Math.round((x - rect.left) * scale) - r, Math.round((y - rect.top) * scale) - r,
          2 * r + 1, 2 * r + 1).data;
        let count = 0;
        for (let i = 0; i < pixels.length; i += 4)
          if (pixels[i + 3] > 0 && Math.max(...colour.map((v, k) => Math.abs(v - pixels[i + k]))) <= 30) ++count;
        return count;
      });
    };
  }, BENT);
}

// A page of two rigs, and each rig's root (3 units apart along X), where its upper bone starts.
function twoRigPage() {
  const sceneFile = join(work, 'two_rigs.json');
  writeFileSync(sceneFile, JSON.stringify(namedRigsScene(['Left', 'Right'], 31)));
  return { file: writeView(sceneFile, 'two_rigs.html'), roots: [[0, 0, 0], [3, 0, 0]] };
}

test('a two-rig page holds its picture once it says it is ready, and in the frame that shows a new window size, load after load', async (t) => {
  const { file, roots } = twoRigPage();
  // Chromium's own --screenshot opens the page in a window smaller than --window-size and resizes
  // it to that size right before it captures; window sizes and device scales as a user's capture
  // may have them.
  const loads = [
    { from: [1280, 657, 1], to: [1280, 800, 1] },
    { from: [1280, 800, 1], to: [1024, 640, 1] },
    { from: [800, 600, 2], to: [900, 700, 2] },
    { from: [1366, 625, 1.5], to: [1366, 768, 1.5] },
    { from: [1280, 657, 1], to: [1280, 800, 1] },
    { from: [1920, 937, 1], to: [1920, 1080, 1] },
  ];
  for (const [n, { from, to }] of loads.entries()) {
    await t.test(`load ${n + 1}: ${from.join(' x ')} to ${to.join(' x ')}`, async () => {
      const [width, height, deviceScaleFactor] = from;
      const page = await browser.newPage();
      try {
        await page.setViewport({ width, height, deviceScaleFactor });
        const errors = [];
        page.on('pageerror', (error) => errors.push(String(error)));
        page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
        await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
        // The page says it is ready once its first picture is drawn: read at once, with no frame
        // waited for, as a capture may come at any moment after that.
        await page.waitForFunction(() => document.body.dataset.state !== 'loading', { polling: 'mutation' });
        await installCanvasReader(page);
        const ready = await page.evaluate((points) => window.testBentNear(points, 40), roots);
        assert.deepEqual(errors, []);
        ready.forEach((count, rig) => assert.ok(count > 20, `rig ${rig} once ready: ${count} bent pixels`));

        // The canvas read in the frame that lays the page out at the new size, after the page's
        // own resize (its observer is older, so it is told first), before that frame is painted.
        await page.evaluate((points) => {
          const stage = document.getElementById('stage');
          const before = [stage.clientWidth, stage.clientHeight];
          window.testResized = new Promise((done) => {
            const observer = new ResizeObserver(([entry]) => {
              const { width: w, height: h } = entry.contentRect;
              if (Math.round(w) === before[0] && Math.round(h) === before[1]) return;
              observer.disconnect();
              done({ size: `${w} x ${h}`, counts: window.testBentNear(points, 40) });
            });
            observer.observe(stage);
          });
        }, roots);
        await page.setViewport({ width: to[0], height: to[1], deviceScaleFactor: to[2] });
        const resized = await page.evaluate(() => window.testResized);
        resized.counts.forEach((count, rig) =>
          assert.ok(count > 20, `rig ${rig} in the frame of the resize to a stage of ${resized.size}: ${count} bent pixels`));
      } finally {
        await page.close();
      }
    });
  }
});

// What the issue saw: Chromium's --screenshot resizes its window to --window-size right before it
// captures, and a page that drew the resized canvas only at the next frame came out with a blank
// stage in about half of the captures (one rig or two). Each capture here must show both rigs.
test('Chromium\'s own --screenshot of a two-rig page shows both rigs, capture after capture', async (t) => {
  const { file, roots } = twoRigPage();
  const [width, height] = [1280, 800];
  // Where the roots show at the capture's size, from the page opened at that size.
  const { page, state } = await openPage(browser, file, { width, height });
  try {
    assert.equal(state, 'ready');
    const spots = await Promise.all(roots.map((root) => project(page, root)));
    const captures = 6;
    for (let n = 0; n < captures; ++n) {
      const png = join(work, `capture_${n}.png`);
      await chromiumScreenshot(file, png, { width, height });
      const squares = await pngPixels(page, readFileSync(png).toString('base64'), spots, 40);
      const counts = squares.map(
        (pixels) => pixels.filter((pixel) => Math.max(...BENT.map((v, k) => Math.abs(v - pixel[k]))) <= 30).length,
      );
      counts.forEach((count, rig) => assert.ok(count > 20, `capture ${n + 1}: rig ${rig} shows ${count} bent pixels`));
    }
    t.diagnostic(`${captures} captures, each showing both rigs`);
  } finally {
    await page.close();
  }
});

test('a scene of 1,000 rigs x 300 frames', async (t) => {
  const rigs = 1000;
  const frames = 300;
  const sceneFile = join(work, 'many_rigs.json');
  writeFileSync(sceneFile, JSON.stringify(manyRigsScene(rigs, frames)));
  let started = Date.now();
  const file = writeView(sceneFile, 'many_rigs.html');
  const writeSeconds = (Date.now() - started) / 1000;
  const megabytes = statSync(file).size / 1e6;

  const { page, errors, requests, state, loadSeconds } = await openPage(browser, file, { timeout: 240000 });
  try {
    assert.equal(state, 'ready', await page.$eval('#message', (m) => m.textContent));
    assert.deepEqual(errors, []);
    assert.deepEqual(requests, []);
    assert.deepEqual(await page.evaluate(() => [window.quellomarkView.rigCount, window.quellomarkView.frameCount]), [rigs, frames]);

    // The last frame of every rig, as the command reports it.
    const lastTime = (frames - 1) / 30;
    const names = [...Array(rigs).keys()].flatMap((i) => [`Root${i}`, `Ctrl${i}`]);
    const run = runJson(sceneFile, names, ['--from', String(lastTime), '--to', String(lastTime)]);
    assert.equal(run.samples.length, 1);
    const cap = 1.001 * 1.8 * 1.4;
    const cappedRigs = [...Array(rigs).keys()].filter((i) => distance(run.samples[0].tracked[`Root${i}`], run.samples[0].tracked[`Ctrl${i}`]) > cap).length;

    started = Date.now();
    await scrubTo(page, frames - 1);
    const scrubSeconds = (Date.now() - started) / 1000;
    for (const rig of [0, 517, rigs - 1]) {
      await page.evaluate((r) => window.quellomarkView.selectRig(r), rig);
      const shown = await readout(page);
      const keys = run.samples[0].instances[rig].keys;
      const { AngleArm1, AngleArm2, ZPosArm2, ZPosArm3 } = shown;
      assert.deepEqual({ AngleArm1, AngleArm2, ZPosArm2, ZPosArm3 }, expectedKeys(keys), `rig ${rig}`);
    }
    assert.equal((await readout(page)).rigs, `${cappedRigs} of ${rigs} rigs capped at this time`);
    t.diagnostic(`${rigs} rigs x ${frames} frames: page ${megabytes.toFixed(1)} MB, written in ${writeSeconds.toFixed(2)} s, ` +
      `loaded in ${loadSeconds.toFixed(2)} s, a scrub to the last frame ${scrubSeconds.toFixed(2)} s`);
  } finally {
    await page.close();
  }
});

test('rig names of 120 and of 5,000 characters and with a right-to-left override: the page keeps to the window, draws the rigs and keeps each name to itself', async (t) => {
  const cases = [
    { file: 'long_names.json', names: ['L'.repeat(120), 'Short'] },
    { file: 'longer_name.json', names: ['W'.repeat(5000)] },
    // A stray pop of an isolate must not let the override out either.
    { file: '\u202eright_to_left.json', names: ['\u202eRootABC', 'Other\u2069\u202e'] },
  ];
  for (const { file, names } of cases) {
    await t.test(names.map((n) => (n.length > 20 ? `${n.length} characters` : JSON.stringify(n))).join(', '), async () => {
      const sceneFile = join(work, file);
      writeFileSync(sceneFile, JSON.stringify(namedRigsScene(names, 31)));
      const { page, errors, state } = await openPage(browser, writeView(sceneFile, 'named_rigs.html'));
      try {
        assert.equal(state, 'ready', await page.$eval('#message', (m) => m.textContent));
        assert.deepEqual(errors, []);
        const shown = await page.evaluate(() => {
          const box = (selector) => {
            const { left, right } = document.querySelector(selector).getBoundingClientRect();
            return { selector, left, right };
          };
          const isolates = (element) => [...element.querySelectorAll('*')]
            .filter((e) => getComputedStyle(e).unicodeBidi === 'isolate').map((e) => e.textContent);
          const panel = document.getElementById('panel');
          const heading = document.getElementById('readout-rig');
          const title = document.getElementById('title');
          return {
            width: window.innerWidth,
            pageWidth: document.documentElement.scrollWidth,
            boxes: ['#title', '#rig', 'label.check', '#reset-view', '#stage', '#panel', '#readout-rig', '#time-label'].map(box),
            panelScrolls: panel.scrollWidth > panel.clientWidth,
            options: [...document.getElementById('rig').options].map((o) => ({ text: o.text, title: o.title })),
            chooserTitle: document.getElementById('rig').title,
            heading: { title: heading.title, isolates: isolates(heading) },
            pageTitle: { title: title.title, isolates: isolates(title) },
            documentTitle: document.title,
          };
        });
        for (const { selector, left, right } of shown.boxes)
          assert.ok(left >= 0 && right <= shown.width, `${selector} spans ${left} .. ${right} of a window ${shown.width} wide`);
        assert.ok(shown.pageWidth <= shown.width, `the page is ${shown.pageWidth} wide`);
        assert.ok(!shown.panelScrolls, 'the readout does not scroll sideways');

        // The chosen rig (the first) is drawn where it stands: its root at the origin.
        const stage = await page.$eval('#stage', (s) => {
          const r = s.getBoundingClientRect();
          return { left: r.left, top: r.top, right: Math.min(r.right, window.innerWidth), bottom: Math.min(r.bottom, window.innerHeight) };
        });
        const root = await project(page, [0, 0, 0]);
        assert.ok(root.x > stage.left && root.x < stage.right && root.y > stage.top && root.y < stage.bottom,
          `the root shows at ${root.x}, ${root.y}`);
        const bones = await countColour(page, stage, BENT, 30);
        assert.ok(bones > 200, `${bones} pixels of the stage show the bent bones`);

        // Each name whole, to hover over, and isolated wherever it shows.
        shown.options.forEach(({ text, title }, i) => {
          assert.ok(isolatedText(text), `option ${i}: ${JSON.stringify(text.slice(0, 40))}`);
          assert.equal(withoutIsolates(text), withoutIsolates(names[i]));
          assert.equal(title, names[i]);
        });
        assert.equal(shown.chooserTitle, names[0]);
        assert.equal(shown.heading.title, names[0]);
        assert.ok(shown.heading.isolates.includes(names[0]), 'the readout isolates the rig\'s name');
        assert.equal(shown.pageTitle.title, file);
        assert.ok(shown.pageTitle.isolates.includes(file), 'the heading isolates the scene\'s name');
        const [sceneTitle, rest] = shown.documentTitle.split(/(?=: Quellomark view$)/);
        assert.equal(rest, ': Quellomark view');
        assert.ok(isolatedText(sceneTitle), `the document's title: ${JSON.stringify(shown.documentTitle)}`);
        assert.equal(withoutIsolates(sceneTitle), file);
      } finally {
        await page.close();
      }
    });
  }
});

test('an imported take before and after it is wired: every bone drawn and named where run --track has it, moving', {
  skip: !existsSync(capturedTake) && `${capturedTake} is missing (Debian's assimp-testmodels)`,
}, async (t) => {
  const take = join(work, 'take.json');
  const wired = join(work, 'take_wired.json');
  quellomark(['import', capturedTake, '--save', take]);
  quellomark(['wire', take, '--limb', 'LeftArm', '--pin', '--save', wired]);
  const bones = JSON.parse(readFileSync(take, 'utf8')).items.filter((item) => item.kind === 'bone').map((item) => item.name);
  assert.equal(bones.length, 31);
  // The first second: the take's first frame is its T pose, the arms come down after it.
  const range = ['--to', '1'];
  const cases = [
    { name: 'imported, without a Quellomark instance', scene: take, rigs: 0 },
    { name: 'its left arm wired to a Quellomark limb', scene: wired, rigs: 1 },
  ];
  for (const { name, scene, rigs } of cases) {
    await t.test(name, async () => {
      const tracked = ['RightForeArm', 'RightHand', 'Head', 'LeftFoot'];
      const run = runJson(scene, tracked, range);
      const file = writeView(scene, 'take_view.html', range);
      const { page, errors, requests, state } = await openPage(browser, file);
      try {
        assert.equal(state, 'ready', await page.$eval('#message', (m) => m.textContent));
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
        const shown = await page.evaluate(() => ({
          rigCount: window.quellomarkView.rigCount,
          frameCount: window.quellomarkView.frameCount,
          boneNames: window.quellomarkView.boneNames,
        }));
        assert.equal(shown.rigCount, rigs);
        assert.equal(shown.frameCount, run.samples.length);
        assert.deepEqual(shown.boneNames, bones, 'every bone of the take, wired or not');

        // The page's joints at every frame, in single precision as the page holds them.
        const positions = await page.evaluate((names, count) =>
          names.map((n) => [...Array(count).keys()].map((f) => window.quellomarkView.bonePosition(f, n))), tracked, run.samples.length);
        let worst = 0;
        tracked.forEach((bone, b) => run.samples.forEach((sample, f) => {
          const off = Math.max(...positions[b][f].map((v, i) => Math.abs(v - sample.tracked[bone][i])));
          worst = Math.max(worst, off);
          assert.ok(off <= 1e-5, `${bone} at ${sample.time} s: ${positions[b][f]} where run has ${sample.tracked[bone]}`);
        }));
        t.diagnostic(`${name}: ${tracked.length} joints x ${run.samples.length} frames, largest difference ${worst.toExponential(2)}`);

        // The right forearm, which no limb draws, shows in the skeleton's colour where run puts it,
        // and moves: at the last frame the picture has changed where it was at the first.
        await page.evaluate(() => window.quellomarkView.setShowNames(false));
        const forearm = (s) => project(page, midpoint(s.tracked.RightForeArm, s.tracked.RightHand));
        const first = run.samples[0];
        const last = run.samples.at(-1);
        const [atFirst, atLast] = [await forearm(first), await forearm(last)];
        assert.ok(Math.hypot(atFirst.x - atLast.x, atFirst.y - atLast.y) > 20, 'the forearm moves across the picture');
        await scrubTo(page, 0);
        const [first0, last0] = await screenshotPixels(page, [atFirst, atLast], 1);
        await scrubTo(page, run.samples.length - 1);
        const [first1, last1] = await screenshotPixels(page, [atFirst, atLast], 1);
        assert.ok(nearest(first0, SKELETON) < 40, `the forearm at the first frame: ${JSON.stringify(first0)}`);
        assert.ok(nearest(last1, SKELETON) < 40, `the forearm at the last frame: ${JSON.stringify(last1)}`);
        assert.ok(nearest(first1, SKELETON) > 40 && nearest(last0, SKELETON) > 40, 'each frame draws the forearm only where it is');

        // The joints' names beside their joints, each isolated from the text around it.
        await page.evaluate(() => window.quellomarkView.setShowNames(true));
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        for (const bone of ['Head', 'RightHand']) {
          const joint = await project(page, last.tracked[bone]);
          const label = await page.evaluate((n) => {
            const found = [...document.querySelectorAll('#joint-names .joint-name')].find((e) => e.textContent === n);
            const { left, top, bottom } = found.getBoundingClientRect();
            return { left, middle: (top + bottom) / 2, hidden: found.hidden, bidi: getComputedStyle(found).unicodeBidi };
          }, bone);
          assert.equal(label.hidden, false, `the name ${bone} shows`);
          assert.equal(label.bidi, 'isolate');
          assert.ok(label.left - joint.x > 0 && label.left - joint.x < 15, `${bone}'s name starts ${label.left - joint.x} px right of its joint`);
          assert.ok(Math.abs(label.middle - joint.y) < 4, `${bone}'s name stands ${label.middle - joint.y} px below its joint`);
        }
      } finally {
        await page.close();
      }
    });
  }
});
