// The viewer decoding a 640 x 480 16-colour picture and a 320 x 200
// 256-colour picture as a whole process (start, decode, write the picture
// the card shows as a PPM file, end), against two other decoders of PCX
// doing the same in the same run: ImageMagick's convert (to raw RGB) and
// netpbm's pcxtoppm (to a PPM).  Each picture alone, the two programs of a
// comparison taking turns; the baseline is the other program, and every
// ratio is its median time over the viewer's.
// Goals: at least 6 x ImageMagick and 1.5 x pcxtoppm for each picture.
// Beside the ratios it prints the floor (a program that does nothing,
// started the same way) and the viewer's work inside one process.
// Run: build/bin/bench_viewer [runs]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "support.h"
#include "viewer/disppcx2.h"
#include "viewer/pcxencode.h"
#include "viewer/vga.h"

namespace {

std::vector<std::uint8_t> Pattern(int w, int h, int colours) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
  unsigned seed = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int c = (y / 32) % 3 == 1 ? static_cast<int>((seed >> 16) % static_cast<unsigned>(colours))
                                : (x / 11 + y / 9 + (x * y) / 5000) % colours;
      px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(c);
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  const std::string convert = "/usr/bin/convert";
  if (::access(convert.c_str(), X_OK) != 0) {
    std::printf("bench_viewer: %s is not installed; nothing to compare with\n", convert.c_str());
    return 0;
  }
  testsupport::TempDir dir;
  viewer::PcxPicture vga;
  vga.width = 640;
  vga.height = 480;
  vga.pixels = Pattern(640, 480, 16);
  for (int c = 0; c < 16; ++c) vga.headerPalette[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(c * 16), static_cast<std::uint8_t>(255 - c * 16), static_cast<std::uint8_t>(c * 7)};
  viewer::PcxPicture v256;
  v256.width = 320;
  v256.height = 200;
  v256.bitsPerPixel = 8;
  v256.planes = 1;
  v256.pixels = Pattern(320, 200, 256);
  for (int c = 0; c < 256; ++c) v256.endPalette[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(c * 3)};
  dir.Write("BILD640.PCX", viewer::EncodePcx(vga));
  dir.Write("BILD320.PCX", viewer::EncodePcx(v256));
  dir.Write("keys", "Enter\n");

  const std::string savga = testsupport::BinDir() + "/savga";
  const std::string pcxtoppm = "/usr/bin/pcxtoppm";
  const bool haveNetpbm = ::access(pcxtoppm.c_str(), X_OK) == 0;
  std::printf("median of %d runs each, as whole processes, the two sides taking turns\n", runs);
  std::printf("%-24s %-10s %10s %12s %8s\n", "picture", "baseline", "savga ms", "baseline ms", "ratio");
  bool allMet = true;
  for (const char* name : {"BILD640", "BILD320"}) {
    const std::string label = std::string(name) == "BILD640" ? "640 x 480, 16 colours" : "320 x 200, 256 colours";
    auto own = [&] {
      return bench::RunProcess({savga, name}, dir.Path(),
                               {"SAPIENTRON_KEYS=" + dir.File("keys"), "SAPIENTRON_PICTURE=" + dir.File("out.ppm")});
    };
    struct Baseline {
      const char* what;
      double goal;
      std::function<double()> run;
    };
    std::vector<Baseline> baselines = {
        {"convert", 6.0, [&] {
           return bench::RunProcess({convert, std::string(name) + ".PCX", "-depth", "8", "rgb:" + dir.File("out.rgb")},
                                    dir.Path());
         }}};
    if (haveNetpbm)
      baselines.push_back({"pcxtoppm", 1.5, [&] {
                             return bench::RunProcess({pcxtoppm, std::string(name) + ".PCX"}, dir.Path(), {},
                                                      dir.File("out-netpbm.ppm"));
                           }});
    for (const auto& base : baselines) {
      const bench::Pair t = bench::Interleaved(runs, own, base.run);
      if (t.a < 0) {
        std::printf("bench_viewer: a run failed (%s, %s)\n", name, base.what);
        return 1;
      }
      std::printf("%-24s %-10s %10.2f %12.2f %7.2fx\n", label.c_str(), base.what, t.a * 1000, t.b * 1000, t.b / t.a);
      allMet = bench::Verdict(label + ", savga vs " + base.what + " (times faster)", t.b / t.a, base.goal, false) && allMet;
    }
  }
  if (!haveNetpbm) std::printf("pcxtoppm is not installed: that comparison is skipped (NOT met)\n");

  // What starting any program costs here, for judging the ratios: savga is
  // linked statically, the baselines against shared libraries.
  std::printf("\nprocess floor (a program that does nothing, started the same way), median of %d:\n", runs);
  const bench::Pair floor = bench::Interleaved(
      runs, [&] { return bench::RunProcess({testsupport::BinDir() + "/bench_empty_static"}, dir.Path()); },
      [&] { return bench::RunProcess({testsupport::BinDir() + "/bench_empty_dynamic"}, dir.Path()); });
  if (floor.a < 0) {
    std::printf("bench_viewer: the empty program failed\n");
    return 1;
  }
  std::printf("%-28s %12.2f ms\n%-28s %12.2f ms\n", "linked as savga", floor.a * 1000, "linked dynamically",
              floor.b * 1000);

  // Where the viewer's time goes: decoding and the RGB picture inside one
  // process, without the start of a program.
  std::printf("\nin one process (decode and RGB picture), median of %d:\n", runs);
  for (const char* name : {"BILD640", "BILD320"}) {
    std::string bytes = dir.Read(std::string(name) + ".PCX");
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      viewer::VgaCard card;
      viewer::MemorySource source(bytes);
      viewer::DrawPicture(card, source);
      viewer::RgbImage image = viewer::VisibleImage(card);
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (image.rgb.empty()) return 1;
    }
    std::sort(t.begin(), t.end());
    std::printf("%-28s %12.3f ms\n", name, t[t.size() / 2] * 1000);
  }
  return allMet && haveNetpbm ? 0 : 1;
}
