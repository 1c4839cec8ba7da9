// The viewer showing a picture in sixel on a terminal, from the start of
// the program until the whole picture has been written, for a 640 x 480
// picture of 16 colours and a 320 x 200 picture of 256 colours (shown
// twice as large), against libsixel's img2sixel writing the same picture
// from a PNG at the same size.  Both run on a pseudo-terminal of 80 x 25
// cells of 10 x 20 pixels that answers the viewer's query at once, as
// xterm does; the two sides take turns.  Prints the medians, the ratios
// and whether the goal (the viewer faster) is met.
// Run: build/bin/bench_sixel [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ptyterminal.h"
#include "support.h"
#include "viewer/pcxencode.h"
#include "viewer/pixelpicture.h"
#include "viewer_testing.h"

namespace {

// The answer of xterm -ti vt340 in a window of 800 x 500 pixels.
const std::string kXtermAnswer = "\033[?2;0;800;500S\033[?63;1;2;4;6;9;15;16;22;28c";

// Seconds from the start until the sixel picture's end came; negative
// when it did not.
double UntilWritten(const std::vector<std::string>& argv, const std::string& dir, bool answers,
                    const std::map<std::string, std::string>& env) {
  viewertest::PtyTerminal term(argv, dir, 25, 80, 800, 500, env);
  if (answers) {
    if (!term.WaitFor("\033[c")) return -1;
    term.Send(kXtermAnswer);
  }
  if (!term.WaitFor("\033P")) return -1;
  const std::size_t start = term.Output().find("\033P");
  if (!term.WaitFor("\033\\", 10, start)) return -1;
  const double seconds = term.SecondsAt(term.Output().find("\033\\", start));
  term.Send("x");
  if (term.WaitForExit() != 0) return -1;
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const auto img2sixel = viewertest::FindProgram("img2sixel");
  if (!img2sixel || ::access("/usr/bin/convert", X_OK) != 0) {
    std::printf("bench_sixel: img2sixel (libsixel-bin) or ImageMagick's convert is missing; nothing to compare with\n");
    return 0;
  }
  testsupport::TempDir dir;
  const viewer::PcxPicture vga = viewertest::PatternPicture(640, 480, 16, 1);
  const viewer::PcxPicture mcga = viewertest::PatternPicture(320, 200, 256, 3);
  dir.Write("BILD640.PCX", viewer::EncodePcx(vga));
  dir.Write("BILD320.PCX", viewer::EncodePcx(mcga));
  // The same pictures as PNG, from the viewer's own decoding.
  for (const char* name : {"BILD640", "BILD320"}) {
    dir.Write(std::string(name) + ".ppm", viewer::PpmBytes(viewertest::DecodeOwn(dir.Read(std::string(name) + ".PCX"))));
    if (viewertest::RunTool({"/usr/bin/convert", dir.File(std::string(name) + ".ppm"), dir.File(std::string(name) + ".png")},
                            dir.File("log")) != 0) {
      std::printf("bench_sixel: convert failed\n");
      return 1;
    }
  }

  const std::string savga = testsupport::BinDir() + "/savga";
  std::printf("time from the start until the whole sixel picture is on the terminal, median of %d runs each,\n", runs);
  std::printf("the two sides taking turns (ABAB); baseline: img2sixel -d none on the same picture as PNG\n");
  std::printf("goal: savga faster than img2sixel (ratio above 1) for each picture\n\n");
  std::printf("%-36s %10s %12s %8s  %s\n", "picture", "savga ms", "img2sixel ms", "ratio", "verdict");
  struct Side {
    const char* name;
    const char* what;
    std::vector<std::string> baseline;
  } pictures[] = {
      {"BILD640", "640 x 480, 16 colours, shown 1:1", {*img2sixel, "-d", "none", "BILD640.png"}},
      {"BILD320", "320 x 200, 256 colours, shown 2:1",
       {*img2sixel, "-d", "none", "-w", "640", "-h", "400", "-r", "nearest", "BILD320.png"}},
  };
  bool allMet = true;
  for (const auto& p : pictures) {
    std::vector<double> own, theirs;
    for (int i = 0; i < runs; ++i) {
      const double a = UntilWritten({savga, p.name}, dir.Path(), true, {{"SAPIENTRON_PICTURE_PROTOCOL", "sixel"}});
      const double b = UntilWritten(p.baseline, dir.Path(), false, {});
      if (a < 0 || b < 0) {
        std::printf("bench_sixel: a run failed (%s, %s)\n", p.name, a < 0 ? "savga" : "img2sixel");
        return 1;
      }
      own.push_back(a);
      theirs.push_back(b);
    }
    const double mo = Median(own), mt = Median(theirs);
    const bool met = mo < mt;
    allMet = allMet && met;
    std::printf("%-36s %10.2f %12.2f %7.2fx  %s\n", p.what, mo * 1000, mt * 1000, mt / mo, met ? "met" : "NOT met");
  }
  std::printf("\ngoal (savga faster for both pictures): %s\n", allMet ? "met" : "NOT met");

  // Where the viewer's time goes: the sixel picture of the decoded screen
  // inside one process, without the start of a program.
  std::printf("\nin one process (the sixel picture of the decoded screen), median of %d:\n", runs);
  const viewer::PixelArea area{25, 80, 10, 20};
  const viewer::TerminalAnswers answers = viewer::ParseAnswers(kXtermAnswer);
  for (const auto& p : pictures) {
    const viewer::RgbImage screen = viewertest::DecodeOwn(dir.Read(std::string(p.name) + ".PCX"));
    std::vector<double> t;
    std::size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      bytes = viewer::RenderSixelScreen(screen, area, answers).size();
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%-36s %10.2f ms %10zu bytes\n", p.what, Median(t) * 1000, bytes);
  }
  return 0;
}
