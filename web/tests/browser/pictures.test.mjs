// Pictures in the page: the trainer's title picture in the viewer's half
// blocks in true colour; and for full resolution, the page tells a program
// that asks that it draws sixel images, and a sixel picture the program
// sends shows pixel for pixel in its colour.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import * as h from './harness.mjs';

test('the page answers as a sixel terminal and draws sixel pictures', async () => {
  const options = { fixture: false, args: ['--programm', path.join(h.BIN, 'web_testprogram')],
    env: { SAPIENTRON_WEB_TEST: 'bild' } };
  await h.withServer(options, async ({ dir, server, browser }) => {
    const page = await h.openSession(browser, server.url);
    const rows = await h.waitForText(page, 'gezeichnet');
    const answer = rows.find((r) => r.startsWith('Antwort')).trim();
    // Attribute 4 of the device attributes: sixel graphics.
    assert.ok(answer.slice('Antwort ?'.length, -1).split(';').includes('4'), answer);

    await h.sleep(300);
    const { pixel, box } = await h.screenshot(page, dir);
    // The picture's own pixels are scaled with the screen; its middle lies
    // at 20 x 12 picture pixels from the top left of row 3.
    const scale = await page.evaluate(() => window.devicePixelRatio);
    const top = box.top + 2 * (box.height / 25);
    assert.deepEqual(pixel(box.left + 20 / scale, top + 12 / scale), [255, 0, 0]);
    // Beside it, at column 60 of the same row, the screen is black.
    assert.deepEqual(pixel(box.left + 59.5 * (box.width / 80), top + 2), [0, 0, 0]);
  });
});

// Within a few steps of 255 per channel: the picture's palette passes
// through the 6 bits of a VGA colour register.
function near(actual, expected) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= 3);
}

test('the title picture shows in the page in its colours', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    h.addTitlePicture(dir);
    const page = await h.openSession(browser, server.url);
    // The viewer draws half blocks over the whole screen.
    await h.waitForText(page, '▀'.repeat(80));
    await h.sleep(300);
    const { pixel, box } = await h.screenshot(page, dir);
    const cellW = box.width / 80, cellH = box.height / 25;
    for (const [col, colour] of [[10, [0xaa, 0, 0]], [30, [0xaa, 0, 0]], [50, [0, 0xaa, 0]], [70, [0, 0xaa, 0]]])
      for (const row of [2, 12, 22]) {
        const got = pixel(box.left + (col + 0.5) * cellW, box.top + (row + 0.5) * cellH);
        assert.ok(near(got, colour), `row ${row + 1}, column ${col + 1}: ${got}`);
      }
  });
});
