// A learner in the browser: registers, sits the prepared exam with right
// and wrong answers and reads the evaluation; the function keys reach the
// trainer without the page reloading; Alt+letter chooses in the menus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

test('register, prepared exam, evaluation, F1 explanation, Alt+letter', async () => {
  await h.withServer({}, async ({ dir, server, browser }) => {
    const page = await h.openSession(browser, server.url);
    // A mark on the window: a reload would lose it.
    await page.evaluate(() => { window.notReloaded = true; });
    await trainer.toMainMenu(page);
    await trainer.register(page, 'anna');

    // The solutions of 17, 3 and 8 are 3, 1 and 3: right, wrong, right.
    const evaluation = await trainer.sitPreparedExam(page, ['3', '2', '3']);
    const at = (row, col, text) => evaluation[row - 1].substring(col - 1, col - 1 + text.length);
    assert.equal(at(5, 19, 'Anna'), 'Anna');
    assert.match(evaluation[11], /KLAUSUR/);
    // 3 questions, 1 wrong, 2 of 3 points.  The grade limits are rounded
    // points: 87 % of 3 is 3, 75 % of 3 is 2, so 2 points are GUT.
    assert.equal(at(16, 22, ' 3'), ' 3');
    assert.equal(at(16, 35, ' 1'), ' 1');
    assert.equal(at(16, 51, 'GUT !'), 'GUT !');
    assert.equal(at(20, 29, ' 2'), ' 2');
    assert.equal(at(20, 47, ' 3'), ' 3');
    const results = h.resultLines(dir);
    assert.equal(results.length, 1, results.join('\n'));
    assert.match(results[0], /^Anna\|\d\d\.\d\d\.\d\d\|\d\d:\d\d\|KLAUSUR *\|3 *\|\d\d:\d\d:\d\d\|1 *\|2 *\|2$/);

    // Back in the menu: GESAMTPRÜFUNG (Alt+G, as the highlight is still on
    // KLAUSUR) with 5 questions, and F1 at a question opens its explanation.
    await h.press(page, 'Escape');
    await h.waitForText(page, 'MENÜAUSWAHL');
    await trainer.openExamMenu(page);
    await h.press(page, 'Alt+g');
    await h.waitForText(page, '5 Fragen');
    await h.press(page, 'Enter');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    await h.press(page, 'F1');
    await h.waitForText(page, 'Erklärung zu Frage');
    await h.press(page, 'Space');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    // F5 belongs to the trainer too: no reload.
    await h.press(page, 'F5');
    await h.sleep(300);
    assert.equal(await page.evaluate(() => window.notReloaded), true);
    assert.equal(await page.evaluate(() => window.sapientron.state.connected), true);
    assert.equal(server.log.match(/Sitzung begonnen/g).length, 1);
  });
});
