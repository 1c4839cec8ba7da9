// Every key the programs use reaches the program behind the page, as the
// console decodes it (the test program prints each key code), and none of
// them makes the browser act: no reload, no help, no search.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import * as h from './harness.mjs';

// Key codes of the console: a character's code, or minus the PC scan code.
const KEYS = [
  ['F1', '-59'], ['F2', '-60'], ['F3', '-61'], ['F4', '-62'], ['F5', '-63'],
  ['F6', '-64'], ['F7', '-65'], ['F8', '-66'], ['F9', '-67'], ['F10', '-68'],
  ['Alt+a', 'Alt -30'], ['Alt+k', 'Alt -37'], ['Alt+z', 'Alt -44'], ['Alt+1', 'Alt -120'], ['Alt+0', 'Alt -129'],
  ['Control+ArrowLeft', '-115'], ['Control+ArrowRight', '-116'], ['Control+End', '-117'],
  ['Insert', '-82'], ['Delete', '-83'], ['Home', '-71'], ['End', '-79'], ['PageUp', '-73'], ['PageDown', '-81'],
  ['ArrowUp', '-72'], ['ArrowDown', '-80'], ['ArrowLeft', '-75'], ['ArrowRight', '-77'],
  ['Escape', '27'], ['Shift+Tab', '-15'], ['Tab', '9'], ['Enter', '13'], ['Backspace', '8'], ['Space', '32'],
];

test('the keys of the programs reach the program and not the browser', async () => {
  const options = { args: ['--programm', path.join(h.SERVED_BIN, 'web_testprogram')],
    env: { SAPIENTRON_WEB_TEST: 'tasten' } };
  await h.withServer(options, async ({ server, browser }) => {
    const page = await h.openSession(browser, server.url);
    await page.evaluate(() => { window.notReloaded = true; });
    await h.waitForText(page, 'bereit');
    for (const [key, code] of KEYS) {
      await page.evaluate(() => window.sapientron.terminal.clear());
      await h.press(page, key);
      const rows = await h.waitForText(page, 'Taste ', 5000).catch(() => []);
      const line = rows.find((r) => r.includes('Taste '))?.trim();
      assert.equal(line, `Taste ${code}`, key);
    }
    // An umlaut arrives as its code page 437 character.
    await page.evaluate(() => window.sapientron.terminal.clear());
    await h.type(page, 'ä');
    await h.waitForText(page, 'Taste 132');
    assert.equal(await page.evaluate(() => window.notReloaded), true);
  });
});
