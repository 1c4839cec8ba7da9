// The command line and the origin rule of the web server.
#include <gtest/gtest.h>

#include "options.h"
#include "origin.h"

namespace {

// The first half parses an empty argument list, so each value there is a default. The second half
// gives a value to nearly every option and checks that it lands in its own field.
TEST(WebOptions, DefaultsAndEveryOption) {
  auto d = web::ParseOptions({});
  ASSERT_TRUE(d.options);
  EXPECT_EQ(d.options->host, "127.0.0.1");
  EXPECT_EQ(d.options->port, 8437);
  EXPECT_EQ(d.options->program, "sapi_5a");
  EXPECT_EQ(d.options->maxSessions, 60);
  EXPECT_EQ(d.options->idleMinutes, 30);

  auto all = web::ParseOptions(
      {"--listen", "0.0.0.0:9000", "--programm", "klausur", "--max-sitzungen", "5", "--leerlauf", "0.5",
       "--benutzer", "lehrer", "--name", "schule.example", "--name", "10.0.0.2", "--zertifikat", "z.pem",
       "--schluessel", "s.pem"});
  ASSERT_TRUE(all.options) << all.error;
  EXPECT_EQ(all.options->host, "0.0.0.0");
  EXPECT_EQ(all.options->port, 9000);
  EXPECT_EQ(all.options->program, "klausur");
  EXPECT_EQ(all.options->maxSessions, 5);
  EXPECT_EQ(all.options->idleMinutes, 0.5);
  EXPECT_EQ(all.options->account, "lehrer");
  EXPECT_EQ(all.options->names, (std::vector<std::string>{"schule.example", "10.0.0.2"}));
  EXPECT_EQ(all.options->certificate, "z.pem");
  EXPECT_EQ(all.options->key, "s.pem");
  EXPECT_FALSE(all.options->withoutTls);

  EXPECT_EQ(d.options->pathPrefix, "");
  // A prefix is kept without its closing slash, so "/klasse7a/" and "/klasse7a" give the same
  // value. "/" alone shrinks to the empty prefix, which is also the default.
  for (auto [given, kept] : {std::pair{"/klasse7a", "/klasse7a"}, {"/klasse7a/", "/klasse7a"},
                             {"/schule/7-a_2.x~", "/schule/7-a_2.x~"}, {"/", ""}}) {
    auto p = web::ParseOptions({"--pfad", given});
    ASSERT_TRUE(p.options) << given << ": " << p.error;
    EXPECT_EQ(p.options->pathPrefix, kept) << given;
  }

  // The brackets separate the colons of an IPv6 address from the one before the port; the host is
  // kept without them.
  auto v6 = web::ParseOptions({"--listen", "[::1]:8437"});
  ASSERT_TRUE(v6.options);
  EXPECT_EQ(v6.options->host, "::1");
}

TEST(WebOptions, BadValuesAreRefusedWithTheirOption) {
  // The groups cover a missing host or port, a port above 65535, zero, negative or non-numeric
  // amounts, an unknown option and an option without its value. A path prefix must start with a
  // slash and may hold no empty, "." or ".." segment and no space, percent sign or question mark.
  // "//" is therefore refused although "/" is accepted.
  const std::vector<std::vector<std::string>> bad = {
      {"--listen", "8437"},           {"--listen", "host:99999"},   {"--listen", ":80"},
      {"--max-sitzungen", "0"},       {"--max-sitzungen", "viele"}, {"--leerlauf", "0"},
      {"--leerlauf", "-1"},           {"--leerlauf", "5min"},       {"--programm", ""},
      {"--port", "80"},               {"--listen"},                 {"--pfad", "klasse7a"},
      {"--pfad", "/klasse 7a"},       {"--pfad", "/../etc"},         {"--pfad", "/a//b"},
      {"--pfad", "/a/./b"},           {"--pfad", "/kl%41sse"},      {"--pfad", "/a?b"},
      {"--pfad", ""},                 {"--pfad", "/a/../b"},        {"--pfad", "//"},
      {"--benutzer", ""},             {"--name", "a b"},            {"--name", "x/y"},
      {"--zertifikat", ""}};
  for (const auto& args : bad) {
    auto r = web::ParseOptions(args);
    EXPECT_FALSE(r.options) << args[0];
    // The message must name the option, so that the user can tell which of several arguments was
    // wrong.
    EXPECT_NE(r.error.find(args[0]), std::string::npos) << r.error;
  }
}

// Plain HTTP beyond the loopback address would carry every password in
// clear; --ohne-tls says that a proxy in front speaks TLS.
TEST(WebOptions, TlsOrLoopbackOrAProxyThatSpeaksIt) {
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {{"--listen", "[::1]:8437"}, nullptr},
      {{"--listen", "127.0.0.2:8437"}, nullptr},
      {{"--listen", "192.168.1.5:8437"}, "ohne TLS"},
      {{"--listen", "192.168.1.5:8437", "--ohne-tls"}, nullptr},
      {{"--listen", "192.168.1.5:443", "--zertifikat", "z.pem", "--schluessel", "s.pem"}, nullptr},
      {{"--listen", "192.168.1.5:443", "--zertifikat", "z.pem"}, "gehören zusammen"},
      {{"--schluessel", "s.pem"}, "gehören zusammen"},
      {{"--zertifikat", "z.pem", "--schluessel", "s.pem", "--ohne-tls"}, "widerspricht"},
      {{"--listen", "0.0.0.0:8437", "--ohne-tls"}, "braucht --name"},
      {{"--listen", "[::]:8437", "--ohne-tls", "--name", "schule.example"}, nullptr},
  };
  for (const auto& c : cases) {
    auto r = web::ParseOptions(c.args);
    // Each case has at least two arguments, so args[1] exists.
    SCOPED_TRACE(c.args[1]);
    if (!c.refusal) {
      EXPECT_TRUE(r.options) << r.error;
    } else {
      EXPECT_FALSE(r.options);
      EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
    }
  }
}

// The Host header must give one of the server's names (its address as
// well), with a port or without.
TEST(WebOrigin, OnlyTheServersOwnNames) {
  // The names stand here as a Host header gives them, so the IPv6 address keeps its brackets. Case
  // is ignored and the port is not compared, but it must not be empty after the colon. A name that
  // merely begins with an allowed one, such as 127.0.0.1.evil.example, must fail, and so must a
  // trailing dot.
  const std::vector<std::string> names = {"127.0.0.1", "[::1]", "trainer.schule.example"};
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8437", true},        {"127.0.0.1", true},       {"[::1]:8437", true},
      {"Trainer.Schule.Example", true}, {"trainer.schule.example:443", true},
      {"evil.example:8437", false},     {"127.0.0.1.evil.example", false}, {"localhost:8437", false},
      {"127.0.0.1:8437 x", false},      {"127.0.0.1:", false},      {"[::1", false},
      {"", false},                      {"trainer.schule.example.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::IsServerName(c.host, names), c.allowed) << c.host;
}

// The origin is compared with the request's own Host header: host and port must agree, case aside,
// and the scheme must be http or https. Browsers send "null" for a page without a usable origin,
// so that word has to be refused like a foreign one.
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
