// Readable sources of the demo installation: UTF-8 text in the repository,
// code page 437 with CR LF in the installation.  The conversion refuses
// what the installation could not hold (a character without a CP437 form,
// a control character, a line too long for the screen that shows it), so
// that a fault in a source stops the build with its line number instead of
// turning into a '?' on a learner's screen.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace installtools {

// A fault in a source file, with the 1-based line it was found on (0 when
// the fault concerns the whole file).
struct SourceError : std::runtime_error {
  SourceError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

// One line of UTF-8 text as CP437 bytes.  Throws SourceError (with the
// given line number) for malformed UTF-8, control characters and
// characters that have no CP437 form.  A line of a file also refuses the
// glyphs whose bytes the readers take as the end of the file (→, 26) or
// as a line end (♪ 13, ◙ 10); the cells of a screen image may hold them.
enum class LineUse { kFileLine, kScreenCells };
std::string LineToCp437(std::string_view utf8, int lineNumber, LineUse use = LineUse::kFileLine);

// Limits a text file of the installation must keep.
struct TextLimits {
  std::optional<std::size_t> maxWidth;  // characters per line
  std::optional<std::size_t> maxLines;
  std::optional<std::size_t> exactLines;
};

// A whole UTF-8 text as the CP437 file of the installation: every line
// converted and ended with CR LF.  Lines starting with "//" are source
// comments and dropped when dropComments is set.
std::string TextToInstallation(std::string_view utf8, const TextLimits& limits, bool dropComments = false);

// Reads and writes whole files; failures throw std::runtime_error naming
// the file.
std::string ReadSource(const std::string& path);
void WriteOutput(const std::string& path, std::string_view bytes);

}  // namespace installtools
