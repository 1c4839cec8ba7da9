#include "viewer/savga.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/files.h"
#include "viewer/disppcx2.h"
#include "viewer/kitty.h"
#include "viewer/pixelpicture.h"
#include "viewer/setvideo.h"
#include "viewer/terminalpicture.h"

namespace viewer {

namespace {

const std::string kMissingPicture = "Grafikdatei ist zwar eingetragen, aber auf der Festplatte nicht vorhanden !"_cp;
const std::string kAnyKey = " - Weiter mit jeder Taste - "_cp;
constexpr int kGraphicsTextAttr = 15;  // text on the graphics screen: bright white on black

bool Scripted() { return console::HasBackend() && console::CurrentBackend().Scripted(); }

}  // namespace

std::string PictureNameFromArguments(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += args[i];
  }
  std::size_t first = tail.find_first_not_of(' ');
  tail = first == std::string::npos ? std::string() : tail.substr(first);
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tail;
}

bool PictureFileExists(const std::string& name) {
  std::string fileName = name + ".PCX";
  // The name comes from a data file: it never reaches outside the program
  // directory.
  if (fileName.find('/') != std::string::npos) return false;
  return services::FindFile(fileName).has_value();
}

GraphicsScreen::GraphicsScreen(const VgaCard& card) : card_(card) {}

void GraphicsScreen::Show() {
  if (!console::HasBackend() || Scripted()) return;
  // The cell screen goes out first, so that the terminal library's idea of
  // the terminal is settled before the picture covers it.
  console::Delay(0, 0);
  int rows = 0, cols = 0;
  if (!console::TerminalSize(rows, cols)) return;
  if (image_.rgb.empty()) image_ = VisibleImage(card_);
  if (!detected_) {
    const bool text = std::any_of(card_.text.begin(), card_.text.end(), [](const std::string& t) { return !t.empty(); });
    if (!text) detection_ = DetectPictureProtocol();
    detected_ = true;
  }
  rows_ = rows;
  cols_ = cols;
  int pixelWidth = 0, pixelHeight = 0;
  console::TerminalPixelSize(pixelWidth, pixelHeight);
  const PixelArea area = AreaOf(rows, cols, pixelWidth, pixelHeight, detection_.answers);
  std::string picture;
  switch (detection_.protocol) {
    case PictureProtocol::kKitty:
      // A picture shown before a change of size goes first.
      picture = RenderKittyScreen(image_, area);
      if (!picture.empty()) picture = KittyDelete() + picture;
      break;
    case PictureProtocol::kSixel: picture = RenderSixelScreen(image_, area, detection_.answers); break;
    case PictureProtocol::kBlocks: break;
  }
  if (picture.empty())
    picture = RenderTerminalPicture(image_, card_.text, rows, cols, ColoursOf(console::TerminalColours()));
  console::WriteToTerminal(picture);
}

void GraphicsScreen::WaitForKey() {
  for (;;) {
    if (!console::PollKey().empty()) return;
    int rows = 0, cols = 0;
    if (!Scripted() && console::TerminalSize(rows, cols) && (rows != rows_ || cols != cols_)) Show();
  }
}

void GraphicsScreen::GiveBack() {
  if (detection_.protocol == PictureProtocol::kKitty) console::WriteToTerminal(KittyDelete());
  console::SetColour(7, 0);
  console::ClearScreen();
  console::RepaintTerminal();
  console::Delay(0, 0);
}

void WritePictureFileIfAsked(const VgaCard& card) {
  if (!Scripted()) return;
  const char* path = ::secure_getenv("SAPIENTRON_PICTURE");
  if (!path || !*path) return;
  // Written a band of rows at a time, without the whole picture in memory.
  const ModeGeometry g = GeometryOf(card.mode);
  constexpr int kBand = 40;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(3 * g.width * kBand));
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && services::WriteAll(fd, PpmHeader(RgbImage{g.width, g.height, {}}));
  for (int y = 0; ok && y < g.height; y += kBand) {
    int rows = std::min(kBand, g.height - y);
    VisibleRows(card, y, rows, band.data());
    ok = services::WriteAll(fd, std::string_view(reinterpret_cast<const char*>(band.data()),
                                                 static_cast<std::size_t>(3 * g.width * rows)));
  }
  if (!ok) std::fprintf(stderr, "SAPIENTRON_PICTURE: cannot write %s\n", path);
  if (fd >= 0) ::close(fd);
}

int RunViewer(const std::vector<std::string>& args) {
  // The graphics screen of 640 x 480 pixels in 16 colours, black.
  VgaCard card;
  SetVideo(card, VideoMode::kVga640x480x16);
  console::ShowCursor(false);
  console::SetColour(7, 0);
  console::ClearScreen();

  const std::string name = PictureNameFromArguments(args);
  int status = console::kExitNormal;
  if (!PictureFileExists(name)) {
    PrintGraphicsText(card, 14, 2, kMissingPicture);
    PrintGraphicsText(card, 16, 26, kAnyKey);
    // Scripted runs read the text screen: it carries the same characters.
    // On a terminal the picture brings them on the graphics grid; on the
    // text screen they would stand at rows 14 and 16 of 25 for a moment.
    if (Scripted()) {
      console::PrintAt(kMissingPicture, 14, 2, kGraphicsTextAttr);
      console::PrintAt(kAnyKey, 16, 26, kGraphicsTextAttr);
    }
    status = console::kExitRefused;
  } else {
    DisplayPicture(card, name);
  }

  GraphicsScreen screen(card);
  screen.Show();
  WritePictureFileIfAsked(card);
  screen.WaitForKey();
  screen.GiveBack();
  return status;
}

}  // namespace viewer
