// A printout through a real print spooler: a private CUPS server of the
// test with one queue whose filters set text on a PDF page written to a
// file, and pdftotext to read the page back.  The command target "|lp"
// gets UTF-8 without any setting, and its page is then the page of the
// same text submitted as UTF-8 by hand; the CP437 bytes as they are give
// another page.  (The spooler embeds its font without a Unicode map, so
// pdftotext reads glyph codes: pages are compared with pages, not with
// the text.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "services/cp437.h"
#include "services/printer.h"
#include "services/settings.h"
#include "support.h"

extern char** environ;

namespace {

bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

// Runs a program to its end; its exit status, or -1.
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The minimal description of a printer that takes PDF as it comes: the
// spooler's own filters turn the text into PDF.
constexpr const char* kPdfPrinter = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SAPIPDF.PPD"
*Manufacturer: "SAPIENTRON"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)ppd";

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp", "/usr/bin/lpstat", "/usr/bin/pdftotext",
                          "/usr/lib/cups/filter/texttopdf"})
      if (!Installed(p)) GTEST_SKIP() << p << " is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "the spooler of the test runs as root";
    const std::string b = dir_.Path();
    for (const char* d : {"conf", "spool", "cache", "state", "log", "out", "tmp"})
      ASSERT_EQ(::mkdir(dir_.File(d).c_str(), 0755), 0);
    // The filters run as the spooler's user: they must reach their files.
    ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir_.File("tmp").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir_.File("out").c_str(), 01777), 0);
    dir_.Write("conf/cups-files.conf", "ServerRoot " + b + "/conf\nRequestRoot " + b + "/spool\nCacheDir " + b +
                                           "/cache\nStateDir " + b + "/state\nTempDir " + b + "/tmp\nErrorLog " + b +
                                           "/log/error_log\nAccessLog " + b + "/log/access_log\nPageLog " + b +
                                           "/log/page_log\nFileDevice Yes\nSystemGroup root\n");
    dir_.Write("conf/cupsd.conf", "Listen " + Socket() +
                                      "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    dir_.Write("pdf.ppd", kPdfPrinter);
    std::vector<std::string> argv = {"/usr/sbin/cupsd", "-f", "-c", dir_.File("conf/cupsd.conf"), "-s",
                                     dir_.File("conf/cups-files.conf")};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&cupsd_, args[0], nullptr, nullptr, args.data(), environ), 0);
    struct stat st {};
    for (int i = 0; i < 200 && ::stat(Socket().c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(RunProgram({"/usr/sbin/lpadmin", "-h", Socket(), "-p", "sapi", "-E", "-v",
                          "file://" + dir_.File("out/page.pdf"), "-P", dir_.File("pdf.ppd")}),
              0);
  }
  void TearDown() override {
    ::unsetenv("SAPIENTRON_PRINTER");
    ::unsetenv("SAPIENTRON_PRINTER_UTF8");
    services::ReloadSettings();
    if (cupsd_ > 0) {
      ::kill(cupsd_, SIGTERM);
      ::waitpid(cupsd_, nullptr, 0);
    }
  }
  std::string Socket() const { return dir_.File("cups.sock"); }

  // Prints text through the command target and gives back the text of the
  // page the spooler made of it.
  std::string PrintedPage(const std::string& text, const char* utf8Setting) {
    dir_.Remove("out/page.pdf");
    const std::string printer = "|/usr/bin/lp -h " + Socket() + " -d sapi";
    ::setenv("SAPIENTRON_PRINTER", printer.c_str(), 1);
    ::setenv("SAPIENTRON_PRINTER_UTF8", utf8Setting, 1);
    services::ReloadSettings();
    EXPECT_EQ(services::SendRaw(1, text), -1);
    // The spooler works on its own time: wait until no job is left.
    for (int i = 0; i < 600; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!dir_.Exists("out/page.pdf")) continue;
      if (RunProgram({"/bin/sh", "-c", "test -z \"$(/usr/bin/lpstat -h " + Socket() + " -o sapi)\""}) == 0) break;
    }
    if (!dir_.Exists("out/page.pdf")) {
      ADD_FAILURE() << "no page came out; spooler log:\n" << dir_.Read("log/error_log");
      return {};
    }
    EXPECT_EQ(RunProgram({"/usr/bin/pdftotext", dir_.File("out/page.pdf"), dir_.File("out/page.txt")}), 0);
    return dir_.Read("out/page.txt");
  }

  testsupport::TempDir dir_;
  pid_t cupsd_ = -1;
};

TEST_F(Spooler, CommandTargetGetsUtf8AndThePageShowsTheText) {
  // Lines of a result sheet with umlauts and the box characters of its rules.
  const std::string sheet =
      "         PRÜFUNGSDAUER: 09:00:00 - 09:02:05            GESAMT: 00:02:05\r\n"
      "         ──────────────────────────────────────────────────────────────\r\n"
      "                           ════════════════════════\r\n"
      "                            LEISTUNG: BEFRIEDIGEND  Ärger Öl Übung ß\r\n";
  // The page of the text as the spooler wants it, submitted as it is.
  const std::string wanted = PrintedPage(sheet, "no");
  ASSERT_FALSE(wanted.empty());
  // The trainer's CP437 printout: converted on the way without a setting.
  EXPECT_EQ(PrintedPage(services::Utf8ToCp437(sheet), ""), wanted);
  // CP437 bytes as they are come out as another page: the umlauts and
  // rules are lost.
  const std::string raw = PrintedPage(services::Utf8ToCp437(sheet), "no");
  EXPECT_FALSE(raw.empty());
  EXPECT_NE(raw, wanted);
}

}  // namespace
