// Starts Debian's Chromium headless for the page tests, and opens pages from file URLs in it.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

// The browser: QUELLOMARK_CHROMIUM, or chromium (or chromium-browser) on PATH.
export function chromiumPath() {
  const set = process.env.QUELLOMARK_CHROMIUM;
  if (set) return set;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(delimiter)) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no chromium on PATH; install it (scripts/setup.sh) or set QUELLOMARK_CHROMIUM');
}

function chromiumArguments(profile) {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // No GPU here: WebGL runs on the software rasteriser.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ];
  // Chromium's sandbox will not start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'quellomark-chromium-'));
  const args = chromiumArguments(profile);
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, headless: true, userDataDir: profile });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Opens the page and waits until it has started (or failed). Collects console errors, page
// errors and every request that is not for the page itself or its blob: and data: URLs.
export async function openPage(browser, file, { width = 1280, height = 800, timeout = 120000 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  const requests = [];
  const url = pathToFileURL(file).href;
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
  page.on('request', (request) => {
    const u = request.url();
    if (u !== url && !u.startsWith('blob:') && !u.startsWith('data:')) requests.push(u);
  });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load', timeout });
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout });
  const loadSeconds = (Date.now() - started) / 1000;
  const state = await page.evaluate(() => document.body.dataset.state);
  return { page, errors, requests, state, loadSeconds };
}

// Chromium's own capture of a page, `chromium --headless --screenshot`, as a user takes one: the page
// runs for the virtual time given, and the window is then set to the size given and captured.
export async function chromiumScreenshot(file, png, { width = 1280, height = 800, budget = 3000 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'quellomark-chromium-'));
  try {
    await promisify(execFile)(chromiumPath(), [...chromiumArguments(profile), `--window-size=${width},${height}`,
      `--virtual-time-budget=${budget}`, `--screenshot=${png}`, pathToFileURL(file).href], { timeout: 120000 });
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}
