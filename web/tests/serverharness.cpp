/*
 * Runs the real web server as a child process and talks to it over the loopback address, as a
 * browser or a misbehaving client would. ServerProcess starts the server in a given directory,
 * reads the chosen port from its standard output and collects its standard error in a log file.
 * That port is then handed to the HTTP functions, to Client for a WebSocket session or to Flooder
 * for mass input from a thread of its own. Client has no thread: its handlers run only while one
 * of its methods waits, so its output and close state advance only then.
 */
#include "serverharness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "support.h"

namespace webtest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// In the child after fork: argv[0] (a path) with argv, or status 127.
[[noreturn]] void Exec(std::vector<std::string> argv) {
  // The pointers refer to the strings of argv, which is a copy of its own and lives until execv
  // replaces the process. execv needs the closing null pointer and returns only on failure. _exit
  // is used then because exit would run the handlers inherited from the parent, among them the one
  // that deletes the served directory.
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  ::execv(pointers[0], pointers.data());
  ::_exit(127);
}

// The programs a test server starts, beside it as the suite puts them.
constexpr const char* kServedPrograms[] = {"sapientron-web", "web_testprogram", "sapi_5a", "savga", "konfig"};

}  // namespace

const std::string& ServedBinDir() {
  // The lambda runs once per process, so later calls return the same directory.
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    // Only root can start the server under another account, so otherwise the build directory
    // serves as it is. It is also the fallback when no temporary directory can be made.
    if (::geteuid() != 0) return testsupport::BinDir();
    std::string name = (fs::temp_directory_path() / "sapientron-served-XXXXXX").string();
    // mkdtemp writes the final name into the string and creates the directory for its owner only;
    // without the chmod after it the server's account could not enter.
    if (!::mkdtemp(name.data())) return testsupport::BinDir();
    ::chmod(name.c_str(), 0755);
    // A program that was not built is left out, so that suites which do not need it still run.
    for (const char* program : kServedPrograms)
      if (fs::exists(testsupport::BinDir() + "/" + program))
        fs::copy_file(testsupport::BinDir() + "/" + program, name + "/" + program);
    fs::copy(testsupport::BinDir() + "/web", name + "/web", fs::copy_options::recursive);
    // std::atexit takes a plain function, so the lambda cannot capture the name and reads it from
    // a static. The static is constructed before the handler is registered and so is destroyed
    // after it has run. The error code keeps remove_all from throwing during exit.
    static const std::string removeAtExit = name;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return name;
  }();
  return dir;
}

// The same number serves as user and as group.
std::string ServerAccountOption() { return std::to_string(kServerAccount) + ":" + std::to_string(kServerAccount); }

void GiveToServerAccount(const std::string& dir) {
  namespace fs = std::filesystem;
  ::lchown(dir.c_str(), kServerAccount, kServerAccount);
  // The iterator does not yield the directory itself, which is therefore changed first. lchown
  // changes a link and not its target, so files outside the directory keep their owner.
  for (const auto& e : fs::recursive_directory_iterator(dir)) ::lchown(e.path().c_str(), kServerAccount, kServerAccount);
}

ServerProcess::ServerProcess(const std::string& dir, std::vector<std::string> args,
                             const std::map<std::string, std::string>& env, const std::string& server) {
  static int counter = 0;
  // A caller that passes --benutzer itself also has to see to the owner of the directory.
  // Otherwise the files go to the server's account, so that the programs can write in it.
  if (::geteuid() == 0 && std::find(args.begin(), args.end(), "--benutzer") == args.end()) {
    args.insert(args.end(), {"--benutzer", ServerAccountOption()});
    GiveToServerAccount(dir);
  }
  // The process number keeps test programs running side by side apart, the counter the servers
  // within one of them.
  logFile_ = "/tmp/sapientron-web-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".log";
  // The harness's options go in front, so a --listen of the test comes later. Port 0 lets the
  // system choose a free one.
  args.insert(args.begin(), {server.empty() ? ServedBinDir() + "/sapientron-web" : server, "--listen", "127.0.0.1:0"});
  int out[2];
  if (::pipe(out) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, STDERR_FILENO);
    ::close(out[0]);
    // The directory and the environment change only in the child, so the test process keeps its
    // own. Status 126 tells a failed chdir from a failed start, which gives 127.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    Exec(args);
  }
  ::close(out[1]);
  // "SAPIENTRON im Browser: http://127.0.0.1:PORT/"
  std::string line;
  // The parent has closed its writing end, so a server that ends early gives end of file at once.
  // Otherwise each wait for more output lasts at most 10 seconds.
  struct pollfd p = {out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
    char buf[256];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  auto colon = line.rfind(':');
  if (colon != std::string::npos) port_ = static_cast<unsigned short>(std::atoi(line.c_str() + colon + 1));
}

ServerProcess::~ServerProcess() {
  Stop();
  std::remove(logFile_.c_str());
}

std::string ServerProcess::Log() const { return testsupport::ReadPath(logFile_); }

// The whole log is read again at each look, so text written before the call counts as well. Only
// the pauses are counted, so the limit is approximate.
bool ServerProcess::WaitForLog(const std::string& text, double seconds) const {
  for (double t = 0; t < seconds; t += 0.05) {
    if (Log().find(text) != std::string::npos) return true;
    Sleep(0.05);
  }
  return false;
}

int ServerProcess::Stop() {
  // A server already stopped has pid_ -1, so the destructor may call this again after a test did.
  // Without this check kill would get -1, which addresses every process the caller may signal.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (double t = 0; t < 10; t += 0.05) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // An end by signal gives 128 plus its number, so a server that dies of SIGTERM (15) returns
      // 143 and cannot be taken for a normal exit.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    Sleep(0.05);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

// One read is always outstanding, so waiting with a time limit never
// cancels anything: what has not come yet is read on the next wait.
struct Client::Impl {
  // Declared before the stream, which is built on it and has to be destroyed first.
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  // Points back to the Client that owns this object; the results are stored there.
  Client* owner = nullptr;
  bool closed = false;

  void Read() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      // Any error ends the reading for good, whether the peer closed or the connection broke. The
      // next read is not started, so closed stays true.
      if (ec) {
        closed = true;
        owner->closeCode_ = ws.reason().code;
        owner->closeReason_ = std::string(ws.reason().reason.c_str());
        return;
      }
      // The messages are joined without a mark, so a text split over two of them is still found.
      // The buffer must be emptied, or the next message would be appended to this one and counted
      // twice.
      owner->output_ += beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      Read();
    });
  }

  template <class Done>
  bool RunUntil(Done done, double seconds) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    // An io_context that ran out of work stays stopped and would run no further handler without a
    // restart.
    io.restart();
    while (!done() && std::chrono::steady_clock::now() < end) io.run_one_until(end);
    // Asked once more, because the last handler may have met the condition just as the time ran
    // out.
    return done();
  }
};

Client::Client() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
// Defined here because unique_ptr needs the complete Impl to delete it.
Client::~Client() = default;

bool Client::Connect(unsigned short port, const std::string& origin, const std::string& path) {
  beast::error_code ec;
  impl_->ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return 0;
  // The decorator has to be set before the handshake, whose request it changes. An empty origin
  // leaves the header out instead of sending it empty.
  impl_->ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
    if (!origin.empty()) req.set(http::field::origin, origin);
  }));
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), path, ec);
  if (ec) return false;
  impl_->ws.binary(true);
  // Starts the chain of reads; from here on each one starts its successor.
  impl_->Read();
  return true;
}

bool Client::Send(const std::string& bytes) {
  bool done = false;
  beast::error_code result;
  impl_->ws.async_write(asio::buffer(bytes), [&](beast::error_code ec, std::size_t) {
    result = ec;
    done = true;
  });
  // The pending read is served during this wait too, so output can arrive while sending. The
  // write's handler sets the two locals through references and runs only inside such a wait.
  impl_->RunUntil([&] { return done; }, 10);
  return done && !result;
}

bool Client::SendRaw(const std::string& bytes) {
  beast::error_code ec;
  // Goes below the WebSocket layer, without frame or mask, so a test can send bytes that are no
  // valid message.
  asio::write(impl_->ws.next_layer(), asio::buffer(bytes), ec);
  return !ec;
}

bool Client::WaitFor(const std::string& text, double seconds) {
  // The wait also ends on a close, so a dead session does not use up the whole time; the second
  // search then decides. Earlier output is kept, so a text that came once is found at once by
  // later calls.
  return impl_->RunUntil([&] { return output_.find(text) != std::string::npos || impl_->closed; }, seconds) &&
         output_.find(text) != std::string::npos;
}

bool Client::WaitForClose(double seconds) {
  return impl_->RunUntil([&] { return impl_->closed; }, seconds);
}

void Client::Close() {
  // The close is asynchronous so that the pending read can take in the peer's answer and set
  // closed. going_away is the code a browser gives when its page is left.
  impl_->ws.async_close(websocket::close_code::going_away, [](beast::error_code) {});
  impl_->RunUntil([&] { return impl_->closed; }, 5);
}

void Client::Drop() {
  beast::error_code ignored;
  // Closes the socket with no closing frame. The pending read reports the error only when a later
  // wait runs the handlers.
  impl_->ws.next_layer().close(ignored);
}

// The thread starts during construction, so the members Run uses must be declared before thread_.
Flooder::Flooder(unsigned short port, std::size_t size, std::size_t total)
    : thread_([this, port, size, total] { Run(port, size, total); }) {}

Flooder::~Flooder() {
  // stop_ comes first: otherwise Run would take the interrupted write for a loss and connect
  // again. shutdown wakes the write but leaves the descriptor to its stream, and the members must
  // live until join returns.
  stop_ = true;
  if (const int fd = fd_; fd >= 0) ::shutdown(fd, SHUT_RDWR);  // out of a write the server does not take
  thread_.join();
}

void Flooder::Run(unsigned short port, std::size_t size, std::size_t total) {
  const std::string message(size, 'x');
  // A connection the server ends is replaced by a new one, and sent_ goes on counting across them.
  // Only a failed connect gives up.
  while (!stop_ && sent_ < total) {
    asio::io_context io;
    websocket::stream<tcp::socket> ws(io);
    beast::error_code ec;
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return;
    fd_ = ws.next_layer().native_handle();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    ws.set_option(websocket::stream_base::decorator(
        [host](websocket::request_type& req) { req.set(http::field::origin, "http://" + host); }));
    ws.handshake(host, "/sitzung", ec);
    if (!ec) ++connections_;
    ws.binary(true);
    while (!ec && !stop_ && sent_ < total) {
      ws.write(asio::buffer(message), ec);
      // The total is checked before each message, so it can be passed by less than one: with size
      // 1000 and total 2500 three messages go out, 3000 bytes. Once it is reached, the connection
      // is held open until the destructor sets stop_.
      if (!ec) sent_ += size;
    }
    while (!ec && !stop_) Sleep(0.02);
    // Cleared before the stream goes out of scope and closes the descriptor, whose number may then
    // be given to another file.
    fd_ = -1;
  }
}

// For starts that should be refused: returns the exit status and what was written to standard
// error. The arguments are passed as they are, with no address or account added. -1 stands for an
// end by signal or a server still running after 5 seconds.
std::pair<int, std::string> RunServer(const std::string& dir, const std::vector<std::string>& args) {
  testsupport::TempDir scratch;
  const std::string errFile = scratch.File("stderr");
  pid_t pid = ::fork();
  if (pid == 0) {
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<std::string> argv = {ServedBinDir() + "/sapientron-web"};
    argv.insert(argv.end(), args.begin(), args.end());
    Exec(argv);
  }
  int status = 0;
  for (double t = 0; t < 5; t += 0.05) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testsupport::ReadPath(errFile)};
    Sleep(0.05);
  }
  ::kill(pid, SIGKILL);  // it serves instead of refusing
  ::waitpid(pid, &status, 0);
  return {-1, testsupport::ReadPath(errFile)};
}

namespace {

// The request on a connected stream; stream.connect() connects it.
template <class Stream, class Connect>
Response Exchange(Stream& stream, Connect connect, unsigned short port, http::request<http::empty_body>& req,
                  const std::string& host) {
  beast::error_code ec;
  // The caller supplies the connecting step, since plain and TLS streams differ only there. If it
  // fails, an empty Response is returned.
  connect(ec);
  if (ec) return {};
  req.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res, ec);
  if (ec) return {};
  Response r{static_cast<int>(res.result_int()), res.body(), {}};
  for (const auto& field : res) {
    std::string name(field.name_string());
    // Header names are stored in lower case, so a test need not know how the server spells them; a
    // repeated header keeps its last value. tolower is undefined for negative values, hence the
    // cast.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.headers[name] = std::string(field.value());
  }
  return r;
}

tcp::endpoint Loopback(unsigned short port) { return {asio::ip::make_address("127.0.0.1"), port}; }

Response Request(unsigned short port, http::request<http::empty_body>& req, const std::string& host) {
  asio::io_context io;
  tcp::socket socket(io);
  // A plain connection to a TLS port would wait for an answer that never
  // comes.
  struct timeval limit = {5, 0};
  auto connect = [&](beast::error_code& ec) {
    socket.connect(Loopback(port), ec);
    if (!ec) ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  };
  return Exchange(socket, connect, port, req, host);
}

}  // namespace

Response Fetch(unsigned short port, const std::string& target, const std::string& host) {
  http::request<http::empty_body> req(http::verb::get, target, 11);
  return Request(port, req, host);
}

Response FetchTls(unsigned short port, const std::string& target) {
  asio::io_context io;
  // No verification is asked for, so the self-signed certificate of a test is accepted.
  asio::ssl::context tls(asio::ssl::context::tls_client);
  beast::ssl_stream<tcp::socket> stream(io, tls);
  auto connect = [&](beast::error_code& ec) {
    stream.next_layer().connect(Loopback(port), ec);
    // The TLS handshake needs a connected socket; an error of either step reaches Exchange through
    // the same ec.
    if (!ec) stream.handshake(asio::ssl::stream_base::client, ec);
  };
  http::request<http::empty_body> req(http::verb::get, target, 11);
  return Exchange(stream, connect, port, req, "");
}

std::pair<int, std::string> Get(unsigned short port, const std::string& target) {
  auto r = Fetch(port, target);
  return {r.status, r.body};
}

HeadAndGet HeadThenGet(unsigned short port, const std::string& target) {
  HeadAndGet result;
  asio::io_context io;
  tcp::socket socket(io);
  beast::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return result;
  // Both answers share this buffer. Bytes read past the HEAD answer stay in it and reach the
  // second read, where a stray body shows as a broken answer.
  beast::flat_buffer buffer;
  http::request<http::empty_body> head(http::verb::head, target, 11);
  head.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  http::write(socket, head, ec);
  // The answer to HEAD has no body, whatever its Content-Length says.
  http::response_parser<http::empty_body> headAnswer;
  headAnswer.skip(true);
  if (!ec) http::read(socket, buffer, headAnswer, ec);
  // After an error the fields not yet filled keep their initial values, so the caller's comparison
  // fails.
  if (ec) return result;
  result.headStatus = static_cast<int>(headAnswer.get().result_int());
  result.headLength = std::string(headAnswer.get()[http::field::content_length]);
  // A body sent after all would be read as the start of the next answer.
  http::request<http::empty_body> get(http::verb::get, target, 11);
  get.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  http::write(socket, get, ec);
  http::response<http::string_body> answer;
  if (!ec) http::read(socket, buffer, answer, ec);
  if (ec) return result;
  result.getStatus = static_cast<int>(answer.result_int());
  result.getBody = answer.body();
  return result;
}

int UpgradeStatus(unsigned short port, const std::string& origin, const std::string& path, const std::string& host) {
  // The upgrade is written by hand because Client tells only success or failure, while this gives
  // the status: 101 when accepted, otherwise the refusal. The connection ends on return, so a
  // session opened this way is lost at once.
  http::request<http::empty_body> req(http::verb::get, path, 11);
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::sec_websocket_version, "13");
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  if (!origin.empty()) req.set(http::field::origin, origin);
  return Request(port, req, host).status;
}

pid_t FirstChild(pid_t pid) {
  // The kernel lists here the children started by the process's main thread. If there is none or
  // the process is gone, nothing is read and the result stays -1.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

bool ProcessGone(pid_t pid, double seconds) {
  for (double t = 0; t < seconds; t += 0.05) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    // The file begins like "4711 (sapi_5a) S", so the third word is the state; a program name with
    // a space would shift it. A zombie counts as gone: it has ended and only waits for its parent
    // to collect the status.
    if (!(stat >> pidText >> name >> state) || state == "Z") return true;
    Sleep(0.05);
  }
  return false;
}

}  // namespace webtest
