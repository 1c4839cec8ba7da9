// The exam paper and its answer key as PDF, typeset with cairo and pango
// on A4 portrait in the DejaVu faces: a header on the first page (the
// installation's title, the date, lines for name and class), the version
// letter on every page, "Seite N von M" at the foot; each question with
// its number, points, text, picture and answer area, never split across a
// page break unless it is longer than a page.
#pragma once
#include <string>
#include <vector>

#include "paper/exam.h"

namespace paper {

struct PaperHeading {
  std::vector<std::string> title;  // CP437 lines, the first one the most important
  std::string date;                // CP437, dd.mm.yy
};

// Where a picture stands: page (from 1, in the whole document) and its
// box in points from the top-left corner of the page; the picture's own
// size in pixels.
struct PicturePlacement {
  int question = 0;  // in the version, from 1
  char version = 0;
  int page = 0;
  double x = 0, y = 0, width = 0, height = 0;
  int pixelWidth = 0, pixelHeight = 0;
};

struct PdfDocument {
  std::string bytes;  // empty when cairo failed
  int pages = 0;
  std::vector<PicturePlacement> pictures;
  // What the report tells (UTF-8): pictures that could not be drawn.
  std::vector<std::string> notes;
};

inline constexpr double kPageWidth = 595.276, kPageHeight = 841.89;  // A4 in points

// The papers of the versions one after the other, each starting on a new
// page with pages counted on their own; with keyAfterPaper each paper is
// followed by its key after a page break.
PdfDocument ExamPaperPdf(const std::vector<PaperExam>& versions, const PaperHeading& heading, bool keyAfterPaper);
// The keys of the versions, each starting on a new page.
PdfDocument AnswerKeyPdf(const std::vector<PaperExam>& versions, const PaperHeading& heading);

// A line laid out in columns (box drawing, or a run of blanks inside the
// text) is set in the monospace face.
bool LaidOutInColumns(std::string_view cp437Line);

}  // namespace paper
