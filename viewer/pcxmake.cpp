// pcxmake SOURCE OUTPUT: draws a picture source and writes it as a PCX file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer/pcxencode.h"
#include "viewer/picsource.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // An empty file gives an empty string and still counts as read.
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pcxmake SOURCE OUTPUT\n");
    return 2;
  }
  std::string source = argv[1], text;
  if (!ReadFile(source, text)) {
    std::fprintf(stderr, "pcxmake: cannot read %s\n", source.c_str());
    return 1;
  }
  // Font names in the source are looked up beside the source file, not in the current directory:
  // "art/logo.txt" gives "art".
  std::string dir = source.find('/') == std::string::npos ? "." : source.substr(0, source.rfind('/'));
  viewer::SourceResult r = viewer::DrawPictureSource(
      text, [&dir](const std::string& name, std::string& out) { return ReadFile(dir + "/" + name, out); });
  if (!r.ok) {
    std::fprintf(stderr, "pcxmake: %s: %s\n", source.c_str(), r.error.c_str());
    return 1;
  }
  std::string bytes = viewer::EncodePcx(r.picture);
  // The bytes go to a temporary name first, so a failed write leaves an existing output file as it
  // was.
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the file is renamed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "pcxmake: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "pcxmake: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
