// A tab closed in the middle of a question: the page asks first, then the
// trainer behind it ends within 5 seconds, leaving no file behind and
// nothing in the results log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

// Ended, or a zombie that nobody has collected yet.
function gone(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(' ')[2] === 'Z';
  } catch {
    return true;
  }
}

test('closing the tab during a question ends its trainer', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    const page = await h.openSession(browser, server.url);
    await trainer.toMainMenu(page);
    await trainer.register(page, 'bert');
    await trainer.openExamMenu(page);
    await h.press(page, 'Alt+k');
    await h.waitForText(page, 'Frage 17:');
    await h.type(page, '3');  // an answer typed, not yet confirmed
    await h.waitForText(page, 'RICHTIG ? (J/N)');

    const pid = Number(server.log.match(/Prozess (\d+)/)[1]);
    assert.equal(gone(pid), false);
    const files = fs.readdirSync(dir).sort();
    const log = fs.readFileSync(`${dir}/MASTER.DAX`);

    let prompt = null;
    page.on('dialog', async (dialog) => {
      prompt = dialog.type();
      await dialog.accept();
    });
    const closed = Date.now();
    await page.close({ runBeforeUnload: true });
    while (!gone(pid) && Date.now() - closed < 5000) await h.sleep(50);
    assert.equal(prompt, 'beforeunload', 'the page asks before it is left');
    assert.ok(gone(pid), 'the trainer is still there 5 s after the tab was closed');
    await h.sleep(200);
    assert.deepEqual(fs.readdirSync(dir).sort(), files, 'no file left behind');
    assert.deepEqual(fs.readFileSync(`${dir}/MASTER.DAX`), log, 'the results log is unchanged');
    assert.deepEqual(h.resultLines(dir), []);
    assert.match(server.log, /Sitzung beendet: Verbindung geschlossen, Signal 1/);
  });
});
