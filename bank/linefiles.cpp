/*
 * Reads the small files around the question bank and makes the lines and records of some of them.
 * For most files a Read function fetches the content and hands it to a Parse function, which
 * splits it into items and has each turned into an entry. Keyword records are the exception: they
 * have a fixed size, so a single one is read directly from its place in the file. The Read
 * functions report a file they cannot read by throwing services::FileError, while the functions
 * that make lines or records return nothing when a value does not fit its columns.
 */
#include "bank/linefiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bank/numbers.h"
#include "bank/records.h"
#include "bank/textitem.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/fastfile.h"

namespace bank {

namespace {

// The content of a line file, or FileError when it is missing or unreadable.
std::string Content(std::string_view file) {
  auto content = services::ReadWholeFile(file);
  if (!content) throw services::FileError{services::LastErrorCode()};
  return *content;
}

// Columns from..to (from 1) of a text, as far as the text reaches.
std::string Columns(std::string_view text, std::size_t from, std::size_t to) {
  // Guards substr, which throws when its start lies beyond the end of the text. Short lines thus
  // give empty fields.
  if (text.size() < from) return {};
  return std::string(text.substr(from - 1, to - from + 1));
}

// A decimal number left-aligned and blank-filled to width.
std::string LeftAligned(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  // The width is a minimum: 12 in width 4 becomes "12  ", but a longer number is never cut.
  // Callers check the range first so that columns do not shift.
  digits.resize(std::max(width, digits.size()), ' ');
  return digits;
}

}  // namespace

// ---------------------------------------------------------------- THEMEN.DAX

TopicEntry TopicFromItem(std::string_view item) {
  // The last question stands before the first. In "20  1    Title" columns 1-4 hold "20  ",
  // columns 5-8 hold "1   ", column 9 is skipped and the title starts in column 10. The texts are
  // kept beside the numbers made from them.
  TopicEntry t;
  t.lastText = Columns(item, 1, 4);
  t.firstText = Columns(item, 5, 8);
  t.topicTitle = Columns(item, 10, 36);
  t.lastQuestion = IntegerValue(t.lastText);
  t.firstQuestion = IntegerValue(t.firstText);
  return t;
}

std::vector<TopicEntry> ParseTopics(std::string_view content) {
  std::vector<TopicEntry> topics;
  for (const std::string& item : FirstItemOfEachLine(content, kMaxTopics)) topics.push_back(TopicFromItem(item));
  return topics;
}

std::vector<TopicEntry> ReadTopics(std::string_view file) { return ParseTopics(Content(file)); }

int TopicLineCount(std::string_view content) {
  return static_cast<int>(FirstItemOfEachLine(content).size());
}

// A 0 in either number fails. The limit itself is allowed: 100 passes in a bank of 100 questions.
bool TopicWithinBank(const TopicEntry& topic, int questionCount) {
  return topic.lastQuestion != 0 && topic.firstQuestion != 0 && topic.lastQuestion <= questionCount &&
         topic.firstQuestion <= questionCount;
}

std::optional<std::string> TopicLine(int lastQuestion, int firstQuestion, std::string_view title) {
  // A number above 9999 would need a fifth column and push the title out of its place.
  if (lastQuestion < 0 || lastQuestion > 9999 || firstQuestion < 0 || firstQuestion > 9999) return std::nullopt;
  std::string cut(title.substr(0, kTopicTitleWidth));
  // The second number is filled to 5, not 4, which leaves column 9 blank and puts the title in
  // column 10, where TopicFromItem looks for it.
  std::string line = LeftAligned(lastQuestion, 4) + LeftAligned(firstQuestion, 5) + cut;
  bool comma = cut.find(',') != std::string::npos;
  bool quote = cut.find('"') != std::string::npos;
  bool lineEnd = cut.find_first_of("\r\n\x1a") != std::string::npos;
  // A line end or Ctrl-Z in the title would end the line or the file early. A comma needs quotes
  // around the line, and these cannot enclose a title that holds a quote itself.
  if (lineEnd || (comma && quote)) return std::nullopt;
  // A line read as a TextItem keeps its columns only when nothing before
  // the title is dropped or ends it.
  if (comma) line = "\"" + line + "\"";
  return line;
}

std::optional<std::string> TopicFileContent(const std::vector<TopicEntry>& topics) {
  std::string content;
  for (const TopicEntry& t : topics) {
    auto line = TopicLine(t.lastQuestion, t.firstQuestion, t.topicTitle);
    // One topic that cannot be written gives up the whole content, so the caller never gets a
    // table with a topic left out.
    if (!line) return std::nullopt;
    content += *line + "\r\n";
  }
  return content;
}

// -------------------------------------------------- ANZFRAGN.DAX, THMFRAG.DAX

SizeEntry SizeFromItem(std::string_view item) {
  SizeEntry s;
  s.menuText = std::string(item);
  // The number is taken from the first two columns only, with blanks removed, so " 5 xyz" is read
  // as 5. The whole item is kept as the menu text.
  s.questions = IntegerValue(services::RemoveBlanks(item.substr(0, 2)));
  return s;
}

std::vector<SizeEntry> ParseSizes(std::string_view content) {
  std::vector<SizeEntry> sizes;
  for (const std::string& item : TextItems(content, kMaxSizeEntries)) sizes.push_back(SizeFromItem(item));
  return sizes;
}

std::vector<SizeEntry> ReadSizes(std::string_view file) { return ParseSizes(Content(file)); }

// ------------------------------------------------------------------ VERZ.DAX

std::vector<std::string> ParseKeywordIndex(std::string_view content) {
  std::vector<std::string> keywords = toolkit::SplitBlockLines(content);
  // Long keywords are cut but short ones are not filled; PaddedKeyword does that where the full
  // width is needed.
  for (std::string& k : keywords)
    if (k.size() > static_cast<std::size_t>(kKeywordWidth)) k.resize(kKeywordWidth);
  return keywords;
}

std::vector<std::string> ReadKeywordIndex(std::string_view file) {
  int n = toolkit::FastFileLoad(file);
  // Checked before n is used as the size of the vector. The two toolkit calls belong together in
  // this order: the second names no file and takes the lines of the one just loaded.
  if (services::LastError()) throw services::FileError{services::LastErrorCode()};
  std::vector<std::string> keywords(static_cast<std::size_t>(n));
  toolkit::FastFileLines(keywords);
  if (services::LastError()) throw services::FileError{services::LastErrorCode()};
  for (std::string& k : keywords)
    if (k.size() > static_cast<std::size_t>(kKeywordWidth)) k.resize(kKeywordWidth);
  return keywords;
}

std::string PaddedKeyword(std::string_view keyword) { return FitField(keyword, kKeywordWidth); }

// --------------------------------------------------------------- STICHWT.DAX

KeywordRecord KeywordFromBytes(std::string_view bytes) {
  std::string record(bytes.substr(0, kKeywordRecordSize));
  // A short record is filled with blanks, so it is read with the same column positions as a full
  // one.
  record.resize(kKeywordRecordSize, ' ');
  KeywordRecord k;
  k.keywordCount = IntegerValue(std::string_view(record).substr(0, 4));
  // The stored count may be negative or too large; only the numbers read are limited, while
  // keywordCount keeps the value as stored.
  int used = std::min<int>(std::max<int>(k.keywordCount, 0), kMaxKeywordQuestions);
  // Number i stands in the 4 bytes from 4 + 4 * i, after the count: the third one starts at byte
  // 12.
  for (int i = 0; i < used; ++i)
    k.keywordQuestions.push_back(IntegerValue(std::string_view(record).substr(4 + 4 * i, 4)));
  return k;
}

int KeywordRecordCount(std::int64_t fileLength) {
  if (fileLength <= 0) return 0;
  std::int64_t whole = fileLength / kKeywordRecordSize;
  std::int64_t rest = fileLength % kKeywordRecordSize;
  // Nearest whole number, an exact half to the even neighbour.
  if (2 * rest > kKeywordRecordSize || (2 * rest == kKeywordRecordSize && whole % 2 == 1)) ++whole;
  // The cap keeps the value within the range of int for a file of any length.
  return static_cast<int>(std::min<std::int64_t>(whole, 1 << 30));
}

KeywordRecord ReadKeywordRecord(int k, std::string_view file) {
  auto path = services::FindFile(file);
  if (!path) throw services::FileError{services::kFileNotFound};
  // Records count from 1. The file is looked for first, so a missing file throws even for such a
  // k.
  if (k < 1) return KeywordRecord{};
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw services::FileError{services::CodeFromErrno(errno)};
  std::string bytes(kKeywordRecordSize, '\0');
  std::size_t got = 0;
  // The cast comes before the multiplication, so a large k is not multiplied in int, where it
  // could overflow.
  off_t at = static_cast<off_t>(k - 1) * kKeywordRecordSize;
  // pread may deliver fewer bytes than asked for, so it is repeated from where it stopped, until
  // the record is full or the file ends.
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      int err = errno;
      ::close(fd);
      throw services::FileError{services::CodeFromErrno(err)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got == 0) return KeywordRecord{};  // beyond the end: no numbers
  // Drops the zero bytes that were not read, so that KeywordFromBytes fills the rest with blanks
  // instead.
  bytes.resize(got);
  return KeywordFromBytes(bytes);
}

// The questions 7 and 12 become "2   7   12  ", blank-filled to the record size. Too many
// questions or a number outside 0..9999 gives no record rather than a cut one.
std::optional<std::string> KeywordRecordBytes(const std::vector<int>& questions) {
  if (questions.size() > static_cast<std::size_t>(kMaxKeywordQuestions)) return std::nullopt;
  std::string bytes = LeftAligned(static_cast<int>(questions.size()), 4);
  for (int q : questions) {
    if (q < 0 || q > 9999) return std::nullopt;
    bytes += LeftAligned(q, 4);
  }
  bytes.resize(kKeywordRecordSize, ' ');
  return bytes;
}

// ---------------------------------------------------------------- GRAFIK.DAX

bool IsBareFileName(std::string_view name) {
  // Only a plain name passes: separators of both kinds and the drive colon are refused, as are the
  // two directory names.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

PictureEntry PictureFromItem(std::string_view item) {
  PictureEntry p;
  p.menuText = std::string(item.substr(0, kPictureNameWidth));
  p.pictureName = services::RemoveBlanks(p.menuText);
  // Checked after the blanks are removed, on the name as it will be used. A refused name becomes
  // empty, while the menu text stays.
  if (!IsBareFileName(p.pictureName)) p.pictureName.clear();
  return p;
}

std::vector<PictureEntry> ParsePictures(std::string_view content) {
  std::vector<PictureEntry> pictures;
  for (const std::string& item : TextItems(content, kMaxPictures)) pictures.push_back(PictureFromItem(item));
  return pictures;
}

std::vector<PictureEntry> ReadPictures(std::string_view file) { return ParsePictures(Content(file)); }

// --------------------------------------------------------------- KLAUSUR.NUR

std::vector<std::int16_t> ParseExamList(std::string_view content) {
  std::string_view text = BeforeEndOfFile(content);
  std::vector<std::int16_t> numbers;
  std::size_t pos = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; };
  // Numbers beyond kMaxExamQuestions are ignored. A run of separators counts as one, so "3, 5"
  // followed by a line "7" gives 3, 5 and 7.
  while (pos < text.size() && numbers.size() < static_cast<std::size_t>(kMaxExamQuestions)) {
    while (pos < text.size() && separator(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !separator(text[end])) ++end;
    // Nothing is left between pos and end when the text closes with separators; that must not add
    // a number.
    if (end > pos) numbers.push_back(IntegerValue(text.substr(pos, end - pos)));
    pos = end;
  }
  return numbers;
}

std::vector<std::int16_t> ReadExamList(std::string_view file) {
  // Looked for before locking, so that a missing file is reported as kFileNotFound and not as a
  // failed lock.
  if (!services::FindFile(file)) throw services::FileError{services::kFileNotFound};
  services::FileLock lock(file, services::FileLock::kShared, false);
  // A lock may fail without an error code being set; the exception then still carries one that is
  // not 0.
  if (!lock.Held()) throw services::FileError{services::LastErrorCode() ? services::LastErrorCode()
                                                                         : services::kFileNotFound};
  std::string content;
  // Read through the descriptor of the lock, from the start of the file, while the shared lock is
  // held.
  if (::lseek(lock.Fd(), 0, SEEK_SET) < 0 || !services::ReadAll(lock.Fd(), content))
    throw services::FileError{services::CodeFromErrno(errno)};
  return ParseExamList(content);
}

// ParseExamList takes the blank and the line end as separators, so such lines can simply follow
// one another.
std::string ExamLine(int n) { return services::NumberText(n) + " \r\n"; }

}  // namespace bank
