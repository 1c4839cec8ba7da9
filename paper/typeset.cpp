/*
 * Sets papers and keys as blocks of elements, each a height measured in advance with a closure
 * that draws it at a given y, and writes them through one cairo PDF surface into a string.
 * QuestionBlock and KeyPages build the blocks; Pages first gives every element its page and y,
 * then draws page by page. The Typesetter owns the surface, the context and the growing document,
 * and the closures refer back to it, so it must outlive the blocks. Finish comes last, because the
 * PDF is complete only once the surface is finished.
 */
#include "paper/typeset.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "services/cp437.h"
#include "viewer/disppcx2.h"
#include "viewer/placement.h"
#include "viewer/vga.h"

namespace paper {

namespace {

// The type area and the measures of the page, in points.
constexpr double kLeft = 56.7, kRight = kPageWidth - 56.7;
// The type area runs from 64 to about 777.9, so it is 713.9 points high. The running head (down to
// 36) and the page count (from 801.9) stand outside it.
constexpr double kTop = 64, kBottom = kPageHeight - 64;
constexpr double kWidth = kRight - kLeft;
constexpr double kHeadLine = 34, kFootLine = kPageHeight - 40;
constexpr double kTextSize = 10, kMonoSize = 9.5, kSmallSize = 8.5, kTitleSize = 13;
constexpr double kQuestionGap = 16, kBlockGap = 6;
constexpr double kBox = 8.5;            // the box to tick
constexpr double kChoiceIndent = 32;    // box, number, text
constexpr double kHandwriting = 9.5;    // an answer field's character on paper
constexpr double kMinAnswerLine = 90;
constexpr double kMaxPictureShare = 0.55;  // of the type area's height

std::string Utf8(std::string_view cp437) { return services::Cp437ToUtf8(cp437, true); }

enum class Face { kText, kBold, kMono, kSmall, kTitle };

// A picture as the viewer shows it: the picture's own pixels out of the
// screen of its mode (the viewer draws it at the top-left corner), with
// the line repeat of the two-colour CGA screen.
struct Picture {
  viewer::RgbImage image;
  int lineRepeat = 1;
};

// Lets the viewer draw on a card of its own and reads the pixels back from the visible screen, so
// the paper gets the viewer's colours. An empty result means that there is nothing to print;
// Typesetter::Picture turns it into a note.
std::optional<Picture> DecodePicture(const std::string& name) {
  viewer::VgaCard card;
  const viewer::DrawResult r = viewer::DisplayPicture(card, name);
  // A Hercules picture is not visible on the viewer's screen.
  if (!r.shown || r.kind == viewer::kKindHercules || r.kind == viewer::kKindUndecided) return std::nullopt;
  const viewer::RgbImage screen = viewer::VisibleImage(card);
  // The header may name a larger size than the screen has; taking the smaller one keeps the row
  // copies below inside screen.rgb.
  const int width = std::min(r.header.Width(), screen.width), height = std::min(r.header.Height(), screen.height);
  if (width <= 0 || height <= 0) return std::nullopt;
  Picture p;
  p.image.width = width;
  p.image.height = height;
  p.image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // Rows lie screen.width pixels apart in the source but only width pixels apart in the copy, so
  // they are copied one by one.
  for (int y = 0; y < height; ++y)
    std::copy_n(screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3, width * 3,
                p.image.rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
  // Only the line repeat is taken from the placement. The area offered is as wide as the screen
  // and twice as high, which leaves room for every line to be shown twice.
  p.lineRepeat = viewer::PlacePicture(screen.width, screen.height, screen.width, 2 * screen.height, 1, 1).lineRepeat;
  return p;
}

// One piece of a page: its height and how it is drawn at a height y.
struct Element {
  // Fixed when the element is built. Pages stacks elements by this number alone, so a draw that
  // takes more runs into the next element.
  double height = 0;
  std::function<void(double y)> draw;
};
using Block = std::vector<Element>;  // kept on one page when it fits on one

// The closure is the address of doc_.bytes; cairo hands over the PDF in pieces, in order, and
// appending them gives the whole document.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class Typesetter {
 public:
  Typesetter() {
    surface_ = cairo_pdf_surface_create_for_stream(AppendBytes, &doc_.bytes, kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "SAPIENTRON");
    cr_ = cairo_create(surface_);
  }
  ~Typesetter() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // cairo keeps the address of doc_.bytes and the closures keep this; a copied or moved Typesetter
  // would leave both pointing at the old object.
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  void SetTitle(const char* title) { cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title); }

  // Pages of one paper or key: the blocks set from the first page's top,
  // which lies below the first page's header when there is one.
  void Pages(const std::vector<Block>& blocks, const std::function<double()>& firstPageHeader,
             const std::function<void()>& runningHead) {
    // Points into the caller's blocks, which must stay unchanged until the last page is drawn.
    struct Placed {
      const Element* element;
      double y;
    };
    // The first page's header is measured by drawing it on the first page:
    // its height is known before any block is placed.
    std::vector<std::vector<Placed>> pages(1);
    double top = kTop;
    double y = top;
    bool headerPending = static_cast<bool>(firstPageHeader);
    double headerHeight = 0;
    if (headerPending) {
      headerHeight = MeasureOnly(firstPageHeader);
      y = top + headerHeight;
    }
    const double pageTop = kTop;
    for (const Block& block : blocks) {
      double height = 0;
      for (const Element& e : block) height += e.height;
      // A block that does not fit moves on as a whole: at y = 500 with a height of 300 it would
      // end at 800, below 777.9, so it starts the next page at 64. On a fresh page it stays
      // however high it is, since moving on would only leave an empty page. The first page counts
      // as fresh down to the end of its header.
      const bool onFreshPage = pages.size() > 1 ? y <= pageTop : y <= pageTop + headerHeight;
      if (y + height > kBottom && !onFreshPage) {
        pages.emplace_back();
        y = pageTop;
      }
      for (const Element& e : block) {
        // The same test for a single element takes effect when the block is higher than the room
        // it starts in. An element too high for any page is still placed on a fresh one.
        const bool fresh = pages.size() > 1 ? y <= pageTop : y <= pageTop + headerHeight;
        if (y + e.height > kBottom && !fresh) {
          pages.emplace_back();
          y = pageTop;
        }
        pages.back().push_back({&e, y});
        y += e.height;
      }
    }
    const int count = static_cast<int>(pages.size());
    for (int p = 0; p < count; ++p) {
      // Counts through all papers and keys of the document, unlike p. page_ must be set before the
      // elements are drawn, because DrawPicture records it.
      ++doc_.pages;
      page_ = doc_.pages;
      runningHead();
      if (p == 0 && firstPageHeader) firstPageHeader();
      for (const Placed& placed : pages[static_cast<std::size_t>(p)]) placed.element->draw(placed.y);
      // The total is known here because every element was placed before the first one is drawn.
      Centred("Seite " + std::to_string(p + 1) + " von " + std::to_string(count), Face::kSmall, kFootLine);
      cairo_show_page(cr_);
    }
  }

  // Finishing the surface makes cairo write the end of the PDF through AppendBytes, so the bytes
  // are taken only afterwards. After a cairo error they are cleared, which is the sign of failure
  // for the caller. The document is moved out, so nothing may be set after this.
  PdfDocument Finish() {
    cairo_surface_finish(surface_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) doc_.bytes.clear();
    return std::move(doc_);
  }

  // ---- Pieces -------------------------------------------------------------------
  std::shared_ptr<PangoLayout> Text(const std::string& utf8, Face face, double width = kWidth) {
    // Text is wrapped at the given width, between words where possible and inside a word that is
    // too long for a line. The height therefore depends on the content and has to be asked from
    // Height.
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    PangoFontDescription* font = pango_font_description_new();
    const bool mono = face == Face::kMono;
    pango_font_description_set_family(font, mono ? "DejaVu Sans Mono" : "DejaVu Sans");
    pango_font_description_set_weight(font,
                                      face == Face::kBold || face == Face::kTitle ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    const double size = face == Face::kMono    ? kMonoSize
                        : face == Face::kSmall ? kSmallSize
                        : face == Face::kTitle ? kTitleSize
                                               : kTextSize;
    // An absolute size is in the units of the surface, here points, with no scaling by a screen
    // resolution: 10 points are passed as 10 * 1024.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    // The closures that draw the layout share it; the last one to go releases it through
    // g_object_unref.
    return std::shared_ptr<PangoLayout>(layout, g_object_unref);
  }
  static double Height(const std::shared_ptr<PangoLayout>& l) {
    int w = 0, h = 0;
    pango_layout_get_size(l.get(), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }
  // The width the set lines really take, not the wrap width. Centred and RightAligned need this,
  // as they set their text with the full type width as its limit.
  static double Width(const std::shared_ptr<PangoLayout>& l) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(l.get(), &ink, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
  }
  // Pango places a layout by its top-left corner, so y is the top of the first line and not its
  // baseline.
  void Show(const std::shared_ptr<PangoLayout>& l, double x, double y) {
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l.get());
  }
  void Centred(const std::string& utf8, Face face, double y) {
    auto l = Text(utf8, face);
    Show(l, kLeft + (kWidth - Width(l)) / 2, y);
  }
  void RightAligned(const std::string& utf8, Face face, double y) {
    auto l = Text(utf8, face);
    Show(l, kRight - Width(l), y);
  }
  void Rule(double x0, double x1, double y, double thickness = 0.6) {
    cairo_set_line_width(cr_, thickness);
    cairo_move_to(cr_, x0, y);
    cairo_line_to(cr_, x1, y);
    cairo_stroke(cr_);
  }
  void Box(double x, double y) {
    cairo_set_line_width(cr_, 0.8);
    cairo_rectangle(cr_, x, y, kBox, kBox);
    cairo_stroke(cr_);
  }

  // A text line of the bank as the trainer shows it: in the monospace face
  // when it is laid out in columns, else in the text face indented by its
  // leading blanks.
  // Lines in columns follow each other without a gap, so that the lines
  // of a box drawn with box characters meet.
  Element Line(std::string_view cp437, double x = kLeft) {
    // An empty line takes 0.6 of a text line, enough to part paragraphs without spending a full
    // line on each.
    if (cp437.empty()) return {0.6 * LineHeight(), [](double) {}};
    auto layout = LaidOutInColumns(cp437) ? Text(Utf8(cp437), Face::kMono, kRight - x) : nullptr;
    double indent = 0, gap = 0;
    if (!layout) {
      gap = 1.5;
      // The leading blanks are cut off and replaced by as many monospace advances, so the indent
      // matches that of neighbouring lines set in columns. The layout itself starts at the indent
      // and is narrowed by it, so wrapped lines keep it and still end at the right margin.
      const std::size_t blanks = cp437.find_first_not_of(' ');
      indent = static_cast<double>(blanks) * MonoAdvance();
      layout = Text(Utf8(cp437.substr(blanks)), Face::kText, kRight - x - indent);
    }
    return {Height(layout) + gap, [this, layout, x, indent](double y) { Show(layout, x + indent, y); }};
  }

  Element Picture(const PaperQuestion& q, int number, char version, std::vector<std::string>& notes) {
    // Only the size is needed while the page is laid out. Each version lays out its questions
    // anew, so a picture that fails adds its note once for every version.
    const auto size = PictureSize(q.picture);
    if (!size) {
      notes.push_back("Frage " + std::to_string(q.number) + ": Bild " + services::Cp437ToUtf8(q.picture) +
                      " nicht darstellbar (fehlt oder ist keine PCX-Datei) - ohne Bild");
      return {0, [](double) {}};
    }
    // The text width, kept below a share of the page for a tall picture.
    const double shownHeight = static_cast<double>(size->second);
    // A picture of 640 x 400 shown pixels gets the full width of 481.9 and a height of 301.2. One
    // of 320 x 400 would be 602.3 high, above the limit of 392.6 (0.55 of 713.9), so it is set
    // 392.6 high and 314.1 wide.
    double width = kWidth, height = kWidth * shownHeight / size->first;
    if (height > kMaxPictureShare * (kBottom - kTop)) {
      height = kMaxPictureShare * (kBottom - kTop);
      width = height * size->first / shownHeight;
    }
    const std::string name = q.picture;
    // The block gap is split, half above the picture and half below it. The number and the version
    // are carried along only for the placement record.
    return {height + kBlockGap, [this, name, width, height, number, version](double y) {
              DrawPicture(name, kLeft + (kWidth - width) / 2, y + kBlockGap / 2, width, height, number, version);
            }};
  }

  double LineHeight() {
    // Zero stands for not yet measured; the value is kept, as nearly every element asks for it.
    if (lineHeight_ == 0) lineHeight_ = Height(Text("Ag", Face::kText));
    return lineHeight_;
  }
  double MonoAdvance() {
    // Measured over ten letters, so that rounding in the measured width counts only a tenth in one
    // advance.
    if (monoAdvance_ == 0) monoAdvance_ = Width(Text(std::string(10, 'M'), Face::kMono)) / 10;
    return monoAdvance_;
  }
  PdfDocument& Doc() { return doc_; }

 private:
  // Measures what a drawing takes without leaving a mark: drawn into a
  // group that is thrown away.
  double MeasureOnly(const std::function<double()>& draw) {
    cairo_push_group(cr_);
    const double height = draw();
    cairo_pattern_destroy(cairo_pop_group(cr_));
    return height;
  }

  // The picture's width and shown height in pixels, decoded once a name.
  std::optional<std::pair<int, int>> PictureSize(const std::string& name) {
    auto found = sizes_.find(name);
    if (found != sizes_.end()) return found->second;
    std::optional<std::pair<int, int>> size;
    if (auto p = DecodePicture(name)) size = std::pair{p->image.width, p->image.height * p->lineRepeat};
    // A failure is stored too, as an empty size, so a picture that cannot be decoded is not tried
    // again for the next version.
    sizes_[name] = size;
    return size;
  }

  // Decoded again where it is drawn, so that no more than one picture is
  // held at a time; pixel for pixel, never smoothed, as the viewer shows it.
  void DrawPicture(const std::string& name, double x, double y, double width, double height, int number, char version) {
    auto p = DecodePicture(name);
    if (!p) return;
    const int w = p->image.width, h = p->image.height;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards;
    // without them it may work with stale contents.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < h; ++row) {
      // Rows are addressed by cairo's own stride. An RGB24 pixel is one 32-bit word with red in
      // bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the three bytes are shifted into
      // place whatever the byte order of the machine.
      auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
      const std::uint8_t* in = p->image.rgb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w) * 3;
      for (int col = 0; col < w; ++col)
        out[col] = static_cast<std::uint32_t>(in[3 * col]) << 16 | static_cast<std::uint32_t>(in[3 * col + 1]) << 8 |
                   in[3 * col + 2];
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    // The two scales differ for a picture with repeated lines: 640 x 200 stored pixels on 481.9 x
    // 301.2 points give 0.753 across and 1.506 down, so each row comes out twice as tall as a
    // pixel is wide.
    cairo_scale(cr_, width / w, height / h);
    cairo_set_source_surface(cr_, image, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the source.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, 0, 0, w, h);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(image);
    // Recorded only for a picture really drawn, with the box in page points as it was before the
    // translation and scaling above.
    doc_.pictures.push_back({number, version, page_, x, y, width, height, w, h});
  }

  PdfDocument doc_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int page_ = 0;
  double lineHeight_ = 0, monoAdvance_ = 0;
  std::map<std::string, std::optional<std::pair<int, int>>> sizes_;
};

std::string PointsText(int points) { return std::to_string(points) + (points == 1 ? " Punkt" : " Punkte"); }

std::string VersionText(char version) { return version ? std::string("Gruppe ") + version : std::string(); }

// The head of every page: what the document is on the left, the version
// letter on the right.
void RunningHead(Typesetter& t, const std::string& what, char version) {
  // Both texts are placed by their lower edge, so that the small and the bold face each end just
  // above the rule.
  auto left = t.Text(what, Face::kSmall);
  t.Show(left, kLeft, kHeadLine - Typesetter::Height(left));
  if (version) t.RightAligned(VersionText(version), Face::kBold, kHeadLine - t.LineHeight() - 1);
  t.Rule(kLeft, kRight, kHeadLine + 2, 0.4);
}

// The first page's header: the installation's title and the date, the
// lines for name and class.  Returns its height.
double PaperHeader(Typesetter& t, const PaperHeading& h) {
  // Runs twice for a paper, first through MeasureOnly and then on the first page. Both runs must
  // give the same height, or the first question would not start where the header ends.
  double y = kTop;
  bool first = true;
  for (const std::string& line : h.title) {
    // The title wraps 120 points early to leave room for the date beside its first line.
    auto l = t.Text(Utf8(line), first ? Face::kTitle : Face::kText, kWidth - 120);
    t.Show(l, kLeft, y);
    if (first) t.RightAligned("Datum: " + Utf8(h.date), Face::kText, y + 2);
    y += Typesetter::Height(l) + 1;
    first = false;
  }
  y += 18;
  // The lines to write on run along the lower edge of their labels.
  const double base = y + t.LineHeight();
  auto name = t.Text("Name:", Face::kText), klasse = t.Text("Klasse:", Face::kText);
  t.Show(name, kLeft, y);
  t.Rule(kLeft + Typesetter::Width(name) + 6, kLeft + 300, base);
  const double klasseX = kLeft + 320;
  t.Show(klasse, klasseX, y);
  t.Rule(klasseX + Typesetter::Width(klasse) + 6, kRight, base);
  y = base + 12;
  t.Rule(kLeft, kRight, y, 1.0);
  // Counted from kTop, because Pages adds it to the top of the page; the gap before the first
  // question is included.
  return y + kQuestionGap - kTop;
}

Block QuestionBlock(Typesetter& t, const PaperQuestion& q, int number, char version, std::vector<std::string>& notes) {
  // Each push_back marks a place where a question too long for its page may be broken. The title
  // with its points, a whole choice and the answer area are one element each, so a page break does
  // not cut them.
  Block b;
  auto title = t.Text("Aufgabe " + std::to_string(number), Face::kBold);
  auto points = t.Text(PointsText(q.points), Face::kText);
  b.push_back({Typesetter::Height(title) + 3, [&t, title, points](double y) {
                 t.Show(title, kLeft, y);
                 t.Show(points, kRight - Typesetter::Width(points), y);
               }});
  for (const std::string& line : q.text) b.push_back(t.Line(line));
  if (!q.picture.empty()) b.push_back(t.Picture(q, number, version, notes));
  if (!q.choices.empty()) {
    b.push_back({kBlockGap, [](double) {}});
    for (const Choice& c : q.choices) {
      auto label = t.Text(std::to_string(c.number) + ")", Face::kText);
      std::vector<Element> lines;
      for (const std::string& line : c.lines) lines.push_back(t.Line(line, kLeft + kChoiceIndent));
      // The lines are drawn from the top of the element, so these 2 points become the space below
      // the choice.
      double height = 2;
      for (const Element& e : lines) height += e.height;
      // The box and its distances take 15.5 points (2 + 8.5 + 5) before the number, and the text
      // starts at 32. The element adds up its lines just as its height did.
      b.push_back({height, [&t, label, lines](double y) {
                     const double lineHeight = t.LineHeight();
                     t.Box(kLeft + 2, y + (lineHeight - kBox) / 2);
                     t.Show(label, kLeft + 2 + kBox + 5, y);
                     double at = y;
                     for (const Element& e : lines) {
                       e.draw(at);
                       at += e.height;
                     }
                   }});
    }
  }
  for (const std::string& line : q.after) b.push_back(t.Line(line));
  // Used by the two cases below. A question whose choices were found needs no answer area, as its
  // boxes stand beside the choices.
  auto answer = t.Text("Antwort:", Face::kText);
  // In text lines: 0.8 of space, then the label, whose lower edge at 1.8 carries the rule, then
  // 0.4 of space.
  const double answerHeight = 2.2 * t.LineHeight();
  const double labelEnd = kLeft + Typesetter::Width(answer) + 10;
  if (q.choiceQuestion && q.choices.empty()) {
    // Choices that the text does not set apart: a box for each number.
    std::vector<std::shared_ptr<PangoLayout>> digits;
    // At least one box is drawn, even when highestChoice is 0.
    for (int n = 1; n <= std::max(1, q.highestChoice); ++n) digits.push_back(t.Text(std::to_string(n), Face::kText));
    b.push_back({answerHeight, [&t, answer, digits, labelEnd](double y) {
                   const double at = y + 0.8 * t.LineHeight();
                   t.Show(answer, kLeft, at);
                   double x = labelEnd;
                   for (const auto& d : digits) {
                     t.Box(x, at + (t.LineHeight() - kBox) / 2);
                     t.Show(d, x + kBox + 4, at);
                     x += kBox + 4 + Typesetter::Width(d) + 16;
                   }
                 }});
  } else if (!q.choiceQuestion) {
    // A ruled line as long as the answer field, in handwriting.
    const double length = std::clamp(q.answerLength * kHandwriting, kMinAnswerLine, kRight - labelEnd);
    // At 9.5 points a character, an answer of 20 gets 190 points. One of 5 would get 47.5 and is
    // raised to 90; one of 80 would need 760 and ends at the right margin.
    b.push_back({answerHeight, [&t, answer, labelEnd, length](double y) {
                   const double at = y + 0.8 * t.LineHeight();
                   t.Show(answer, kLeft, at);
                   t.Rule(labelEnd, labelEnd + length, at + t.LineHeight());
                 }});
  }
  // The gap is part of the block, so it counts when Pages asks whether the question fits.
  b.push_back({kQuestionGap, [](double) {}});
  return b;
}

void PaperPages(Typesetter& t, const PaperExam& exam, const PaperHeading& heading) {
  // Questions are numbered by their place in this version; the bank's numbers appear only in the
  // notes and in the key.
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < exam.questions.size(); ++i)
    blocks.push_back(QuestionBlock(t, exam.questions[i], static_cast<int>(i) + 1, exam.version, t.Doc().notes));
  const std::string what = Utf8(heading.title.empty() ? std::string() : heading.title.front()) + "  ·  Klausur vom " +
                           Utf8(heading.date);
  // Pages draws everything before it returns, so the closures may refer to the caller's exam and
  // heading.
  t.Pages(blocks, [&t, &heading] { return PaperHeader(t, heading); },
          [&t, what, &exam] { RunningHead(t, what, exam.version); });
}

void KeyPages(Typesetter& t, const PaperExam& exam, const PaperHeading& heading) {
  std::vector<Block> blocks;
  // The answer column starts 110 points from the left margin and stops 70 before the right one,
  // where the points stand; longer answers wrap within about 301.9 points.
  const double answerX = kLeft + 110, answerWidth = kRight - 70 - answerX;
  for (std::size_t i = 0; i < exam.questions.size(); ++i) {
    const PaperQuestion& q = exam.questions[i];
    auto number = t.Text("Aufgabe " + std::to_string(i + 1), Face::kBold);
    auto bankNumber = t.Text("Frage-Nr. " + std::to_string(q.number), Face::kSmall);
    auto answer = t.Text(Utf8(KeyAnswer(q)), Face::kText, answerWidth);
    auto points = t.Text(PointsText(q.points), Face::kText);
    // The row is as high as its taller side: the two numbers on the left, or an answer wrapped
    // over several lines.
    const double height = std::max(Typesetter::Height(number) + Typesetter::Height(bankNumber), Typesetter::Height(answer));
    blocks.push_back({{height + 8, [&t, number, bankNumber, answer, points, answerX](double y) {
                         t.Show(number, kLeft, y);
                         t.Show(bankNumber, kLeft, y + Typesetter::Height(number));
                         t.Show(answer, answerX, y);
                         t.Show(points, kRight - Typesetter::Width(points), y);
                       }}});
  }
  auto total = t.Text("Gesamt: " + PointsText(TotalPoints(exam)), Face::kBold);
  blocks.push_back({{Typesetter::Height(total) + 10, [&t, total](double y) {
                       t.Rule(kLeft, kRight, y + 2, 0.8);
                       t.Show(total, kRight - Typesetter::Width(total), y + 6);
                     }}});
  auto title = t.Text(VersionText(exam.version).empty() ? "Lösung" : "Lösung  ·  " + VersionText(exam.version),
                      Face::kTitle);
  const std::string what = "Lösung zur Klausur vom " + Utf8(heading.date);
  t.Pages(blocks,
          [&t, title] {
            // Like PaperHeader, this is run once to measure and once to draw, and returns its
            // height from kTop.
            t.Show(title, kLeft, kTop);
            const double y = kTop + Typesetter::Height(title) + 6;
            t.Rule(kLeft, kRight, y, 1.0);
            return y + kQuestionGap - kTop;
          },
          [&t, what, &exam] { RunningHead(t, what, exam.version); });
}

}  // namespace

bool LaidOutInColumns(std::string_view line) {
  // The byte is made unsigned first, since with a signed char the CP437 codes above 127 would be
  // negative and miss the range. Leading blanks alone do not count: "   Text" is running text,
  // while "Jahr  Umsatz" is in columns.
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 176 && b <= 223) return true;  // box drawing and blocks
  }
  const std::size_t start = line.find_first_not_of(' ');
  return start != std::string_view::npos && line.find("  ", start) != std::string_view::npos;
}

PdfDocument ExamPaperPdf(const std::vector<PaperExam>& versions, const PaperHeading& heading, bool keyAfterPaper) {
  // One Typesetter serves all versions, so the page numbers in the picture placements run on
  // through the whole document while the foot of each paper and key starts again at 1.
  Typesetter t;
  t.SetTitle("Klausur");
  for (const PaperExam& exam : versions) {
    PaperPages(t, exam, heading);
    if (keyAfterPaper) KeyPages(t, exam, heading);
  }
  return t.Finish();
}

PdfDocument AnswerKeyPdf(const std::vector<PaperExam>& versions, const PaperHeading& heading) {
  // Keys hold no pictures, so this document comes back without placements or notes.
  Typesetter t;
  t.SetTitle("Lösung");
  for (const PaperExam& exam : versions) KeyPages(t, exam, heading);
  return t.Finish();
}

}  // namespace paper
