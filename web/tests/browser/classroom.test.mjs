// A class at once: twenty pages (five in each of four browsers) each
// register a learner and finish the prepared exam in the same installation;
// the results log then holds twenty whole lines, one per learner.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

const BROWSERS = 4;
const PAGES_EACH = 5;

test('twenty learners finish an exam at the same time', async () => {
  await h.withServer({ browsers: BROWSERS }, async ({ dir, server, browsers }) => {
    const learners = [];
    for (let b = 0; b < BROWSERS; ++b)
      for (let p = 0; p < PAGES_EACH; ++p) learners.push({ browser: browsers[b], name: `schueler${10 + learners.length}` });
    await Promise.all(learners.map(async ({ browser, name }) => {
      const page = await h.openSession(browser, server.url);
      await trainer.toMainMenu(page);
      await trainer.register(page, name);
      await trainer.sitPreparedExam(page, ['3', '2', '3']);
    }));
    const lines = h.resultLines(dir);
    assert.equal(lines.length, 20, lines.join('\n'));
    const whole = /^Schueler(\d\d)\|\d\d\.\d\d\.\d\d\|\d\d:\d\d\|KLAUSUR *\|3 *\|\d\d:\d\d:\d\d\|1 *\|2 *\|2$/;
    for (const line of lines) assert.match(line, whole);
    const names = new Set(lines.map((l) => l.split('|')[0]));
    assert.equal(names.size, 20);
    assert.equal(server.log.match(/Sitzung begonnen/g).length, 20);
  });
});
