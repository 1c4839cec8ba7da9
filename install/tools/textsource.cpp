/*
 * Checks and converts UTF-8 sources and does the file access around that. TextToInstallation
 * passes each line it keeps to LineToCp437, which yields one byte per character or throws at the
 * first one it cannot take. ReadSource and WriteOutput move whole files in binary mode, so CR LF
 * arrives on disk just as it was built.
 */
#include "install/tools/textsource.h"

#include <fstream>
#include <sstream>

#include "services/cp437.h"
#include "services/strings.h"

namespace installtools {

namespace {

// What a reader of a CP437 text file makes of a byte that is not a
// character of the line: the end of the file, or a line end.
const char* ReaderMeaning(int byte) {
  switch (byte) {
    case 26: return "the end of the file";
    case 13:
    case 10: return "a line end";
    default: return nullptr;
  }
}

}  // namespace

std::string LineToCp437(std::string_view utf8, int lineNumber, LineUse use) {
  std::string out;
  std::size_t pos = 0;
  int column = 0;
  while (pos < utf8.size()) {
    ++column;
    char32_t cp = services::DecodeUtf8(utf8, pos);
    if (cp == 0xFFFD)
      throw SourceError(lineNumber, "column " + std::to_string(column) + ": not valid UTF-8");
    // Tests the code point, not the byte it maps to: a raw tab or line feed stops here, while the
    // glyph for byte 10 passes on to the check of use below.
    if (cp < 0x20 || cp == 0x7F)
      throw SourceError(lineNumber, "column " + std::to_string(column) + ": control character (use its glyph instead)");
    int c = services::UnicodeToCp437(cp);
    if (c < 0) {
      std::string shown;
      services::AppendUtf8(shown, cp);
      throw SourceError(lineNumber, "column " + std::to_string(column) + ": '" + shown + "' has no code page 437 form");
    }
    if (use == LineUse::kFileLine) {
      if (const char* meaning = ReaderMeaning(c)) {
        std::string shown;
        services::AppendUtf8(shown, cp);
        throw SourceError(lineNumber, "column " + std::to_string(column) + ": '" + shown + "' is byte " +
                                          std::to_string(c) + ", which the readers take as " + meaning +
                                          " (write it another way)");
      }
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Two counts run side by side: number includes dropped comment lines, so that errors point into
// the source, while taken counts the lines written, which the line limits apply to. Two comments
// and ten text lines give 12 and 10.
std::string TextToInstallation(std::string_view utf8, const TextLimits& limits, bool dropComments) {
  std::string out;
  std::size_t taken = 0;
  int number = 0;
  for (const std::string& line : services::SplitLines(utf8)) {
    ++number;
    if (dropComments && line.rfind("//", 0) == 0) continue;
    std::string cp = LineToCp437(line, number);
    // The optional is tested for presence, so a limit of 0 is a real limit and not "no limit".
    if (limits.maxWidth && cp.size() > *limits.maxWidth)
      throw SourceError(number, "line has " + std::to_string(cp.size()) + " characters, at most " +
                                    std::to_string(*limits.maxWidth) + " fit");
    out += cp;
    out += "\r\n";
    ++taken;
  }
  if (limits.maxLines && taken > *limits.maxLines)
    throw SourceError(0, std::to_string(taken) + " lines, at most " + std::to_string(*limits.maxLines) + " are shown");
  if (limits.exactLines && taken != *limits.exactLines)
    throw SourceError(0, std::to_string(taken) + " lines, exactly " + std::to_string(*limits.exactLines) + " wanted");
  return out;
}

std::string ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream s;
  // An empty file inserts nothing and sets the fail bit of s, but str() still returns the empty
  // text.
  s << in.rdbuf();
  return s.str();
}

void WriteOutput(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path + ": cannot be written");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(path + ": write failed");
}

}  // namespace installtools
