// Question selection and the question session: the entry points the main
// menu's PRÜFUNG commands and the evaluation call.  All of them work on the
// one SessionState (trainer::Session()).
#pragma once

namespace trainer {

// How a selection screen ended (the closing key and the marks the menu
// command looks at).
enum class Selection {
  kChosen,     // closed with Enter; the session fields are set
  kEscaped,    // closed with Esc
  kCancelled,  // the topic choice's cancel mark (no topics, or Esc)
  kFailed,     // the topic-size choice's failure mark (size above the topic)
  kMissing,    // KLAUSUR.NUR is missing
  kEmpty,      // the session would have no question (refused with a message)
  kInvalid,    // the list names a question the bank does not have (refused)
};

// ---- Question selection ---------------------------------------------------

// The sizes of ANZFRAGN.DAX at (6, 25): sessionSize, lowerBound 1,
// upperBound QuestionCount.  A size above the bank shows the fatal size
// message and restarts the trainer from its start-up.
Selection ChooseBankSize();
// The topics of THEMEN.DAX at (6, 23): bounds, size, title and title
// column of the chosen topic.  Saves the screen into slot 6.  Invalid
// bounds show their message and come back as kFailed (the menu rebuilds
// the main screen).
Selection ChooseTopic();
// The sizes of THMFRAG.DAX at (10, 50) for the chosen topic; restores slot 6.
Selection ChooseTopicSize();
// Fills questionList 1 .. sessionSize with distinct random numbers of
// lowerBound .. upperBound, behind the blinking wait message.
void DrawQuestions();
// The keyword screen over VERZ.DAX / STICHWT.DAX and its sessions, until Esc.
void KeywordLearning();
// questionList and sessionSize from KLAUSUR.NUR (at most 200), title KLAUSUR.
// An exam without a number, or with one that is no question of the bank,
// is refused with a message.
Selection ReadPreparedExam();

// Thrown when the learner leaves an error-protocol replay: the session and
// the evaluation around it are left at once, and the menu loop rebuilds
// the main screen.  Caught by the menu loop only.
struct LeaveToMainMenu {};

// ---- The session ------------------------------------------------------------

// Clears the counters and the evaluation's result fields, then runs the
// session over questionList 1 .. sessionSize from currentIndex.
void StartSession();
// Runs the session without clearing the counters (the evaluation's replay).
void RunSession();

// ---- The PRÜFUNG commands ------------------------------------------------------
// Each runs its command after the menu has done its part (SaveScreen (1)
// where the command needs it, and the login check); it restores slot 1
// itself where the command does.  The result tells the menu what is left.
enum class CommandEnd {
  kDone,                       // the screen is as the command found it
  kRebuildMainScreen,          // clear the screen and rebuild the main screen
  kRebuildMainScreenUncleared  // rebuild the main screen without clearing first
};
CommandEnd WholeBankExam();    // GESAMTPRÜFUNG
CommandEnd TopicExam();        // THEMEN
CommandEnd KeywordExam();      // STICHWORTE (no slot 1)
CommandEnd PreparedExam();     // KLAUSUR

}  // namespace trainer
