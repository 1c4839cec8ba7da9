// DISPPCX2: opens a PCX picture, decodes its run-length data and draws it
// into the card the way the display kind lays out its memory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/pcxheadr.h"
#include "viewer/vga.h"

namespace viewer {

// Where the bytes of a picture come from: the file on disk, or memory in
// tests and the fuzz target.  Reads past the end give fewer bytes.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual std::int64_t Size() = 0;
  // Reads up to count bytes at offset; returns how many were read.
  virtual std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) = 0;
};

class MemorySource : public PictureSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) override;

 private:
  std::string_view bytes_;
};

// What came of drawing a picture.
struct DrawResult {
  bool shown = false;  // false: unreadable or not run-length encoded; the screen stays as it was
  DisplayKind kind = kKindUndecided;
  PcxHeader header;
  std::int64_t decodedBytes = 0;  // picture bytes the run-length code gave
};

// Reads the header, decides the kind, sets the screen and the palette and
// draws the picture data; decoding stops after the last line or at the end
// of the data, whichever comes first.
DrawResult DrawPicture(VgaCard& card, PictureSource& source);

// DISPPCX2 by name: ".PCX" is appended when the name holds no "."; the file
// is looked for in the current directory without regard to case.  A name
// with a directory part is not looked for.
DrawResult DisplayPicture(VgaCard& card, const std::string& name);

// The file name that DisplayPicture opens for a picture name.
std::string PictureFileName(const std::string& name);

}  // namespace viewer
