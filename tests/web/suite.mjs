// What the browser test files share: the folder their screenshots go to, and
// the build served and a browser started once for all the tests of a file.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { launch, root, serve } from './harness.mjs';

export const shots = path.join(root, 'build/web-test');
mkdirSync(shots, { recursive: true });

// `suite.server` and `suite.browser` are there from the first test on, and
// stopped after the last.
export function servedBrowser() {
  const suite = {};
  before(async () => {
    suite.server = await serve();
    suite.browser = await launch();
  });
  after(async () => {
    await suite.browser?.close();
    suite.server?.stop();
  });
  return suite;
}
