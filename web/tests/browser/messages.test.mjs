// What the page says when there is no session: all places taken, and the
// program at its end (after which leaving the page no longer asks).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import * as h from './harness.mjs';

const notice = (page) => page.evaluate(() => {
  const box = document.getElementById('meldung');
  return box.hidden ? null : document.getElementById('meldungstext').textContent;
});

test('the page tells when all places are taken and when the program has ended', async () => {
  const options = { args: ['--programm', path.join(h.SERVED_BIN, 'web_testprogram'), '--max-sitzungen', '1'],
    env: { SAPIENTRON_WEB_TEST: 'umgebung' } };
  await h.withServer(options, async ({ server, browser }) => {
    const first = await h.openSession(browser, server.url);
    await h.waitForText(first, 'Terminal 80x25');
    assert.equal(await notice(first), null);

    const second = await browser.newPage();
    await second.goto(server.url);
    await h.waitInPage(second, () => window.sapientron.state.ended);
    assert.equal(await notice(second), 'Der einzige Platz ist belegt. Bitte später noch einmal versuchen.');
    assert.equal(await second.evaluate(() => document.getElementById('bildschirm').hidden), true);

    // A key ends the test program: its last screen stays, with the message.
    await first.bringToFront();
    await h.press(first, 'Enter');
    await h.waitInPage(first, () => window.sapientron.state.ended);
    assert.equal(await notice(first), 'Das Programm ist beendet.');
    assert.ok((await h.screenRows(first)).some((r) => r.includes('Terminal 80x25')));
    let prompted = false;
    first.on('dialog', async (d) => {
      prompted = true;
      await d.accept();
    });
    await first.close({ runBeforeUnload: true });
    assert.equal(prompted, false);
  });
});
