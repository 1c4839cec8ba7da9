// Where to type: the cursor in the answer field is a blinking underline of
// two scan lines in the colour of the field's characters (black on the
// field's green), and every cell of the field keeps its green, in a field
// of one character (a choice) and of four (a text answer).  The trainer's
// hidden cursor stays hidden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

const GREEN = [0x00, 0xaa, 0x00];
const BLACK = [0x00, 0x00, 0x00];
const ANSWER_ROW = 23, ANSWER_COLUMN = 27;

// Screenshots of the field until the cursor has been seen on and off; the
// field's cells, each at the top, middle and bottom scan line, and the
// cursor's cell in its scan lines 13 and 14, in each screenshot.
async function watchField(page, dir, width) {
  const seen = { on: 0, off: 0, other: [] };
  const end = Date.now() + 8000;
  while ((seen.on === 0 || seen.off === 0) && Date.now() < end) {
    const { pixel, box } = await h.screenshot(page, dir);
    const cellW = box.width / 80, cellH = box.height / 25;
    const y = (scanLine) => box.top + (ANSWER_ROW - 1) * cellH + (scanLine + 0.5) * cellH / 16;
    for (let i = 0; i < width; ++i) {
      const x = box.left + (ANSWER_COLUMN - 1 + i + 0.5) * cellW;
      for (const line of [1, 8, 15])
        assert.deepEqual(pixel(x, y(line)), GREEN, `field cell ${i + 1}, scan line ${line}`);
    }
    const x = box.left + (ANSWER_COLUMN - 1 + 0.5) * cellW;
    const under = [pixel(x, y(13)), pixel(x, y(14))];
    if (under.every((p) => p.join() === BLACK.join())) ++seen.on;
    else if (under.every((p) => p.join() === GREEN.join())) ++seen.off;
    else seen.other.push(under);
  }
  return seen;
}

test('the cursor is a blinking underline in the colour of the field, which stays green', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    execFileSync(path.join(h.BIN, 'web_fixture'), ['textfrage', dir, '3']);
    const page = await h.openSession(browser, server.url);
    await trainer.toMainMenu(page);
    // The menus hide the cursor: so does the page.
    await h.sleep(300);
    assert.equal(await page.evaluate(() => document.getElementById('schreibmarke').hidden), true);
    await trainer.register(page, 'dora');
    await trainer.openExamMenu(page);
    await h.press(page, 'Alt+k');

    // Question 17: a field of one character.
    await h.waitForText(page, 'Frage 17:');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    await h.sleep(300);
    const cursorAt = () => page.evaluate(() => {
      const b = window.sapientron.terminal.buffer.active;
      const mark = document.getElementById('schreibmarke');
      return { row: b.cursorY + 1, column: b.cursorX + 1, hidden: mark.hidden, block: window.sapientron.cursor.state.block };
    });
    assert.deepEqual(await cursorAt(), { row: ANSWER_ROW, column: ANSWER_COLUMN, hidden: false, block: false });
    const one = await watchField(page, dir, 1);
    assert.ok(one.on > 0 && one.off > 0, `one-character field: the cursor blinks (${JSON.stringify(one)})`);

    // Question 3: a field of four characters.
    await trainer.answer(page, '3');
    await h.waitForText(page, 'Frage 3:');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    await h.sleep(300);
    assert.deepEqual(await cursorAt(), { row: ANSWER_ROW, column: ANSWER_COLUMN, hidden: false, block: false });
    const four = await watchField(page, dir, 4);
    assert.ok(four.on > 0 && four.off > 0, `four-character field: the cursor blinks (${JSON.stringify(four)})`);
  });
});
