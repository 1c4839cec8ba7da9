// Pictures in the page: the page tells a program that asks that it draws
// sixel images, and a sixel picture sent to it shows in its colour; a
// question's picture then comes through the viewer in sixel at full
// resolution, and the title picture in half blocks in true colour when the
// viewer is set to them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

const RED = [0xaa, 0, 0];
const GREEN = [0, 0xaa, 0];

// Within a few steps of 255 per channel: the picture's palette passes
// through the 6 bits of a VGA colour register, and sixel colours are
// given in percent.
function near(actual, expected) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= 3);
}

test('the page answers as a sixel terminal and draws sixel pictures', async () => {
  const options = { args: ['--programm', path.join(h.SERVED_BIN, 'web_testprogram')],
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

test('the title picture in half blocks shows in the page in its colours', async () => {
  await h.withServer({ env: { SAPIENTRON_PICTURE_PROTOCOL: 'blocks' } }, async ({ dir, server, browser }) => {
    h.addPicture(dir, 'TITEL');
    const page = await h.openSession(browser, server.url);
    // The viewer draws half blocks over the whole screen.
    await h.waitForText(page, '▀'.repeat(80));
    await h.sleep(300);
    const { pixel, box } = await h.screenshot(page, dir);
    const cellW = box.width / 80, cellH = box.height / 25;
    for (const [col, colour] of [[10, RED], [30, RED], [50, GREEN], [70, GREEN]])
      for (const row of [2, 12, 22]) {
        const got = pixel(box.left + (col + 0.5) * cellW, box.top + (row + 0.5) * cellH);
        assert.ok(near(got, colour), `row ${row + 1}, column ${col + 1}: ${got}`);
      }
  });
});

test('a picture of a question comes in sixel at full resolution', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    // The first picture of GRAFIK.DAX, "schaltbild1", is read as SCHALTBI.PCX.
    h.addPicture(dir, 'SCHALTBI');
    const page = await h.openSession(browser, server.url);
    await trainer.toMainMenu(page);
    await trainer.register(page, 'carl');
    await trainer.openExamMenu(page);
    await h.press(page, 'Enter');  // GESAMTPRÜFUNG
    await h.waitForText(page, '5 Fragen');
    await h.press(page, 'Enter');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    await h.press(page, 'F3');
    await h.waitForText(page, '║ schaltbi ║');
    await h.press(page, 'Enter');
    // The viewer asks the page, hears sixel and sends the picture; it is
    // there when the left of the screen's middle is no longer black.
    const end = Date.now() + 15000;
    for (;;) {
      const { pixel, box } = await h.screenshot(page, dir);
      if (pixel(box.left + box.width / 4, box.top + box.height / 2).some((v) => v > 0)) break;
      assert.ok(Date.now() < end, 'no picture within 15 s');
      await h.sleep(300);
    }
    await h.sleep(300);  // the rest of the picture
    const { pixel, box } = await h.screenshot(page, dir);
    // Along the middle row and column: one page pixel for each of the
    // picture's 640 x 480, red up to its middle column and green from there.
    const y = Math.floor(box.top + box.height / 2), x = Math.floor(box.left + box.width / 4);
    const lit = (px) => px.some((v) => v > 0);
    const row = [], column = [];
    for (let i = Math.ceil(box.left); i < box.left + box.width; ++i) if (lit(pixel(i, y))) row.push(i);
    for (let j = Math.ceil(box.top); j < box.top + box.height; ++j) if (lit(pixel(x, j))) column.push(j);
    assert.equal(row.length, 640);
    assert.equal(row[row.length - 1] - row[0] + 1, 640);
    assert.equal(column.length, 480);
    for (let i = 0; i < 640; i += 8) assert.ok(near(pixel(row[i], y), i < 320 ? RED : GREEN), `picture column ${i}`);
    assert.ok(near(pixel(row[319], y), RED) && near(pixel(row[320], y), GREEN), 'the middle is sharp');
  });
});
