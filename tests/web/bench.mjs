// Browser figures of the web build, one "<figure> <value> <unit>" line each:
//   web_first_frame_ms  page load start to the first drawn frame (local server)
//   web_wasm_kb         the .wasm file as transferred (compressed)
//   web_download_kb     everything a first visit transferred, workers included (compressed)
//   web_frame_ms        median frame time over 5 s of a level, started by a tap on Play
import { launch, phonePage, serve, waitFirstFrame, waitText } from './harness.mjs';

const server = await serve();
const browser = await launch();
try {
  const { page, errors } = await phonePage(browser);
  // A first visit: nothing cached, for the page and its workers alike. Each
  // response's body is counted as sent (compressed where the server sent it
  // so); the page's own network view would miss what the thread pool's
  // workers fetch.
  await page.setCacheEnabled(false);
  let total = 0, wasm = 0;
  const unsized = [];
  page.on('requestfinished', (request) => {
    const response = request.response();
    if (!response || response.status() === 304) return;
    const length = response.headers()['content-length'];
    if (length === undefined) { unsized.push(request.url()); return; }
    total += Number(length);
    if (new URL(request.url()).pathname.endsWith('.wasm')) wasm += Number(length);
  });
  await page.goto(server.url, { waitUntil: 'load' });
  const first = await waitFirstFrame(page);
  // A level, as a player starts it.
  const play = await waitText(page, /^Play$/);
  await page.touchscreen.tap(play.x, play.y);
  await waitText(page, /Level/);
  // Frame times measured by the page's own animation callbacks.
  const frames = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    let last = performance.now();
    const end = last + 5000;
    function tick(now) {
      times.push(now - last);
      last = now;
      if (now < end) requestAnimationFrame(tick); else resolve(times);
    }
    requestAnimationFrame(tick);
  }));
  // What the frames were drawn at (stderr: only figures go to stdout).
  const drawn = await page.evaluate(() => UTF8ToString(Module._ff_web_render()));
  console.error(`web_frame_ms drawn at ${drawn}`);
  if (unsized.length) throw new Error(`no Content-Length, so no transferred size, for ${unsized.join(', ')}`);
  frames.sort((a, b) => a - b);
  const median = frames[Math.floor(frames.length / 2)];
  console.log(`web_first_frame_ms ${first.toFixed(0)} ms`);
  console.log(`web_wasm_kb ${(wasm / 1024).toFixed(0)} kB`);
  console.log(`web_download_kb ${(total / 1024).toFixed(0)} kB`);
  console.log(`web_frame_ms ${median.toFixed(2)} ms`);
  if (errors.length) {
    console.error(errors.join('\n'));
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  server.stop();
}
