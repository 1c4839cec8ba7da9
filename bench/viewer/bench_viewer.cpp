// The viewer decoding a 640 x 480 16-colour picture and a 320 x 200
// 256-colour picture as a whole process (start, decode, write what the
// card shows, end), against ImageMagick's convert decoding the same files
// to raw RGB in the same run.  Prints the times and the ratios.
// Run: build/bin/bench_viewer [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"
#include "viewer/disppcx2.h"
#include "viewer/pcxencode.h"
#include "viewer/vga.h"

extern char** environ;

namespace {

// Runs argv in dir with extra environment entries; true when it ended with 0.
bool Run(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.push_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string cwd = ".";
  char old[4096];
  if (!::getcwd(old, sizeof old)) return false;
  if (::chdir(dir.c_str()) != 0) return false;
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (::chdir(old) != 0) return false;
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median wall time of runs runs of argv, in seconds; negative on failure.
double Time(int runs, const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!Run(argv, dir, env)) return -1;
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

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
  std::printf("median of %d runs each, as whole processes\n", runs);
  std::printf("%-28s %12s %12s %8s\n", "picture", "savga ms", "convert ms", "ratio");
  double sumOwn = 0, sumTheirs = 0;
  for (const char* name : {"BILD640", "BILD320"}) {
    double own = Time(runs, {savga, name}, dir.Path(),
                      {"SAPIENTRON_KEYS=" + dir.File("keys"), "SAPIENTRON_PICTURE=" + dir.File("out.ppm")});
    double theirs = Time(runs, {convert, std::string(name) + ".PCX", "-depth", "8", "rgb:" + dir.File("out.rgb")},
                         dir.Path(), {});
    if (own < 0 || theirs < 0) {
      std::printf("bench_viewer: a run failed (%s)\n", name);
      return 1;
    }
    sumOwn += own;
    sumTheirs += theirs;
    std::printf("%-28s %12.2f %12.2f %7.1fx\n", std::string(name) == "BILD640" ? "640 x 480, 16 colours" : "320 x 200, 256 colours",
                own * 1000, theirs * 1000, theirs / own);
  }
  std::printf("%-28s %12.2f %12.2f %7.1fx   (goal: at least 5x)\n", "both", sumOwn * 1000, sumTheirs * 1000,
              sumTheirs / sumOwn);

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
  return 0;
}
