/*
 * Runs a program in a detached tmux server of its own, types into it and reads its screen back as
 * text or coloured cells. The session methods build tmux command lines, send them through a shell
 * and parse what is printed; the socket name ties them to one server. The exit status takes
 * another way: the shell around the program writes it to a file, which WaitForExit polls. Nothing
 * announces a screen change, so the trainer helpers wait for a text before they send the next
 * keys.
 */
#include "tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "services/cp437.h"

namespace testsupport {

namespace {

// Makes s a single shell word. A quote cannot stand inside single quotes, so it closes the string,
// adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Returns standard output only. The exit status is dropped, so a command that fails without
// printing looks like one that had nothing to say.
std::string Run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

}  // namespace

bool TmuxSession::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The command is quoted twice: the popen shell strips one layer and the shell tmux starts strips
// the other, so $? is expanded only by the inner sh, after the command has ended. The option -f
// /dev/null keeps the user's tmux settings out.
TmuxSession::TmuxSession(const std::string& dir, const std::string& command, int width, int height) {
  // The process id separates test programs running side by side, the counter separates sessions
  // within one.
  static int counter = 0;
  socket_ = "sapientron-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  statusFile_ = "/tmp/" + socket_ + ".status";
  // A leftover file of the same name would make WaitForExit report an end at once.
  std::remove(statusFile_.c_str());
  // tmux does not always record the status of a pane that died, so the
  // shell around the program writes it down.
  std::string wrapped = "sh -c " + Quote(command + "; echo $? > " + statusFile_);
  // remain-on-exit before the program starts, so a quick end is still seen.
  Tmux("-f /dev/null set-option -g remain-on-exit on \\; set-option -g status off \\; new-session -d -x " +
       std::to_string(width) + " -y " + std::to_string(height) + " -e LANG=C.UTF-8 -e TERM=tmux-256color -c " +
       Quote(dir) + " " + Quote(wrapped));
}

namespace {
// A process and everything it started, children first collected, then all
// killed: a program inside a program with its own terminal (script) would
// otherwise outlive the tmux server.
void KillTree(int pid) {
  // Read before the kill, because the children of a dead process pass to another parent and leave
  // this list.
  std::vector<int> children;
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; list >> child;) children.push_back(child);
  ::kill(pid, SIGKILL);
  for (int child : children) KillTree(child);
}
}  // namespace

TmuxSession::~TmuxSession() {
  // Must be asked while the server still runs.
  const int pane = std::atoi(Tmux("display-message -p '#{pane_pid}'").c_str());
  // An empty answer gives 0, and kill with 0 would hit the test's own process group.
  if (pane > 0) KillTree(pane);
  Tmux("kill-server");
  std::remove(statusFile_.c_str());
}

std::string TmuxSession::Tmux(const std::string& args) {
  return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    Tmux("send-keys " + Quote(k));
    // A lone Escape must not run into the next key (it would read as Alt).
    Sleep(k == "Escape" ? 0.15 : 0.05);
  }
}

// With -l tmux looks up no key names, so "Enter" is typed as five letters.
void TmuxSession::SendLiteral(const std::string& utf8) {
  Tmux("send-keys -l " + Quote(utf8));
  Sleep(0.05);
}

std::vector<std::string> TmuxSession::Capture() {
  std::vector<std::string> rows;
  // -N keeps the blanks at the end of a row.
  std::istringstream in(Tmux("capture-pane -p -N"));
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  return rows;
}

std::vector<std::vector<TermCell>> TmuxSession::CaptureCells() {
  return ParseAnsiCapture(Tmux("capture-pane -p -e -N"), 80);
}

bool TmuxSession::WaitFor(const std::string& utf8, double seconds) {
  // Counts only the pauses, so the real wait is somewhat longer. Rows are searched one by one: a
  // text that wraps onto the next row is not found.
  for (double t = 0; t < seconds; t += 0.1) {
    for (const auto& row : Capture())
      if (row.find(utf8) != std::string::npos) return true;
    Sleep(0.1);
  }
  return false;
}

bool TmuxSession::WaitForGone(const std::string& utf8, double seconds) {
  for (double t = 0; t < seconds; t += 0.05) {
    bool there = false;
    for (const auto& row : Capture()) there = there || row.find(utf8) != std::string::npos;
    if (!there) return true;
    Sleep(0.05);
  }
  return false;
}

void StartBankExamAsNewLearner(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
  tmux.SendKeys({"Space"});
  RegisterAndStartBankExam(tmux, "anna");
}

void RegisterAndStartBankExam(TmuxSession& tmux, const std::string& name) {
  ASSERT_EQ(RegisterInTrainer(tmux, name, "pw"), "") << name;
  // The question must have left the screen before Right is meant for the menu.
  ASSERT_TRUE(tmux.WaitForGone("EINGETRAGEN"));
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitFor("GESAMTPRÜFUNG"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("5 Fragen"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" Bitte Ihre Eingabe: "));
  ASSERT_TRUE(tmux.WaitFor("Frage: 1 - 5"));
}

int TmuxSession::WaitForExit(double seconds) {
  for (double t = 0; t < seconds; t += 0.1) {
    std::ifstream in(statusFile_);
    int status;
    // The shell creates the file before echo fills it; an empty file fails here and is read again.
    if (in >> status) return status;
    Sleep(0.1);
  }
  return -1;
}

int TmuxSession::ProgramPid() {
  int shell = std::atoi(Tmux("display-message -p '#{pane_pid}'").c_str());
  // The shell may not have started its child yet, hence the retries.
  for (double t = 0; t < 5; t += 0.05) {
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    int child = 0;
    if (children >> child) return child;
    Sleep(0.05);
  }
  return -1;
}

TmuxSession::Cursor TmuxSession::CursorNow() {
  std::istringstream in(Tmux("display-message -p '#{cursor_y} #{cursor_x} #{cursor_flag}'"));
  Cursor c;
  int shown = 0;
  in >> c.row >> c.col >> shown;
  // tmux counts from 0: the answer "4 12 1" becomes row 5, column 13, shown.
  ++c.row;
  ++c.col;
  c.shown = shown == 1;
  return c;
}

void TmuxSession::Resize(int width, int height) {
  Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::vector<std::vector<TermCell>> ParseAnsiCapture(const std::string& capture, int width) {
  std::vector<std::vector<TermCell>> rows;
  std::vector<TermCell> row;
  // Colours and bold carry over from row to row until a sequence changes them.
  int fg = -1, bg = -1;
  bool bold = false;
  std::size_t i = 0;
  // Fills a short row with blanks in the current background; a longer row is not cut.
  auto endRow = [&] {
    while (static_cast<int>(row.size()) < width) row.push_back(TermCell{" ", -1, bg, false});
    rows.push_back(row);
    row.clear();
  };
  while (i < capture.size()) {
    char c = capture[i];
    if (c == '\n') {
      endRow();
      ++i;
      continue;
    }
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      // Finds the letter that ends the sequence. Only m (colours) is evaluated, others are
      // skipped.
      std::size_t j = i + 2;
      while (j < capture.size() && !std::isalpha(static_cast<unsigned char>(capture[j]))) ++j;
      if (j < capture.size() && capture[j] == 'm') {
        std::vector<int> p;
        std::string params = capture.substr(i + 2, j - i - 2);
        std::stringstream ss(params);
        std::string part;
        while (std::getline(ss, part, ';')) p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (p.empty()) p.push_back(0);
        // Codes apply in order: 1;93 sets bold and foreground 93 - 90 + 8 = 11.
        for (std::size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) fg = bg = -1, bold = false;
          else if (v == 1) bold = true;
          else if (v == 22) bold = false;
          else if (v >= 30 && v <= 37) fg = v - 30;
          else if (v == 39) fg = -1;
          else if (v >= 40 && v <= 47) bg = v - 40;
          else if (v == 49) bg = -1;
          else if (v >= 90 && v <= 97) fg = v - 90 + 8;
          else if (v >= 100 && v <= 107) bg = v - 100 + 8;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = p[k + 2];
            // Skips the 5 and the colour number; otherwise the 44 in 38;5;44 would also set
            // background 4.
            k += 2;
          }
        }
      }
      i = j + 1;
      continue;
    }
    std::size_t pos = i;
    services::DecodeUtf8(capture, pos);
    row.push_back(TermCell{capture.substr(i, pos - i), fg, bg, bold});
    i = pos;
  }
  // Text without a final newline still becomes a row.
  if (!row.empty()) endRow();
  return rows;
}

std::string RegisterInTrainer(TmuxSession& tmux, const std::string& name, const std::string& password) {
  if (!tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN")) return "main screen";
  tmux.SendKeys({"Enter"});
  if (!tmux.WaitFor("Name:")) return "name";
  tmux.SendLiteral(name);
  tmux.SendKeys({"Enter"});
  if (!tmux.WaitFor("Paßwort")) return "password";
  tmux.SendLiteral(password);
  tmux.SendKeys({"Enter"});
  if (!tmux.WaitFor("EINGETRAGEN WERDEN")) return "registration question";
  tmux.SendKeys({"j"});
  return {};
}

}  // namespace testsupport
