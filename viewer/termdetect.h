// Which pictures the terminal can show: the setting, the terminal's own
// answers to a few queries sent at once, and the choice between the
// kitty graphics protocol, sixel and half blocks.
#pragma once
#include <string>
#include <string_view>

namespace viewer {

enum class PictureProtocol { kBlocks, kSixel, kKitty };
enum class ProtocolSetting { kAuto, kSixel, kKitty, kBlocks };

// The setting picture_protocol: auto, sixel, kitty or blocks (any case);
// anything else counts as auto.
ProtocolSetting ParseProtocolSetting(std::string_view word);

// What the terminal said.
struct TerminalAnswers {
  bool sixel = false;     // the device attributes name attribute 4
  bool kitty = false;     // the graphics query was answered OK
  // The sixel colour registers, the sixel graphics area in pixels and the
  // text area in pixels (0: not told).
  int colourRegisters = 0;
  int graphicsWidth = 0, graphicsHeight = 0;
  int textWidth = 0, textHeight = 0;
};

// The queries: the kitty graphics query, the sixel colour registers and
// graphics area, the text area in pixels, and last the primary device
// attributes, which every terminal answers and answers last.
std::string DetectionQuery();
// True once bytes hold the answer to the primary device attributes.
bool DetectionAnswered(std::string_view bytes);
TerminalAnswers ParseAnswers(std::string_view bytes);

// The protocol for a setting and the answers.  Under tmux the kitty
// answer is not trusted (tmux does not pass the pictures on by itself);
// tmux's own device attributes tell whether it takes sixel.
PictureProtocol ChooseProtocol(ProtocolSetting setting, const TerminalAnswers& answers, bool underTmux);

// True when the program runs inside tmux: TMUX is set, or TERM names
// tmux (as it does through ssh, which does not pass TMUX on).
bool UnderTmux(const char* tmux, const char* term);

// How long the viewer waits for the answers at most.
inline constexpr int kDetectionTimeMs = 250;

struct Detection {
  PictureProtocol protocol = PictureProtocol::kBlocks;
  TerminalAnswers answers;
};
// Asks the terminal (unless the setting is blocks) and chooses; the
// setting comes from the settings of the run, tmux from the environment
// (UnderTmux).
Detection DetectPictureProtocol();

}  // namespace viewer
