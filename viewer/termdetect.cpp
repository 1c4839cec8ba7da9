/*
 * Decides how pictures are drawn by sending the terminal one string of queries and searching its
 * combined reply. DetectPictureProtocol ties the steps together: it reads the setting, passes the
 * queries and DetectionAnswered to console::QueryTerminal, has ParseAnswers fill a
 * TerminalAnswers, and lets ChooseProtocol decide. Each reply is found by its opening and final
 * bytes, not by its place, so an absent one leaves its fields at their defaults.
 */
#include "viewer/termdetect.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "console/runtime.h"
#include "services/settings.h"
#include "viewer/kitty.h"

namespace viewer {

namespace {

// The numbers of a control sequence "ESC [ <marker> n;n;... <final>"
// found in bytes; empty when there is none.
std::vector<int> SequenceNumbers(std::string_view bytes, std::string_view start, char final) {
  // A sequence that starts alike but ends in another letter is passed over. Looking for "ESC [ ?"
  // with final c in "ESC [ ? 1 ; 0 ; 256 S ESC [ ? 62 ; 4 c" rejects the first at its S and
  // returns {62, 4}.
  for (std::size_t at = bytes.find(start); at != std::string_view::npos; at = bytes.find(start, at + 1)) {
    // Starting with one zero means a match is never empty, even without digits, so an empty result
    // can stand for "not found".
    std::vector<int> numbers{0};
    std::size_t i = at + start.size();
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9')
        numbers.back() = numbers.back() * 10 + (c - '0');
      else if (c == ';')
        numbers.push_back(0);
      else
        break;
    }
    // A sequence cut off at the end of bytes does not count, so half a reply is not taken for an
    // answer.
    if (i < bytes.size() && bytes[i] == final) return numbers;
  }
  return {};
}

}  // namespace

ProtocolSetting ParseProtocolSetting(std::string_view word) {
  std::string w;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char c : word) w.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (w == "sixel") return ProtocolSetting::kSixel;
  if (w == "kitty") return ProtocolSetting::kKitty;
  if (w == "blocks") return ProtocolSetting::kBlocks;
  return ProtocolSetting::kAuto;
}

std::string DetectionQuery() {
  // XTSMGRAPHICS: read the number of colour registers (item 1) and the
  // sixel graphics area (item 2); the text area in pixels (window
  // operation 14); the device attributes.
  return KittyQuery() + "\033[?1;1;0S\033[?2;1;0S\033[14t\033[c";
}

bool DetectionAnswered(std::string_view bytes) { return !SequenceNumbers(bytes, "\033[?", 'c').empty(); }

TerminalAnswers ParseAnswers(std::string_view bytes) {
  TerminalAnswers a;
  const std::vector<int> attributes = SequenceNumbers(bytes, "\033[?", 'c');
  // The first number is the terminal's class, not an attribute, so the search for 4 starts at the
  // second.
  for (std::size_t i = 1; i < attributes.size(); ++i)
    if (attributes[i] == 4) a.sixel = true;
  a.kitty = KittyAnswered(bytes);
  // "ESC [ ? 1 ; 0 ; registers S" and "ESC [ ? 2 ; 0 ; width ; height S":
  // status 0 is success.
  const std::vector<int> registers = SequenceNumbers(bytes, "\033[?1;", 'S');
  // The item number is part of the search string, so a reply "ESC [ ? 1 ; 0 ; 256 S" leaves {0,
  // 256}: status, then count.
  if (registers.size() == 2 && registers[0] == 0) a.colourRegisters = registers[1];
  const std::vector<int> area = SequenceNumbers(bytes, "\033[?2;", 'S');
  if (area.size() == 3 && area[0] == 0) {
    a.graphicsWidth = area[1];
    a.graphicsHeight = area[2];
  }
  // "ESC [ 4 ; height ; width t".
  const std::vector<int> text = SequenceNumbers(bytes, "\033[4;", 't');
  if (text.size() == 2) {
    a.textHeight = text[0];
    a.textWidth = text[1];
  }
  return a;
}

PictureProtocol ChooseProtocol(ProtocolSetting setting, const TerminalAnswers& answers, bool underTmux) {
  switch (setting) {
    case ProtocolSetting::kSixel: return PictureProtocol::kSixel;
    case ProtocolSetting::kKitty: return PictureProtocol::kKitty;
    case ProtocolSetting::kBlocks: return PictureProtocol::kBlocks;
    case ProtocolSetting::kAuto: break;
  }
  // Reached only for auto; a forced protocol has returned above whatever the terminal said. Kitty
  // is preferred when both are answered.
  if (answers.kitty && !underTmux) return PictureProtocol::kKitty;
  if (answers.sixel) return PictureProtocol::kSixel;
  return PictureProtocol::kBlocks;
}

bool UnderTmux(const char* tmux, const char* term) {
  // Either pointer may be null, as getenv gives for an unset variable. Comparing four characters
  // also accepts names such as "tmux-256color".
  return (tmux && *tmux) || (term && std::string_view(term).substr(0, 4) == "tmux");
}

Detection DetectPictureProtocol() {
  Detection d;
  const ProtocolSetting setting = ParseProtocolSetting(services::GetSettings().pictureProtocol);
  // Returns before anything is sent, with the default kBlocks. A forced sixel or kitty still asks,
  // which fills in the sizes and register count in answers.
  if (setting == ProtocolSetting::kBlocks) return d;
  const std::string bytes = console::QueryTerminal(DetectionQuery(), DetectionAnswered, kDetectionTimeMs);
  d.answers = ParseAnswers(bytes);
  d.protocol = ChooseProtocol(setting, d.answers, UnderTmux(std::getenv("TMUX"), std::getenv("TERM")));
  return d;
}

}  // namespace viewer
