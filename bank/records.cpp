/*
 * Reads, writes and prepares the fixed-length records of the question and help files. Reading goes
 * from an open descriptor through a positioned read to a byte string, which is then cut into text
 * fields; writing fits each field to its width and joins them again. The free functions open and
 * close the file for each call, while HeldBank keeps its descriptors and shares the same helpers
 * for finding a record. Read failures are thrown as FileError, but appending reports them by its
 * result and the error code. Numbers are made from the text fields only when a question is
 * prepared.
 */
#include "bank/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "bank/numbers.h"
#include "services/errors.h"
#include "services/files.h"

namespace bank {

namespace {


// The bytes at [offset, offset + width) of a record, blank-filled where the
// record is short.
std::string FieldAt(std::string_view bytes, std::size_t offset, int width) {
  std::string field(static_cast<std::size_t>(width), ' ');
  // An offset at or past the end leaves the field all blank; the test also keeps the subtraction
  // below from wrapping and substr from throwing.
  if (offset < bytes.size()) {
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(width), bytes.size() - offset);
    field.replace(0, n, bytes.substr(offset, n));
  }
  return field;
}

// Measured on the descriptor, not the name, so length and bytes belong to the same file even if
// the name is given to another one meanwhile.
std::int64_t LengthOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throw services::FileError{services::CodeFromErrno(errno)};
  return st.st_size;
}

// Up to size bytes from offset (fewer at the end of the file).
std::string ReadAt(int fd, std::int64_t offset, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    // pread takes its own offset and leaves the descriptor's position alone, so calls sharing a
    // held descriptor need no seek. It may deliver less than asked, hence the loop.
    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw services::FileError{services::CodeFromErrno(errno)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cut to what was read, so that the missing part reaches FieldAt as a short input and becomes
  // blanks instead of NUL characters.
  bytes.resize(got);
  return bytes;
}

// A descriptor of an existing file for reading, or -1 when it is missing
// (or when needed is set, the file error).
int OpenExisting(std::string_view file, bool needed) {
  auto path = services::FindFile(file);
  if (!path) {
    if (needed) throw services::FileError{services::kFileNotFound};
    return -1;
  }
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  // Without needed, a failed open also gives -1, just like a missing file; a caller that must tell
  // them apart has to look for the file itself, as HeldBank::Take does.
  if (fd < 0 && needed) throw services::FileError{services::CodeFromErrno(errno)};
  return fd;
}

// An open descriptor of an existing file, closed with the value.
struct OpenForReading {
  int fd = -1;
  // Opening with needed set throws on failure, so a constructed value holds a valid descriptor and
  // the destructor can close it without a test.
  explicit OpenForReading(std::string_view file) : fd(OpenExisting(file, true)) {}
  ~OpenForReading() { ::close(fd); }
  OpenForReading(const OpenForReading&) = delete;
  OpenForReading& operator=(const OpenForReading&) = delete;
};

// The count is taken afresh for each read. Question 3 starts at byte 2 x 1439 = 2878 and needs a
// file of at least 4317 bytes.
QuestionRecord QuestionAt(int fd, int n) {
  int count = RecordCount(LengthOf(fd), kQuestionRecordSize);
  if (n < 1 || n > count) throw services::FileError{services::kBadRecordNumber};
  return QuestionFromBytes(ReadAt(fd, std::int64_t{n - 1} * kQuestionRecordSize, kQuestionRecordSize));
}

// Only the lower limit is checked: past the end ReadAt returns nothing and the record comes out
// blank. In a file of 1000 bytes, record 2 starts at 975 and gets 25 stored bytes.
HelpRecord HelpAt(int fd, int n) {
  if (n < 1) throw services::FileError{services::kBadRecordNumber};
  return HelpFromBytes(ReadAt(fd, std::int64_t{n - 1} * kHelpRecordSize, kHelpRecordSize));
}

bool AppendRecord(std::string_view file, std::string_view bytes, int recordSize) {
  services::SetErrorCode(0);
  std::string path = services::PathForWriting(file);
  int fd = services::OpenDataFile(path, O_RDWR | O_CREAT);
  if (fd < 0) {
    services::SetErrorCode(services::CodeFromErrno(errno));
    return false;
  }
  bool ok = false;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    // The division rounds down to a record boundary: 4417 bytes of question records give 3 x 1439
    // = 4317, so the new one becomes record 4.
    off_t at = static_cast<off_t>(st.st_size / recordSize) * recordSize;
    // A trailing partial record is replaced, not continued.
    ok = ::ftruncate(fd, at) == 0 && ::lseek(fd, at, SEEK_SET) == at && services::WriteAll(fd, bytes);
  }
  // errno is read before close, which could overwrite it. A failing close counts only if all went
  // well so far, so the first error is the one reported.
  if (!ok) services::SetErrorCode(services::CodeFromErrno(errno));
  if (::close(fd) != 0 && ok) {
    services::SetErrorCode(services::CodeFromErrno(errno));
    ok = false;
  }
  return ok;
}

}  // namespace

std::string FitField(std::string_view text, int width) {
  std::string field(text.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

QuestionRecord BlankQuestion() { return QuestionFromBytes({}); }
HelpRecord BlankHelp() { return HelpFromBytes({}); }

QuestionRecord QuestionFromBytes(std::string_view bytes) {
  QuestionRecord r;
  for (int k = 0; k < kTextLineCount; ++k)
    r.textLines[k] = FieldAt(bytes, static_cast<std::size_t>(k * kTextLineWidth), kTextLineWidth);
  std::size_t at = kParameterOffset;
  // The order must match kParameterWidths, here and in QuestionBytes. The running offset goes
  // 1404, 1406, 1408, 1410, 1437 and ends at the record size, 1439.
  std::string* params[5] = {&r.questionLines, &r.answerLength, &r.highestChoice, &r.solution, &r.points};
  for (int p = 0; p < 5; ++p) {
    *params[p] = FieldAt(bytes, at, kParameterWidths[p]);
    at += static_cast<std::size_t>(kParameterWidths[p]);
  }
  return r;
}

HelpRecord HelpFromBytes(std::string_view bytes) {
  HelpRecord r;
  for (int k = 0; k < kHelpLineCount; ++k)
    r.helpLines[k] = FieldAt(bytes, static_cast<std::size_t>(k * kHelpLineWidth), kHelpLineWidth);
  return r;
}

std::string QuestionBytes(const QuestionRecord& record) {
  std::string bytes;
  bytes.reserve(kQuestionRecordSize);
  for (const std::string& line : record.textLines) bytes += FitField(line, kTextLineWidth);
  const std::string* params[5] = {&record.questionLines, &record.answerLength, &record.highestChoice,
                                  &record.solution, &record.points};
  for (int p = 0; p < 5; ++p) bytes += FitField(*params[p], kParameterWidths[p]);
  return bytes;
}

std::string HelpBytes(const HelpRecord& record) {
  std::string bytes;
  bytes.reserve(kHelpRecordSize);
  for (const std::string& line : record.helpLines) bytes += FitField(line, kHelpLineWidth);
  return bytes;
}

std::string QuestionFileContent(const std::vector<QuestionRecord>& records) {
  std::string content;
  content.reserve(records.size() * kQuestionRecordSize);
  for (const auto& r : records) content += QuestionBytes(r);
  return content;
}

std::string HelpFileContent(const std::vector<HelpRecord>& records) {
  std::string content;
  content.reserve(records.size() * kHelpRecordSize);
  for (const auto& r : records) content += HelpBytes(r);
  return content;
}

std::int16_t RecordCount(std::int64_t fileLength, int recordSize) {
  // Also guards the division against a record size of zero.
  if (fileLength <= 0 || recordSize <= 0) return 0;
  std::int64_t n = fileLength / recordSize;
  return static_cast<std::int16_t>(n > 32767 ? 32767 : n);
}

std::int16_t QuestionCountOf(std::string_view file) {
  std::int32_t size = services::FileSizeByName(file);
  // A negative size stands for a file that could not be measured and counts as no questions, so
  // this function does not tell it from an empty file.
  return size < 0 ? 0 : RecordCount(size, kQuestionRecordSize);
}

std::int16_t QuestionCount() { return QuestionCountOf(kQuestionFile); }

QuestionRecord ReadQuestion(std::string_view file, int n) {
  OpenForReading in(file);
  return QuestionAt(in.fd, n);
}

QuestionRecord ReadQuestion(int n) { return ReadQuestion(kQuestionFile, n); }

HelpRecord ReadHelp(std::string_view file, int n) {
  OpenForReading in(file);
  return HelpAt(in.fd, n);
}

HelpRecord ReadHelp(int n) { return ReadHelp(kHelpFile, n); }

// Both files are taken without needed, so one that is missing or cannot be opened does not stop
// the construction; the error comes when that file is read.
HeldBank::HeldBank() {
  Take(questions_, kQuestionFile, false);
  Take(help_, kHelpFile, false);
}

HeldBank::~HeldBank() {
  for (const File* f : {&questions_, &help_})
    if (f->fd >= 0) ::close(f->fd);
}

// A file that was missing when the bank was taken stays missing; one that
// could not be opened then (no handle free) is opened when it is read.
int HeldBank::Take(File& f, const char* name, bool needed) const {
  if (f.fd >= 0) return f.fd;
  if (f.missing) {
    if (needed) throw services::FileError{services::kFileNotFound};
    return -1;
  }
  // Noted before opening, because the -1 from OpenExisting does not say why it failed. Once set,
  // the mark stays, even if the file appears later.
  if (!services::FindFile(name)) f.missing = true;
  f.fd = OpenExisting(name, needed);
  return f.fd;
}

std::int16_t HeldBank::QuestionCount() const {
  return RecordCount(LengthOf(Take(questions_, kQuestionFile, true)), kQuestionRecordSize);
}

QuestionRecord HeldBank::ReadQuestion(int n) const { return QuestionAt(Take(questions_, kQuestionFile, true), n); }

// Also true when the file exists but could not be opened; ReadHelp then tries again and throws the
// code if that fails.
bool HeldBank::HasHelp() const {
  Take(help_, kHelpFile, false);
  return !help_.missing;
}

HelpRecord HeldBank::ReadHelp(int n) const { return HelpAt(Take(help_, kHelpFile, true), n); }

bool AppendQuestion(std::string_view file, const QuestionRecord& record) {
  return AppendRecord(file, QuestionBytes(record), kQuestionRecordSize);
}

bool AppendHelp(std::string_view file, const HelpRecord& record) {
  return AppendRecord(file, HelpBytes(record), kHelpRecordSize);
}

bool WriteQuestionFile(std::string_view file, const std::vector<QuestionRecord>& records) {
  return services::ReplaceFile(file, QuestionFileContent(records));
}

bool WriteHelpFile(std::string_view file, const std::vector<HelpRecord>& records) {
  return services::ReplaceFile(file, HelpFileContent(records));
}

PreparedQuestion PrepareQuestion(const QuestionRecord& record) {
  PreparedQuestion q;
  // Kept as a real number, unlike parameters 2 and 3: ".5" here is 0.5 and not zero, while ".5" as
  // highestChoice rounds to 0 and makes the question unusable.
  q.questionLines = NumericValue(record.questionLines);
  q.answerLength = IntegerValue(record.answerLength);
  q.highestChoice = IntegerValue(record.highestChoice);
  SeparatorResult s = NormaliseSolution(record.solution);
  q.solution = std::move(s.text);
  q.decimalSeparator = s.separatorFound;
  q.points = QuestionPoints(record.points);
  // Judged on parameter 2 as stored, before the separator rule sets it.
  q.usable = !q.solution.empty() && q.questionLines != 0 && q.answerLength != 0 && q.highestChoice != 0;
  // A solution "12,5" is prepared as "12.5", so the length becomes 4 whatever was stored. With a
  // stored length of 0 the question still stays unusable.
  if (q.decimalSeparator) {
    std::size_t len = q.solution.size();
    q.answerLength = static_cast<std::int16_t>(len > 32767 ? 32767 : len);
  }
  return q;
}

}  // namespace bank
