// The pictures of the demo installation: the title picture and one picture
// for every entry of GRAFIK.DAX, each read alike by the viewer and netpbm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bank/linefiles.h"
#include "services/files.h"
#include "viewer/disppcx2.h"
#include "viewer_testing.h"

namespace {

using namespace viewertest;
namespace fs = std::filesystem;

std::string DemoFile(const std::string& name) { return std::string(SAPIENTRON_DEMO_DIR) + "/" + name; }

// Returns nothing only when the file cannot be opened; an empty file comes back as an empty
// string. Binary mode keeps the picture bytes unchanged.
std::optional<std::string> ReadDemo(const std::string& name) {
  std::ifstream in(DemoFile(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The title picture is added by hand and comes first. Without a readable GRAFIK.DAX the list holds
// just that one name, which is why the test asks for more than one.
std::vector<std::string> PictureNames() {
  std::vector<std::string> names{"TITEL"};
  if (auto grafik = ReadDemo("GRAFIK.DAX"))
    for (const auto& entry : bank::ParsePictures(*grafik)) names.push_back(entry.pictureName);
  return names;
}

TEST(DemoPictures, EveryListedPictureIsThereAndReadsAsNetpbmReadsIt) {
  if (!fs::exists(DemoFile("GRAFIK.DAX"))) GTEST_SKIP() << "the demo installation is not built";
  std::vector<std::string> names = PictureNames();
  ASSERT_GT(names.size(), 1u) << "GRAFIK.DAX lists pictures";
  // The comparison is optional: without pcxtoppm each picture is still checked for being present,
  // shown and not all black.
  auto netpbm = FindProgram("pcxtoppm");
  for (const std::string& name : names) {
    auto file = ReadDemo(name + ".PCX");
    ASSERT_TRUE(file.has_value()) << name << ".PCX is missing";
    viewer::VgaCard card;
    viewer::MemorySource source(*file);
    viewer::DrawResult r = viewer::DrawPicture(card, source);
    ASSERT_TRUE(r.shown) << name;
    if (name == "TITEL") EXPECT_EQ(r.kind, viewer::kKindVga16);
    viewer::RgbImage own = viewer::VisibleImage(card);
    EXPECT_FALSE(BlackOutside(own, 0, 0)) << name << " shows something";
    if (!netpbm) continue;
    testsupport::TempDir dir;
    dir.Write("p.pcx", *file);
    ASSERT_EQ(RunTool({*netpbm, dir.File("p.pcx")}, dir.File("p.ppm")), 0) << name;
    auto theirs = ParsePpm(dir.Read("p.ppm"));
    ASSERT_TRUE(theirs.has_value()) << name;
    // Netpbm keeps 8 bits a channel, so its values are first cut down to what the display kind can
    // hold. A 200 becomes 3 and then 255 on EGA (two bits), but Scale6To8(50) on the others (six
    // bits).
    for (auto& v : theirs->rgb)
      v = r.kind == viewer::kKindEga16 ? static_cast<std::uint8_t>(85 * (v >> 6)) : viewer::Scale6To8(v >> 2);
    // The viewer's image is a whole screen, so only the area that netpbm's picture covers is
    // compared.
    Difference d = Compare(own, *theirs, theirs->width, theirs->height);
    EXPECT_EQ(d.count, 0) << name << ": " << d.first;
  }
}

}  // namespace
