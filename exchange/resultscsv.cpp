#include "exchange/resultscsv.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "exchange/utf8.h"
#include "services/strings.h"
#include "trainer/results/resultslog.h"

namespace exchange {

namespace {

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The UTF-8 form of every CP437 byte (the suite's table, glyphs
// included), made once: the CSV of a long log converts millions of bytes.
struct Utf8Char {
  char bytes[4];
  std::uint8_t length;
};
const std::array<Utf8Char, 256>& Utf8Table() {
  static const std::array<Utf8Char, 256> table = [] {
    std::array<Utf8Char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string u = Utf8(std::string(1, static_cast<char>(b)));
      auto& e = t[static_cast<std::size_t>(b)];
      e.length = static_cast<std::uint8_t>(u.size());
      std::memcpy(e.bytes, u.data(), u.size());
    }
    return t;
  }();
  return table;
}

// What a byte asks of a text cell: quotes around it (the separator, a
// quote, a line end), or more than itself in UTF-8.
constexpr unsigned kQuoted = 1, kNotAscii = 2;
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> k{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b >= 0x7F) k[static_cast<std::size_t>(b)] |= kNotAscii;
    if (b == ';' || b == '"' || b == '\r' || b == '\n') k[static_cast<std::size_t>(b)] |= kQuoted;
  }
  return k;
}();

// One row built in place: a log line of at most a few hundred bytes never
// needs more than a fraction of the buffer.
class Row {
 public:
  void Put(char c) { *end_++ = c; }
  void Put(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // A text cell: quoted when it holds the separator, a quote or a line end.
  // A text that a spreadsheet would take for a formula (a learner may call
  // himself "=1+1") gets an apostrophe in front, so it stays text.
  void Text(std::string_view cp437) {
    const bool formula = !cp437.empty() && std::string_view("=+-@\t\r").find(cp437.front()) != std::string_view::npos;
    unsigned kinds = 0;
    for (char c : cp437) kinds |= kByteKinds[static_cast<unsigned char>(c)];
    if (kinds == 0 && !formula) return Put(cp437);
    const bool quoted = kinds & kQuoted;
    const auto& utf8 = Utf8Table();
    if (quoted) Put('"');
    if (formula) Put('\'');
    for (char c : cp437) {
      if (c == '"') Put('"');
      const Utf8Char& u = utf8[static_cast<unsigned char>(c)];
      std::memcpy(end_, u.bytes, u.length);
      end_ += u.length;
    }
    if (quoted) Put('"');
  }
  void Integer(int value) { end_ = std::to_chars(end_, end_ + 12, value).ptr; }
  // A number cell from a number field of the log; empty when the field is.
  void Number(std::string_view field) {
    if (!Trimmed(field).empty()) Integer(trainer::LogNumber(field));
  }
  std::string_view View() const { return std::string_view(buffer_, static_cast<std::size_t>(end_ - buffer_)); }

 private:
  // Each byte of a line gives at most four bytes (three of UTF-8 or a
  // doubled quote), and a line of the log has at most 114 used columns.
  char buffer_[1024];
  char* end_ = buffer_;
};

}  // namespace

std::optional<int> DateKey(std::string_view date) {
  if (date.size() != 8 && date.size() != 10) return std::nullopt;
  if (date[2] != '.' || date[5] != '.') return std::nullopt;
  std::string_view dd = date.substr(0, 2), mm = date.substr(3, 2), yy = date.substr(6);
  if (!Digits(dd) || !Digits(mm) || !Digits(yy)) return std::nullopt;
  int day = Number(dd), month = Number(mm), year = Number(yy);
  if (yy.size() == 2) year += year >= 80 ? 1900 : 2000;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return std::nullopt;
  if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

CsvResult ResultsCsv(std::string_view plainLog, const CsvFilter& filter) {
  CsvResult result;
  result.text.reserve(plainLog.size() * 3 / 5 + kCsvHeader.size());
  result.text += kCsvHeader;
  const bool dated = filter.from || filter.to;
  trainer::ForEachLogLine(plainLog, [&](std::string_view line) {
    if (line.empty()) return true;
    const trainer::LogFields f = trainer::LogFieldsOf(line);
    if (!filter.name.empty() && !services::SameName(f.name, filter.name)) return true;
    const std::optional<int> key = DateKey(f.date);
    if (dated) {
      if (!key) {
        ++result.undated;
        return true;
      }
      if ((filter.from && *key < *filter.from) || (filter.to && *key > *filter.to)) return true;
    }
    Row row;
    row.Text(f.name);
    row.Put(';');
    if (key) {
      row.Put(f.date.substr(0, 6));
      row.Integer(*key / 10000);
    } else {
      row.Text(Trimmed(f.date));
    }
    row.Put(';');
    row.Text(Trimmed(f.time));
    row.Put(';');
    row.Text(Trimmed(f.title));
    row.Put(';');
    row.Number(f.questions);
    row.Put(';');
    row.Text(Trimmed(f.duration));
    row.Put(';');
    row.Number(f.errors);
    row.Put(';');
    row.Number(f.points);
    row.Put(";;");
    row.Number(f.grade);
    row.Put("\r\n");
    result.text += row.View();
    ++result.rows;
    return true;
  });
  return result;
}

}  // namespace exchange
