// The viewer on a simulated terminal (a pseudo-terminal whose other end
// is the test): which protocol the terminal's answers and the setting
// choose, the kitty graphics commands in their documented form, and a
// terminal that never answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "ptyterminal.h"
#include "viewer_testing.h"

namespace {

using testsupport::TempDir;
using viewertest::PtyTerminal;

const std::string kQuery = "\033[c";  // the device attributes, sent last
const std::string kHalfBlock = "\xE2\x96\x80";
const std::string kKittyAnswer = "\033_Gi=1702;OK\033\\";
const std::string kSixelStart = "\033P0;1;0q";
const std::string kKittyStart = "\033_Ga=T";

std::string Savga() { return testsupport::BinDir() + "/savga"; }

// 320 x 200 in 256 colours (shown twice as large in 800 x 500 pixels)
// and 640 x 480 in 16 colours.
std::string Picture256() { return viewer::EncodePcx(viewertest::PatternPicture(320, 200, 256, 7)); }
std::string Picture16() { return viewer::EncodePcx(viewertest::PatternPicture(640, 480, 16, 3)); }

// One graphics command: ESC _ G <control data> ; <payload> ESC \.
struct KittyCommand {
  std::map<std::string, std::string> keys;
  std::string payload;
};

std::vector<KittyCommand> KittyCommands(const std::string& out) {
  std::vector<KittyCommand> commands;
  for (std::size_t at = out.find("\033_G"); at != std::string::npos; at = out.find("\033_G", at + 1)) {
    const std::size_t end = out.find("\033\\", at);
    if (end == std::string::npos) break;
    const std::string body = out.substr(at + 3, end - at - 3);
    KittyCommand c;
    const std::size_t semi = body.find(';');
    const std::string control = body.substr(0, semi);
    if (semi != std::string::npos) c.payload = body.substr(semi + 1);
    std::size_t p = 0;
    while (p < control.size()) {
      std::size_t comma = control.find(',', p);
      if (comma == std::string::npos) comma = control.size();
      const std::string pair = control.substr(p, comma - p);
      const std::size_t eq = pair.find('=');
      c.keys[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
      p = comma + 1;
    }
    commands.push_back(c);
  }
  return commands;
}

std::string FromBase64(const std::string& text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char ch : text) {
    if (ch == '=') break;
    value = (value << 6) | static_cast<unsigned>(kDigits.find(ch));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 255));
    }
  }
  return out;
}

TEST(SavgaPty, KittyGraphicsCommandsInTheirDocumentedForm) {
  struct Case {
    const char* what;
    std::string pcx;
    int factor, width, height;  // the picture on the terminal
    std::string cursor;         // the cell of its top-left corner
    std::string offsetX, offsetY;
  } cases[] = {
      // 800 x 500 pixels: 640 x 480 once, 80 pixels left and 10 above.
      {"640 x 480", Picture16(), 1, 640, 480, "\033[1;9H", "0", "10"},
      // 320 x 200 twice: 640 x 400, 80 left and 50 above (row 3, 10 into it).
      {"320 x 200", Picture256(), 2, 640, 400, "\033[3;9H", "0", "10"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("BILD.PCX", c.pcx);
    const viewer::RgbImage picture = viewertest::DecodeOwn(c.pcx);
    PtyTerminal term({Savga(), "bild"}, dir.Path(), 25, 80, 800, 500, {});
    ASSERT_TRUE(term.WaitFor(kQuery)) << c.what;
    // The kitty query goes out before the device attributes.
    EXPECT_NE(term.Output().find("\033_Gi=1702,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"), std::string::npos) << c.what;
    term.Send(kKittyAnswer + "\033[?62;c");
    ASSERT_TRUE(term.WaitFor("m=0;")) << c.what;
    ASSERT_TRUE(term.WaitFor("\033\\", 5, term.Output().rfind("m=0;"))) << c.what;
    const std::size_t shown = term.Output().size();
    term.Send("x");
    EXPECT_EQ(term.WaitForExit(), 0) << c.what;
    const std::string out = term.Output();

    std::vector<KittyCommand> commands = KittyCommands(out);
    // The query, the removal of an earlier picture, the chunks, the removal.
    ASSERT_GE(commands.size(), 4u) << c.what;
    EXPECT_EQ(commands.front().keys["a"], "q");
    const auto first = std::find_if(commands.begin(), commands.end(), [](auto& k) { return k.keys["a"] == "T"; });
    ASSERT_NE(first, commands.end());
    std::map<std::string, std::string> expected = {
        {"a", "T"}, {"f", "24"}, {"t", "d"}, {"q", "2"}, {"C", "1"}, {"i", "1703"},
        {"s", std::to_string(c.width)}, {"v", std::to_string(c.height)}, {"X", c.offsetX}, {"Y", c.offsetY}, {"m", "1"}};
    EXPECT_EQ(first->keys, expected) << c.what;
    // The cursor stands on the picture's cell when it comes.
    const std::size_t firstAt = out.find(kKittyStart);
    EXPECT_EQ(out.rfind("\033[", firstAt - 1), firstAt - c.cursor.size()) << c.what;
    EXPECT_EQ(out.substr(firstAt - c.cursor.size(), c.cursor.size()), c.cursor) << c.what;
    // Chunks of at most 4096 base64 characters, every one but the last a
    // multiple of 4 and marked m=1; the later ones carry m alone.
    std::string payload;
    auto it = first;
    for (; it != commands.end(); ++it) {
      payload += it->payload;
      EXPECT_LE(it->payload.size(), 4096u);
      if (it != first) {
        EXPECT_EQ(it->keys.size(), 1u) << c.what;
      }
      if (it->keys["m"] == "0") break;
      EXPECT_EQ(it->keys["m"], "1");
      EXPECT_EQ(it->payload.size() % 4, 0u);
    }
    ASSERT_NE(it, commands.end()) << "no last chunk";
    // The pixels: the picture, each pixel factor x factor times.
    const std::string rgb = FromBase64(payload);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(3 * c.width * c.height)) << c.what;
    long wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < 3; ++k)
          wrong += static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(3 * (y * c.width + x) + k)]) !=
                   picture.rgb[static_cast<std::size_t>(3 * ((y / c.factor) * picture.width + x / c.factor) + k)];
    EXPECT_EQ(wrong, 0) << c.what;
    // After the key: the picture and its data are removed, once.
    const std::string removal = "\033_Ga=d,d=I,i=1703,q=2\033\\";
    EXPECT_NE(out.find(removal, shown), std::string::npos) << c.what;
    EXPECT_EQ(out.find(kKittyStart, shown), std::string::npos) << c.what;
  }
}

TEST(SavgaPty, AGrownTerminalGetsThePictureAnewAtTheNextWholeStep) {
  TempDir dir;
  dir.Write("BILD.PCX", Picture16());
  PtyTerminal term({Savga(), "bild"}, dir.Path(), 25, 80, 800, 500, {});
  ASSERT_TRUE(term.WaitFor(kQuery));
  term.Send(kKittyAnswer + "\033[?62;c");
  ASSERT_TRUE(term.WaitFor("m=0;"));
  const std::size_t before = term.Output().size();
  // 160 x 50 cells of 10 x 20: twice as large, 160 pixels to the left, 20
  // above (row 2, no pixels into it).
  term.Resize(50, 160, 1600, 1000);
  ASSERT_TRUE(term.WaitFor("m=0;", 10, before));
  term.Send("x");
  EXPECT_EQ(term.WaitForExit(), 0);
  const std::string again = term.Output().substr(before);
  const std::size_t removal = again.find("\033_Ga=d,d=I,i=1703,q=2\033\\");
  const std::size_t picture = again.find("\033[2;17H\033_Ga=T,f=24,t=d,q=2,C=1,i=1703,s=1280,v=960,X=0,Y=0,m=1;");
  EXPECT_NE(removal, std::string::npos);
  EXPECT_NE(picture, std::string::npos);
  EXPECT_LT(removal, picture) << "the old picture goes first";
}

TEST(SavgaPty, TheAnswersAndTheSettingChooseTheProtocol) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string answer;  // empty: the terminal says nothing
    bool query;          // the viewer asks
    std::string shows;   // what it draws with
    bool colours256 = false;  // the picture of 256 colours, else of 16
  } cases[] = {
      {"a sixel terminal", {}, "\033[?2;0;800;500S\033[?63;1;2;4;6;9;15;16;22;28c", true, kSixelStart},
      {"a kitty terminal", {}, kKittyAnswer + "\033[?62;c", true, kKittyStart},
      {"a terminal without pictures", {}, "\033[?64;1;2;6;22c", true, kHalfBlock},
      {"kitty's answer under tmux", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, kKittyAnswer + "\033[?1;2c", true, kHalfBlock},
      {"blocks set", {{"SAPIENTRON_PICTURE_PROTOCOL", "blocks"}}, "", false, kHalfBlock},
      {"sixel set, no answer", {{"SAPIENTRON_PICTURE_PROTOCOL", "sixel"}}, "", true, kSixelStart},
      {"kitty set, a sixel answer", {{"SAPIENTRON_PICTURE_PROTOCOL", "KITTY"}}, "\033[?62;4c", true, kKittyStart},
      // A sixel terminal of 16 colour registers: enough for 16 colours,
      // too few for 256.
      {"16 registers, 16 colours", {}, "\033[?1;0;16S\033[?62;4c", true, kSixelStart},
      {"16 registers, 256 colours", {}, "\033[?1;0;16S\033[?62;4c", true, kHalfBlock, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("BILD.PCX", c.colours256 ? Picture256() : Picture16());
    PtyTerminal term({Savga(), "bild"}, dir.Path(), 25, 80, 800, 500, c.env);
    if (c.query) {
      ASSERT_TRUE(term.WaitFor(kQuery)) << c.what;
      if (!c.answer.empty()) term.Send(c.answer);
    }
    ASSERT_TRUE(term.WaitFor(c.shows)) << c.what;
    term.ReadFor(0.1);
    term.Send("x");
    EXPECT_EQ(term.WaitForExit(), 0) << c.what;
    const std::string& out = term.Output();
    EXPECT_EQ(out.find(kQuery) != std::string::npos, c.query) << c.what;
    for (const std::string& other : {kSixelStart, kKittyStart, kHalfBlock})
      if (other != c.shows) {
        EXPECT_EQ(out.find(other), std::string::npos) << c.what << " also drew another way";
      }
  }
}

// The output without its escape sequences: what a terminal would print.
std::string Printed(const std::string& out) {
  static const std::regex kSequence("\033(\\[[0-?]*[ -/]*[@-~]|_[^\033]*\033\\\\|[()][0-9A-Z]|[=>78])");
  return std::regex_replace(out, kSequence, "");
}

TEST(SavgaPty, ATerminalThatNeverAnswersGetsHalfBlocksAfterTheTimeLimit) {
  TempDir dir;
  dir.Write("BILD.PCX", Picture16());
  PtyTerminal term({Savga(), "bild"}, dir.Path(), 25, 80, 800, 500, {});
  ASSERT_TRUE(term.WaitFor(kQuery));
  const std::size_t queryAt = term.Output().find(kQuery);
  ASSERT_TRUE(term.WaitFor(kHalfBlock, 5));
  const std::size_t pictureAt = term.Output().find(kHalfBlock);
  ASSERT_TRUE(term.WaitFor("\033[0m", 5, term.Output().rfind(kHalfBlock)));
  const double waited = term.SecondsAt(pictureAt) - term.SecondsAt(queryAt);
  // The viewer waits 250 ms for the answer, and not much longer.
  EXPECT_GE(waited, 0.2);
  EXPECT_LT(waited, 1.5);
  // An answer that comes too late is no key: the picture stays, and
  // nothing is drawn anew.
  term.ReadFor(0.1);
  const std::size_t before = term.Output().size();
  term.Send(kKittyAnswer + "\033[?2;0;800;500S\033[?63;1;2;4c");
  term.ReadFor(0.5);
  EXPECT_TRUE(term.Running());
  EXPECT_EQ(term.Output().size(), before);
  term.Send("x");
  EXPECT_EQ(term.WaitForExit(), 0);
  const std::string out = term.Output();
  EXPECT_EQ(out.find(kSixelStart), std::string::npos);
  EXPECT_EQ(out.find(kKittyStart), std::string::npos);
  // The query goes out once; what is printed besides the escape sequences
  // is the picture's half blocks, one for each of the 2000 cells, and
  // nothing else.
  EXPECT_EQ(out.find(kQuery, queryAt + 1), std::string::npos);
  std::string printed = Printed(out);
  std::size_t blocks = 0;
  for (std::size_t p = printed.find(kHalfBlock); p != std::string::npos; p = printed.find(kHalfBlock, p + 1)) ++blocks;
  EXPECT_EQ(blocks, 2000u);
  std::string rest;
  for (std::size_t p = 0; p < printed.size();) {
    if (printed.compare(p, kHalfBlock.size(), kHalfBlock) == 0) {
      p += kHalfBlock.size();
      continue;
    }
    rest.push_back(printed[p++]);
  }
  rest.erase(std::remove_if(rest.begin(), rest.end(), [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; }),
             rest.end());
  EXPECT_EQ(rest, "") << testing::PrintToString(rest);
}

}  // namespace
