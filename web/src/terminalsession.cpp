#include "terminalsession.h"

#include <signal.h>
#include <unistd.h>

#include "ptyprocess.h"
#include "services/strings.h"
#include "sessionlog.h"

namespace web {

namespace {

// How long a program may take to end after the hang-up before it is killed.
constexpr auto kGrace = std::chrono::seconds(2);
// A connection that answers no ping within this time counts as lost, and
// so does one that takes no output for as long.
constexpr auto kLostAfter = std::chrono::seconds(20);
// How long the close of a connection waits for the browser's answer.
constexpr auto kCloseWait = std::chrono::seconds(1);
// How often a session looks whether its connection is failing: a few
// wakeups a second, which a few hundred sessions do not feel.
constexpr auto kWatchEvery = std::chrono::milliseconds(250);
// The largest message a page sends: the keys of a burst, a pasted line.
// A larger one closes the connection.
constexpr std::size_t kMessageMax = 4096;
// The socket is not read while more keys than this wait for the terminal,
// whose program reads them at its own pace.
constexpr std::size_t kWaitingMax = 4096;
// What one read takes from the terminal; the next read waits until the
// socket has taken it.
constexpr std::size_t kOutputChunk = 16384;

std::string IdleText(std::chrono::milliseconds limit) {
  long seconds = static_cast<long>(limit.count() / 1000);
  if (seconds >= 60 && seconds % 60 == 0) return services::CountText(seconds / 60, "Minute", "Minuten");
  return services::CountText(seconds, "Sekunde", "Sekunden");
}

// Why a read of the socket ended, for the log.
std::string ReadEndCause(beast::error_code ec) {
  if (ec == websocket::error::closed) return "Verbindung geschlossen";
  if (ec == websocket::error::message_too_big) return "Nachricht zu groß";
  if (ec == websocket::condition::protocol_violation) return "Protokollfehler";
  return "Verbindung verloren";
}

}  // namespace

template <class Stream>
TerminalSession<Stream>::TerminalSession(Stream stream, std::string client, SessionHost& host)
    : ws_(std::move(stream)),
      client_(std::move(client)),
      host_(host),
      terminal_(ws_.get_executor()),
      idle_(ws_.get_executor()),
      grace_(ws_.get_executor()),
      stalled_(ws_.get_executor()),
      watch_(ws_.get_executor()),
      output_(kOutputChunk) {}

template <class Stream>
void TerminalSession<Stream>::Start(http::request<http::string_body> request) {
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), kLostAfter, true});
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "SAPIENTRON"); }));
  ws_.read_message_max(kMessageMax);
  ws_.binary(true);
  ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) { self->OnAccepted(ec); });
}

template <class Stream>
void TerminalSession<Stream>::OnAccepted(beast::error_code ec) {
  if (ec) return;
  // From now on the handshake time is the wait for the answer to a close.
  ws_.set_option(websocket::stream_base::timeout{kCloseWait, kLostAfter, true});
  socketOpen_ = true;
  ReadSocket();
  WatchSocket();
  if (host_.Full()) {
    const bool one = host_.MaxSessions() == 1;
    LogLine(client_, one ? std::string("abgewiesen: der einzige Platz ist belegt")
                         : "abgewiesen: alle " + std::to_string(host_.MaxSessions()) + " Plätze belegt");
    CloseSocket(websocket::close_code::try_again_later,
                (one ? std::string("Der einzige Platz ist belegt.")
                     : "Alle " + std::to_string(host_.MaxSessions()) + " Plätze sind belegt.") +
                    " Bitte später noch einmal versuchen.");
    return;
  }
  StartProgram();
}

template <class Stream>
void TerminalSession<Stream>::StartProgram() {
  PtyProcess p = StartInPty(host_.ProgramArgv());
  if (p.pid < 0) {
    LogLine(client_, "Programm konnte nicht gestartet werden");
    CloseSocket(websocket::close_code::try_again_later, "Das Programm konnte nicht gestartet werden.");
    return;
  }
  pid_ = p.pid;
  programRunning_ = true;
  terminalOpen_ = true;
  terminal_.assign(p.master);
  host_.Admit(pid_, this->shared_from_this());
  const std::string& program = host_.ProgramArgv().front();
  LogLine(client_, "Sitzung begonnen: " + program.substr(program.rfind('/') + 1) + ", Prozess " + std::to_string(pid_));
  ArmIdleTimer();
  ReadTerminal();
}

template <class Stream>
void TerminalSession<Stream>::ReadTerminal() {
  terminal_.async_read_some(
      asio::buffer(output_), [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
        if (ec) {
          // EIO: the program and everything it started have let go of the
          // terminal.
          self->terminalOpen_ = false;
          self->WriteTerminal();
          self->ReadSocketIfRoom();
          self->FinishIfDone();
          return;
        }
        if (!self->socketOpen_ || self->closeWanted_) {
          self->ReadTerminal();  // drained, so the program never blocks on a full terminal
          return;
        }
        self->writingSocket_ = true;
        // A browser that takes no output holds the program up; after a
        // while the session ends rather than wait for it any longer.
        self->stalled_.expires_after(kLostAfter);
        self->stalled_.async_wait([self](beast::error_code tec) {
          if (tec || !self->writingSocket_) return;
          LogLine(self->client_, "Ausgabe wird nicht abgeholt");
          self->EndProgram("Verbindung zu langsam");
          beast::error_code ignored;
          beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
        self->ws_.async_write(asio::buffer(self->output_.data(), n), [self](beast::error_code wec, std::size_t) {
          self->writingSocket_ = false;
          self->stalled_.cancel();
          if (wec) {
            self->socketOpen_ = false;
            self->EndProgram("Verbindung verloren");
          }
          if (self->closeWanted_ && !self->closeSent_) self->CloseSocket(self->closeCode_, self->closeReason_);
          self->ReadTerminal();
        });
      });
}

template <class Stream>
void TerminalSession<Stream>::ReadSocket() {
  readingSocket_ = true;
  ws_.async_read(input_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
    self->readingSocket_ = false;
    if (ec) {
      self->socketOpen_ = false;
      self->watch_.cancel();
      self->EndProgram(ReadEndCause(ec));
      self->FinishIfDone();
      return;
    }
    if (self->programRunning_) {
      self->toTerminal_ += beast::buffers_to_string(self->input_.data());
      self->WriteTerminal();
      self->ArmIdleTimer();
    }
    self->input_.consume(self->input_.size());
    // Otherwise the next read waits until the terminal has taken its keys.
    self->ReadSocketIfRoom();
  });
}

// On a broken or oversized message the WebSocket sends its close and then
// waits for the client to let go of the connection, which a client that
// sends such messages need not do: the read ends only then.  A connection
// that is closing although neither side has closed it is therefore shut
// at once, and the read ends with what went wrong.
template <class Stream>
void TerminalSession<Stream>::WatchSocket() {
  watch_.expires_after(kWatchEvery);
  watch_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
    if (ec || !self->socketOpen_) return;
    if (!self->ws_.is_open() && !self->closeSent_ && self->ws_.reason().code == websocket::close_code::none) {
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().shutdown(asio::socket_base::shutdown_both, ignored);
      return;
    }
    self->WatchSocket();
  });
}

template <class Stream>
void TerminalSession<Stream>::WriteTerminal() {
  if (!terminalOpen_) toTerminal_.clear();  // no program reads them any more
  if (!writing_.empty() || toTerminal_.empty()) return;
  writing_.swap(toTerminal_);
  asio::async_write(terminal_, asio::buffer(writing_), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_.clear();
    if (ec) self->toTerminal_.clear();  // the program is gone: its keys with it
    self->WriteTerminal();
    self->ReadSocketIfRoom();
  });
}

template <class Stream>
void TerminalSession<Stream>::ReadSocketIfRoom() {
  if (!readingSocket_ && socketOpen_ && WaitingForTerminal() <= kWaitingMax) ReadSocket();
}

template <class Stream>
void TerminalSession<Stream>::ArmIdleTimer() {
  idle_.expires_after(host_.IdleLimit());
  idle_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
    if (ec || !self->programRunning_) return;
    const std::string text = IdleText(self->host_.IdleLimit());
    self->EndProgram("Leerlauf");
    self->CloseSocket(websocket::close_code::normal, "Sitzung beendet: " + text + " ohne Tastendruck.");
  });
}

template <class Stream>
void TerminalSession<Stream>::EndProgram(const std::string& cause) {
  if (!programRunning_ || !cause_.empty()) return;
  cause_ = cause;
  SignalProgram(pid_, SIGHUP);
  grace_.expires_after(kGrace);
  grace_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
    if (!ec && self->programRunning_) SignalProcessGroup(self->pid_, SIGKILL);
  });
}

template <class Stream>
void TerminalSession<Stream>::Stop(const std::string& cause) {
  EndProgram(cause);
  CloseSocket(websocket::close_code::going_away, "Der Server wird beendet.");
}

template <class Stream>
void TerminalSession<Stream>::ProgramEnded(int waitStatus) {
  programRunning_ = false;
  // Whatever the program left running in its session goes with it.
  SignalProcessGroup(pid_, SIGKILL);
  idle_.cancel();
  grace_.cancel();
  LogLine(client_, "Sitzung beendet: " + (cause_.empty() ? std::string("Programm beendet") : cause_) + ", " +
                       DescribeExit(waitStatus));
  // Whatever the program left in the terminal still goes out; the end of
  // the terminal closes the socket.
  if (!terminalOpen_) FinishIfDone();
}

template <class Stream>
void TerminalSession<Stream>::CloseSocket(websocket::close_code code, const std::string& reason) {
  closeWanted_ = true;
  closeCode_ = code;
  closeReason_ = reason.substr(0, 123);  // the longest reason a close frame holds
  if (!socketOpen_ || closeSent_ || writingSocket_) return;
  closeSent_ = true;
  ws_.async_close(websocket::close_reason(closeCode_, closeReason_),
                  [self = this->shared_from_this()](beast::error_code) {});
}

template <class Stream>
void TerminalSession<Stream>::FinishIfDone() {
  if (programRunning_ || terminalOpen_) return;
  if (terminal_.is_open()) {
    beast::error_code ignored;
    terminal_.close(ignored);
  }
  if (socketOpen_ && !closeWanted_) CloseSocket(websocket::close_code::normal, "Das Programm ist beendet.");
}

template class TerminalSession<PlainStream>;
template class TerminalSession<TlsStream>;

}  // namespace web
