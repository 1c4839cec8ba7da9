// What a learner sees of the main screen: a screenshot of the page, read
// back by ImageMagick, has the blue bar of row 24 (full blocks drawn to the
// edges of their cells), the light grey status line of row 25 and shades
// drawn as exact patterns, in the VGA colours.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

const BLUE = [0x00, 0x00, 0xaa];
const LIGHT_GREY = [0xaa, 0xaa, 0xaa];

test('the main screen in the browser has the colours of the trainer', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    const page = await h.openSession(browser, server.url);
    await trainer.toMainMenu(page);
    const rows = await h.screenRows(page);
    await h.sleep(300);  // the renderer draws on the next frame
    const { pixel, box, width, height } = await h.screenshot(page, dir);
    const cellW = box.width / 80, cellH = box.height / 25;
    // The screen fills the window in one direction at least.
    assert.ok(box.width > width * 0.9 || box.height > height * 0.9, JSON.stringify(box));

    // Row 24: every cell a full block in blue, also 1 pixel inside the top
    // and bottom edges of the cell.
    assert.equal(rows[23], '█'.repeat(80));
    for (let col = 0; col < 80; col += 7)
      for (const y of [box.top + 23 * cellH + 1, box.top + 23.5 * cellH, box.top + 24 * cellH - 1.5])
        assert.deepEqual(pixel(box.left + (col + 0.5) * cellW, y), BLUE, `row 24, column ${col + 1}, y ${y}`);
    // Row 25: the blanks of the status line show its light grey background.
    let blanks = 0;
    for (let col = 0; col < 80; ++col) {
      if (rows[24][col] !== ' ') continue;
      ++blanks;
      assert.deepEqual(pixel(box.left + (col + 0.5) * cellW, box.top + 24.5 * cellH), LIGHT_GREY, `row 25, column ${col + 1}`);
    }
    assert.ok(blanks > 10, rows[24]);

    // A shade of the picture (light grey on blue) is drawn as an exact
    // pattern: every pixel of the cell is one of the two colours, and both
    // are there.  A glyph from the font would blend them at its edges.
    const row = rows.findIndex((r) => r[40] === '▒');
    assert.ok(row > 0, rows.join('\n'));
    const seen = new Set();
    for (let y = Math.ceil(box.top + row * cellH); y < box.top + (row + 1) * cellH - 0.5; ++y)
      for (let x = Math.ceil(box.left + 40 * cellW); x < box.left + 41 * cellW - 0.5; ++x) seen.add(pixel(x, y).join(','));
    assert.deepEqual([...seen].sort(), [BLUE.join(','), LIGHT_GREY.join(',')].sort());
  });
});
