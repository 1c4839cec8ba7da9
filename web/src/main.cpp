// sapientron-web: serves a program of the suite to browsers, one
// pseudo-terminal per connection, from the installation directory it is
// started in.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "account.h"
#include "options.h"
#include "server.h"
#include "services/commandline.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/installation.h"
#include "tls.h"

namespace {

std::filesystem::path ServerDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

const services::Usage kUsage = {
    {"[--listen 127.0.0.1:8437] [--name NAME] [--zertifikat DATEI --schluessel DATEI | --ohne-tls] "
     "[--benutzer NAME] [--programm sapi_5a] [--max-sitzungen 60] [--leerlauf 30] [--pfad /klasse7a]"},
    "Bietet ein Programm der Suite (den Trainer) im Browser an, eine Sitzung je Verbindung, auf der\n"
    "Installation im aktuellen Verzeichnis.  --leerlauf in Minuten.  Von root gestartet läuft der\n"
    "Server als das Konto von --benutzer; außer auf 127.0.0.1 nur mit TLS (--zertifikat, --schluessel)\n"
    "oder hinter einem Proxy mit TLS (--ohne-tls)."};

int Refuse(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", services::CalledName().c_str(), text.c_str());
  return 1;
}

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
  // Root only starts it: the sessions' programs run as the account that
  // the administrator names, and so does the server.
  std::optional<web::Account> account;
  if (!options.account.empty()) {
    std::string error;
    account = web::FindAccount(options.account, error);
    if (!account) return Refuse(error);
    if (::geteuid() != 0 && account->uid != ::geteuid())
      return Refuse("--benutzer " + options.account + " braucht einen Start als root");
  } else if (::geteuid() == 0) {
    return Refuse("läuft nicht als root: mit --benutzer NAME das Konto angeben, unter dem der Server und seine "
                  "Sitzungen laufen (für eine Klasse das Konto sapientron)");
  }
  ::signal(SIGPIPE, SIG_IGN);

  // What may need root comes first: the private key, a port below 1024.
  std::optional<boost::asio::ssl::context> tls;
  if (options.Tls()) {
    std::string error;
    tls = web::MakeTlsContext(options.certificate, options.key, error);
    if (!tls) return Refuse(error);
  }
  boost::asio::io_context io;
  web::Server server(io, options, (ServerDirectory() / "web").string(), tls ? &*tls : nullptr);
  if (!server.Listen()) return 1;
  if (account && ::geteuid() == 0) {
    std::string error;
    if (!web::BecomeAccount(*account, error)) return Refuse(error);
  }

  // From here on the installation is seen as the account sees it.
  if (::access(".", R_OK | X_OK) != 0)
    return Refuse("Das Verzeichnis " + std::filesystem::read_symlink("/proc/self/cwd").string() +
                  " ist für das Konto des Servers nicht lesbar: " +
                  services::Cp437ToUtf8(services::SystemErrorText(errno)));
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation(services::CalledName());
  // A program name is looked up next to this server, as the programs look
  // up their child programs; a path is taken as it is.
  std::filesystem::path program = options.program;
  if (options.program.find('/') == std::string::npos) program = ServerDirectory() / options.program;
  if (::access(program.c_str(), X_OK) != 0) return Refuse("Programm nicht gefunden: " + program.string());
  server.SetProgram({program.string()});

  boost::asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](boost::system::error_code ec, int) {
    if (!ec) server.Shutdown();
  });
  auto endpoint = server.Endpoint();
  const std::string host =
      endpoint.address().is_unspecified() ? options.names.front() : web::HostForm(endpoint.address());
  std::printf("SAPIENTRON im Browser: %s://%s:%u%s/\n", tls ? "https" : "http", host.c_str(), endpoint.port(),
              options.pathPrefix.c_str());
  std::fflush(stdout);
  io.run();
  return 0;
}
