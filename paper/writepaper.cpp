/*
 * Turns a list of question numbers into a paper PDF and its key, and reports the outcome.
 * WriteExamPaper checks the numbers against the bank, reads the exam, draws the versions, typesets
 * everything in memory and only then replaces files. The heading comes from the request's date or
 * today's, and from the installation's scrambled title file.
 */
#include "paper/writepaper.h"

#include "bank/linefiles.h"
#include "bank/records.h"
#include "console/console.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/strings.h"

namespace paper {

namespace {

// Besides A to Z, the CP437 codes 128 to 165 count, where the umlauts lie (132 is ä).
bool HasLetter(std::string_view line) {
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 128 && b <= 165)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> InstallationTitle() {
  std::vector<std::string> title;
  if (auto lines = services::ReadScrambledLines("FIKAT.CHR", services::GetSettings().scrambleKey)) {
    for (const std::string& line : *lines) {
      // Lines without a letter are skipped before the title and end it afterwards, so the result
      // is the first run of lettered lines, three at most.
      if (HasLetter(line)) {
        title.push_back(services::WithoutSurroundingBlanks(line));
        if (title.size() == 3) break;
      } else if (!title.empty()) {
        break;
      }
    }
  }
  // Keeps the result from being empty when the file gives no title.
  if (title.empty()) title.push_back("SAPIENTRON");
  return title;
}

std::string TodayText() {
  const std::string d = console::DateText();  // mm-dd-yyyy
  // Day, month and the last two digits of the year: "12-31-1999" becomes "31.12.99".
  return d.substr(3, 2) + "." + d.substr(0, 2) + "." + d.substr(8, 2);
}

PaperResult WriteExamPaper(const std::vector<std::int16_t>& numbers, const PaperRequest& request) {
  PaperResult result;
  if (numbers.empty()) {
    result.outcome = PaperOutcome::kEmptyExam;
    return result;
  }
  PaperExam exam;
  try {
    const bank::HeldBank bank;
    const int count = bank.QuestionCount();
    // ReadPaperExam leaves this check to its caller; the first number outside 1 .. count is
    // reported.
    for (std::int16_t n : numbers)
      if (n <= 0 || n > count) {
        result.outcome = PaperOutcome::kBadNumber;
        result.badNumber = n;
        return result;
      }
    std::vector<bank::PictureEntry> pictures;
    // Without the picture file the list stays empty and the exam is still read.
    if (services::FileExists(bank::kPictureFile)) pictures = bank::ReadPictures();
    exam = ReadPaperExam(numbers, bank, pictures);
  } catch (const services::FileError& e) {
    result.outcome = PaperOutcome::kNoBank;
    result.errorCode = e.code;
    return result;
  }
  const std::vector<PaperExam> versions = request.versions > 1 ? DrawVersions(exam, request.versions)
                                                               : std::vector<PaperExam>{exam};
  PaperHeading heading{InstallationTitle(), request.date.empty() ? TodayText() : request.date};
  result.questions = static_cast<int>(exam.questions.size());
  for (const PaperQuestion& q : exam.questions) result.pictured += !q.picture.empty();

  const bool ownKey = !request.keyFile.empty();
  // Without a key file of its own, the key follows each paper in the same PDF, and result.pages
  // counts its pages too.
  PdfDocument paper = ExamPaperPdf(versions, heading, !ownKey);
  // Every version holds the same questions and so adds the same number of notes: two bad pictures
  // in three versions give 6, cut to the first 2.
  result.notes = paper.notes;
  // A picture that could not be drawn is named once, not once a version.
  if (versions.size() > 1) result.notes.resize(result.notes.size() / versions.size());
  result.pages = paper.pages;
  if (paper.bytes.empty()) return result;
  // The key is typeset before the first file is written, so a failure here leaves no paper behind.
  PdfDocument key;
  if (ownKey) {
    key = AnswerKeyPdf(versions, heading);
    if (key.bytes.empty()) return result;
    result.keyPages = key.pages;
  }
  // The paper first: a key never stands without the paper it belongs to.
  for (const auto& [file, bytes] : {std::pair{&request.paperFile, &paper.bytes}, std::pair{&request.keyFile, &key.bytes}}) {
    if (file->empty()) continue;
    // A longer list after the call shows that a link was refused, which is reported with error
    // code 0.
    const std::size_t links = services::RefusedLinks().size();
    if (!services::ReplaceFile(*file, *bytes)) {
      result.outcome = PaperOutcome::kNotWritten;
      // A link where the file should be is named by the caller.
      result.errorCode = services::RefusedLinks().size() > links ? 0 : services::LastErrorCode();
      // When the key fails, the paper is already written; this name tells the two cases apart.
      result.failedFile = *file;
      return result;
    }
  }
  result.outcome = PaperOutcome::kWritten;
  return result;
}

}  // namespace paper
