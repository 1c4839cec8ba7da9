#include "exchange/resultscsv.h"

#include "exchange/utf8.h"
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

// A text cell: quoted when it holds the separator, a quote or a line end.
void AppendText(std::string& out, std::string_view cp437) {
  std::string utf8 = Utf8(cp437);
  if (utf8.find_first_of(";\"\r\n") == std::string::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A number cell from a number field of the log; empty when the field is.
void AppendNumber(std::string& out, std::string_view field) {
  if (Trimmed(field).empty()) return;
  out += std::to_string(trainer::LogNumber(field));
}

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
    if (!filter.name.empty() && f.name != filter.name) return true;
    const std::optional<int> key = DateKey(f.date);
    if (dated) {
      if (!key) {
        ++result.undated;
        return true;
      }
      if ((filter.from && *key < *filter.from) || (filter.to && *key > *filter.to)) return true;
    }
    std::string& out = result.text;
    AppendText(out, f.name);
    out += ';';
    if (key) {
      out.append(f.date.substr(0, 6));
      out += std::to_string(*key / 10000);
    } else {
      AppendText(out, Trimmed(f.date));
    }
    out += ';';
    AppendText(out, Trimmed(f.time));
    out += ';';
    AppendText(out, Trimmed(f.title));
    out += ';';
    AppendNumber(out, f.questions);
    out += ';';
    AppendText(out, Trimmed(f.duration));
    out += ';';
    AppendNumber(out, f.errors);
    out += ';';
    AppendNumber(out, f.points);
    out += ";;";
    AppendNumber(out, f.grade);
    out += "\r\n";
    ++result.rows;
    return true;
  });
  return result;
}

}  // namespace exchange
