#include "tools/neu/neu.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "bank/linefiles.h"
#include "services/accessmode.h"
#include "services/commandline.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/installation.h"
#include "services/settings.h"

namespace neu {

namespace {

struct Options {
  std::string directory;
  bool demo = false;
  bool newKey = false;
  std::optional<std::string> group;
};

// The parsed command line, or nothing after the usage was shown.
std::optional<Options> ParseArguments(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--demo") {
      o.demo = true;
    } else if (args[i] == "--neuer-schluessel") {
      o.newKey = true;
    } else if (args[i] == "--gruppe" && i + 1 < args.size() && !o.group) {
      o.group = args[++i];
    } else if (args[i].starts_with("-") || !o.directory.empty()) {
      std::fputs(services::UsageText(kUsage).c_str(), stderr);
      return std::nullopt;
    } else {
      o.directory = args[i];
    }
  }
  if (o.directory.empty()) {
    std::fputs(services::UsageText(kUsage).c_str(), stderr);
    return std::nullopt;
  }
  return o;
}

void Fault(const std::string& what) { std::fprintf(stderr, "%s: %s\n", services::CalledName().c_str(), what.c_str()); }
void Fault(const std::string& what, int error) {
  Fault(what + ": " + services::Cp437ToUtf8(services::SystemErrorText(error)));
}

// length characters drawn evenly from letters and digits that cannot be
// mistaken for one another.
std::string RandomText(std::size_t length) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  // Bytes at or above the largest multiple of the alphabet's size are drawn
  // again, so every character is equally likely.
  constexpr unsigned kLimit = 256 / kAlphabet.size() * kAlphabet.size();
  std::string text;
  while (text.size() < length) {
    unsigned char byte;
    if (::getrandom(&byte, 1, 0) != 1) continue;
    if (byte < kLimit) text.push_back(kAlphabet[byte % kAlphabet.size()]);
  }
  return text;
}

// The directory of this program.
std::string ProgramDirectory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string self(buf, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

// True when this program is the one the build made, in the build's
// program directory: its templates are then those of the build tree, so
// a developer makes installations without installing the suite.
bool RunsFromBuildTree(const std::string& programs) {
  std::error_code ec;
  return std::filesystem::equivalent(programs, SAPIENTRON_BUILD_PROGRAMS, ec);
}

std::optional<std::string> ReadSource(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return data;
}

// One file of the new installation and its content.
struct NewFile {
  std::string name;
  std::string content;
};

// The regular files of the template directory, by name.
std::optional<std::vector<std::string>> TemplateNames(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    struct stat st;
    if (name != "." && name != ".." && ::stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  ::closedir(d);
  return names;
}

// The frame every installation takes from the demo: screens, session
// sizes, grade thresholds, printer kind, letterheads, manual and help texts,
// the exchange-format example and the title picture.
const std::vector<std::string>& FrameNames() {
  static const std::vector<std::string> names = {
      "bild.scr",    "auswert.Scr", "ANALYSE.SCR",  "asci.scr",  "fueger.scr",   "ANZFRAGN.DAX",
      "THMFRAG.DAX", "SATZ.DAX",    "PRINTER.DAX",  "FIKAT.CHR", "FIKAS.CHR",    "BEDIENG.DAX",
      "VERZEICH.DAX", "sahelp.dax", "BEISPIEL.TXT", "TITEL.PCX"};
  return names;
}

// The secrets of the new installation.
struct Secrets {
  std::string password;
  services::Settings keys;  // the scrambling key and mixing constant in force
  bool newKey = false;
};

std::string SettingsText(const Secrets& secrets) {
  std::string text =
      "# SAPIENTRON.INI - Einstellungen dieser Installation (angelegt von sapientron-neu).\n"
      "# Zeilen \"name = wert\"; # beginnt eine Bemerkung.\n"
      "\n"
      "# Passwort des Uebersichtsbenutzers @@SA, neu und zufaellig fuer diese Installation.\n"
      "overview_password = " + secrets.password + "\n"
      "\n"
      "# Schluessel der verwuerfelten Dateien (MASTER.DAX, USERSN.DAX, FIKAT.CHR,\n"
      "# FIKAS.CHR).  Das Verwuerfeln ist keine Verschluesselung: wer die Dateien lesen\n"
      "# kann, kann auch die Passwoerter darin lesen; es schuetzen nur die Zugriffsrechte.\n";
  if (secrets.newKey)
    return text +
           "# Eigener Schluessel dieser Installation; Dateien dieser Art aus anderen\n"
           "# Installationen sind hier nicht lesbar.\n"
           "scramble_key = " + secrets.keys.scrambleKey + "\n"
           "mix_constant = " + secrets.keys.mixConstant + "\n";
  return text +
         "# Es gilt die Vorgabe, damit Dateien anderer Installationen lesbar\n"
         "# bleiben.  Ein eigener Schluessel macht alle vorhandenen Dateien dieser Art\n"
         "# unlesbar.\n"
         "# scramble_key = ...\n"
         "# mix_constant = ...\n";
}

// Reads the named files of a template directory into files, each in place
// of one of the same name.
bool ReadTemplate(const std::string& dir, const std::vector<std::string>& names, std::vector<NewFile>& files) {
  for (const std::string& name : names) {
    auto content = ReadSource(dir + "/" + name);
    if (!content) {
      Fault("die Datei " + name + " der Vorlage " + dir + " ist nicht lesbar", errno);
      return false;
    }
    auto same = std::find_if(files.begin(), files.end(), [&](const NewFile& f) { return f.name == name; });
    if (same != files.end())
      same->content = *content;
    else
      files.push_back({name, *content});
  }
  return true;
}

// Where the suite keeps what new installations are made from: the demo
// installation, and the few files a new installation without the demo's
// bank takes instead of the demo's (the main picture without the demo's
// name).
struct Templates {
  std::string demo, fresh;
};

Templates FindTemplates() {
  const std::string programs = ProgramDirectory();
  if (RunsFromBuildTree(programs)) return {SAPIENTRON_BUILD_DEMO, SAPIENTRON_BUILD_NEW};
  // Installed, the templates are found relative to the program, so an
  // installed tree can be moved (or unpacked into a scratch root) whole.
  return {programs + "/" + SAPIENTRON_TEMPLATE_FROM_PROGRAMS, programs + "/" + SAPIENTRON_NEW_FROM_PROGRAMS};
}

// Everything the new installation holds, read before anything is written.
std::optional<std::vector<NewFile>> PlanFiles(const Templates& templates, bool demo, const Secrets& secrets) {
  std::vector<NewFile> files;
  const std::string& source = demo ? templates.demo : templates.fresh;
  auto names = TemplateNames(source);
  if (!names) {
    Fault("die Vorlage " + source + " ist nicht lesbar", errno);
    return std::nullopt;
  }
  if (!(demo ? ReadTemplate(templates.demo, *names, files)
             : ReadTemplate(templates.demo, FrameNames(), files) && ReadTemplate(templates.fresh, *names, files)))
    return std::nullopt;
  // The letterheads are scrambled with the default key; a key of its own
  // scrambles them anew.
  if (secrets.newKey) {
    const services::Settings defaults;
    for (NewFile& f : files)
      if (f.name == "FIKAT.CHR" || f.name == "FIKAS.CHR") {
        services::ScrambleBytes(f.content, defaults.scrambleKey, defaults.mixConstant);
        services::ScrambleBytes(f.content, secrets.keys.scrambleKey, secrets.keys.mixConstant);
      }
  }
  if (!demo) {
    // An empty bank with one topic, and its exchange file holding the
    // example record, ready to be edited and imported.
    for (const char* empty : {"FRAGEN.DAX", "HELP.DAX", "VERZ.DAX", "STICHWT.DAX", "GRAFIK.DAX"})
      files.push_back({empty, ""});
    files.push_back({"THEMEN.DAX", *bank::TopicLine(0, 0, "Thema 1") + "\r\n"});
    auto example = std::find_if(files.begin(), files.end(), [](const NewFile& f) { return f.name == "BEISPIEL.TXT"; });
    if (example != files.end()) files.push_back({"THEMA1.ASC", example->content});
  }
  // The two files every learner writes exist from the start, so they carry
  // the installation's modes (the scrambled form of an empty file is empty).
  for (const char* shared : {"MASTER.DAX", "USERSN.DAX"})
    if (std::none_of(files.begin(), files.end(), [&](const NewFile& f) { return f.name == shared; }))
      files.push_back({shared, ""});
  files.push_back({services::kSettingsFileName, SettingsText(secrets)});
  return files;
}

// True when the directory st is ruled by the caller (or root) alone: an
// account that owns it could change its modes, or rename and replace what
// is in it, whatever modes the installation gets.
bool OwnedByCallerOrRoot(const struct stat& st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); }

std::string ParentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// An account by name where it has one, else by number.
std::string AccountName(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  return account ? account->pw_name : std::to_string(uid);
}

void RefuseForeignOwner(const std::string& what, const struct stat& st) {
  Fault(what + " gehört dem Konto " + AccountName(st.st_uid) +
        ", das Rechte und Inhalt jederzeit ändern kann; eine Installation braucht ein Verzeichnis des "
        "aufrufenden Kontos oder von root");
}

// The installation directory, opened; created (private) when missing.
// Refused when it already holds anything, when it is a link, or when it
// (or the directory a new one is made in) belongs to another account.
int OpenTargetDirectory(const std::string& path, bool& created) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    Fault(path + " ist ein symbolischer Link; bitte das Verzeichnis selbst angeben");
    return -1;
  }
  const bool existed = ::lstat(path.c_str(), &st) == 0;
  if (!existed) {
    const std::string parent = ParentOf(path);
    struct stat parentState;
    if (::stat(parent.c_str(), &parentState) == 0 && !OwnedByCallerOrRoot(parentState)) {
      RefuseForeignOwner("das Verzeichnis " + parent + ", in dem " + path + " angelegt würde,", parentState);
      return -1;
    }
  }
  created = ::mkdir(path.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) {
    Fault("das Verzeichnis " + path + " kann nicht angelegt werden", errno);
    return -1;
  }
  // Never through a link put there since the look above.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      Fault(path + " ist ein symbolischer Link; bitte das Verzeichnis selbst angeben");
    else
      Fault(path + " ist kein zugängliches Verzeichnis", errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !OwnedByCallerOrRoot(st)) {
    RefuseForeignOwner("das Verzeichnis " + path, st);
    ::close(fd);
    return -1;
  }
  if (::fchdir(fd) != 0) {
    Fault("in das Verzeichnis " + path + " kann nicht gewechselt werden", errno);
    ::close(fd);
    return -1;
  }
  if (services::IsInstallation()) {
    Fault(path + " enthält bereits eine SAPIENTRON-Installation; es wird nichts verändert");
    ::close(fd);
    return -1;
  }
  std::error_code ec;
  if (!std::filesystem::is_empty(".", ec) || ec) {
    Fault(path + " ist nicht leer; eine Installation braucht ein neues oder leeres Verzeichnis");
    ::close(fd);
    return -1;
  }
  return fd;
}

// The group and mode of the directory; its files take the mode the
// installation's access model gives them there (services::NewFileMode).
struct Modes {
  gid_t group;  // (gid_t)-1: keep
  mode_t directory;
};

// Writes f in the new installation, the current directory, once that has
// its group and mode.
bool WriteNewFile(int dirFd, const NewFile& f, gid_t group) {
  // Created exclusively and never through a link; readable by nobody else
  // until it has its group and final mode.
  int fd = ::openat(dirFd, f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Fault("die Datei " + f.name + " kann nicht angelegt werden", errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < f.content.size()) {
    ssize_t n = ::write(fd, f.content.data() + done, f.content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && (group == static_cast<gid_t>(-1) || ::fchown(fd, static_cast<uid_t>(-1), group) == 0);
  ok = ok && services::GiveNewFileMode(fd, f.name) && ::fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  if (!ok) {
    ::unlinkat(dirFd, f.name.c_str(), 0);
    Fault("die Datei " + f.name + " kann nicht geschrieben werden", error);
  }
  return ok;
}

void RemoveCreated(int dirFd, const std::vector<NewFile>& files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) ::unlinkat(dirFd, files[i].name.c_str(), 0);
}

void Report(const std::string& directory, const Options& o, const std::string& password) {
  std::printf("SAPIENTRON-Installation angelegt in %s (%s).\n", directory.c_str(),
              o.demo ? "mit den Daten der Demo-Installation" : "leere Fragenbank, Beispielsatz in THEMA1.ASC");
  if (o.group)
    std::printf("Gruppe %s: Verzeichnis 2771 (setgid), Dateien 0660, SAPIENTRON.INI 0640.\n"
                "Lesen und ändern können die Daten nur das Konto %s und die Mitglieder der Gruppe %s "
                "(die Lehrkräfte), SAPIENTRON.INI mit dem Passwort nur lesen; alle anderen Konten können das "
                "Verzeichnis nur betreten und keine Datei lesen. Lernende außerhalb der Gruppe erreichen die "
                "Daten nur über das Übungsprogramm, wenn es mit den Rechten des Kontos sapientron läuft "
                "(setuid, siehe README).\n",
                o.group->c_str(), AccountName(::geteuid()).c_str(), o.group->c_str());
  else
    std::printf("Nur das Konto %s (und root) kann die Dateien lesen und ändern (Verzeichnis 0700, Dateien 0600); "
                "für eine Klasse: --gruppe GRUPPE.\n",
                AccountName(::geteuid()).c_str());
  std::printf("Passwort des Übersichtsbenutzers @@SA: %s\n", password.c_str());
  std::printf("  (wird nur jetzt angezeigt; es steht in SAPIENTRON.INI)\n");
  if (o.newKey)
    std::printf("Die verwürfelten Dateien haben einen eigenen, neuen Schlüssel (in SAPIENTRON.INI); "
                "MASTER.DAX und USERSN.DAX anderer Installationen sind hier nicht lesbar.\n");
  else
    std::printf("Der Schlüssel der verwürfelten Dateien bleibt die Vorgabe, damit vorhandene Daten "
                "(MASTER.DAX, USERSN.DAX) anderer Installationen lesbar bleiben.\n");
  std::printf("Das Verwürfeln ist keine Verschlüsselung: wer MASTER.DAX oder USERSN.DAX lesen kann, kann jedes "
              "Passwort und jedes Ergebnis darin lesen; es schützen nur die Zugriffsrechte.\n");
  if (!o.demo)
    std::printf("Fragen eintragen: sapientron-konfig, TEXTDATEI BEARBEITEN, THEMA1.ASC; "
                "dann IMPORT VON ASCII NACH DAX.\n");
  std::printf("Start: cd %s && sapi_5a\n", directory.c_str());
}

}  // namespace

const services::Usage kUsage = {
    {"VERZEICHNIS [--demo] [--gruppe GRUPPE] [--neuer-schluessel]"},
    "Legt in VERZEICHNIS (neu oder leer) eine SAPIENTRON-Installation an.\n"
    "  --demo              mit der Fragenbank der Demo-Installation\n"
    "  --gruppe GRUPPE     für eine Klasse: Verzeichnis und Dateien gehören GRUPPE\n"
    "  --neuer-schluessel  ein eigener, zufälliger Schlüssel für die verwürfelten Dateien"};

int RunNeu(const std::vector<std::string>& args) {
  auto options = ParseArguments(args);
  if (!options) return 2;
  Modes modes{static_cast<gid_t>(-1), 0700};
  if (options->group) {
    const group* g = ::getgrnam(options->group->c_str());
    if (!g) {
      Fault("die Gruppe " + *options->group + " gibt es nicht");
      return 1;
    }
    modes = {g->gr_gid, 02771};
  }
  const Templates templates = FindTemplates();
  for (const std::string& dir : {templates.demo, templates.fresh}) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      Fault("die Vorlage " + dir + " fehlt; " + services::CalledName() +
            " arbeitet nur aus einer installierten Suite oder aus ihrem Build-Verzeichnis");
      return 1;
    }
  }
  // The password fills the login's 8 positions; key and constant keep the
  // length of the defaults.
  Secrets secrets{RandomText(8), {}, options->newKey};
  if (secrets.newKey) {
    secrets.keys.scrambleKey = RandomText(secrets.keys.scrambleKey.size());
    secrets.keys.mixConstant = RandomText(secrets.keys.mixConstant.size());
  }
  auto files = PlanFiles(templates, options->demo, secrets);
  if (!files) return 1;

  bool created = false;
  int dirFd = OpenTargetDirectory(options->directory, created);
  if (dirFd < 0) return 1;
  struct stat before;
  ::fstat(dirFd, &before);
  bool ok = (modes.group == static_cast<gid_t>(-1) || ::fchown(dirFd, static_cast<uid_t>(-1), modes.group) == 0) &&
            ::fchmod(dirFd, modes.directory) == 0;
  if (!ok) Fault("Gruppe und Rechte des Verzeichnisses " + options->directory + " lassen sich nicht setzen", errno);
  std::size_t written = 0;
  while (ok && written < files->size()) {
    const NewFile& f = (*files)[written];
    ok = WriteNewFile(dirFd, f, modes.group);
    if (ok) ++written;
  }
  if (!ok) {
    RemoveCreated(dirFd, *files, written);
    if (!created) {
      // An empty directory that was there before is left as it was found.
      if (::fchown(dirFd, static_cast<uid_t>(-1), before.st_gid) != 0 || ::fchmod(dirFd, before.st_mode & 07777) != 0)
        Fault("Gruppe und Rechte des Verzeichnisses " + options->directory + " bleiben geändert", errno);
    }
    ::close(dirFd);
    if (created) ::rmdir(options->directory.c_str());
    Fault("keine Installation angelegt");
    return 1;
  }
  ::fsync(dirFd);
  ::close(dirFd);
  Report(options->directory, *options, secrets.password);
  return 0;
}

}  // namespace neu
