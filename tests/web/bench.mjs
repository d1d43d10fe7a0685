// Browser figures of the web build, one "<figure> <value> <unit>" line each:
//   web_first_frame_ms  page load start to the first drawn frame (local server)
//   web_wasm_kb         the .wasm file as transferred
//   web_download_kb     everything the page transferred
//   web_frame_ms        median frame time over 5 s of the running game
import { launch, phonePage, serve, waitFirstFrame } from './harness.mjs';

const server = await serve();
const browser = await launch();
try {
  const { page, errors } = await phonePage(browser);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  const sizes = new Map();
  const urls = new Map();
  session.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  session.on('Network.loadingFinished', (e) => sizes.set(e.requestId, e.encodedDataLength));
  await page.goto(server.url, { waitUntil: 'load' });
  const first = await waitFirstFrame(page);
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
  await new Promise((r) => setTimeout(r, 500));
  let total = 0, wasm = 0;
  for (const [id, bytes] of sizes) {
    total += bytes;
    if ((urls.get(id) || '').endsWith('.wasm')) wasm += bytes;
  }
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
