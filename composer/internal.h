// Pieces shared by the screens of the composer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace composer {

// Thrown to give up what the composer is doing and draw the main screen
// anew; caught only in the main-screen loop of RunComposer.
struct BackToMainScreen {};

// Operation codes of the fatal error report: what was being done.
inline constexpr int kOpOther = 0;
inline constexpr int kOpAppendReview = 3;  // appending to KLSRCOPY.NUR
inline constexpr int kOpAppendExam = 5;    // appending to KLAUSUR.NUR

// The composer's single error handler.  During an append (operation 3 or
// 5) a file that is in use or refused is skipped: the function returns
// and the caller goes on without the append.  A missing file throws
// BackToMainScreen.  Every other failure (and any failure before the
// handler was installed) ends the program with its report.
void HandleFileError(int code, int operation);

// A change the composer refuses before anything changed (a read-only or
// foreign exam file, a text file that could not be written): rows 22 and
// 23 say what could not be done, why (the text of code), and that nothing
// changed; after a key the main screen is drawn anew (BackToMainScreen).
[[noreturn]] void RefuseUnchanged(std::string_view what, int code);

// Appends the line of question n to an exam or review file under a lock;
// installs the error handler first.  False when the append failed and was
// skipped.
bool AppendExamNumber(const char* file, int n, int operation);

// The question numbers of the exam for an output, or nothing (after a
// message that says why) when there is no exam file or it holds more
// numbers than an exam may have.
std::optional<std::vector<std::int16_t>> ExamForOutput();

// Drawing helpers: a run of one character, and text written with PrintAt.
std::string Run(std::string_view character, int count);
void Write(std::string_view text, int row, int col, int attr);
// Waits for a key and gives its key code (letters as typed).
int WaitAnyKey();

}  // namespace composer
