/*
 * Builds the fixture files as exact bytes in a temporary directory, runs a program there in a
 * forked child, and turns the screen file it leaves into ScreenShot values. A test fills a TempDir
 * with WriteFixtureInstallation, adds WriteSessionFixture where it needs more, and passes the
 * directory to RunScripted. Key script, screen file name and clock reach the child through
 * environment variables, and the results are read back after it has ended. The record builders
 * share Field, which gives their fields a fixed width.
 */
#include "support.h"

#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

std::string BinDir() { return SAPIENTRON_BIN_DIR; }

std::string TitleKey() { return fs::exists(BinDir() + "/savga") ? "Space\n" : ""; }

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it needs this writable string; afterwards tmpl holds
  // the real name.
  std::string tmpl = (fs::temp_directory_path() / "sapientron-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure without throwing; an exception leaving a
  // destructor would end the test process.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TempDir::Read(const std::string& name) const { return ReadPath(File(name)); }

bool NoSetIdPrograms(const TempDir& dir) {
  struct statvfs fs {};
  // A failed statvfs also gives false, the same answer as a file system that honours the bits.
  return ::statvfs(dir.Path().c_str(), &fs) == 0 && (fs.f_flag & ST_NOSUID);
}

std::vector<std::string> AsAccount(unsigned uid, const std::string& groups) {
  // setpriv refuses --regid without a choice about supplementary groups, so an empty list becomes
  // --clear-groups.
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
          groups.empty() ? "--clear-groups" : "--groups=" + groups};
}

bool CanActAsOtherAccounts() {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) return false;
  std::string command;
  // A trial run is needed because even root can be denied a change of account, for example in a
  // container. The words go to the shell unquoted, which works as they hold no blanks or special
  // characters.
  for (const auto& word : AsAccount(47999)) command += word + " ";
  return std::system((command + "/bin/true").c_str()) == 0;
}

bool TempDir::Exists(const std::string& name) const { return fs::exists(File(name)); }
void TempDir::Remove(const std::string& name) const {
  std::error_code ec;
  fs::remove(File(name), ec);
}

namespace {
std::string Field(const std::string& text, std::size_t width) {
  // Cuts, then pads with blanks: width 4 turns "20" into "20" and two blanks, and "12345" into
  // "1234".
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}
}  // namespace

std::string QuestionRecordBytes(const FixtureQuestion& q) {
  std::string rec;
  // Lines missing from the question become blank ones and lines after the 18th are dropped, so the
  // length stays 18 * 78 + 2 + 2 + 2 + 27 + 2 = 1439.
  for (std::size_t k = 0; k < 18; ++k) rec += Field(k < q.lines.size() ? q.lines[k] : "", 78);
  rec += Field(std::to_string(q.questionLines), 2);
  rec += Field(std::to_string(q.answerLength), 2);
  rec += Field(std::to_string(q.highestChoice), 2);
  rec += Field(q.solution, 27);
  rec += Field(q.points, 2);
  return rec;
}

std::string HelpRecordBytes(const FixtureQuestion& q) {
  std::string rec;
  for (std::size_t k = 0; k < 15; ++k) rec += Field(k < q.help.size() ? q.help[k] : "", 65);
  return rec;
}

std::string ScreenImageBytes(char ch, unsigned char attr) {
  // The last two header bytes are the length of the cell data, low byte first: 4000 is 160 + 15 *
  // 256. The braced list keeps the zero bytes, which a C string would end at.
  std::string data = {static_cast<char>(253), 0, 0, 0, 0, static_cast<char>(4000 & 0xFF), static_cast<char>(4000 >> 8)};
  for (int i = 0; i < 2000; ++i) {
    data.push_back(ch);
    data.push_back(static_cast<char>(attr));
  }
  return data;
}

void WriteFixtureInstallation(const TempDir& dir) {
  std::string fragen, help;
  for (int n = 1; n <= 20; ++n) {
    FixtureQuestion q;
    q.lines = {"Frage " + std::to_string(n) + ": Welche Antwort ist richtig?", "", "1 = erste Antwort",
               "2 = zweite Antwort", "3 = dritte Antwort"};
    q.questionLines = 1;
    // The right answers rotate: question 1 has 2, question 2 has 3, question 3 has 1.
    q.solution = std::to_string(n % 3 + 1);
    q.help = {"Erklärung zu Frage "_cp + std::to_string(n)};
    fragen += QuestionRecordBytes(q);
    help += HelpRecordBytes(q);
  }
  // Records follow each other without separators, so question n starts at byte (n - 1) * 1439 here
  // and (n - 1) * 975 in HELP.DAX.
  dir.Write("FRAGEN.DAX", fragen);
  dir.Write("HELP.DAX", help);
  // The last question of a topic stands before its first: 10 and 1, then 20 and 11.
  dir.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n");
  dir.Write("ANZFRAGN.DAX", "5 Fragen\r\n10 Fragen\r\n20 Fragen\r\n");
  dir.Write("THMFRAG.DAX", "3 Fragen\r\n5 Fragen\r\n10 Fragen\r\n");
  dir.Write("SATZ.DAX", "87\r\n75\r\n62\r\n50\r\n30\r\n0\r\n");
  dir.Write("PRINTER.DAX", "M\r\n");
  dir.Write("bild.scr", ScreenImageBytes(static_cast<char>(0xB1), 0x17));
  dir.Write("auswert.Scr", ScreenImageBytes(' ', 0x1F));
  dir.Write("ANALYSE.SCR", ScreenImageBytes(' ', 0x1E));
  std::string letterhead;
  for (int i = 1; i <= 13; ++i) letterhead += "SAPIENTRON Testschule, Zeile " + std::to_string(i) + "\r\n";
  std::string scrambled = letterhead;
  // Changes the string in place, with the key and constant of default Settings; a test using other
  // settings needs its own letterhead files.
  services::ScrambleBytes(scrambled, services::Settings{}.scrambleKey, services::Settings{}.mixConstant);
  dir.Write("FIKAT.CHR", scrambled);
  dir.Write("FIKAS.CHR", scrambled);
}

std::string KeywordRecordBytes(const std::vector<int>& questions, int count) {
  // A count of 0 or more is written as given, even if it differs from the list. {5, 9, 2, 11} with
  // 3 stores "3" and then all four numbers.
  std::string rec = Field(std::to_string(count < 0 ? static_cast<int>(questions.size()) : count), 4);
  for (std::size_t k = 0; k < 20; ++k) rec += Field(k < questions.size() ? std::to_string(questions[k]) : "", 4);
  return rec;
}

void WriteSessionFixture(const TempDir& dir) {
  dir.Write("VERZ.DAX", "Ohmsches Gesetz\r\nWiderstand\r\nLeer\r\nEinzeln\r\n");
  // Records stand in the order of the lines in VERZ.DAX; the third, for "Leer", starts at byte
  // 168. Reordering one file means reordering the other.
  dir.Write("STICHWT.DAX", KeywordRecordBytes({5, 9, 2, 11}, 3) + KeywordRecordBytes({17, 4}) +
                               KeywordRecordBytes({}) + KeywordRecordBytes({6}));
  dir.Write("KLAUSUR.NUR", " 17 \r\n 3 \r\n 8 \r\n");
  dir.Write("GRAFIK.DAX", "schaltbild1\r\nmotor\r\n");
  dir.Write("INFO.TXT", "Information zur Prüfung\r\nZeile 2\r\n"_cp);
}

std::string ScreenShot::Text(int row, int col, int count) const {
  std::string out;
  // Row 0 or a row past the last makes at() throw std::out_of_range.
  const std::u32string& r = text.at(static_cast<std::size_t>(row - 1));
  // Stops at the end of the row: 5 characters from column 79 of an 80-character row give 2.
  for (int i = 0; i < count && col - 1 + i < static_cast<int>(r.size()); ++i)
    services::AppendUtf8(out, r[static_cast<std::size_t>(col - 1 + i)]);
  return out;
}

int ScreenShot::Attr(int row, int col) const {
  const std::string& r = attrs.at(static_cast<std::size_t>(row - 1));
  // Two hex digits make one cell, so column 3 is read from offset 4, and "1F" gives 31.
  return std::stoi(r.substr(static_cast<std::size_t>(2 * (col - 1)), 2), nullptr, 16);
}

bool ScreenShot::Contains(const std::string& utf8) const {
  // Rows are searched one by one, so a text that wraps into the next row is not found.
  for (int r = 1; r <= 25; ++r)
    if (Row(r).find(utf8) != std::string::npos) return true;
  return false;
}

std::vector<ScreenShot> ParseScreenFile(const std::string& data) {
  std::vector<ScreenShot> shots;
  std::istringstream in(data);
  std::string line;
  for (;;) {
    ScreenShot s;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) {
      std::u32string row;
      std::size_t pos = 0;
      while (pos < line.size()) row.push_back(services::DecodeUtf8(line, pos));
      s.text.push_back(row);
    }
    // Ends the loop at the end of the data; a screen cut off within its text rows is dropped.
    if (s.text.size() < 25) break;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) s.attrs.push_back(line);
    std::getline(in, line);  // "="
    shots.push_back(std::move(s));
  }
  return shots;
}

std::string ProgramCopy(const TempDir& dir, const std::string& program) {
  const fs::path folder = fs::path(dir.Path()) / ".programme";
  fs::create_directories(folder);
  // A second call for the same program keeps the existing copy instead of throwing.
  fs::copy_file(fs::path(BinDir()) / program, folder / program, fs::copy_options::skip_existing);
  return (folder / program).string();
}

RunResult RunScripted(const std::string& program, const TempDir& dir, const std::string& keys,
                      const std::string& time, const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& launcher) {
  static int counter = 0;
  // Process id and counter keep the files of several runs in one directory apart.
  std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
  std::string keyFile = dir.File(".keys-" + tag), screenFile = dir.File(".screen-" + tag),
              errFile = dir.File(".stderr-" + tag);
  dir.Write(".keys-" + tag, keys);
  RunResult result;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves by _exit, so it neither flushes the output buffers copied from the test
    // process nor runs its exit handlers. 126 means the directory could not be entered, 127 that
    // execv failed.
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
    ::setenv("SAPIENTRON_KEYS", keyFile.c_str(), 1);
    ::setenv("SAPIENTRON_SCREEN", screenFile.c_str(), 1);
    if (!time.empty()) ::setenv("SAPIENTRON_TIME", time.c_str(), 1);
    // Set last, so an entry in env can replace the key file, screen file or clock set above.
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
    (void)err;
    std::string path = program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
    std::vector<std::string> words = launcher;
    words.push_back(path);
    // The pointers lead into words, which must not change from here on. execv does not search
    // PATH, so a launcher has to begin with a full path.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal is reported as the shell does it: signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Without a screen file the list stays empty, while Final needs at least one screen.
  result.screens = ParseScreenFile(dir.Read(".screen-" + tag));
  result.errorOutput = dir.Read(".stderr-" + tag);
  dir.Remove(".keys-" + tag);
  dir.Remove(".screen-" + tag);
  dir.Remove(".stderr-" + tag);
  return result;
}

}  // namespace testsupport
