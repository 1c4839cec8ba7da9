// The command line and the origin rule of the web server.
#include <gtest/gtest.h>

#include "options.h"
#include "origin.h"

namespace {

TEST(WebOptions, DefaultsAndEveryOption) {
  auto d = web::ParseOptions({});
  ASSERT_TRUE(d.options);
  EXPECT_EQ(d.options->host, "127.0.0.1");
  EXPECT_EQ(d.options->port, 8437);
  EXPECT_EQ(d.options->program, "sapi_5a");
  EXPECT_EQ(d.options->maxSessions, 60);
  EXPECT_EQ(d.options->idleMinutes, 30);

  auto all = web::ParseOptions(
      {"--listen", "0.0.0.0:9000", "--programm", "klausur", "--max-sitzungen", "5", "--leerlauf", "0.5"});
  ASSERT_TRUE(all.options) << all.error;
  EXPECT_EQ(all.options->host, "0.0.0.0");
  EXPECT_EQ(all.options->port, 9000);
  EXPECT_EQ(all.options->program, "klausur");
  EXPECT_EQ(all.options->maxSessions, 5);
  EXPECT_EQ(all.options->idleMinutes, 0.5);

  EXPECT_EQ(d.options->pathPrefix, "");
  for (auto [given, kept] : {std::pair{"/klasse7a", "/klasse7a"}, {"/klasse7a/", "/klasse7a"},
                             {"/schule/7-a_2.x~", "/schule/7-a_2.x~"}, {"/", ""}}) {
    auto p = web::ParseOptions({"--pfad", given});
    ASSERT_TRUE(p.options) << given << ": " << p.error;
    EXPECT_EQ(p.options->pathPrefix, kept) << given;
  }

  auto v6 = web::ParseOptions({"--listen", "[::1]:8437"});
  ASSERT_TRUE(v6.options);
  EXPECT_EQ(v6.options->host, "::1");
}

TEST(WebOptions, BadValuesAreRefusedWithTheirOption) {
  const std::vector<std::vector<std::string>> bad = {
      {"--listen", "8437"},           {"--listen", "host:99999"},   {"--listen", ":80"},
      {"--max-sitzungen", "0"},       {"--max-sitzungen", "viele"}, {"--leerlauf", "0"},
      {"--leerlauf", "-1"},           {"--leerlauf", "5min"},       {"--programm", ""},
      {"--port", "80"},               {"--listen"},                 {"--pfad", "klasse7a"},
      {"--pfad", "/klasse 7a"},       {"--pfad", "/../etc"},         {"--pfad", "/a//b"},
      {"--pfad", "/a/./b"},           {"--pfad", "/kl%41sse"},      {"--pfad", "/a?b"},
      {"--pfad", ""},                 {"--pfad", "/a/../b"},        {"--pfad", "//"}};
  for (const auto& args : bad) {
    auto r = web::ParseOptions(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_NE(r.error.find(args[0]), std::string::npos) << r.error;
  }
}

TEST(WebOrigin, OnlyThePagesOwnOrigin) {
  struct Case {
    const char* origin;
    const char* host;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8437", "127.0.0.1:8437", true},
      {"https://schule.example:443", "schule.example:443", true},
      {"https://Schule.Example", "schule.example", true},  // behind a TLS proxy
      {"http://127.0.0.1:8438", "127.0.0.1:8437", false},
      {"http://evil.example", "127.0.0.1:8437", false},
      {"http://127.0.0.1:8437.evil.example", "127.0.0.1:8437", false},
      {"null", "127.0.0.1:8437", false},
      {"", "127.0.0.1:8437", false},
      {"http://127.0.0.1:8437", "", false},
      {"ftp://127.0.0.1:8437", "127.0.0.1:8437", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::IsOwnOrigin(c.origin, c.host), c.allowed) << c.origin << " " << c.host;
}

}  // namespace
