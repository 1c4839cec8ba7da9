// The browser tests' helper around the suite's own test installation:
//   web_fixture install DIR   writes the small fixture installation with its
//                             prepared exam (17, 3, 8) into DIR;
//   web_fixture picture DIR NAME
//                             adds a picture NAME.PCX of 640 x 480: its
//                             left half in colour 4 (red) of the standard
//                             palette, its right half in colour 2 (green);
//   web_fixture textfrage DIR N
//                             makes question N of DIR's bank one answered
//                             with a text of up to 4 characters, "Ohm";
//   web_fixture results DIR   prints the lines of DIR's MASTER.DAX, read
//                             through the scrambled-file reader and split
//                             into the trainer's nine fields, in UTF-8:
//                             name|date|time|title|questions|duration|
//                             errors|points|grade.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/results/resultslog.h"
#include "viewer/pcxencode.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Aufruf: web_fixture install|picture|textfrage|results VERZEICHNIS [NAME|N]\n");
    return 2;
  }
  const std::string verb = argv[1], dir = argv[2];
  if (verb == "install") {
    // The fixture writers fill a temporary directory; its files are copied
    // into the one that the test keeps.
    testsupport::TempDir scratch;
    testsupport::WriteFixtureInstallation(scratch);
    testsupport::WriteSessionFixture(scratch);
    std::error_code ec;
    std::filesystem::copy(scratch.Path(), dir, std::filesystem::copy_options::recursive, ec);
    return ec ? 1 : 0;
  }
  if (verb == "picture" && argc == 4) {
    viewer::PcxPicture p;
    p.width = 640;
    p.height = 480;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.pixels.push_back(x < p.width / 2 ? 4 : 2);
    p.headerPalette = viewer::StandardPalette();
    std::ofstream out(dir + "/" + argv[3] + ".PCX", std::ios::binary);
    out << viewer::EncodePcx(p);
    return out ? 0 : 1;
  }
  if (verb == "textfrage" && argc == 4) {
    const long n = std::strtol(argv[3], nullptr, 10);
    testsupport::FixtureQuestion q;
    q.lines = {"Frage " + std::to_string(n) + ": Wie heißt die Einheit des Widerstands?"_cp};
    q.answerLength = 4;
    q.solution = "Ohm";
    const std::string record = testsupport::QuestionRecordBytes(q);
    std::fstream bank(dir + "/FRAGEN.DAX", std::ios::binary | std::ios::in | std::ios::out);
    bank.seekp(static_cast<std::streamoff>((n - 1) * static_cast<long>(record.size())));
    bank.write(record.data(), static_cast<std::streamsize>(record.size()));
    return n >= 1 && bank ? 0 : 1;
  }
  if (verb == "results") {
    if (::chdir(dir.c_str()) != 0) return 1;
    const auto lines = services::ReadScrambledLines("MASTER.DAX", services::Settings{}.scrambleKey);
    if (!lines) return 1;
    for (const auto& line : *lines) {
      const trainer::LogEntry e = trainer::ParseLogLine(line);
      const std::string fields = e.name + "|" + e.date + "|" + e.time + "|" + e.title + "|" + e.questions + "|" +
                                 e.duration + "|" + e.errors + "|" + e.points + "|" + e.grade;
      std::printf("%s\n", services::Cp437ToUtf8(fields).c_str());
    }
    return 0;
  }
  return 2;
}
