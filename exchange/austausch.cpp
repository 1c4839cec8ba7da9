/*
 * Carries out one exchange command: the question bank goes out as GIFT or Moodle XML, such a file
 * comes in as a new bank, or the results log goes out as a CSV table. RunAustausch lets
 * ParseOptions turn the words into an Options value, and the mode in it picks one of three
 * workers, which print their own messages and return the exit status. Both exports keep one order:
 * check the input, open the ExportFile with a mark, write, and Commit last. File names are held in
 * CP437 and turned to UTF-8 for messages.
 */
#include "exchange/austausch.h"

#include <unistd.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "exchange/bankexport.h"
#include "exchange/csvexport.h"
#include "exchange/exportfile.h"
#include "exchange/giftimport.h"
#include "exchange/giftwrite.h"
#include "exchange/moodleread.h"
#include "exchange/moodlexml.h"
#include "exchange/picture.h"
#include "exchange/resultscsv.h"
#include "exchange/sourcefile.h"
#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/strings.h"
#include "trainer/results/resultslog.h"

namespace exchange {

namespace {

// kBadCommandLine is also returned after parsing, for a tolerance or a date that a worker cannot
// use; kRefused means that the words were fine but the work was not done.
constexpr int kDone = 0, kRefused = 1, kBadCommandLine = 2;
// The export goes to its file in pieces of about this size.
constexpr std::size_t kExportPiece = 1 << 16;


// An empty string means "not given", so "--name=" has the same effect as leaving the option out.
struct Options {
  std::string mode, file;  // file as a CP437 name for the file services
  bool overwrite = false;
  std::string tolerance;
  std::string name, from, to;
  std::string order;
};

// Options and plain words may come in any order, but exactly two plain words must remain: the
// mode, then the file. An option given twice keeps its last value. On false the message has
// already been printed.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::ostream& out) {
  std::vector<std::string> plain;
  for (const std::string& a : args) {
    // The "=" is part of the prefix: "--name=Eva" stores "Eva", while a bare "--name" matches
    // nothing here and ends as an unknown option.
    auto value = [&](const char* option, std::string& v) {
      std::string prefix = std::string(option) + "=";
      if (a.rfind(prefix, 0) != 0) return false;
      v = a.substr(prefix.size());
      return true;
    };
    if (a == "--ueberschreiben")
      o.overwrite = true;
    else if (value("--toleranz", o.tolerance) || value("--name", o.name) || value("--von", o.from) ||
             value("--bis", o.to) || value("--reihenfolge", o.order)) {
    } else if (a.rfind("--", 0) == 0) {
      out << "Unbekannte Angabe: " << a << "\n" << services::UsageText(kUsage);
      return false;
    } else {
      // A word with a single dash, such as "-x", counts as plain; a file name that begins with
      // "--" never gets here.
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) {
    out << services::UsageText(kUsage);
    return false;
  }
  o.mode = plain[0];
  o.file = services::Utf8ToCp437(plain[1]);
  const bool bankExport = o.mode == "gift" || o.mode == "moodle";
  const bool results = o.mode == "ergebnisse";
  const bool import = o.mode == "import" || o.mode == "moodle-import";
  if (!bankExport && !results && !import) {
    out << "Unbekannte Art: " << o.mode << "\n" << services::UsageText(kUsage);
    return false;
  }
  // An option that does not fit the mode is refused rather than ignored: tolerance belongs to the
  // bank exports, name and dates to the results, the order to the imports, and overwriting to
  // whatever writes a file.
  if ((!o.tolerance.empty() && !bankExport) || ((!o.name.empty() || !o.from.empty() || !o.to.empty()) && !results) ||
      (o.overwrite && import) || (!o.order.empty() && !import)) {
    out << "Diese Angaben passen nicht zu \"" << o.mode << "\".\n" << services::UsageText(kUsage);
    return false;
  }
  if (!o.order.empty() && o.order != "mischen" && o.order != "behalten") {
    out << "--reihenfolge ist \"mischen\" oder \"behalten\".\n" << services::UsageText(kUsage);
    return false;
  }
  return true;
}

// Serves both a refused Open and the end of an export. For kFailed it reads LastErrorCode, so call
// it before other file services can replace that code.
int Written(WriteOutcome outcome, const Options& o, std::ostream& out) {
  switch (outcome) {
    case WriteOutcome::kWritten:
      out << services::FindFile(o.file).value_or(Utf8(o.file)) << " geschrieben.\n";
      return kDone;
    case WriteOutcome::kForeignFile:
      out << Utf8(o.file) << " gibt es schon, und sie stammt nicht von diesem Export - nichts geschrieben."
          << " Mit --ueberschreiben wird sie ersetzt.\n";
      return kRefused;
    case WriteOutcome::kFailed:
      out << Utf8(o.file) << " konnte nicht geschrieben werden: " << Utf8(services::ErrorText(services::LastErrorCode()))
          << "\n";
      return kRefused;
  }
  return kRefused;
}

int ExportBankFile(const Options& o, std::ostream& out) {
  std::string tolerance = o.tolerance.empty() ? services::GetSettings().exchangeTolerance : o.tolerance;
  const std::string number = NumberOfSolution(tolerance);
  // A sign is refused even in front of a valid number, "+1" as well as "-1". The value may come
  // from the settings, so this can fail without --toleranz on the command line.
  if (number.empty() || number[0] == '-' || number[0] == '+') {
    out << "Die Toleranz \"" << tolerance << "\" ist keine Zahl ab 0.\n";
    return kBadCommandLine;
  }
  // Zero has one spelling from here on: "0.0" becomes "0", while "0.5" stays as it is.
  tolerance = number == "0" || std::stod(number) == 0 ? "0" : number;
  if (!services::FileExists(bank::kQuestionFile)) {
    out << "FRAGEN.DAX fehlt.\n";
    return kRefused;
  }
  // The optional lets the constructor's FileError be caught here while the reader lives on after
  // the try block.
  std::optional<ExportReader> bank;
  try {
    bank.emplace();
  } catch (const services::FileError& e) {
    out << "Die Fragenbank ist nicht lesbar: " << Utf8(services::ErrorText(e.code)) << "\n";
    return kRefused;
  }
  const bool gift = o.mode == "gift";
  ExportFile file;
  WriteOutcome outcome = file.Open(o.file, gift ? kGiftMark : kMoodleMark, o.overwrite);
  // From Open, kWritten means only that writing may begin; any other outcome ends the export
  // before a question is read.
  if (outcome != WriteOutcome::kWritten) return Written(outcome, o, out);
  MoodleOptions moodle;
  moodle.tolerance = tolerance;
  moodle.caseMatters = !services::GetSettings().answerCaseIgnored;
  // The PNG of each picture named, made when it is first needed; empty
  // when it cannot be shown.
  std::map<std::string, std::string> pictures;
  std::vector<std::string> attachments;
  // Indexed by the value of QuestionKind, so a fifth kind needs a larger array.
  int counts[4] = {0, 0, 0, 0};
  int topics = 0;
  std::string piece;
  bool written = true;
  // Writes the collected text once it is longer than the given size: kExportPiece after each
  // question keeps memory small, 0 at the end sends the rest. A false result is also the question
  // callback's answer to Visit.
  auto flush = [&](std::size_t above) {
    if (piece.size() > above) {
      written = file.Write(piece);
      piece.clear();
    }
    return written;
  };
  gift ? AppendGiftHead(piece) : AppendMoodleHead(piece);
  const bool read = bank->Visit(
      [&](const std::string& title) {
        ++topics;
        gift ? AppendGiftCategory(piece, title) : AppendMoodleCategory(piece, title);
        return true;
      },
      [&](const ExportQuestion& q) {
        ++counts[static_cast<int>(q.kind)];
        const std::string where = "Frage " + std::to_string(q.number) + ": Bild " + Utf8(q.picture);
        if (gift) {
          if (!q.picture.empty()) attachments.push_back(where + ".PCX nur im Kommentar genannt (GIFT bettet nichts ein)");
          AppendGiftQuestion(piece, q, tolerance);
        } else {
          std::string_view png;
          if (!q.picture.empty()) {
            auto known = pictures.find(q.picture);
            // The map also remembers failures, as an empty string, so a picture is converted and
            // noted once however many questions name it. Three questions sharing one good picture
            // give one note but three attachment lines.
            if (known == pictures.end()) {
              std::optional<viewer::RgbImage> image = PictureImage(q.picture);
              known = pictures.emplace(q.picture, image ? PngBytes(*image) : std::string()).first;
              // PNG bytes exist only if image holds a value, so the other branch may read its
              // width and height.
              if (known->second.empty())
                bank->notes.push_back("Bild " + Utf8(q.picture) +
                                      ": nicht darstellbar (fehlt oder ist keine PCX-Datei) - nicht eingebettet");
              else
                bank->notes.push_back("Bild " + Utf8(q.picture) + ": als PNG eingebettet (" +
                                      std::to_string(image->width) + " x " + std::to_string(image->height) + ")");
            }
            png = known->second;
            if (!png.empty()) attachments.push_back(where + " eingebettet, die Anweisung \"Taste F3\" weggelassen");
          }
          AppendMoodleQuestion(piece, q, moodle, png);
        }
        return flush(kExportPiece);
      });
  if (!gift) AppendMoodleEnd(piece);
  // If a write has failed, the trouble is put down to the output file and not reported as an
  // unreadable bank.
  if (!read && written) {
    out << "Die Fragenbank ist nicht lesbar: " << Utf8(services::ErrorText(services::LastErrorCode())) << "\n";
    return kRefused;
  }
  outcome = flush(0) ? file.Commit() : WriteOutcome::kFailed;
  for (const std::string& note : bank->notes) out << note << "\n";
  for (const std::string& a : attachments) out << a << "\n";
  out << topics << " Themenbereiche: " << counts[static_cast<int>(QuestionKind::kChoice)] << " Auswahlfragen, "
      << counts[static_cast<int>(QuestionKind::kTrueFalse)] << " Wahr/Falsch-Fragen, "
      << counts[static_cast<int>(QuestionKind::kNumerical)] << " Zahlenfragen, "
      << counts[static_cast<int>(QuestionKind::kShortAnswer)] << " Kurzantworten.\n";
  if (!gift)
    out << "Kurzantworten: " << (moodle.caseMatters ? "Groß- und Kleinschreibung zählt" : "Groß- und Kleinschreibung egal")
        << " (antworten_gross_klein).\n";
  return Written(outcome, o, out);
}

// Owns the descriptor: the importer reads from it, and it is closed here whatever the result. The
// report is printed for a refused import too, since it is the user's only explanation.
int ImportFile(const Options& o, std::ostream& out) {
  std::string why;
  const int fd = OpenSourceFile(o.file, why);
  if (fd < 0) {
    out << Utf8(o.file) << " " << why << "\n";
    return kRefused;
  }
  ImportOptions options;
  // Without --reihenfolge the answers are treated as for "mischen"; ParseOptions has already
  // refused other words.
  options.keepOrder = o.order == "behalten";
  std::vector<std::string> report;
  const bool changed = o.mode == "import" ? ImportGift(fd, report, options) : ImportMoodle(fd, report, options);
  ::close(fd);
  for (const std::string& line : report) out << line << "\n";
  return changed ? kDone : kRefused;
}

int ExportResults(const Options& o, std::ostream& out) {
  CsvFilter filter;
  filter.name = services::Utf8ToCp437(o.name);
  // Each pair ties an option's text to the filter field it fills, so both dates share one check.
  // An empty text leaves its field untouched, and that end of the period stays open.
  for (auto [text, key] : {std::pair{&o.from, &filter.from}, std::pair{&o.to, &filter.to}}) {
    if (text->empty()) continue;
    *key = DateKey(*text);
    if (!*key) {
      out << "\"" << *text << "\" ist kein Datum TT.MM.JJJJ.\n";
      return kBadCommandLine;
    }
  }
  // Used for a failed Open and for a failure while reading. It looks at LastErrorCode, so it must
  // run directly after the failed call.
  auto unreadable = [&out] {
    if (services::LastErrorCode() == services::kFileNotFound)
      out << "MASTER.DAX fehlt.\n";
    else
      out << "MASTER.DAX ist nicht lesbar: " << Utf8(services::ErrorText(services::LastErrorCode())) << "\n";
    return kRefused;
  };
  services::ScrambledSnapshot log;
  // The log is opened before the output file, so a missing or unreadable log ends the command
  // before the output is touched.
  if (!log.Open(trainer::kResultsLogFile, services::GetSettings().scrambleKey)) return unreadable();
  ExportFile file;
  // The table's own header line serves as the mark by which an earlier export is recognised.
  WriteOutcome outcome = file.Open(o.file, kCsvHeader, o.overwrite);
  if (outcome != WriteOutcome::kWritten) return Written(outcome, o, out);
  const CsvExport csv = WriteResultsCsv(log, filter, file);
  // Reading is checked first: a log that fails midway returns without Commit, even if the rows so
  // far were written.
  if (!csv.read) return unreadable();
  outcome = csv.written ? file.Commit() : WriteOutcome::kFailed;
  // The counts of a file that was not written whole would count only a part.
  if (outcome == WriteOutcome::kWritten) {
    out << services::CountText(csv.rows, "Sitzung", "Sitzungen") << ".\n";
    if (csv.undated > 0)
      out << services::CountText(csv.undated, "Zeile", "Zeilen") << " ohne gültiges Datum "
          << (csv.undated == 1 ? "liegt" : "liegen") << " außerhalb jedes Zeitraums.\n";
  }
  return Written(outcome, o, out);
}

}  // namespace

// ParseOptions uses this above its definition, so the header must declare it. The forms are plain
// text: a new mode or option has to be added here and in ParseOptions.
const services::Usage kUsage = {
    {"gift DATEI [--toleranz=ZAHL] [--ueberschreiben]", "moodle DATEI [--toleranz=ZAHL] [--ueberschreiben]",
     "import DATEI [--reihenfolge=mischen|behalten]", "moodle-import DATEI [--reihenfolge=mischen|behalten]",
     "ergebnisse DATEI [--name=NAME] [--von=TT.MM.JJJJ] [--bis=TT.MM.JJJJ] [--ueberschreiben]"},
    "Im Verzeichnis der Installation: gift und moodle schreiben die Fragenbank für Lernplattformen, import\n"
    "liest eine GIFT-Datei, moodle-import eine Moodle-XML-Datei als neue Fragenbank ein, ergebnisse\n"
    "schreibt die Ergebnisse als CSV-Tabelle."};

int RunAustausch(const std::vector<std::string>& args, std::ostream& out) {
  Options o;
  if (!ParseOptions(args, o, out)) return kBadCommandLine;
  // The last branch needs no test of its own: ParseOptions lets five modes through, and only
  // "gift" and "moodle" are left for it.
  const int status = o.mode == "import" || o.mode == "moodle-import" ? ImportFile(o, out)
                     : o.mode == "ergebnisse" ? ExportResults(o, out)
                                              : ExportBankFile(o, out);
  // A link where a file was to be written was left alone: say so.
  for (const std::string& path : services::RefusedLinks()) out << services::RefusedLinkMessage(path) << "\n";
  return status;
}

}  // namespace exchange
