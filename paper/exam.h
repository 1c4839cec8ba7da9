// The prepared exam as the paper shows it: the questions of KLAUSUR.NUR in
// order, each with its text split into what the paper lays out on its own
// (the choices, the answer field, the picture), and the versions A, B, C ...
// whose questions and choices stand in an order drawn for each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/records.h"

namespace paper {

inline constexpr int kMaxVersions = 6;

// One choice of a choice question: its number in the bank's text and its
// lines (the choice line without its number, then the lines that carry its
// text on, indented under it), CP437.
struct Choice {
  int number = 0;  // as the paper shows it (1 .. in the version's order)
  int inBank = 0;  // as the bank's text numbers it
  std::vector<std::string> lines;
};

struct PaperQuestion {
  int number = 0;  // in the bank
  // The text lines as the trainer shows them (trailing blanks and trailing
  // empty lines dropped).  For a choice question whose choice lines were
  // found: the lines before them and the lines after them.
  std::vector<std::string> text, after;
  bool choiceQuestion = false;  // answered with one digit 1 .. highestChoice
  std::vector<Choice> choices;  // empty when the choice lines were not found
  int highestChoice = 0;
  int rightChoice = 0;          // the choice number of the solution
  int answerLength = 0;         // of a text or number answer
  std::string solution;         // as stored, without its outer blanks
  int points = 1;
  std::string picture;          // the GRAFIK.DAX picture the text names, or empty
};

struct PaperExam {
  std::vector<PaperQuestion> questions;
  char version = 0;  // 'A' ... , 0 for the one version of an exam without versions
};

// The question as the paper shows it, from its record.
PaperQuestion PaperQuestionOf(int number, const bank::QuestionRecord& record,
                              const std::vector<bank::PictureEntry>& pictures);

// The exam of the numbers, read through the bank held (numbers outside the
// bank are the caller's to refuse first).
PaperExam ReadPaperExam(const std::vector<std::int16_t>& numbers, const bank::HeldBank& bank,
                        const std::vector<bank::PictureEntry>& pictures);

// Version letter of an exam (A, B, ...): the questions, and the choices of
// every question whose choices were found, in an order drawn from the
// exam's question numbers and the letter, so that the same exam gives the
// same versions every time.  Versions are drawn so that no two of them
// share their order while the exam allows another.
std::vector<PaperExam> DrawVersions(const PaperExam& exam, int count);

// The right answer of a question as the key gives it (CP437): "2) 1,2 A"
// (the choice number in this version and its text) or the solution.
std::string KeyAnswer(const PaperQuestion& q);
int TotalPoints(const PaperExam& exam);

}  // namespace paper
