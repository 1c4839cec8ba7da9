// The viewer decoding a 640 x 480 16-colour picture and a 320 x 200
// 256-colour picture as a whole process (start, decode, write the picture
// the card shows as a PPM file, end), against netpbm's pcxtoppm decoding
// the same picture to a PPM, and the floor under both: the empty program
// started as savga is (linked as savga, the same arguments and
// environment).  The three take turns (A B C A B C ...); medians with min
// and max.  Goal, for each picture: the viewer's time above the floor is at
// most pcxtoppm's time above the same floor (the work itself at least as
// fast as netpbm's).  Beside it: the floor of a dynamically linked program
// (as pcxtoppm is linked) and the viewer's work inside one process.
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
  const std::string pcxtoppm = "/usr/bin/pcxtoppm";
  if (::access(pcxtoppm.c_str(), X_OK) != 0) {
    std::printf("bench_viewer: %s is not installed; nothing to compare with (NOT met)\n", pcxtoppm.c_str());
    return 1;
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
  const std::string empty = testsupport::BinDir() + "/bench_empty_static";
  std::printf("median (min, max) of %d runs each, as whole processes, the three taking turns\n", runs);
  bool allMet = true;
  for (const char* name : {"BILD640", "BILD320"}) {
    const std::string label = std::string(name) == "BILD640" ? "640 x 480, 16 colours" : "320 x 200, 256 colours";
    const std::vector<std::string> env = {"SAPIENTRON_KEYS=" + dir.File("keys"),
                                          "SAPIENTRON_PICTURE=" + dir.File("out.ppm")};
    auto own = [&] { return bench::RunProcess({savga, name}, dir.Path(), env); };
    auto floor = [&] { return bench::RunProcess({empty, name}, dir.Path(), env); };
    auto netpbm = [&] {
      return bench::RunProcess({pcxtoppm, std::string(name) + ".PCX"}, dir.Path(), {}, dir.File("out-netpbm.ppm"));
    };
    const std::vector<bench::Spread> t = bench::Turns(runs, {own, floor, netpbm});
    if (t[0].median < 0) {
      std::printf("bench_viewer: a run failed (%s)\n", name);
      return 1;
    }
    std::printf("%s\n  savga     %s\n  floor     %s\n  pcxtoppm  %s\n", label.c_str(), bench::Milliseconds(t[0]).c_str(),
                bench::Milliseconds(t[1]).c_str(), bench::Milliseconds(t[2]).c_str());
    const double ownWork = t[0].median - t[1].median, netpbmWork = t[2].median - t[1].median;
    std::printf("  above the floor: savga %.2f ms, pcxtoppm %.2f ms\n", ownWork * 1000, netpbmWork * 1000);
    allMet = bench::Verdict(label + ", savga above the floor / pcxtoppm above the floor (floor: the empty program "
                                    "started as savga is)",
                            netpbmWork > 0 ? ownWork / netpbmWork : -1, 1.0, true) &&
             allMet;
  }

  // pcxtoppm is linked against shared libraries: the floor of such a
  // program, for judging how much of its time is its start.
  const bench::Pair floors = bench::Interleaved(
      runs, [&] { return bench::RunProcess({empty}, dir.Path()); },
      [&] { return bench::RunProcess({testsupport::BinDir() + "/bench_empty_dynamic"}, dir.Path()); });
  if (floors.a < 0) {
    std::printf("bench_viewer: the empty program failed\n");
    return 1;
  }
  std::printf("\nthe empty program, median of %d: linked as savga %.2f ms, linked dynamically %.2f ms\n", runs,
              floors.a * 1000, floors.b * 1000);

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
  return allMet ? 0 : 1;
}
