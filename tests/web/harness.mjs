// Shared by the browser test and the browser bench: serves build/web with
// tools/serve-web.sh and drives Debian's chromium headless as a phone.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.FF_WEB_DIR || path.join(root, 'build/web');

export function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && existsSync(p)) return p;
  throw new Error('chromium not found (tools/setup-web.sh installs it)');
}

// Starts the server; resolves to { url, port, log, stop }. Options: port (a
// free one by default), dir, plain (no isolation headers), log (a file the
// server appends a line to for each response: "METHOD PATH STATUS BYTES",
// BYTES counting its headers and body).
export function serve({ port = 0, dir = webDir, plain = false, log = '' } = {}) {
  return new Promise((resolve, reject) => {
    const args = ['--port', String(port), '--dir', dir];
    if (plain) args.push('--plain');
    if (log) args.push('--log', log);
    const child = spawn(path.join(root, 'tools/serve-web.sh'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error('serve-web.sh printed no address')); }, 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/localhost:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        // stop() resolves once the port is free again.
        const stop = () => new Promise((done) => {
          if (child.exitCode !== null || child.signalCode !== null) return done();
          child.once('exit', () => done());
          child.kill();
        });
        resolve({ url: m[0], port: Number(m[1]), log, stop });
      }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`serve-web.sh exited with ${code}`)); });
  });
}

export async function launch() {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    // Software WebGL 2 (SwiftShader through ANGLE): no GPU here or in CI.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--autoplay-policy=user-gesture-required', '--disable-dev-shm-usage'],
  });
}

// A phone in portrait: 412 x 915 CSS pixels, device pixel ratio 2.625, touch.
export const phone = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

// The game's own log goes to the page's stderr, which the page shows as
// console warnings: its error lines are errors all the same.
const loggedError = /^\[[0-9:.]+\] \[(?:\x1b\[[0-9;]*m)?(?:error|critical)(?:\x1b\[[0-9;]*m)?\] /;

// What the browser says about the game's WebGL calls comes as console
// warnings ("[.WebGL-0x..]GL_INVALID_OPERATION: ...", "WebGL: ..."): a draw it
// refused or a call it rejected, a fault all the same.
const webglWarning = /^(?:\[\.WebGL-[^\]]*\]|WebGL: )/;

// Opens a page that records every console error, logged game error, WebGL
// warning and uncaught exception.
export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.setViewport(phone);
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || loggedError.test(m.text()) || webglWarning.test(m.text()))
      errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  return { page, errors };
}

export async function waitFirstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => typeof window.ffFirstFrameMs === 'number', { timeout, polling: 50 });
  return page.evaluate(() => window.ffFirstFrameMs);
}

// The texts on screen, with their centres in the page's CSS pixels.
export async function texts(page) {
  return page.evaluate(() => {
    const s = JSON.parse(UTF8ToString(Module._ff_web_texts()));
    const r = Module.canvas.getBoundingClientRect();
    return s.texts.map((t) => ({
      text: t.text,
      x: r.left + ((t.x0 + t.x1) / 2) * (r.width / s.width),
      y: r.top + (1 - (t.y0 + t.y1) / 2 / s.height) * r.height,
    }));
  });
}

export async function waitText(page, match, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = (await texts(page)).find((t) => match.test(t.text));
    if (found) return found;
    if (Date.now() > end) throw new Error(`no text matching ${match} on screen; seen: ${JSON.stringify((await texts(page)).map((t) => t.text))}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
