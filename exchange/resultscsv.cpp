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

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The number of n digits at p; -1 when one of them is no digit.
int DigitsValue(const char* p, std::size_t n) {
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsDigit(p[i])) return -1;
    v = v * 10 + (p[i] - '0');
  }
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

// A first character by which a spreadsheet takes a cell for a formula.
bool FormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// A row of the general rules, built in place at out.
class Row {
 public:
  explicit Row(char* out) : end_(out) {}
  void Put(char c) { *end_++ = c; }
  void Put(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // A text cell: quoted when it holds the separator, a quote or a line end.
  // A text that a spreadsheet would take for a formula (a learner may call
  // himself "=1+1") gets an apostrophe in front, so it stays text.
  void Text(std::string_view cp437) {
    const bool formula = !cp437.empty() && FormulaStart(cp437.front());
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
  // A number cell from a number field of the log; empty when the field is.
  void Number(std::string_view field) {
    if (!Trimmed(field).empty()) end_ = std::to_chars(end_, end_ + 12, trainer::LogNumber(field)).ptr;
  }
  char* End() const { return end_; }

 private:
  char* end_;
};

// True when the first n (at least 16) bytes of a line are all printable
// ASCII other than the separator and the quote, so that every cell taken
// from them is copied as it stands.  Sixteen bytes at a time.
bool PlainBytes(const char* p, std::size_t n) {
  using Bytes = signed char __attribute__((vector_size(16)));
  auto unplain = [](const char* at) {
    Bytes v;
    std::memcpy(&v, at, sizeof v);
    // Bytes from 0x80 on are negative: below the blank too.
    return (v < ' ') | (v == 0x7F) | (v == ';') | (v == '"');
  };
  Bytes bad = unplain(p + n - 16);  // the last bytes, overlapping
  for (std::size_t at = 0; at + 16 <= n; at += 16) bad |= unplain(p + at);
  std::uint64_t halves[2];
  std::memcpy(halves, &bad, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// The row of a line as the trainer writes it (113 or 114 columns, the
// fields at their columns) whose bytes are all plain (PlainBytes): copied
// field by field in sixteen-byte moves, as the general rules would give
// it.  A long log is nearly all such lines.  Returns the end of the row
// written to out (room for 128 bytes), or nullptr when a cell needs the
// general rules.
class PlainRow {
 public:
  PlainRow(const char* line, char* out) : line_(line), out_(out) {}

  // A text cell of n <= 11 columns at column from (counted from 0, at most
  // 97, so that sixteen bytes can be read), blanks cut as Trimmed cuts them.
  bool Text(std::size_t from, std::size_t n, bool trimLeft) {
    const char* p = line_ + from;
    const char* end = p + n;
    if (trimLeft)
      while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    if (p < end && FormulaStart(*p)) return false;
    std::memcpy(out_, p, 16);
    out_ += end - p;
    return true;
  }
  // A number field of blanks around at most four digits, copied without
  // its leading zeros; anything else needs the rule of the log.
  bool Number(std::size_t from, std::size_t n) {
    const char* p = line_ + from;
    const char* end = p + n;
    while (p < end && *p == ' ') ++p;
    const char* digits = p;
    while (p < end && IsDigit(*p)) ++p;
    const char* last = p;
    while (p < end && *p == ' ') ++p;
    if (p != end) return false;
    while (last - digits > 1 && *digits == '0') ++digits;
    while (digits < last) *out_++ = *digits++;
    return true;
  }
  // The date of the line, known to be valid: dd.mm. and the year with its
  // century.
  void Date(bool nineteenth) {
    std::memcpy(out_, line_ + 14, 6);
    out_[6] = nineteenth ? '1' : '2';
    out_[7] = nineteenth ? '9' : '0';
    out_[8] = line_[20];
    out_[9] = line_[21];
    out_ += 10;
  }
  void Put(char c) { *out_++ = c; }
  char* End() const { return out_; }

 private:
  const char* line_;
  char* out_;
};

char* AppendPlainRow(std::string_view line, std::size_t nameLength, int dateKey, char* out) {
  PlainRow row(line.data(), out);
  if (!row.Text(0, nameLength, false)) return nullptr;
  row.Put(';');
  row.Date(dateKey < 20000000);
  row.Put(';');
  if (!row.Text(28, 5, true)) return nullptr;
  row.Put(';');
  if (!row.Text(42, 11, true)) return nullptr;
  row.Put(';');
  if (!row.Number(57, 3)) return nullptr;
  row.Put(';');
  if (!row.Text(70, 8, true)) return nullptr;
  row.Put(';');
  if (!row.Number(85, 3)) return nullptr;
  row.Put(';');
  if (!row.Number(99, 4)) return nullptr;
  row.Put(';');
  row.Put(';');
  if (!row.Number(112, std::min<std::size_t>(2, line.size() - 112))) return nullptr;
  row.Put('\r');
  row.Put('\n');
  return row.End();
}

// The DateKey of a date, 0 when it is none.
int DateKeyOrZero(std::string_view date) {
  if (date.size() != 8 && date.size() != 10) return 0;
  if (date[2] != '.' || date[5] != '.') return 0;
  const int day = DigitsValue(date.data(), 2), month = DigitsValue(date.data() + 3, 2);
  int year = DigitsValue(date.data() + 6, date.size() - 6);
  if (day < 0 || month < 0 || year < 0) return 0;
  if (date.size() == 8) year += year >= 80 ? 1900 : 2000;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return 0;
  if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 0;
  return year * 10000 + month * 100 + day;
}

}  // namespace

std::optional<int> DateKey(std::string_view date) {
  if (const int key = DateKeyOrZero(date)) return key;
  return std::nullopt;
}

CsvRows::CsvRows(CsvFilter filter, std::size_t room) : filter_(std::move(filter)) { buffer_.resize(room); }

int CsvRows::DateKeyOf(std::string_view date) {
  // The lines of a log come in runs of one date: the last one is kept.
  if (date.size() != 8) return DateKeyOrZero(date);
  std::uint64_t bytes;
  std::memcpy(&bytes, date.data(), 8);
  if (bytes != lastDate_) {
    lastDate_ = bytes;
    lastKey_ = DateKeyOrZero(date);
  }
  return lastKey_;
}

void CsvRows::Add(std::string_view line) {
  if (line.empty()) return;
  // A line that reaches the grade has its fields at their columns.
  const bool full = line.size() >= 113;
  const std::string_view name = trainer::LogLineName(line);
  if (!filter_.name.empty() && !services::SameName(name, filter_.name)) return;
  const int key = DateKeyOf(full ? line.substr(14, 8) : trainer::LogFieldsOf(line).date);
  if (filter_.from || filter_.to) {
    if (key == 0) {
      ++undated_;
      return;
    }
    if ((filter_.from && key < *filter_.from) || (filter_.to && key > *filter_.to)) return;
  }
  // Room for the longest row: each of the at most 60 bytes of the fields
  // gives at most four (three of UTF-8 or a doubled quote).
  constexpr std::size_t kRoom = 512;
  if (buffer_.size() - used_ < kRoom) buffer_.resize(std::max(2 * buffer_.size(), used_ + kRoom));
  char* out = buffer_.data() + used_;
  char* end = full && key != 0 && PlainBytes(line.data(), std::min<std::size_t>(line.size(), 114))
                  ? AppendPlainRow(line, name.size(), key, out)
                  : nullptr;
  if (!end) {
    const trainer::LogFields f = trainer::LogFieldsOf(line);
    Row row(out);
    row.Text(f.name);
    row.Put(';');
    if (key != 0) {
      // A valid date of the log has two digits of year: the century goes
      // between.
      row.Put(f.date.substr(0, 6));
      row.Put(key < 20000000 ? "19" : "20");
      row.Put(f.date.substr(6));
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
    end = row.End();
  }
  used_ = static_cast<std::size_t>(end - buffer_.data());
  ++rows_;
}

CsvResult ResultsCsv(std::string_view plainLog, const CsvFilter& filter) {
  // A row takes about half the bytes of its line.
  CsvRows rows(filter, plainLog.size() * 3 / 5);
  trainer::ForEachLogLine(plainLog, [&](std::string_view line) {
    rows.Add(line);
    return true;
  });
  CsvResult result;
  result.rows = rows.Rows();
  result.undated = rows.Undated();
  result.text.reserve(kCsvHeader.size() + rows.Text().size());
  result.text += kCsvHeader;
  result.text += rows.Text();
  return result;
}

}  // namespace exchange
