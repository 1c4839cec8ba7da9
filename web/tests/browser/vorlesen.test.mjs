// The screen for screen readers: the page's first line says how reading
// aloud is switched on; with ?vorlesen=1 (or Ctrl+Alt+V) the accessibility
// tree holds the 25 rows as text and an announcement of what changed: the
// question when it appears, "Falsch" after a wrong answer, the evaluation.
// The tree is the browser's own, searched through the protocol (chromium's
// accessibility queries, firefox's accessibility locator).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

// The texts of the nodes of the accessibility tree with this role.
async function inTree(page, role) {
  const nodes = await page.$$(`::-p-aria([role="${role}"])`);
  return Promise.all(nodes.map((n) => n.evaluate((e) => e.textContent)));
}

// Waits until a node of the role holds the text; the texts of them all.
async function waitInTree(page, role, text, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const texts = await inTree(page, role);
    if (texts.some((t) => t.includes(text))) return texts;
    if (Date.now() > end) throw new Error(`"${text}" is not in a ${role} of the tree: ${JSON.stringify(texts)}`);
    await h.sleep(100);
  }
}

const HINT_OFF = 'Für Bildschirmleser: Strg+Alt+V schaltet das Vorlesen des Bildschirms ein und aus; ' +
  'die Adresse mit ?vorlesen=1 schaltet es gleich ein.';

test('the first line tells how to switch reading aloud on, and Ctrl+Alt+V switches it', async () => {
  await h.withServer({}, async ({ server, browser }) => {
    const page = await h.openSession(browser, server.url);
    await trainer.toMainMenu(page);
    assert.deepEqual(await inTree(page, 'heading'), [HINT_OFF]);
    assert.equal(await page.evaluate(() => document.body.firstElementChild.id), 'hinweis');
    if (h.BROWSER === 'chromium') {
      const root = await page.accessibility.snapshot();
      assert.equal(root.children[0].name, HINT_OFF);
    }
    // Off: no rows in the tree.
    assert.deepEqual(await inTree(page, 'listitem'), []);

    // The main screen drawn whole (the title in row 1 may come with the
    // clock's next second), so that switching on announces all of it and
    // nothing comes after.
    let before = await h.screenAboveStatus(page);
    for (let now; (now = await h.sleep(1200).then(() => h.screenAboveStatus(page))) !== before;) before = now;
    await h.press(page, 'Control+Alt+v');
    const rows = await waitInTree(page, 'listitem', 'MENÜAUSWAHL MIT ←→ CURSORTASTEN');
    assert.equal(rows.length, 25);
    assert.match((await inTree(page, 'heading'))[0], /^Vorlesen ist eingeschaltet.*Strg\+Alt\+V schaltet es aus\.$/);
    // The whole screen is announced when reading begins.
    await waitInTree(page, 'status', 'MENÜAUSWAHL');
    await h.press(page, 'Control+Alt+v');
    await h.sleep(300);
    assert.deepEqual(await inTree(page, 'listitem'), []);
    assert.deepEqual(await inTree(page, 'heading'), [HINT_OFF]);
    // The page's key is not the program's.
    assert.equal(await h.screenAboveStatus(page), before);
  });
});

test('with ?vorlesen=1 the question, the wrong answer and the evaluation reach the tree', async () => {
  await h.withServer({}, async ({ server, browser }) => {
    const page = await h.openSession(browser, `${server.url}?vorlesen=1`);
    await waitInTree(page, 'status', 'Weiter mit jeder Taste');
    await trainer.toMainMenu(page);
    await trainer.register(page, 'emil');

    // STICHWORTE, "Ohmsches Gesetz": questions 5, 9 and 2; 5 wants 3.
    await trainer.openExamMenu(page);
    await h.press(page, 'ArrowDown');
    await h.press(page, 'Enter');
    await h.waitForText(page, 'Ohmsches Gesetz');
    await h.press(page, 'Enter');
    await h.waitForText(page, 'Bitte Ihre Eingabe:');
    const question = 'Frage 5: Welche Antwort ist richtig?';
    await waitInTree(page, 'listitem', question);
    await waitInTree(page, 'status', question);
    // The answer as typed.
    await h.type(page, '1');
    await h.waitForText(page, 'RICHTIG ? (J/N)');
    await waitInTree(page, 'status', 'Bitte Ihre Eingabe: 1');
    await h.type(page, 'j');
    await h.waitForText(page, 'Falsch !');
    const status = await waitInTree(page, 'status', 'Falsch !');
    assert.match(status.join('\n'), /Richtig: 3/);
    await waitInTree(page, 'listitem', 'Falsch !');
    // Question 9 wants 1.
    await h.press(page, 'Space');
    await h.waitForText(page, 'Frage 9:');
    await trainer.answer(page, '1');
    await waitInTree(page, 'status', 'Richtig !');
    await h.press(page, 'Escape');
    await h.waitForText(page, 'WIRKLICH BEENDEN');
    await h.type(page, 'j');

    // The prepared exam's evaluation.
    await h.waitForText(page, 'Ohmsches Gesetz');
    await h.press(page, 'Escape');
    await h.waitForText(page, 'MENÜAUSWAHL');
    await trainer.sitPreparedExam(page, ['3', '2', '3']);
    const evaluation = await waitInTree(page, 'status', 'SAPIENTRON-AUSWERTUNG');
    assert.match(evaluation.join('\n'), /GUT !/);
  });
});
