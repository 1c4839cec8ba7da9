/*
 * Makes test pictures, runs savga on them as a child process and compares what it put out with
 * what was expected. Pattern supplies the pixels and the caller encodes them; RunViewer passes the
 * key script and output paths through environment variables and reads the picture back with
 * ParsePpm, while DecodeOwn gives the image to hold against it in Compare. Images are rows of
 * three bytes a pixel without padding, which the index arithmetic relies on. The one state kept
 * between calls is the run counter in RunViewer.
 */
#include "viewer_testing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "viewer/disppcx2.h"

extern char** environ;

namespace viewertest {

// The result contains the directory, which RunTool needs because it does not search PATH itself. A
// name with a slash is taken as a path and not looked for.
std::optional<std::string> FindProgram(const std::string& name) {
  auto executable = [](const std::string& p) { return ::access(p.c_str(), X_OK) == 0; };
  if (name.find('/') != std::string::npos) return executable(name) ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::stringstream ss(dirs);
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
  return std::nullopt;
}

// argv must not be empty, and argv[0] must be a path such as FindProgram returns. The result is -1
// both when the program cannot be started and when a signal ended it.
int RunTool(const std::vector<std::string>& argv, const std::string& outFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<viewer::RgbImage> ParsePpm(const std::string& bytes) {
  // Header: "P6", width, height, maxval, separated by white space, then one
  // white-space byte before the samples.
  std::size_t pos = 0;
  // pos is shared, so a call goes on where the last one stopped. A # comment or a minus sign in
  // place of digits gives nothing.
  auto token = [&]() -> std::optional<long> {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) ++pos;
    if (start == pos) return std::nullopt;
    return std::stol(bytes.substr(start, pos - start));
  };
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  pos = 2;
  auto w = token(), h = token(), max = token();
  if (!w || !h || !max || *max != 255 || pos >= bytes.size()) return std::nullopt;
  // Exactly one byte is skipped: a first sample of 10 or 32 looks like white space and must not be
  // lost.
  ++pos;
  std::size_t need = static_cast<std::size_t>(*w * *h * 3);
  if (bytes.size() - pos < need) return std::nullopt;
  viewer::RgbImage img{static_cast<int>(*w), static_cast<int>(*h), {}};
  img.rgb.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + need));
  return img;
}

// A dump that is too short is filled up with black, one that is too long is cut.
viewer::RgbImage RawRgb(const std::string& bytes, int width, int height) {
  viewer::RgbImage img{width, height, {}};
  img.rgb.assign(bytes.begin(), bytes.end());
  img.rgb.resize(static_cast<std::size_t>(width * height * 3), 0);
  return img;
}

std::string Ppm(const viewer::RgbImage& image) { return viewer::PpmBytes(image); }

viewer::RgbImage DecodeOwn(const std::string& pcx) {
  viewer::VgaCard card;
  viewer::MemorySource source(pcx);
  viewer::DrawPicture(card, source);
  return viewer::VisibleImage(card);
}

std::vector<std::uint8_t> Pattern(int width, int height, int colours, unsigned seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The seed moves on for band pixels too, so a noise value depends on the start seed and the
      // pixel's place. The bands are the same for all seeds.
      seed = seed * 1103515245u + 12345u;
      // With 16 colours, (100,30) is noise, as 30/24 is 1 and 100/40 is 2; (50,30) is a band of
      // colour 3 + 4 + 0 = 7.
      int c;
      if ((y / 24) % 3 == 1 && (x / 40) % 2 == 0)
        c = static_cast<int>((seed >> 16) % static_cast<unsigned>(colours));  // noise
      else
        c = (x / 13 + y / 7 + (x * y) / 4096) % colours;  // bands
      px[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(c);
    }
  return px;
}

std::string PalettePpm(const std::vector<viewer::Rgb8>& colours) {
  viewer::RgbImage img{static_cast<int>(colours.size()), 1, {}};
  for (auto& c : colours)
    for (auto v : c) img.rgb.push_back(v);
  return viewer::PpmBytes(img);
}

// Each image is indexed by its own width, so images of different sizes can be compared in their
// common corner. A count of -1 means one is smaller than w x h, so a check for 0 fails then too.
Difference Compare(const viewer::RgbImage& a, const viewer::RgbImage& b, int w, int h) {
  Difference d;
  if (a.width < w || a.height < h || b.width < w || b.height < h) {
    d.count = -1;
    d.first = "image too small: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
              std::to_string(b.width) + "x" + std::to_string(b.height);
    return d;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &a.rgb[static_cast<std::size_t>(3 * (y * a.width + x))];
      const std::uint8_t* q = &b.rgb[static_cast<std::size_t>(3 * (y * b.width + x))];
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      if (d.count++ == 0) {
        std::ostringstream os;
        os << "(" << x << "," << y << "): " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " vs "
           << int(q[0]) << "," << int(q[1]) << "," << int(q[2]);
        d.first = os.str();
      }
    }
  return d;
}

bool BlackOutside(const viewer::RgbImage& image, int w, int h) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (x < w && y < h) continue;
      const std::uint8_t* p = &image.rgb[static_cast<std::size_t>(3 * (y * image.width + x))];
      if (p[0] || p[1] || p[2]) return false;
    }
  return true;
}

ViewerRun RunViewer(const testsupport::TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                    const std::map<std::string, std::string>& env, const std::string& workDir) {
  static int counter = 0;
  // Process number and counter keep the files of several runs in one directory apart.
  std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
  std::string keyFile = dir.File(".keys-" + tag), screenFile = dir.File(".screen-" + tag),
              errFile = dir.File(".stderr-" + tag), pictureFile = dir.File(".picture-" + tag);
  dir.Write(".keys-" + tag, keys);
  ViewerRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string where = workDir.empty() ? dir.Path() : dir.File(workDir);
    // The child leaves with _exit so that it neither flushes output buffers copied from the test
    // program nor runs its exit handlers.
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    ::setenv("SAPIENTRON_KEYS", keyFile.c_str(), 1);
    ::setenv("SAPIENTRON_SCREEN", screenFile.c_str(), 1);
    ::setenv("SAPIENTRON_PICTURE", pictureFile.c_str(), 1);
    ::setenv("SAPIENTRON_TIME", "22.12.2026 09:00:00", 1);
    // These come last and overwrite, so a test can replace the four settings above.
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    std::string path = testsupport::BinDir() + "/savga";
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal gives 128 plus its number, so an abort (6) is 134 and cannot pass for a normal end.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.screens = testsupport::ParseScreenFile(dir.Read(".screen-" + tag));
  run.errorOutput = dir.Read(".stderr-" + tag);
  // The picture stays empty when no file was written or it is not a valid PPM, so callers test for
  // it before use.
  if (dir.Exists(".picture-" + tag)) run.picture = ParsePpm(dir.Read(".picture-" + tag));
  for (auto* f : {".keys-", ".screen-", ".stderr-", ".picture-"})
    if (dir.Exists(f + tag)) dir.Remove(f + tag);
  return run;
}

viewer::PcxPicture PatternPicture(int width, int height, int colours, unsigned seed) {
  viewer::PcxPicture pic;
  pic.width = width;
  pic.height = height;
  pic.pixels = Pattern(width, height, colours, seed);
  if (colours > 16) {
    pic.bitsPerPixel = 8;
    pic.planes = 1;
    // Above 16 colours the palette has 256 entries whatever the count, while the pixels stay below
    // colours.
    pic.endPalette = RandomPalette<256>(seed + 1);
  } else {
    pic.headerPalette = RandomPalette<16>(seed + 1);
  }
  return pic;
}

}  // namespace viewertest
