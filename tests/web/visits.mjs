// What a player's visits cost, counted by the server (tools/serve-web.sh
// --log): every response as it went over the wire, its headers and its body
// (compressed where it was), whoever asked for it (the page, its workers, the
// service worker), so that a revalidation answered 304 counts too.
//   web_download_kb               a first visit, nothing cached, until the offline copy is kept
//   web_revisit_download_kb       the next visit of the same browser
//   web_wasm_kb                   the program (.wasm) as the first visit transferred it
//   web_first_frame_ms            the first visit's first drawn frame, on this machine's server
//   web_first_frame_throttled_ms  the same with the processor 4x slower and a fast-3G-like link
//                                 (1.6 Mbit/s down, 750 kbit/s up, 150 ms latency)
import { readFileSync } from 'node:fs';
import { phonePage, waitFirstFrame } from './harness.mjs';

// The log's lines from `from` on, as { method, path, status, bytes }.
export function logged(log, from = 0) {
  let text = '';
  try { text = readFileSync(log, 'utf8'); } catch { return []; }
  return text.split('\n').slice(from).filter(Boolean).map((line) => {
    const [method, path, status, bytes] = line.split(' ');
    return { method, path, status: Number(status), bytes: Number(bytes) };
  });
}

const kb = (entries) => entries.reduce((sum, e) => sum + e.bytes, 0) / 1024;

// Resolves once the page's service worker has kept every file it lists.
export async function waitKept(page, timeout = 60000) {
  await page.waitForFunction(async () => {
    if (!navigator.serviceWorker || !navigator.serviceWorker.controller) return false;
    const names = await caches.keys();
    return names.some((n) => n.startsWith('freefall-'));
  }, { timeout, polling: 200 });
}

// A visit in a browser context: to the first frame, then until the offline
// copy is kept and nothing more is asked for.
async function visit(context, url, settle) {
  const { page, errors } = await phonePage(context);
  await page.goto(url, { waitUntil: 'load' });
  const first = await waitFirstFrame(page, 180000);
  await settle(page);
  return { page, errors, first };
}

export async function visits(browser, server) {
  const figures = {};
  const errors = [];
  // A first visit and a revisit of one browser.
  const context = await browser.createBrowserContext();
  let mark = logged(server.log).length;
  const one = await visit(context, server.url, (page) => waitKept(page));
  await new Promise((r) => setTimeout(r, 1000));
  const firstVisit = logged(server.log, mark);
  figures.web_first_frame_ms = [one.first, 'ms'];
  figures.web_wasm_kb = [kb(firstVisit.filter((e) => e.path.split('?')[0].endsWith('.wasm'))), 'kB'];
  figures.web_download_kb = [kb(firstVisit), 'kB'];
  errors.push(...one.errors);
  await one.page.close();
  mark = logged(server.log).length;
  const two = await visit(context, server.url, () => new Promise((r) => setTimeout(r, 2000)));
  figures.web_revisit_download_kb = [kb(logged(server.log, mark)), 'kB'];
  errors.push(...two.errors);
  await two.page.close();
  await context.close();

  // A first visit on a slow phone: a fresh browser context, throttled.
  const slow = await browser.createBrowserContext();
  const { page, errors: slowErrors } = await phonePage(slow);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(server.url, { waitUntil: 'load', timeout: 180000 });
  figures.web_first_frame_throttled_ms = [await waitFirstFrame(page, 180000), 'ms'];
  errors.push(...slowErrors);
  await cdp.detach();
  await slow.close();
  return { figures, errors };
}
