#include "viewer/disppcx2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "services/files.h"

namespace viewer {

std::size_t MemorySource::ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (offset < 0 || offset >= static_cast<std::int64_t>(bytes_.size())) return 0;
  std::size_t n = std::min(count, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

namespace {

class FileSource : public PictureSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  std::int64_t Size() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  }
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
};

// The picture data after the header, read sequentially through a small
// buffer, with the run-length code undone: a byte of 193 or above repeats
// the next byte (byte - 192) times; every other byte stands for itself.
// Runs carry on across line and plane boundaries.
class RunLengthReader {
 public:
  RunLengthReader(PictureSource& source, std::int64_t start) : source_(source), next_(start) {}

  bool Next(std::uint8_t& out) {
    if (runLeft_ > 0) {
      --runLeft_;
      out = runValue_;
      ++produced_;
      return true;
    }
    std::uint8_t b;
    if (!Raw(b)) return false;
    if (b < 193) {
      out = b;
      ++produced_;
      return true;
    }
    if (!Raw(runValue_)) return false;
    runLeft_ = b - 192 - 1;
    out = runValue_;
    ++produced_;
    return true;
  }

  // Read may write this many bytes beyond count (scratch for the caller).
  static constexpr std::size_t kSlack = 16;

  // Decodes up to count bytes into out, which has room for count + kSlack
  // bytes; fewer only where the data ends.
  std::size_t Read(std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (runLeft_ > 0) {
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(runLeft_), count - done);
        std::memset(out + done, runValue_, n);
        runLeft_ -= static_cast<int>(n);
        done += n;
        continue;
      }
      if (at_ == have_ && !Refill()) break;
      // Whole codes while the buffer holds both bytes of a run.  Literal
      // bytes and runs follow each other at random in a picture, so a code
      // is taken without a branch on it: its value goes down 16 times (the
      // rest of a longer run after that) and the output moves on by its
      // length.  The buffer position is a local, as the compiler would
      // otherwise reload it after every byte stored.
      std::size_t at = at_;
      while (done < count && at + 2 <= have_) {
        // In arithmetic, not in conditions, which the compiler turns into
        // branches again.
        const unsigned b = buffer_[at], next = buffer_[at + 1];
        const unsigned run = b >= 193 ? 1u : 0u, all = 0u - run;
        const auto value = static_cast<std::uint8_t>(b ^ ((b ^ next) & all));
        const std::size_t length = 1 + ((b - 193) & all);
        at += 1 + run;
        std::memset(out + done, value, 16);
        const std::size_t fits = std::min(length, count - done);
        if (fits > 16) std::memset(out + done + 16, value, fits - 16);
        if (length > fits) {
          runLeft_ = static_cast<int>(length - fits);
          runValue_ = value;
        }
        done += fits;
      }
      at_ = at;
      if (done == count || at_ == have_) continue;
      // One byte left in the buffer: a literal, or a run whose value comes
      // with the next piece of the file.
      const std::uint8_t b = buffer_[at_++];
      if (b < 193) {
        out[done++] = b;
        continue;
      }
      if (!Raw(runValue_)) break;
      runLeft_ = b - 192;
    }
    produced_ += static_cast<std::int64_t>(done);
    return done;
  }

  std::int64_t Produced() const { return produced_; }

 private:
  bool Refill() {
    if (ended_) return false;
    have_ = source_.ReadAt(next_, buffer_, sizeof buffer_);
    next_ += static_cast<std::int64_t>(have_);
    at_ = 0;
    if (have_ < sizeof buffer_) ended_ = true;
    return have_ > 0;
  }

  bool Raw(std::uint8_t& out) {
    if (at_ == have_ && !Refill()) return false;
    out = buffer_[at_++];
    return true;
  }

  PictureSource& source_;
  std::int64_t next_;
  std::uint8_t buffer_[16384];
  std::size_t have_ = 0, at_ = 0;
  bool ended_ = false;
  int runLeft_ = 0;
  std::uint8_t runValue_ = 0;
  std::int64_t produced_ = 0;
};

// Kinds 5 and 8: each scan line holds one plane line per plane; plane p is
// bit p of the colour number.  Only the bytes covering the width are drawn,
// and of the byte with the last column only the pixels up to the width.
// A plane line is decoded whole and copied into the plane at once; only
// the last covered byte is merged under its mask.
void DrawPlanar(VgaCard& card, RunLengthReader& in, const PcxHeader& h) {
  const int planes = h.Planes(), bytesPerLine = h.BytesPerLine(), width = h.Width();
  const int lastLine = h.Ymax();
  const int coveredBytes = width <= 0 ? 0 : (width + 7) / 8;
  const int screenLines = GeometryOf(card.mode).height;
  const int shown = std::min({coveredBytes, kPlanarLineBytes, bytesPerLine});
  // Bytes without a mask; a last byte with fewer pixels is merged under one.
  const int whole = shown > 0 && width < 8 * shown ? shown - 1 : shown;
  const std::uint8_t lastMask =
      whole < shown ? static_cast<std::uint8_t>(0xFF << (8 - (width - 8 * (shown - 1)))) : std::uint8_t{0xFF};
  const std::size_t lineBytes = static_cast<std::size_t>(bytesPerLine);
  std::vector<std::uint8_t> line(lineBytes + RunLengthReader::kSlack);
  for (int y = 0; y <= lastLine; ++y)
    for (int p = 0; p < planes; ++p) {
      const std::size_t got = in.Read(line.data(), lineBytes);
      if (p <= 3 && y < screenLines && IsPlanar(card.mode) && shown > 0) {
        std::uint8_t* row = card.planes[static_cast<std::size_t>(p)].data() + y * kPlanarLineBytes;
        const int n = std::min(whole, static_cast<int>(got));
        std::memcpy(row, line.data(), static_cast<std::size_t>(n));
        if (whole < shown && static_cast<int>(got) > whole)
          row[whole] = static_cast<std::uint8_t>((row[whole] & ~lastMask) | (line[static_cast<std::size_t>(whole)] & lastMask));
      }
      if (got < lineBytes) return;
    }
}

// Kinds 4 and 6: one plane, every byte of a line written, lines alternately
// into the two banks.
void DrawCga(VgaCard& card, RunLengthReader& in, const PcxHeader& h) {
  const int bytesPerLine = h.BytesPerLine();
  std::uint8_t b;
  for (int y = 0; y <= h.Ymax(); ++y)
    for (int i = 0; i < bytesPerLine; ++i) {
      if (!in.Next(b)) return;
      WriteCga(card, y, i, b);
    }
}

// Kind 9: one byte a pixel from the start of each 320-pixel line, spread
// over the four planes as chain-4 addressing does.
void DrawLinear(VgaCard& card, RunLengthReader& in, const PcxHeader& h) {
  const int bytesPerLine = h.BytesPerLine(), lines = h.Height();
  const std::size_t lineBytes = static_cast<std::size_t>(bytesPerLine);
  std::vector<std::uint8_t> line(lineBytes + RunLengthReader::kSlack);
  const bool linear = card.mode == VideoMode::kVga320x200x256;
  for (int y = 0; y < lines; ++y) {
    const std::size_t got = in.Read(line.data(), lineBytes);
    if (linear && y < 200) {
      // 320 is a multiple of 4: pixel x of line y lies in plane x mod 4.
      const int n = std::min(static_cast<int>(got), 320);
      const std::size_t base = static_cast<std::size_t>(y * 80);
      std::uint8_t* planes[4] = {card.planes[0].data() + base, card.planes[1].data() + base,
                                 card.planes[2].data() + base, card.planes[3].data() + base};
      for (int x = 0; x < n; ++x) planes[x & 3][x >> 2] = line[static_cast<std::size_t>(x)];
    }
    if (got < lineBytes) return;
  }
}

// Kind 2: one plane into the four banks of the Hercules page.
void DrawHercules(VgaCard& card, RunLengthReader& in, const PcxHeader& h) {
  const int bytesPerLine = h.BytesPerLine();
  std::uint8_t b;
  for (int y = 0; y <= h.Ymax(); ++y)
    for (int i = 0; i < bytesPerLine; ++i) {
      if (!in.Next(b)) return;
      WriteHercules(card, y, i, b);
    }
}

}  // namespace

DrawResult DrawPicture(VgaCard& card, PictureSource& source) {
  DrawResult result;
  std::uint8_t header[kPcxHeaderBytes];
  if (source.ReadAt(0, header, sizeof header) != sizeof header) return result;
  if (header[2] != 1) return result;
  PcxHeader& h = result.header;
  std::copy(header, header + kHeaderPartBytes, h.buffer.begin());
  if (h.BitsPerPixel() == 8) {
    std::int64_t size = source.Size();
    if (size >= kEndPaletteBytes)
      source.ReadAt(size - kEndPaletteBytes, h.buffer.data() + kHeaderPartBytes, kEndPaletteBytes);
  }
  result.kind = DecideDisplayKind(h);
  result.shown = true;
  SetScreenForKind(card, result.kind);
  LoadPalette(card, h, result.kind);
  // Nothing to decode: spare the empty loops over a huge line count.
  if (h.BytesPerLine() == 0 || (h.Planes() == 0 && (result.kind == kKindEga16 || result.kind == kKindVga16)))
    return result;
  card.memoryWritten = true;
  RunLengthReader in(source, kPcxHeaderBytes);
  switch (result.kind) {
    case kKindEga16:
    case kKindVga16: DrawPlanar(card, in, h); break;
    case kKindCga4:
    case kKindCga2: DrawCga(card, in, h); break;
    case kKindVga256: DrawLinear(card, in, h); break;
    case kKindHercules: DrawHercules(card, in, h); break;
    case kKindUndecided: break;
  }
  result.decodedBytes = in.Produced();
  return result;
}

std::string PictureFileName(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".PCX" : name;
}

DrawResult DisplayPicture(VgaCard& card, const std::string& name) {
  std::string fileName = PictureFileName(name);
  if (fileName.find('/') != std::string::npos) return {};
  auto path = services::FindFile(fileName);
  if (!path) return {};
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  FileSource source(fd);
  return DrawPicture(card, source);
}

}  // namespace viewer
