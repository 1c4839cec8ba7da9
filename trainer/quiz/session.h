// The parts of a question session shared by the session loop, the answer
// entry and the help keys.
#pragma once
#include <cstdint>
#include <string>

#include "bank/records.h"

namespace trainer {

// The question being asked (read for each question, dropped after it).
struct CurrentQuestion {
  int number = 0;                 // the record of FRAGEN.DAX
  double questionLines = 0;       // lines shown in the question colour
  std::int16_t answerLength = 0;  // <= 1: one-digit choice
  std::int16_t highestChoice = 0;
  std::string solution;           // prepared for the comparison
};

// What came of an answer, a feedback or a help key.
enum class AnswerEnd { kNext, kQuit };

// The answer entry of row 23 until the answer is judged (next) or the quit
// is confirmed; in a replay the recorded answer is judged at once.
// typedText out: the text as typed (what the feedback shows).
AnswerEnd EnterAnswer(const CurrentQuestion& q, std::string& typedText, bool& right);
// The judgement: the typed text prepared as the solution is (blanks outside
// double quotes removed, the separator rule), compared byte for byte with
// the prepared solution, or without regard to case when the setting
// antworten_gross_klein says so; counted unless in a replay.
bool JudgeAnswer(const CurrentQuestion& q, const std::string& typedText);
// The feedback of a learning session: right or wrong with the solution,
// then the space bar (next) or a confirmed quit.
AnswerEnd ShowFeedback(const CurrentQuestion& q, const std::string& typedText, bool right);
// Esc during a question: the J/N box.  True when the quit was confirmed.
// currentAnswer: the answer text at the moment of Esc.
bool ConfirmQuit(const std::string& currentAnswer);

// F1 .. F4 (the answer field's exit codes 5, 7, 9, 11 or the keys): the
// explanation, the calculator, the pictures, the information texts.  The
// screen is as before afterwards.  False for any other code.
bool RunHelpKey(int exitCode);
void ShowExplanation();
// The picture list of GRAFIK.DAX; the chosen picture's name or empty.
std::string ChoosePicture();
void ShowPicture(const std::string& name);
void ShowInformationTexts();

// The bank the running session reads its questions and explanations from
// (held open from the session's start; only while a session runs).
const bank::HeldBank& SessionBank();

// The number of the question being asked: questionList(currentIndex),
// 0 when the list has no such entry.
double CurrentListEntry();

// The learner's personal error file: the user name followed by ".feh".
std::string ErrorProtocolFile(const std::string& userName);
// The warning of wrong answers that did not reach that file, naming it.
std::string UnwrittenProtocolText(const std::string& userName);

}  // namespace trainer
