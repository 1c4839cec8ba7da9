// Picture sources: the readable text form from which the installation's
// pictures are drawn and written as PCX files (tool pcxmake).
//
// A source is a list of lines; "#" starts a comment line.  Coordinates are
// pixels from the top-left corner, colours are colour numbers.
//
//   picture W H planes N       W x H, N bit planes (16 colours with 4)
//   picture W H packed B       W x H, one plane of B bits a pixel (1, 2, 8)
//   version V                  version byte (5: the palette is used)
//   resolution H V             resolution fields (default: W and H)
//   colour C R G B             palette entry C, 8-bit red, green, blue
//   font FILE                  glyphs for text (FILE next to the source)
//   fill C                     the whole picture
//   rect X Y W H C             a filled rectangle
//   frame X Y W H T C          a rectangle's outline, T pixels thick
//   line X0 Y0 X1 Y1 T C       a line T pixels thick, round ends
//   disc X Y R C               a filled circle
//   ring X Y R T C             a circle's outline, T pixels thick
//   polygon C X0 Y0 X1 Y1 ...  a filled polygon (at least three corners)
//   gradient X Y W H C0 C1     top to bottom from colour C0 to C1 through
//                              the colours between, ordered-dithered
//   text X Y S C TEXT          TEXT (UTF-8) with its top-left corner at X, Y,
//                              each glyph pixel S x S pixels
//   ctext X Y S C TEXT         the same, centred on column X
//
// A font file holds glyphs: a line "glyph CHARACTER" (or "glyph space")
// followed by the rows of the glyph, "#" for a set pixel and "." for an
// empty one; all rows of a glyph are as wide as its first; a blank line
// ends a glyph, and lines starting with "//" are comments.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "viewer/pcxencode.h"

namespace viewer {

struct Glyph {
  int width = 0;
  std::vector<std::string> rows;
};
using Font = std::map<char32_t, Glyph>;

// Parses a font file; error names the line when it is not one.
bool ParseFont(const std::string& text, Font& font, std::string& error);

// Draws a picture source.  readFile reads a file named by the source (the
// font) and returns false when it cannot.  error names the line at fault.
struct SourceResult {
  bool ok = false;
  PcxPicture picture;
  std::string error;
};
SourceResult DrawPictureSource(const std::string& text,
                               const std::function<bool(const std::string&, std::string&)>& readFile);

// The width in pixels of TEXT in a font at scale 1 (glyphs one pixel apart).
int TextWidth(const Font& font, const std::u32string& text);

}  // namespace viewer
