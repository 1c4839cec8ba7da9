/*
 * Checks the text helpers of the services against fixed expected strings: number pictures, blanks
 * and capitals, clock times, number texts, German error and signal texts, counts and the CP437
 * conversion. The tests are independent of each other and need no files, since each passes
 * literals in and compares what comes back. Expected texts with umlauts are written either with
 * the _cp suffix, which yields CP437 bytes, or as UTF-8 after the result has gone through
 * Cp437ToUtf8. Comparing the two encodings directly would fail for any text beyond ASCII.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "services/cp437.h"
#include "services/errors.h"
#include "services/strings.h"

namespace {

using namespace services;

// A number too large for its picture keeps the picture's width: % takes the first place and the
// leading digits are lost, so " 123" in "##" gives "%3". Rounding comes first and can cause this,
// as 99.999 becomes 100.00 and then "%0.00". Halves round up, 12.5 to 13 and 9.995 to 10.00.
TEST(FormatNumber, Pictures) {
  struct Case {
    const char* number;
    const char* picture;
    const char* expected;
  } cases[] = {
      {" 3.14159", "###.##", "  3.14"},  {"-2.5", "###.##", " -2.50"},    {" 1234.5", "#,###.##", "1,234.50"},
      {" 99.999", "##.##", "%0.00"},     {" 42.857", "###.##", " 42.86"},  {" 57.1428", "###.##", " 57.14"},
      {" 0", "###.##", "  0.00"},        {" .5", "##.#", " 0.5"},          {" 100", "###.##", "100.00"},
      {" 1000", "###.##", "%00.00"},     {" 12", "+###", " +12"},          {"-12", "+###", " -12"},
      {" 12.5", "**###", "***13"},       {" 12.5", "$$##.#", " $12.5"},    {" 7", "**$##", "***$7"},
      {" 1234567", "#,###,###", "1,234,567"}, {" 1.5E+03", "#####", " 1500"}, {" 1.5E-02", "#.###", "0.015"},
      {" 9.995", "##.##", "10.00"},      {" 0.004", ".##", ".00"},         {" 123", "##", "%3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.number, c.picture), c.expected) << c.number << " " << c.picture;
}

TEST(Strings, BlanksWordsAndTrim) {
  EXPECT_EQ(RemoveBlanks("a b \"c d\" e"), "ab\"c d\"e");
  // Only the first letter of each word changes; the umlaut inside the second word must pass
  // through as a single CP437 byte.
  EXPECT_EQ(CapitaliseWords("hans müller"_cp), "Hans Müller"_cp);
  // An umlaut at the start of a word stays small.
  EXPECT_EQ(CapitaliseWords("ärger"_cp), "ärger"_cp);
  EXPECT_EQ(RemoveBlanks(CapitaliseWords("hans müller"_cp)), "HansMüller"_cp);
  // The explicit length 6 keeps the two NUL bytes in the string; without it the constructor would
  // stop at the first one and only blanks would be tested.
  EXPECT_EQ(TrimRight(std::string("ab  \0\0", 6)), "ab");
  // An empty text gives -1, which no byte value can be mistaken for.
  EXPECT_EQ(FirstCode(""), -1);
  EXPECT_EQ(FirstCode("A"), 65);
}

TEST(Strings, Times) {
  EXPECT_EQ(SecondsToTime(3725), "01:02:05");
  // The sign is dropped: 3725 is 1 * 3600 + 2 * 60 + 5, and -3725 reads the same.
  EXPECT_EQ(SecondsToTime(-3725), "01:02:05");
  EXPECT_EQ(TimeToSeconds("01:02:05"), 3725);
  EXPECT_EQ(SecondsToTime(TimeToSeconds("23:59:59")), "23:59:59");
  EXPECT_EQ(SecondsToTime(0), "00:00:00");
}

TEST(Strings, NumberTexts) {
  EXPECT_EQ(NumberText(17), " 17");
  EXPECT_EQ(NumberText(-3), "-3");
  // The place of the minus sign is a blank for positive values, and the zero before the point is
  // left out.
  EXPECT_EQ(RealText(0.5), " .5");
  EXPECT_EQ(RealText(12.5), " 12.5");
  EXPECT_EQ(RealText(2), " 2");
  EXPECT_EQ(RealText(-0.25), "-.25");
  EXPECT_EQ(RealText(1.0 / 3), " .3333333");
  EXPECT_EQ(RealText(2.3333333), " 2.333333");
  // Seven significant digits are kept, so the eight of 12345678 are rounded and shown with an
  // exponent.
  EXPECT_EQ(RealText(12345678), " 1.234568E+07");
}

TEST(ErrorTexts, KnownAndUnknownCodes) {
  EXPECT_EQ(ErrorText(53), "Datei nicht gefunden"_cp);
  EXPECT_EQ(ErrorText(62), "Lesen über das Dateiende hinaus"_cp);
  EXPECT_EQ(ErrorText(100), "Zu wenige Elemente"_cp);
  EXPECT_EQ(ErrorText(99), "Unbekannter Fehler"_cp);
  EXPECT_EQ(ErrorText(127), "Unbekannter Fehler"_cp);
}

// Every system error a message of the suite names, as the user reads it,
// and the code of the file services it stands for.
TEST(ErrorTexts, SystemErrorsInGerman) {
  const struct {
    int err;
    const char* text;
    int code;
  } cases[] = {
      {ENOENT, "Datei nicht gefunden", kFileNotFound},
      {EACCES, "Keine Berechtigung", kAccessDenied},
      {EPERM, "Vorgang nicht erlaubt", kAccessDenied},
      {ENOSPC, "Datenträger voll", kDiskFull},
      {EDQUOT, "Speicherkontingent (Quota) erschöpft", kDiskFull},
      {EROFS, "Nur lesbares Dateisystem (schreibgeschützt)", 70},
      {EMFILE, "Zu viele offene Dateien", kTooManyHandles},
      {ENOTDIR, "Ist kein Verzeichnis", kPathNotFound},
      {EAGAIN, "Datei ist gesperrt oder vorübergehend nicht verfügbar", kLockingConflict},
      {EIO, "Ein-/Ausgabefehler des Geräts", kDeviceIoError},
      {EADDRINUSE, "Adresse wird schon verwendet", kUndefinedError},
      {ECONNREFUSED, "Verbindung abgewiesen", kUndefinedError},
      {ELOOP, "Symbolischer Verweis statt einer Datei", kUndefinedError},
      {EPIPE, "Empfänger nimmt nichts mehr an (Leitung unterbrochen)", kUndefinedError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(SystemErrorText(c.err)), c.text) << c.err;
    // Several system errors share one code, such as EACCES and EPERM.
    EXPECT_EQ(CodeFromErrno(c.err), c.code) << c.err;
  }
  // One the table lacks still names the error, by its symbol and number.
  EXPECT_EQ(Cp437ToUtf8(SystemErrorText(EKEYREJECTED)), "Systemfehler EKEYREJECTED (" + std::to_string(EKEYREJECTED) + ")");
  EXPECT_EQ(CodeFromErrno(EKEYREJECTED), kUndefinedError);
  // No error must stay 0 and not turn into the undefined error.
  EXPECT_EQ(CodeFromErrno(0), 0);
}

TEST(ErrorTexts, SignalsInGerman) {
  EXPECT_EQ(Cp437ToUtf8(SignalText(SIGHUP)), "Verbindung beendet (SIGHUP)");
  EXPECT_EQ(Cp437ToUtf8(SignalText(SIGKILL)), "Getötet (SIGKILL)");
  EXPECT_EQ(Cp437ToUtf8(SignalText(SIGWINCH)), "Signal SIGWINCH");
}

TEST(CountTexts, SingularAndPlural) {
  EXPECT_EQ(CountText(0, "Sitzung", "Sitzungen"), "0 Sitzungen");
  EXPECT_EQ(CountText(1, "Sitzung", "Sitzungen"), "1 Sitzung");
  EXPECT_EQ(CountText(2, "Sitzung", "Sitzungen"), "2 Sitzungen");
}

TEST(Cp437, LiteralsAndConversions) {
  EXPECT_EQ("ÄÖÜäöüß"_cp, "\x8e\x99\x9a\x84\x94\x81\xe1");
  EXPECT_EQ("│█←→"_cp, "\xb3\xdb\x1b\x1a");
  EXPECT_EQ(Cp437ToUtf8("\x81", false), "ü");
  EXPECT_EQ(Cp437ToUtf8("\x1a", true), "→");
  EXPECT_EQ(Cp437ToUtf8("\r\n", false), "\r\n");
  // The e is written as \x65 because a hex escape takes in every hex digit after it, so "\xe1e"
  // would not be two characters. The euro sign has no place in CP437 and becomes a question mark.
  EXPECT_EQ(Utf8ToCp437("Grüße €"), "Gr\x81\xe1\x65 ?");
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    // Control bytes and 127 go through with the flag false, so they stay controls instead of
    // becoming glyphs such as the arrow for 0x1a.
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one, b >= 32 && b != 127)), one) << b;
  }
}

}  // namespace
