// Runs a test inside a fresh temporary program directory, as the programs
// open every file by its bare name in the current directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "bank/exchange.h"
#include "bank/records.h"
#include "support.h"

// Readable failure output for records: their fields, not their bytes.
namespace bank {
inline void PrintTo(const QuestionRecord& r, std::ostream* os) {
  for (const auto& line : r.textLines) *os << "|" << line << "|\n";
  *os << "params |" << r.questionLines << "|" << r.answerLength << "|" << r.highestChoice << "|" << r.solution
      << "|" << r.points << "|";
}
inline void PrintTo(const HelpRecord& r, std::ostream* os) {
  for (const auto& line : r.helpLines) *os << "|" << line << "|\n";
}
inline void PrintTo(const BankRecord& r, std::ostream* os) {
  PrintTo(r.question, os);
  *os << "\n";
  PrintTo(r.help, os);
}
}  // namespace bank

using testsupport::InProgramDir;

// Expects the call to throw services::FileError with the given code.
#define EXPECT_FILE_ERROR(call, expected)                        \
  do {                                                           \
    try {                                                        \
      (void)(call);                                              \
      ADD_FAILURE() << #call " did not throw";                   \
    } catch (const services::FileError& e) {                     \
      EXPECT_EQ(e.code, expected) << #call;                      \
    }                                                            \
  } while (0)
