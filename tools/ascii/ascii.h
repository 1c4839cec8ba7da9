// ascii: writes the question bank as the plain-text topic files
// THEMA1.ASC ... THEMA16.ASC of the exchange format, so that the questions
// can be edited with any text editor; wandler reads them back.  One screen:
// F1 export, F2 information page, Esc hands over to konfig.
#pragma once

namespace ascii {

// The program body (main runs it through console::RunProgram).
int RunAscii();

// The export of F1 over the bank of the current directory, with its
// progress lines, without the messages and key waits around it.  Every
// THEMAn.ASC of an earlier export is removed first.  Topic n of THEMEN.DAX
// goes to THEMAn.ASC, its questions in ascending order; numbers below 1 or
// beyond QuestionCount are skipped, and a topic without records gives no
// file.  Throws services::FileError when a file cannot be read or written.
enum class ExportOutcome { kDone, kNoTopicTable };
ExportOutcome ExportBank();

}  // namespace ascii
