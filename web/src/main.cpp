// sapientron-web: serves a program of the suite to browsers, one
// pseudo-terminal per connection, from the installation directory it is
// started in.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "options.h"
#include "server.h"
#include "services/commandline.h"

namespace {

std::filesystem::path ServerDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

const services::Usage kUsage = {
    {"[--listen 127.0.0.1:8437] [--programm sapi_5a] [--max-sitzungen 60] [--leerlauf 30] [--pfad /klasse7a]"},
    "Bietet ein Programm der Suite (den Trainer) im Browser an, eine Sitzung je Verbindung, auf der\n"
    "Installation im aktuellen Verzeichnis.  --leerlauf in Minuten."};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto answered = services::AnswerHelpOrVersion(args, kUsage)) return *answered;
  auto parsed = web::ParseOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s\n", services::CalledName().c_str(), parsed.error.c_str());
    std::fputs(services::UsageText(kUsage).c_str(), stderr);
    return 2;
  }
  const web::Options& options = *parsed.options;
  // A program name is looked up next to this server, as the programs look
  // up their child programs; a path is taken as it is.
  std::filesystem::path program = options.program;
  if (options.program.find('/') == std::string::npos) program = ServerDirectory() / options.program;
  if (::access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s: Programm nicht gefunden: %s\n", services::CalledName().c_str(), program.c_str());
    return 1;
  }
  ::signal(SIGPIPE, SIG_IGN);

  boost::asio::io_context io;
  web::Server server(io, options, {program.string()}, (ServerDirectory() / "web").string());
  if (!server.Listen()) return 1;
  boost::asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](boost::system::error_code ec, int) {
    if (!ec) server.Shutdown();
  });
  auto endpoint = server.Endpoint();
  std::string host = endpoint.address().to_string();
  if (endpoint.address().is_v6()) host = "[" + host + "]";
  std::printf("SAPIENTRON im Browser: http://%s:%u%s/\n", host.c_str(), endpoint.port(), options.pathPrefix.c_str());
  std::fflush(stdout);
  io.run();
  return 0;
}
