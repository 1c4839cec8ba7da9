// Reads a GIFT file with gift-pegjs and prints each question as tab-separated
// lines the exchange tests compare with the bank, field by field:
//   Q <type> <title>        the start of a question (Category: its title)
//   S <stem>                the question text
//   C <0|1> <text>          a choice, 1 for the right one (MC and Short)
//   B <true|false>          a true/false question's answer
//   N <number>              a numerical question's number
//   F <feedback>            the general feedback
// Line ends inside a text are written as "\n", tabs as "\t".
"use strict";
const fs = require("fs");
const gift = require("gift-pegjs");

const text = (t) => String(t).replace(/\\/g, "\\\\").replace(/\n/g, "\\n").replace(/\t/g, "\\t");
let questions;
try {
  questions = gift.parse(fs.readFileSync(process.argv[2], "utf8"));
} catch (e) {
  console.log("E\t" + text(e.message));
  process.exit(1);
}
for (const q of questions) {
  if (q.type === "Category") {
    console.log("Q\tCategory\t" + text(q.title));
    continue;
  }
  console.log("Q\t" + q.type + "\t" + text(q.title || ""));
  if (q.stem) console.log("S\t" + text(q.stem.text));
  if (q.type === "TF") console.log("B\t" + q.isTrue);
  if (q.type === "Numerical") {
    const c = Array.isArray(q.choices) ? q.choices[0].text : q.choices;
    console.log("N\t" + c.number + (c.type === "range" && c.range ? ":" + c.range : ""));
  } else if (Array.isArray(q.choices)) {
    for (const c of q.choices) console.log("C\t" + (c.isCorrect ? 1 : 0) + "\t" + text(c.text.text));
  }
  if (q.globalFeedback) console.log("F\t" + text(q.globalFeedback.text));
}
