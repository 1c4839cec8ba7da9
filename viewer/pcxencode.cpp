/*
 * Turns a picture of colour numbers into the bytes of a PCX file. EncodePcx fills the header, then
 * sends each row plane by plane through PlaneLine, which packs the pixels, and Encode, which codes
 * the runs; with runsAcrossLines the packed lines are gathered first and coded in one go.
 * PcxBytesPerLine supplies the line length for both header and packing, so the two agree. The
 * pixel vector must hold width times height values, because the rows are read without a check.
 */
#include "viewer/pcxencode.h"

#include <algorithm>

namespace viewer {

namespace {

// Stores the low byte first and keeps only the low 16 bits of value.
void PutWord(std::string& out, std::size_t offset, int value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The uncoded bytes of one plane line of row y: plane p of bit planes
// holds bit p of each colour number; packed pixels hold the whole number.
void PlaneLine(const PcxPicture& pic, int y, int plane, int bytesPerLine, std::vector<std::uint8_t>& out) {
  out.assign(static_cast<std::size_t>(bytesPerLine), 0);
  const std::uint8_t* row = pic.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width);
  // With several planes bitsPerPixel is ignored and each plane gives one bit. With one plane,
  // plane is 0 and the shift below does nothing.
  const int bpp = pic.planes > 1 ? 1 : pic.bitsPerPixel;
  const int perByte = 8 / bpp;
  const int mask = (1 << bpp) - 1;
  for (int i = 0; i < bytesPerLine; ++i) {
    int byte = 0;
    for (int k = 0; k < perByte; ++k) {
      int x = i * perByte + k;
      // Columns past the width take the padding value and must not read row. The first pixel lands
      // in the highest bits: 1, 2, 3, 0 at 2 bits each give 64 + 32 + 12 = 108.
      int value = x < pic.width ? (row[x] >> (plane * bpp)) & mask : (pic.padWithOnes ? mask : 0);
      byte |= value << (8 - bpp * (k + 1));
    }
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
  }
}

// Appends the run-length code of bytes; a run is at most 63 bytes, and a
// single byte of 192 or above is written as a run of one.
void Encode(const std::vector<std::uint8_t>& bytes, std::string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t v = bytes[i];
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == v && run < 63) ++run;
    // Values from 192 up would read as a run count, so a single 200 becomes 193, 200. Five bytes
    // of 7 become 197, 7.
    if (run > 1 || v >= 192) {
      out.push_back(static_cast<char>(192 + run));
      out.push_back(static_cast<char>(v));
    } else {
      out.push_back(static_cast<char>(v));
    }
    i += run;
  }
}

}  // namespace

const std::array<Rgb8, 16>& StandardPalette() {
  static const std::array<Rgb8, 16> kPalette = {{{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                                                 {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                                                 {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                                 {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}}};
  return kPalette;
}

int PcxBytesPerLine(const PcxPicture& pic) {
  int bpp = pic.planes > 1 ? 1 : pic.bitsPerPixel;
  int bytes = (pic.width * bpp + 7) / 8;
  // Rounds up to an even count: 17 pixels of 1 bit need 3 bytes and get 4.
  return bytes + (bytes & 1);
}

std::string EncodePcx(const PcxPicture& pic) {
  std::string out(128, '\0');
  const int bytesPerLine = PcxBytesPerLine(pic);
  out[0] = 10;
  out[1] = static_cast<char>(pic.version);
  out[2] = 1;
  out[3] = static_cast<char>(pic.planes > 1 ? 1 : pic.bitsPerPixel);
  PutWord(out, 4, pic.xmin);
  PutWord(out, 6, pic.ymin);
  // The maximum is inclusive, hence the minus one.
  PutWord(out, 8, pic.xmin + pic.width - 1);
  PutWord(out, 10, pic.ymin + pic.height - 1);
  PutWord(out, 12, pic.horizontalResolution ? pic.horizontalResolution : pic.width);
  PutWord(out, 14, pic.verticalResolution ? pic.verticalResolution : pic.height);
  for (int c = 0; c < 16; ++c)
    for (int ch = 0; ch < 3; ++ch)
      out[static_cast<std::size_t>(16 + 3 * c + ch)] = static_cast<char>(pic.headerPalette[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)]);
  out[65] = static_cast<char>(pic.planes);
  PutWord(out, 66, bytesPerLine);
  PutWord(out, 68, 1);  // colour palette

  std::vector<std::uint8_t> line, all;
  for (int y = 0; y < pic.height; ++y)
    for (int p = 0; p < pic.planes; ++p) {
      PlaneLine(pic, y, p, bytesPerLine, line);
      if (pic.runsAcrossLines)
        all.insert(all.end(), line.begin(), line.end());
      else
        Encode(line, out);
    }
  if (pic.runsAcrossLines) Encode(all, out);
  if (pic.bitsPerPixel == 8 && pic.planes == 1) {
    out.push_back(12);
    for (const auto& c : pic.endPalette)
      for (auto v : c) out.push_back(static_cast<char>(v));
  }
  return out;
}

}  // namespace viewer
