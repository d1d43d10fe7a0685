// The browser build at each graphics quality, chosen as a player does on the
// settings screen: a level drawn with no WebGL warning (the harness counts
// them as errors), the 3D scene at the quality's share of the device's pixels
// and the page's canvas at all of them. Screenshots go to build/web-test/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { phonePage, texts, waitFirstFrame, waitText } from './harness.mjs';
import { servedBrowser, shots } from './suite.mjs';

const suite = servedBrowser();

const render = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._ff_web_render())));
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The menu's settings button is a picture without a text: 140 x 140 units of
// the 1080 x 1920 reference layout, 40 from the top right corner, scaled
// halfway between the width's and the height's ratios.
async function tapSettings(page) {
  const at = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    const unit = Math.sqrt((r.width / 1080) * (r.height / 1920));
    return { x: r.right - 110 * unit, y: r.top + 110 * unit };
  });
  await page.touchscreen.tap(at.x, at.y);
}

// From the menu: Settings, the Graphics drop-down, the quality, Back.
async function chooseQuality(page, name) {
  await waitText(page, /^Play$/);
  await tapSettings(page);
  await waitText(page, /^Graphics$/);
  // The Graphics drop-down's caption shows the quality in force (the screen's only quality name).
  const caption = (await texts(page)).find((t) => /^(Low|Medium|High)$/.test(t.text));
  assert.ok(caption, `the Graphics row shows a quality; on screen: ${JSON.stringify((await texts(page)).map((t) => t.text))}`);
  if (caption.text !== name) {
    await page.touchscreen.tap(caption.x, caption.y);
    // The list opens below the caption; its items are the other texts of that name.
    let option;
    for (const end = Date.now() + 20000; !option && Date.now() < end; await pause(200))
      option = (await texts(page)).find((t) => t.text === name && Math.abs(t.y - caption.y) > 5);
    assert.ok(option, `the list offers ${name}; on screen: ${JSON.stringify((await texts(page)).map((t) => t.text))}`);
    await page.touchscreen.tap(option.x, option.y);
    // The caption shows the choice once it is taken.
    for (const end = Date.now() + 20000; Date.now() < end; await pause(200)) {
      const shown = (await texts(page)).filter((t) => /^(Low|Medium|High)$/.test(t.text));
      if (shown.length === 1 && shown[0].text === name) break;
    }
  }
  const back = await waitText(page, /^Back$/);
  await page.touchscreen.tap(back.x, back.y);
}

test('a level at each quality: no WebGL warning, the scene at its share of the pixels, the UI at all of them', async (t) => {
  const context = await suite.browser.createBrowserContext();
  const { page, errors } = await phonePage(context);
  const scales = { Low: 0.5, Medium: 0.75, High: 1 };
  for (const name of ['High', 'Low', 'Medium']) {
    await page.goto(suite.server.url, { waitUntil: 'load' });
    await waitFirstFrame(page);
    await chooseQuality(page, name);
    const play = await waitText(page, /^Play$/);
    await page.touchscreen.tap(play.x, play.y);
    await waitText(page, /Level/);
    // Obstacles are in the air by then.
    await pause(6000);
    const r = await render(page);
    t.diagnostic(`${name}: ${JSON.stringify(r)}`);
    const buffer = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    await page.screenshot({ path: path.join(shots, `quality-${name.toLowerCase()}.png`) });
    assert.equal(r.name, name, JSON.stringify(r));
    assert.equal(r.levelScale, scales[name]);
    assert.deepEqual(r.output, buffer, 'the UI is drawn at the canvas\'s own pixels');
    assert.equal(r.dynamic, true);
    assert.ok(r.factor >= 0.5 && r.factor <= 1, JSON.stringify(r));
    // The scale in force: the level's, lowered by the frame times at most to half.
    const expected = r.output[0] * r.scale;
    assert.ok(Math.abs(r.scene[0] - expected) <= 1, JSON.stringify(r));
    assert.ok(r.scale <= scales[name] + 1e-6 && r.scale >= scales[name] * 0.5 - 1e-6, JSON.stringify(r));
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the demo scene, at High by default, draws lit and shadowed meshes without a WebGL warning', async () => {
  const context = await suite.browser.createBrowserContext();
  const { page, errors } = await phonePage(context);
  await page.goto(suite.server.url + '?scene=Demo', { waitUntil: 'load' });
  await waitFirstFrame(page);
  await pause(2000);
  const r = await render(page);
  assert.equal(r.name, 'High', JSON.stringify(r));
  await page.screenshot({ path: path.join(shots, 'demo-high.png') });
  assert.deepEqual(errors, []);
  await context.close();
});
