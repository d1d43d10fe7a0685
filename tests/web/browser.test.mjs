// The browser build played as a player would: a phone viewport with touch in
// Debian's headless chromium (software WebGL 2), the page from
// tools/serve-web.sh. Fails on any console error or uncaught exception.
// Screenshots go to build/web-test/.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { phonePage, root, texts, waitFirstFrame, waitText } from './harness.mjs';
import { servedBrowser, shots } from './suite.mjs';

const suite = servedBrowser();

// Each test is a visitor of its own: what one stores is not there for the next.
async function visitor() {
  const context = await suite.browser.createBrowserContext();
  return { context, ...(await phonePage(context)) };
}

// The sliders on screen (a progress bar is one): name, value from 0 to 1, and
// the width of the drawn fill in screen pixels.
async function sliders(page) {
  return page.evaluate(() => JSON.parse(UTF8ToString(Module._ff_web_sliders())).map((s) => ({
    name: s.name, value: s.value, fill: s.fill ? s.fill.x1 - s.fill.x0 : 0,
  })));
}

async function stored(page, key) {
  return page.evaluate((k) => JSON.parse(Module.ccall('ff_web_stored', 'string', ['string'], [k])), key);
}

test('the page loads, draws and shows the first screen in a phone viewport', async () => {
  const { context, page, errors } = await visitor();
  await page.goto(suite.server.url, { waitUntil: 'load' });
  const ms = await waitFirstFrame(page);
  assert.ok(ms > 0);
  const layout = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { css: [r.width, r.height], buffer: [Module.canvas.width, Module.canvas.height], dpr: devicePixelRatio,
             isolated: crossOriginIsolated, cover: getComputedStyle(document.getElementById('cover')).display };
  });
  // Portrait 9:16 within the 412 x 915 screen, drawn at the device's pixels.
  assert.equal(layout.dpr, 2.625);
  assert.deepEqual(layout.css, [412, 915], JSON.stringify(layout));
  assert.ok(Math.abs(layout.buffer[0] - layout.css[0] * 2.625) <= 2, JSON.stringify(layout));
  assert.equal(layout.isolated, true);
  assert.equal(layout.cover, 'none');
  await page.screenshot({ path: path.join(shots, 'first-screen.png') });
  assert.deepEqual(errors, []);
  await context.close();
});

test('touch drags and a second finger reach the game input', async () => {
  const { context, page, errors } = await visitor();
  // The controls gallery writes its input channels on screen: the joystick
  // (lower left) drives Horizontal and Vertical, the Jump button Jump.
  await page.goto(suite.server.url + '?scene=Controls', { waitUntil: 'load' });
  await waitFirstFrame(page);
  const jump = await waitText(page, /^Jump$/);
  const readout = async () => (await texts(page)).find((t) => t.text.startsWith('Horizontal')).text;
  const session = await page.createCDPSession();
  const send = (type, touchPoints) => session.send('Input.dispatchTouchEvent', { type, touchPoints });
  const stick = { x: 100, y: 800, id: 1 };
  await send('touchStart', [stick]);
  for (let i = 1; i <= 10; i++) {
    await send('touchMove', [{ ...stick, x: stick.x + i * 6 }]);
    await new Promise((r) => setTimeout(r, 30));
  }
  // A second finger on Jump while the first still holds the joystick to the right.
  const held = { ...stick, x: stick.x + 60 };
  await send('touchStart', [held, { x: jump.x, y: jump.y, id: 2 }]);
  await page.waitForFunction(() => /Jump 1/.test(UTF8ToString(Module._ff_web_texts())), { timeout: 10000 });
  const both = await readout();
  const horizontal = Number(/Horizontal ([+-][0-9.]+)/.exec(both)[1]);
  assert.ok(horizontal > 0.5, both);
  assert.match(both, /Jump 1/);
  await page.screenshot({ path: path.join(shots, 'controls-touch.png') });
  await send('touchEnd', []);
  await page.waitForFunction(() => /Horizontal \+0\.00[\s\S]*Jump 0/.test(UTF8ToString(Module._ff_web_texts())), { timeout: 10000 });
  await session.detach();
  assert.deepEqual(errors, []);
  await context.close();
});

test('a preference stored in one visit is there after a reload', async () => {
  const { context, page, errors } = await visitor();
  // The localization gallery shows each language for a second and stores the one it shows last.
  await page.goto(suite.server.url + '?scene=LocalizationGallery', { waitUntil: 'load' });
  await waitFirstFrame(page);
  const languageKey = async () => {
    const keys = await page.evaluate(() => JSON.parse(Module.ccall('ff_web_stored_keys', 'string', ['string'], [''])));
    return keys.find((k) => k.includes('LocalizationCurrentLanguage'));
  };
  await new Promise((r) => setTimeout(r, 3500));
  // Leaving the page (another tab in front) pauses the game and flushes the
  // store; a hidden page runs no frames, so nothing changes it afterwards.
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden' && Module._ff_web_store_pending() === 0 &&
                             (Module.ffSyncCount || 0) > 0 && !Module.ffSyncPending(), { timeout: 20000, polling: 100 });
  const key = await languageKey();
  assert.ok(key, 'the language is stored');
  const before = await stored(page, key);
  // The next visit, still behind the other tab, opens a scene that leaves the language alone.
  await page.goto(suite.server.url + '?scene=Demo', { waitUntil: 'load' });
  await other.close();
  await page.bringToFront();
  await waitFirstFrame(page);
  assert.equal(await stored(page, key), before);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tap presses a button and the browser back gesture is the back key', async () => {
  const { context, page, errors } = await visitor();
  // The controls gallery: its toolbar opens pop-ups that the back key closes, and
  // its read-out shows which view has the focus.
  await page.goto(suite.server.url + '?scene=Controls', { waitUntil: 'load' });
  await waitFirstFrame(page);
  const button = await waitText(page, /^Pop-up A$/);
  const focus = async () => (await texts(page)).find((t) => t.text.includes('Focus:')).text;
  assert.match(await focus(), /pop-up A -/);
  await page.touchscreen.tap(button.x, button.y);
  await page.waitForFunction(() => /pop-up A ●/.test(UTF8ToString(Module._ff_web_texts())), { timeout: 10000 });
  await page.screenshot({ path: path.join(shots, 'controls-popup.png') });
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => /pop-up A -/.test(UTF8ToString(Module._ff_web_texts())), { timeout: 10000 });
  // Still on the page: going back was taken by the game.
  assert.equal(new URL(page.url()).searchParams.get('scene'), 'Controls');
  assert.deepEqual(errors, []);
  await context.close();
});

// The game itself, where the build has it.
// The result is reached by the game's bot, which the browser's frame loop
// drives once the game has one (app/main.cpp tells the page its summary).
const hasGame = existsSync(path.join(root, 'assets/scenes/Game.json')) &&
  readFileSync(path.join(root, 'app/main.cpp'), 'utf8').includes('ffAutoplaySummary');

test('a level played by touch, a result reached by the bot, the level and coins kept after a reload', { skip: !hasGame && 'no game with a bot in this build' }, async (t) => {
  // A visitor with nothing stored yet.
  const { context, page, errors } = await visitor();
  await page.goto(suite.server.url, { waitUntil: 'load' });
  await waitFirstFrame(page);
  const play = await waitText(page, /^Play$/);
  await page.screenshot({ path: path.join(shots, 'menu.png') });
  assert.ok((await texts(page)).some((t) => t.text === '0'), 'a fresh visitor has 0 coins');
  await page.touchscreen.tap(play.x, play.y);
  await waitText(page, /Level/);
  // The level's progress bar starts empty and fills as she falls.
  const progress = async () => (await sliders(page)).find((s) => s.name === 'Progress');
  const start = await progress();
  assert.ok(start, `the level shows its progress bar; sliders: ${JSON.stringify(await sliders(page))}`);
  assert.ok(start.value < 0.2, JSON.stringify(start));
  // Steering: drags anywhere on the screen.
  const session = await page.createCDPSession();
  const send = (type, touchPoints) => session.send('Input.dispatchTouchEvent', { type, touchPoints });
  await send('touchStart', [{ x: 206, y: 600, id: 1 }]);
  for (let i = 1; i <= 20; i++) {
    await send('touchMove', [{ x: 206 + 80 * Math.sin(i / 3), y: 600, id: 1 }]);
    await new Promise((r) => setTimeout(r, 50));
  }
  await send('touchEnd', []);
  await session.detach();
  const end = Date.now() + 20000;
  let now = await progress();
  while (!(now.value > start.value + 0.02 && now.fill > start.fill) && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 200));
    now = await progress();
  }
  assert.ok(now.value > start.value + 0.02 && now.fill > start.fill,
            `the progress bar moves during the level: ${JSON.stringify(start)} then ${JSON.stringify(now)}`);
  await page.screenshot({ path: path.join(shots, 'play.png') });
  // Leaving the page in the middle of a level pauses it there and then (a
  // hidden page runs no frames), with nothing left unwritten in the store;
  // the pause screen is what the player finds on return.
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden' &&
                             JSON.parse(UTF8ToString(Module._ff_web_texts())).texts.some((t) => t.text === 'Paused') &&
                             Module._ff_web_store_pending() === 0 && !Module.ffSyncPending(),
                             { timeout: 20000, polling: 100 });
  await other.close();
  await page.bringToFront();
  await waitText(page, /^Paused$/);
  await page.screenshot({ path: path.join(shots, 'paused.png') });

  // The bot plays a level to its result through the same input path.
  await page.goto(suite.server.url + '?autoplay=1&runs=1&seed=7', { waitUntil: 'load' });
  await waitFirstFrame(page);
  await page.waitForFunction(() => typeof Module.ffAutoplaySummary === 'string', { timeout: 240000, polling: 500 });
  const summary = await page.evaluate(() => Module.ffAutoplaySummary);
  t.diagnostic(summary);
  await page.screenshot({ path: path.join(shots, 'result.png') });
  const won = await waitText(page, /Level complete!|Level failed/);
  const level = await stored(page, 'level');
  const money = await stored(page, 'Money');
  if (/complete/.test(won.text)) assert.ok(level >= 1, `a win stores the level (${summary})`);
  // Written to the browser's storage within seconds, with the page still open:
  // a closed tab gives the game no word to store on.
  await page.waitForFunction(() => Module._ff_web_store_pending() === 0 && !Module.ffSyncPending(), { timeout: 20000 });

  // A later visit finds what the first one stored.
  await page.goto(suite.server.url, { waitUntil: 'load' });
  await waitFirstFrame(page);
  await waitText(page, /^Play$/);
  assert.equal(await stored(page, 'level'), level);
  assert.equal(await stored(page, 'Money'), money);
  if (money !== null) assert.ok((await texts(page)).some((t) => t.text === String(money)), 'the menu shows the stored coins');
  assert.deepEqual(errors, []);
  await context.close();
});

test('offline, the cross-promotion banner shows and its Install opens the store in a new tab', async () => {
  const { context, page, errors } = await visitor();
  await page.goto(suite.server.url + '?scene=AdsPreview&offline=1', { waitUntil: 'load' });
  await waitFirstFrame(page);
  const install = await waitText(page, /^Install$/);
  const opened = new Promise((resolve) => context.once('targetcreated', (t) => resolve(t)));
  await page.touchscreen.tap(install.x, install.y);
  const target = await Promise.race([opened, new Promise((_, reject) => setTimeout(() => reject(new Error('no tab opened')), 10000))]);
  await page.screenshot({ path: path.join(shots, 'cross-promotion.png') });
  assert.match(target.url(), /^https?:\/\//);
  // Still this page: the game was not navigated away.
  assert.equal(new URL(page.url()).searchParams.get('scene'), 'AdsPreview');
  const tab = await target.page();
  await tab?.close();
  assert.deepEqual(errors, []);
  await context.close();
});
