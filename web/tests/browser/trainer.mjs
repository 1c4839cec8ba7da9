// Steps through the trainer in the fixture installation, as a learner
// takes them in the page.
import * as h from './harness.mjs';

// The fixture has no title picture: the viewer's message waits for a key.
export async function toMainMenu(page) {
  await h.waitForText(page, 'Weiter mit jeder Taste');
  await h.press(page, 'Space');
  await h.waitForText(page, 'MENÜAUSWAHL MIT ←→ CURSORTASTEN');
}

// ANMELDUNG with a new name and password, registered on the spot.
export async function register(page, name) {
  await h.press(page, 'Enter');
  await h.waitForText(page, 'Name:');
  await h.type(page, name);
  await h.press(page, 'Enter');
  await h.waitForText(page, 'Paßwort:');
  await h.type(page, 'pw');
  await h.press(page, 'Enter');
  await h.waitForText(page, 'BENUTZER IST NICHT EINGETRAGEN');
  await h.type(page, 'j');
  await h.waitForText(page, 'MENÜAUSWAHL');
}

// Opens the PRÜFUNG drop-down from wherever the menu bar stands: one step
// to the right at a time, each waited for, until it is open.
export async function openExamMenu(page) {
  const open = (rows) => rows.some((r) => r.includes('GESAMTPRÜFUNG'));
  for (let i = 0; i < 6; ++i) {
    const before = await h.screenAboveStatus(page);
    if (open(before.split('\n'))) return;
    await h.press(page, 'ArrowRight');
    await h.waitForChange(page, before);
  }
  await h.waitForText(page, 'GESAMTPRÜFUNG');
}

// An answer typed into the field and confirmed with J at the prompt.
export async function answer(page, text) {
  await h.type(page, text);
  await h.waitForText(page, 'RICHTIG ? (J/N)');
  await h.type(page, 'j');
}

// KLAUSUR, chosen with Alt+K: the questions 17, 3 and 8 answered in turn;
// the evaluation screen.
export async function sitPreparedExam(page, answers) {
  await openExamMenu(page);
  await h.press(page, 'Alt+k');
  const questions = [17, 3, 8];
  for (let i = 0; i < questions.length; ++i) {
    await h.waitForText(page, `Frage ${questions[i]}:`);
    await answer(page, answers[i]);
  }
  return h.waitForText(page, '*** SAPIENTRON-AUSWERTUNG ***');
}
