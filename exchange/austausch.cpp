#include "exchange/austausch.h"

#include <map>
#include <ostream>
#include <set>

#include "exchange/bankexport.h"
#include "exchange/csvexport.h"
#include "exchange/exportfile.h"
#include "exchange/giftimport.h"
#include "exchange/giftwrite.h"
#include "exchange/moodlexml.h"
#include "exchange/picture.h"
#include "exchange/resultscsv.h"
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

constexpr int kDone = 0, kRefused = 1, kBadCommandLine = 2;


struct Options {
  std::string mode, file;  // file as a CP437 name for the file services
  bool overwrite = false;
  std::string tolerance;
  std::string name, from, to;
};

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::ostream& out) {
  std::vector<std::string> plain;
  for (const std::string& a : args) {
    auto value = [&](const char* option, std::string& v) {
      std::string prefix = std::string(option) + "=";
      if (a.rfind(prefix, 0) != 0) return false;
      v = a.substr(prefix.size());
      return true;
    };
    if (a == "--ueberschreiben")
      o.overwrite = true;
    else if (value("--toleranz", o.tolerance) || value("--name", o.name) || value("--von", o.from) ||
             value("--bis", o.to)) {
    } else if (a.rfind("--", 0) == 0) {
      out << "Unbekannte Angabe: " << a << "\n" << services::UsageText(kUsage);
      return false;
    } else {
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
  if (!bankExport && !results && o.mode != "import") {
    out << "Unbekannte Art: " << o.mode << "\n" << services::UsageText(kUsage);
    return false;
  }
  if ((!o.tolerance.empty() && !bankExport) || ((!o.name.empty() || !o.from.empty() || !o.to.empty()) && !results) ||
      (o.overwrite && o.mode == "import")) {
    out << "Diese Angaben passen nicht zu \"" << o.mode << "\".\n" << services::UsageText(kUsage);
    return false;
  }
  return true;
}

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
  if (number.empty() || number[0] == '-' || number[0] == '+') {
    out << "Die Toleranz \"" << tolerance << "\" ist keine Zahl ab 0.\n";
    return kBadCommandLine;
  }
  tolerance = number == "0" || std::stod(number) == 0 ? "0" : number;
  if (!services::FileExists(bank::kQuestionFile)) {
    out << "FRAGEN.DAX fehlt.\n";
    return kRefused;
  }
  ExportBank bank;
  try {
    bank = ReadBankForExport();
  } catch (const services::FileError& e) {
    out << "Die Fragenbank ist nicht lesbar: " << Utf8(services::ErrorText(e.code)) << "\n";
    return kRefused;
  }
  int counts[3] = {0, 0, 0};
  std::set<std::string> pictureNames;
  for (const ExportTopic& t : bank.topics)
    for (const ExportQuestion& q : t.questions) {
      ++counts[static_cast<int>(q.kind)];
      if (!q.picture.empty()) pictureNames.insert(q.picture);
    }
  std::string content;
  if (o.mode == "gift") {
    content = GiftDocument(bank, tolerance);
    for (const std::string& p : pictureNames)
      bank.notes.push_back("Bild " + Utf8(p) + ": in GIFT nur im Kommentar genannt");
  } else {
    std::map<std::string, std::string> pictures;
    for (const std::string& p : pictureNames) {
      std::optional<viewer::RgbImage> image = PictureImage(p);
      std::string png = image ? PngBytes(*image) : std::string();
      if (png.empty()) {
        bank.notes.push_back("Bild " + Utf8(p) +
                             ": nicht darstellbar (fehlt oder ist keine PCX-Datei) - nicht eingebettet");
        continue;
      }
      bank.notes.push_back("Bild " + Utf8(p) + ": als PNG eingebettet (" + std::to_string(image->width) + " x " +
                           std::to_string(image->height) + ")");
      pictures[p] = std::move(png);
    }
    content = MoodleDocument(bank, tolerance, pictures);
  }
  for (const std::string& note : bank.notes) out << note << "\n";
  out << bank.topics.size() << " Themenbereiche: " << counts[0] << " Auswahlfragen, " << counts[1] << " Zahlenfragen, "
      << counts[2] << " Kurzantworten.\n";
  return Written(WriteExportFile(o.file, content, o.mode == "gift" ? kGiftMark : kMoodleMark, o.overwrite), o, out);
}

int ImportGiftFile(const Options& o, std::ostream& out) {
  std::optional<std::string> content = services::ReadWholeFile(o.file);
  if (!content) {
    out << Utf8(o.file) << " ist nicht lesbar: " << Utf8(services::ErrorText(services::LastErrorCode())) << "\n";
    return kRefused;
  }
  std::vector<std::string> report;
  const bool changed = ImportGift(*content, report);
  for (const std::string& line : report) out << line << "\n";
  return changed ? kDone : kRefused;
}

int ExportResults(const Options& o, std::ostream& out) {
  CsvFilter filter;
  filter.name = services::Utf8ToCp437(o.name);
  for (auto [text, key] : {std::pair{&o.from, &filter.from}, std::pair{&o.to, &filter.to}}) {
    if (text->empty()) continue;
    *key = DateKey(*text);
    if (!*key) {
      out << "\"" << *text << "\" ist kein Datum TT.MM.JJJJ.\n";
      return kBadCommandLine;
    }
  }
  auto unreadable = [&out] {
    if (services::LastErrorCode() == services::kFileNotFound)
      out << "MASTER.DAX fehlt.\n";
    else
      out << "MASTER.DAX ist nicht lesbar: " << Utf8(services::ErrorText(services::LastErrorCode())) << "\n";
    return kRefused;
  };
  services::ScrambledSnapshot log;
  if (!log.Open(trainer::kResultsLogFile, services::GetSettings().scrambleKey)) return unreadable();
  ExportFile file;
  WriteOutcome outcome = file.Open(o.file, kCsvHeader, o.overwrite);
  if (outcome != WriteOutcome::kWritten) return Written(outcome, o, out);
  const CsvExport csv = WriteResultsCsv(log, filter, file);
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

const services::Usage kUsage = {
    {"gift DATEI [--toleranz=ZAHL] [--ueberschreiben]", "moodle DATEI [--toleranz=ZAHL] [--ueberschreiben]",
     "import DATEI", "ergebnisse DATEI [--name=NAME] [--von=TT.MM.JJJJ] [--bis=TT.MM.JJJJ] [--ueberschreiben]"},
    "Im Verzeichnis der Installation: gift und moodle schreiben die Fragenbank für Lernplattformen, import\n"
    "liest eine GIFT-Datei als neue Fragenbank ein, ergebnisse schreibt die Ergebnisse als CSV-Tabelle."};

int RunAustausch(const std::vector<std::string>& args, std::ostream& out) {
  Options o;
  if (!ParseOptions(args, o, out)) return kBadCommandLine;
  const int status = o.mode == "import"       ? ImportGiftFile(o, out)
                     : o.mode == "ergebnisse" ? ExportResults(o, out)
                                              : ExportBankFile(o, out);
  // A link where a file was to be written was left alone: say so.
  for (const std::string& path : services::RefusedLinks()) out << services::RefusedLinkMessage(path) << "\n";
  return status;
}

}  // namespace exchange
