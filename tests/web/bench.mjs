// Browser figures of the web build, one "<figure> <value> <unit>" line each:
//   web_first_frame_ms, web_first_frame_throttled_ms, web_wasm_kb,
//   web_download_kb, web_revisit_download_kb   (visits.mjs says what each counts)
//   web_frame_ms         median frame time over 5 s of a level, started by a tap on Play
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, phonePage, serve, waitFirstFrame, waitText } from './harness.mjs';
import { visits } from './visits.mjs';

const log = path.join(mkdtempSync(path.join(tmpdir(), 'ff-bench-')), 'responses.log');
const server = await serve({ log });
const browser = await launch();
try {
  const { figures, errors } = await visits(browser, server);

  // A level, as a player starts it.
  const context = await browser.createBrowserContext();
  const { page, errors: frameErrors } = await phonePage(context);
  await page.goto(server.url, { waitUntil: 'load' });
  await waitFirstFrame(page);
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
  frames.sort((a, b) => a - b);
  figures.web_frame_ms = [frames[Math.floor(frames.length / 2)], 'ms'];
  errors.push(...frameErrors);
  await context.close();

  for (const name of ['web_first_frame_ms', 'web_first_frame_throttled_ms', 'web_wasm_kb', 'web_download_kb',
                      'web_revisit_download_kb', 'web_frame_ms']) {
    const [value, unit] = figures[name];
    console.log(`${name} ${value.toFixed(unit === 'ms' && name === 'web_frame_ms' ? 2 : 0)} ${unit}`);
  }
  if (errors.length) {
    console.error(errors.join('\n'));
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  await server.stop();
}
