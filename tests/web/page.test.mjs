// The page around the game, as a player meets it: kept for the next visit
// and for play with the network off, honest when it cannot start, upright on
// a phone held sideways, every drawn character in its font. Screenshots go
// to build/web-test/.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, phonePage, serve, waitFirstFrame, waitText, webDir } from './harness.mjs';
import { shots } from './suite.mjs';
import { logged, waitKept } from './visits.mjs';

const scratch = mkdtempSync(path.join(tmpdir(), 'ff-page-test-'));

let browser;
before(async () => { browser = await launch(); });
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function visitor() {
  const context = await browser.createBrowserContext();
  return { context, ...(await phonePage(context)) };
}

// The notice the page shows instead of the game: its texts and whether its button shows.
function notice(page) {
  return page.evaluate(() => ({
    problem: window.ffProblem || '',
    shown: getComputedStyle(document.getElementById('notice')).display !== 'none',
    head: document.getElementById('notice-head').textContent,
    text: document.getElementById('notice-text').textContent,
    button: getComputedStyle(document.getElementById('notice-button')).display === 'none' ? ''
      : document.getElementById('notice-button').textContent,
  }));
}

const startsPlaying = async (page) => {
  await waitFirstFrame(page, 120000);
  const play = await waitText(page, /^Play$/);
  await page.touchscreen.tap(play.x, play.y);
  await waitText(page, /Level/);
};

test('a second visit plays with the network off, and a new build replaces the kept copy', async () => {
  // A copy of the build, so that a "new build" can be made of it below.
  const dir = path.join(scratch, 'site');
  cpSync(webDir, dir, { recursive: true });
  const log = path.join(scratch, 'offline.log');
  let server = await serve({ dir, log });
  const port = server.port;
  const { context, page, errors } = await visitor();
  await page.goto(server.url, { waitUntil: 'load' });
  await waitFirstFrame(page, 120000);
  await waitKept(page);
  const kept = await page.evaluate(() => caches.keys());
  assert.equal(kept.length, 1, JSON.stringify(kept));
  // Each file came over the network once: the workers and the offline copy
  // took theirs from what the page had downloaded.
  const fetched = logged(log).filter((e) => e.status === 200).map((e) => e.path.split('?')[0]);
  for (const file of ['/freefall.js', '/freefall.wasm', '/freefall.data', '/freefall.worker.js'])
    assert.equal(fetched.filter((f) => f === file).length, 1, `${file}: ${JSON.stringify(fetched)}`);

  // The network goes: nothing answers at the address any more.
  await server.stop();
  await page.goto(server.url, { waitUntil: 'load' });
  await startsPlaying(page);
  await page.screenshot({ path: path.join(shots, 'offline-play.png') });

  // A new build at the same address: its page and worker name other versions.
  const rebuilt = (file, edit) => writeFileSync(path.join(dir, file), edit(readFileSync(path.join(dir, file), 'utf8')));
  rebuilt('sw.js', (s) => s.replace(/"build":"[0-9a-f]+"/, '"build":"0123456789abcdef"'));
  for (const f of ['sw.js.gz', 'index.html.gz']) rmSync(path.join(dir, f), { force: true });
  server = await serve({ dir, port });
  await page.goto(server.url, { waitUntil: 'load' });
  await waitFirstFrame(page, 120000);
  await page.waitForFunction(async () => {
    const names = await caches.keys();
    return names.length === 1 && names[0] === 'freefall-0123456789abcdef';
  }, { timeout: 60000, polling: 200 });
  await server.stop();
  // Only the game's own files are missing while the server is down: the
  // failed requests the page made then are not faults of the page.
  assert.deepEqual(errors.filter((e) => !/request failed|ERR_CONNECTION_REFUSED|Failed to load resource/.test(e)), []);
  await context.close();
});

test('while the game downloads, the page shows its title over the sky and a bar by bytes that only grows', async () => {
  const server = await serve();
  const { context, page, errors } = await visitor();
  try {
    // A link slow enough to watch the bar move: the whole download in a few seconds.
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 6e6 / 8, uploadThroughput: 6e6 / 8 });
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    const seen = [];
    let shot = false;
    for (const end = Date.now() + 120000; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
      const s = await page.evaluate(() => ({
        cover: getComputedStyle(document.getElementById('cover')).display !== 'none',
        title: document.getElementById('title').textContent,
        percent: document.getElementById('percent').textContent,
        fill: document.getElementById('fill').style.width,
        started: typeof window.ffFirstFrameMs === 'number',
      }));
      if (s.started || !s.cover) break;
      assert.equal(s.title, 'Freefall');
      if (s.fill) assert.equal(s.fill, s.percent, 'the bar and its number say the same');
      seen.push(Number.parseInt(s.percent, 10));
      if (!shot && seen.at(-1) >= 30) {
        await page.screenshot({ path: path.join(shots, 'loading.png') });
        shot = true;
      }
    }
    await cdp.detach();
    await waitFirstFrame(page, 120000);
    const between = new Set(seen.filter((p) => p > 0 && p < 100));
    assert.ok(between.size >= 3, `the bar moves through the download: ${JSON.stringify(seen)}`);
    for (let i = 1; i < seen.length; i++) assert.ok(seen[i] >= seen[i - 1], `the bar went back: ${JSON.stringify(seen)}`);
    assert.ok(shot, 'a screenshot of the loading screen was taken');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
  }
});

test('a page served without cross-origin isolation says so plainly, in the player\'s language, and downloads nothing', async (t) => {
  const log = path.join(scratch, 'plain.log');
  const server = await serve({ plain: true, log });
  try {
    for (const [languages, head] of [[['en-GB', 'en'], /cannot start from this server/],
                                     [['ja-JP', 'ja', 'en'], /このサーバーからはゲームを始められません/],
                                     [['pt-BR', 'de'], /Von diesem Server kann das Spiel nicht starten/]]) {
      await t.test(languages[0], async () => {
        const { context, page } = await visitor();
        await page.evaluateOnNewDocument((l) => {
          Object.defineProperty(navigator, 'languages', { get: () => l });
          Object.defineProperty(navigator, 'language', { get: () => l[0] });
        }, languages);
        const mark = logged(log).length;
        await page.goto(server.url, { waitUntil: 'load' });
        const shown = await notice(page);
        assert.equal(shown.problem, 'isolation');
        assert.ok(shown.shown);
        assert.match(shown.head, head);
        assert.doesNotMatch(shown.text, /SharedArrayBuffer|ReferenceError|undefined/);
        if (languages[0] === 'en-GB') await page.screenshot({ path: path.join(shots, 'no-isolation.png') });
        await new Promise((r) => setTimeout(r, 500));
        const asked = logged(log, mark).map((e) => e.path);
        assert.ok(!asked.some((p) => /freefall\.(wasm|data|js)/.test(p)), JSON.stringify(asked));
        await context.close();
      });
    }
  } finally {
    await server.stop();
  }
});

test('an address the game refuses shows a short message and a button back to the game', async (t) => {
  const server = await serve();
  try {
    for (const query of ['?scene=NoSuchScene', '?autoplay=1&runs=0']) {
      await t.test(query, async () => {
        const { context, page, errors } = await visitor();
        await page.goto(server.url + query, { waitUntil: 'load' });
        await page.waitForFunction(() => window.ffProblem, { timeout: 120000 });
        const shown = await notice(page);
        assert.equal(shown.problem, 'exit');
        assert.equal(shown.head, 'This link does not open the game');
        assert.equal(shown.button, 'Open the game');
        // The command line's usage stays in the console.
        assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /--scene|Usage|Options/);
        if (query.includes('NoSuchScene')) {
          await page.screenshot({ path: path.join(shots, 'bad-address.png') });
          await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.tap('#notice-button')]);
          assert.equal(new URL(page.url()).search, '');
          await waitFirstFrame(page, 120000);
          await waitText(page, /^Play$/);
        }
        assert.deepEqual(errors, []);
        await context.close();
      });
    }
  } finally {
    await server.stop();
  }
});

test('held sideways, the game stays upright in the middle and a drag on the backdrop steers her', async () => {
  const server = await serve();
  const { context, page, errors } = await visitor();
  try {
    await page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true });
    await page.goto(server.url, { waitUntil: 'load' });
    await startsPlaying(page);
    const layout = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      const hint = document.getElementById('turn');
      return { left: r.left, width: r.width, height: r.height, hint: getComputedStyle(hint).display, hintLeft: hint.getBoundingClientRect().left };
    });
    // A 9:16 column in the middle; the hint beside it, over none of the game.
    assert.equal(layout.width, Math.floor(412 * 9 / 16), JSON.stringify(layout));
    assert.equal(layout.height, 412);
    assert.ok(Math.abs(layout.left - (915 - layout.width) / 2) <= 1, JSON.stringify(layout));
    assert.equal(layout.hint, 'flex');
    assert.ok(layout.hintLeft >= layout.left + layout.width, JSON.stringify(layout));
    // The banner (320 dp wide, more than the column) is drawn inside it, not cut off at its edge.
    await page.waitForFunction(() => /banner/i.test(UTF8ToString(Module._ff_web_texts())), { timeout: 30000 });
    const screen = await page.evaluate(() => JSON.parse(UTF8ToString(Module._ff_web_texts())));
    const banner = screen.texts.find((t) => /banner/i.test(t.text));
    assert.ok(banner.x0 >= 0 && banner.x1 <= screen.width + 1, JSON.stringify({ banner, width: screen.width }));

    const x = async () => {
      const p = await page.evaluate(() => JSON.parse(Module.ccall('ff_web_position', 'string', ['string'], ['Girl'])));
      return p && p[0];
    };
    await page.waitForFunction(() => Module.ccall('ff_web_position', 'string', ['string'], ['Girl']) !== 'null',
                               { timeout: 60000, polling: 100 });
    const session = await page.createCDPSession();
    const send = (type, touchPoints) => session.send('Input.dispatchTouchEvent', { type, touchPoints });
    // A drag on either side of the column, away from it.
    const drag = async (from, by) => {
      const before = await x();
      await send('touchStart', [{ x: from, y: 200, id: 1 }]);
      for (let i = 1; i <= 12; i++) {
        await send('touchMove', [{ x: from + (by * i) / 12, y: 200, id: 1 }]);
        await new Promise((r) => setTimeout(r, 60));
      }
      await send('touchEnd', []);
      return (await x()) - before;
    };
    const right = await drag(60, 200);
    await page.screenshot({ path: path.join(shots, 'landscape-play.png') });
    const left = await drag(880, -200);
    await session.detach();
    assert.ok(right > 0.5 && left < -0.5, `she moves with the drags on the backdrop: ${right} then ${left}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
  }
});

test('every character the localization gallery draws, in every language, is in the font it is drawn with', async () => {
  const server = await serve();
  const { context, page, errors } = await visitor();
  try {
    // The gallery shows each language in turn.
    await page.goto(server.url + '?scene=LocalizationGallery', { waitUntil: 'load' });
    await waitFirstFrame(page, 120000);
    const scripts = { Latin: /[éüñ]/u, Cyrillic: /\p{Script=Cyrillic}/u, Han: /\p{Script=Han}/u,
                      Kana: /[\p{Script=Hiragana}\p{Script=Katakana}]/u, Hangul: /\p{Script=Hangul}/u };
    const missing = new Set(), seen = new Set();
    // Until it has gone through the scripts the subset fonts must hold.
    const end = Date.now() + 120000;
    while (seen.size < Object.keys(scripts).length && Date.now() < end) {
      const got = await page.evaluate(() => ({
        glyphs: JSON.parse(UTF8ToString(Module._ff_web_missing_glyphs())),
        texts: JSON.parse(UTF8ToString(Module._ff_web_texts())).texts.map((t) => t.text).join(''),
      }));
      for (const m of got.glyphs.missing) missing.add(`${m.code} in "${m.text}"`);
      for (const [name, re] of Object.entries(scripts)) if (re.test(got.texts)) seen.add(name);
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.deepEqual([...seen].sort(), Object.keys(scripts).sort(), 'the gallery drew every script');
    assert.deepEqual([...missing], []);
    await page.screenshot({ path: path.join(shots, 'localization-gallery.png') });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
  }
});
