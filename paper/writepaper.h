// The prepared exam written as its PDF exam paper and answer key: the
// exam's numbers checked against the bank, the versions drawn, the
// files written whole (temporary file and rename, with the installation's
// access model).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "paper/typeset.h"

namespace paper {

inline constexpr const char* kPaperFile = "KLAUSUR.PDF";
inline constexpr const char* kKeyFile = "KLAUSUR-LOESUNG.PDF";

struct PaperRequest {
  std::string paperFile = kPaperFile;  // CP437 names for the file services
  std::string keyFile = kKeyFile;      // empty: the key follows each paper
  int versions = 1;                    // 1: one paper without a letter; 2 .. 6: A, B, ...
  std::string date;                    // dd.mm.yy (CP437)
};

enum class PaperOutcome {
  kWritten,
  kEmptyExam,    // no number
  kBadNumber,    // a number outside the bank (badNumber)
  kNoBank,       // FRAGEN.DAX missing or unreadable
  kNotSet,       // cairo could not typeset it
  kNotWritten,   // a file could not be written (errorCode; 0 for a link refused)
};

struct PaperResult {
  PaperOutcome outcome = PaperOutcome::kNotSet;
  int questions = 0, pictured = 0, pages = 0, keyPages = 0;
  int badNumber = 0;
  int errorCode = 0;
  std::string failedFile;  // CP437, kNotWritten
  std::vector<std::string> notes;  // UTF-8
};

// The installation's title, as its printouts carry it: the first lines of
// text of the result sheet's letterhead FIKAT.CHR (up to the first line
// without a letter after them), at most three; "SAPIENTRON" without one.
std::vector<std::string> InstallationTitle();

// The paper (and key) of the exam of these numbers, in their order.
PaperResult WriteExamPaper(const std::vector<std::int16_t>& numbers, const PaperRequest& request);

// The date of today as the printouts write it, dd.mm.yy.
std::string TodayText();

}  // namespace paper
