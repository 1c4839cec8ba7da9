// The exam as a PDF exam paper with its answer key: F6 on the main screen
// writes KLAUSUR.PDF and KLAUSUR-LOESUNG.PDF beside KLAUSUR.TXT and offers
// to print the paper when the printer is a command; the command line
// writes them where it is told.
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "composer/composer.h"
#include "composer/internal.h"
#include "console/console.h"
#include "paper/writepaper.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/installation.h"
#include "services/printer.h"

namespace composer {

namespace {

// Exit statuses of the command line. kUsage stands for arguments that could not be used, found
// before any exam is read; kRefused for an exam that could not be read or written.
constexpr int kDone = 0, kRefused = 1, kUsage = 2;

constexpr const char* kUsageText =
    "Aufruf (im Programmverzeichnis):\n"
    "  klausur                     der Bildschirm der Klausur-Vorbereitung\n"
    "  klausur --pdf DATEI [--loesungen DATEI] [--varianten N]\n"
    "      die Klausur (KLAUSUR.NUR) als PDF; ohne --loesungen folgt jeder Klausur\n"
    "      ihre Lösung nach einem Seitenwechsel; N = 2 bis 6 Varianten A, B, ...\n";

// Counts on from 'A', so 3 gives "A, B, C". The comma goes before every letter but the first, and
// 0 gives an empty text.
std::string VersionLetters(int versions) {
  std::string out;
  for (int i = 0; i < versions; ++i) {
    if (i) out += ", ";
    out += static_cast<char>('A' + i);
  }
  return out;
}

std::string PagesText(int pages) { return std::to_string(pages) + (pages == 1 ? " Seite" : " Seiten"); }

// What went wrong, as one line (UTF-8) of the command line's report; the
// screen shows the same in CP437.
std::string FailureText(const paper::PaperResult& r) {
  // The switch has no default; the return after it covers a value that matches no case. The result
  // is UTF-8 throughout, which is why the CP437 name in failedFile is converted before it is
  // joined to the rest.
  switch (r.outcome) {
    case paper::PaperOutcome::kWritten: return {};
    case paper::PaperOutcome::kEmptyExam: return "Die Klausur enthält keine Frage - nichts geschrieben.";
    case paper::PaperOutcome::kBadNumber:
      return "Die Frage " + std::to_string(r.badNumber) + " der Klausur gibt es in der Fragenbank nicht - nichts geschrieben.";
    case paper::PaperOutcome::kNoBank:
      return "Die Fragenbank ist nicht lesbar: " + services::ErrorText(r.errorCode);
    case paper::PaperOutcome::kNotSet: return "Die Klausur konnte nicht als PDF gesetzt werden - nichts geschrieben.";
    case paper::PaperOutcome::kNotWritten:
      // A link refused has no error code; it is named on its own.
      if (r.errorCode == 0) return services::Cp437ToUtf8(r.failedFile) + " wurde nicht geschrieben.";
      return services::Cp437ToUtf8(r.failedFile) + " konnte nicht geschrieben werden: " + services::ErrorText(r.errorCode);
  }
  return {};
}

// The current directory (the installation) as CP437 for the screen.
std::string InstallationDirectory() {
  std::vector<char> buffer(4096);
  // getcwd fails when the path and its closing NUL do not fit the 4096 bytes, or when the
  // directory cannot be determined; "." then stands in, so the message still names a place.
  if (!::getcwd(buffer.data(), buffer.size())) return ".";
  return services::Utf8ToCp437(buffer.data());
}

// A text for the screen's row, cut at its front when it is too long.
std::string FittedFromEnd(const std::string& text, std::size_t width) {
  // Lengths are bytes, which equal screen columns only in CP437, so callers convert before they
  // cut. With width 72, a path of 100 characters keeps its last 69 behind the three dots. The
  // width must be at least 3, or the subtraction wraps around.
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

// Rows 21 to 23 hold every prompt and result written here. They are cleared between steps because
// a shorter text would leave the ends of a longer one standing.
void ClearMessageRows() {
  for (int row = 21; row <= 23; ++row) Write(Run("┼"_cp, 80), row, 1, 112);
}

// The number of versions, asked with one key: 1 .. 6, Enter for one; 0
// after ESC.
int AskVersions() {
  // Other keys are ignored until one fits. The answer is a single digit, so this way of asking
  // works only while paper::kMaxVersions is at most 9; the prompt spells out the upper limit and
  // has to change together with that constant.
  Write(" PDF-Klausur: Anzahl der Varianten (1-6, RETURN = 1) ? ", 23, 13, 79);
  for (;;) {
    const int key = WaitAnyKey();
    if (key == console::key::kEsc) return 0;
    if (key == console::key::kEnter) return 1;
    if (key >= '1' && key <= '0' + paper::kMaxVersions) return key - '0';
  }
}

void OfferPrinting() {
  if (!services::PrinterIsCommand(kPrinterPort)) return;
  Write(" Die Klausur jetzt drucken (J/N) ? ", 23, 23, 79);
  // Printing needs an explicit J. RETURN counts as no here, although it accepts the default in
  // AskVersions.
  for (;;) {
    const int key = WaitAnyKey();
    if (key == 'j' || key == 'J') break;
    if (key == 'n' || key == 'N' || key == console::key::kEsc || key == console::key::kEnter) return;
  }
  ClearMessageRows();
  Write(" DRUCKER IN AKTION !!! ", 23, 30, 207);
  // The finished PDF is read back from disk under its fixed name and sent as one document. A file
  // that cannot be read and a printer that refuses it both end in the same failure message, since
  // the send is tried only when there is content.
  std::optional<std::string> pdf = services::ReadWholeFile(paper::kPaperFile);
  if (pdf && services::SendDocument(kPrinterPort, *pdf)) {
    Write(" KLAUSUR.PDF wurde dem Drucker übergeben - weiter mit jeder Taste... "_cp, 23, 6, 31);
  } else {
    console::PlayNotes("L32O3EC");
    Write(" Der Drucker hat KLAUSUR.PDF nicht angenommen - weiter mit jeder Taste... "_cp, 23, 4, 207);
  }
  WaitAnyKey();
}

}  // namespace

void WriteExamPdf() {
  // The number of versions is asked before the exam is fetched, so ESC leaves before anything is
  // read or written. Only versions is set in the request; its file names keep their defaults, and
  // OfferPrinting relies on the paper being at paper::kPaperFile.
  const int versions = AskVersions();
  if (versions == 0) return;
  ClearMessageRows();
  auto exam = ExamForOutput();
  if (!exam) return;
  Write(" AUSGABE ALS PDF 'KLAUSUR.PDF' ", 23, 25, 207);
  paper::PaperRequest request;
  request.versions = versions;
  const paper::PaperResult r = paper::WriteExamPaper(*exam, request);
  ClearMessageRows();
  if (r.outcome != paper::PaperOutcome::kWritten) {
    // The text is converted to CP437 first and cut afterwards, so the cut counts characters. With
    // its two blanks it takes at most 78 columns, which fits on the row from column 1.
    Write(" " + FittedFromEnd(services::Utf8ToCp437(FailureText(r)), 76) + " ", 22, 1, 79);
    Write(" Weiter mit jeder Taste... ", 23, 27, 79);
    WaitAnyKey();
    return;
  }
  std::string what = " KLAUSUR.PDF und KLAUSUR-LOESUNG.PDF: " + std::to_string(r.questions) + " Fragen";
  if (versions > 1) what += ", Varianten " + VersionLetters(versions);
  Write(what + " ", 21, 2, 31);
  Write(" in " + FittedFromEnd(InstallationDirectory(), 72) + " ", 22, 2, 31);
  // OfferPrinting returns at once without a command printer, and the result would then vanish
  // unread; the printer is therefore checked here too, and the plain wait for a key takes its
  // place.
  if (services::PrinterIsCommand(kPrinterPort)) {
    OfferPrinting();
    return;
  }
  Write(" Weiter mit jeder Taste... ", 23, 27, 79);
  WaitAnyKey();
}

int RunKlausurCommand(const std::vector<std::string>& args, std::ostream& out) {
  paper::PaperRequest request;
  // The default names are emptied so that an empty one can carry meaning: no paper name means that
  // --pdf was not given, no key name means that the solutions go into the paper itself.
  request.keyFile.clear();
  request.paperFile.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Accepts "--pdf X" as well as "--pdf=X". In the first form it advances the loop's own i, so
    // the value is not taken for an option on the next round. An option that ends the line without
    // its value returns false and falls through to the report of an unknown argument.
    auto value = [&](const char* option, std::string& v) {
      const std::string name(option);
      if (a == name) {
        if (i + 1 >= args.size()) return false;
        v = args[++i];
        return true;
      }
      if (a.rfind(name + "=", 0) == 0) {
        v = a.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    std::string text;
    if (value("--pdf", text)) {
      request.paperFile = services::Utf8ToCp437(text);
    } else if (value("--loesungen", text)) {
      request.keyFile = services::Utf8ToCp437(text);
    } else if (value("--varianten", text)) {
      // The length test comes first, so text[0] is read only when there is exactly one character.
      // "12", "1" and an empty value are all refused.
      if (text.size() != 1 || text[0] < '2' || text[0] > '0' + paper::kMaxVersions) {
        out << "--varianten: \"" << text << "\" ist keine Zahl von 2 bis " << paper::kMaxVersions << ".\n";
        return kUsage;
      }
      request.versions = text[0] - '0';
    } else {
      out << "Unbekannte Angabe: " << a << "\n" << kUsageText;
      return kUsage;
    }
  }
  // An empty key name passes this test, because the paper's name is known not to be empty by the
  // time the two are compared.
  if (request.paperFile.empty() || request.keyFile == request.paperFile) {
    out << kUsageText;
    return kUsage;
  }
  if (const int status = services::RefuseUnreadableSettings("klausur")) return status;

  std::optional<std::string> content = services::ReadWholeFile(kExamFile);
  if (!content) {
    if (services::LastErrorCode() == services::kFileNotFound)
      out << "KLAUSUR.NUR fehlt - mit klausur eine Klausur zusammenstellen.\n";
    else
      out << "KLAUSUR.NUR ist nicht lesbar: " << services::ErrorText(services::LastErrorCode()) << "\n";
    return kRefused;
  }
  // The numbers are counted in the raw text, so an exam that is too long is refused before it is
  // parsed and before any PDF is begun.
  if (ExamNumberCount(*content) > kMaxExamNumbers) {
    out << "Die Klausur hat mehr als " << kMaxExamNumbers << " Fragen - nichts geschrieben.\n";
    return kRefused;
  }
  const paper::PaperResult r = paper::WriteExamPaper(bank::ParseExamList(*content), request);
  // Notes are printed whatever the outcome, ahead of the success or failure line.
  for (const std::string& note : r.notes) out << note << "\n";
  int status = kDone;
  if (r.outcome == paper::PaperOutcome::kWritten) {
    out << "Klausur: " << r.questions << " Fragen, " << r.pictured << " mit Bild";
    if (request.versions > 1) out << ", " << request.versions << " Varianten (" << VersionLetters(request.versions) << ")";
    out << ".\n";
    out << services::FindFile(request.paperFile).value_or(services::Cp437ToUtf8(request.paperFile)) << " geschrieben ("
        << PagesText(r.pages) << (request.keyFile.empty() ? ", mit Lösungen" : "") << ").\n";
    if (!request.keyFile.empty())
      out << services::FindFile(request.keyFile).value_or(services::Cp437ToUtf8(request.keyFile)) << " geschrieben ("
          << PagesText(r.keyPages) << ").\n";
  } else {
    out << FailureText(r) << "\n";
    status = kRefused;
  }
  // Refused links are listed after success and failure alike and leave the status as it is.
  for (const std::string& path : services::RefusedLinks()) out << services::RefusedLinkMessage(path) << "\n";
  return status;
}

}  // namespace composer
