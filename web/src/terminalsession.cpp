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
// A connection that answers no ping within this time counts as lost.
constexpr auto kLostAfter = std::chrono::seconds(20);

std::string IdleText(std::chrono::milliseconds limit) {
  long seconds = static_cast<long>(limit.count() / 1000);
  if (seconds >= 60 && seconds % 60 == 0) return services::CountText(seconds / 60, "Minute", "Minuten");
  return services::CountText(seconds, "Sekunde", "Sekunden");
}

}  // namespace

TerminalSession::TerminalSession(beast::tcp_stream stream, std::string client, SessionHost& host)
    : ws_(std::move(stream)),
      client_(std::move(client)),
      host_(host),
      terminal_(ws_.get_executor()),
      idle_(ws_.get_executor()),
      grace_(ws_.get_executor()),
      output_(16384) {}

void TerminalSession::Start(http::request<http::string_body> request) {
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), kLostAfter, true});
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "SAPIENTRON"); }));
  ws_.binary(true);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccepted(ec); });
}

void TerminalSession::OnAccepted(beast::error_code ec) {
  if (ec) return;
  socketOpen_ = true;
  ReadSocket();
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

void TerminalSession::StartProgram() {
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
  host_.Admit(pid_, shared_from_this());
  const std::string& program = host_.ProgramArgv().front();
  LogLine(client_, "Sitzung begonnen: " + program.substr(program.rfind('/') + 1) + ", Prozess " + std::to_string(pid_));
  ArmIdleTimer();
  ReadTerminal();
}

void TerminalSession::ReadTerminal() {
  terminal_.async_read_some(
      asio::buffer(output_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        if (ec) {
          // EIO: the program and everything it started have let go of the
          // terminal.
          self->terminalOpen_ = false;
          self->FinishIfDone();
          return;
        }
        if (!self->socketOpen_ || self->closeWanted_) {
          self->ReadTerminal();  // drained, so the program never blocks on a full terminal
          return;
        }
        self->writingSocket_ = true;
        self->ws_.async_write(asio::buffer(self->output_.data(), n), [self](beast::error_code wec, std::size_t) {
          self->writingSocket_ = false;
          if (wec) {
            self->socketOpen_ = false;
            self->EndProgram("Verbindung verloren");
          }
          if (self->closeWanted_ && !self->closeSent_) self->CloseSocket(self->closeCode_, self->closeReason_);
          self->ReadTerminal();
        });
      });
}

void TerminalSession::ReadSocket() {
  ws_.async_read(input_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->socketOpen_ = false;
      self->EndProgram(ec == websocket::error::closed ? "Verbindung geschlossen" : "Verbindung verloren");
      self->FinishIfDone();
      return;
    }
    if (self->programRunning_) {
      self->toTerminal_.push_back(beast::buffers_to_string(self->input_.data()));
      self->WriteTerminal();
      self->ArmIdleTimer();
    }
    self->input_.consume(self->input_.size());
    self->ReadSocket();
  });
}

void TerminalSession::WriteTerminal() {
  if (writingTerminal_ || toTerminal_.empty() || !terminalOpen_) return;
  writingTerminal_ = true;
  asio::async_write(terminal_, asio::buffer(toTerminal_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->writingTerminal_ = false;
                      self->toTerminal_.pop_front();
                      if (ec) self->toTerminal_.clear();
                      self->WriteTerminal();
                    });
}

void TerminalSession::ArmIdleTimer() {
  idle_.expires_after(host_.IdleLimit());
  idle_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->programRunning_) return;
    const std::string text = IdleText(self->host_.IdleLimit());
    self->EndProgram("Leerlauf");
    self->CloseSocket(websocket::close_code::normal,
                      "Sitzung beendet: " + text + " ohne Tastendruck.");
  });
}

void TerminalSession::EndProgram(const std::string& cause) {
  if (!programRunning_ || !cause_.empty()) return;
  cause_ = cause;
  SignalProgram(pid_, SIGHUP);
  grace_.expires_after(kGrace);
  grace_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec && self->programRunning_) SignalProcessGroup(self->pid_, SIGKILL);
  });
}

void TerminalSession::Stop(const std::string& cause) {
  EndProgram(cause);
  CloseSocket(websocket::close_code::going_away, "Der Server wird beendet.");
}

void TerminalSession::ProgramEnded(int waitStatus) {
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

void TerminalSession::CloseSocket(websocket::close_code code, const std::string& reason) {
  closeWanted_ = true;
  closeCode_ = code;
  closeReason_ = reason.substr(0, 123);  // the longest reason a close frame holds
  if (!socketOpen_ || closeSent_ || writingSocket_) return;
  closeSent_ = true;
  ws_.async_close(websocket::close_reason(closeCode_, closeReason_),
                  [self = shared_from_this()](beast::error_code) {});
}

void TerminalSession::FinishIfDone() {
  if (programRunning_ || terminalOpen_) return;
  if (terminal_.is_open()) {
    beast::error_code ignored;
    terminal_.close(ignored);
  }
  if (socketOpen_ && !closeWanted_) CloseSocket(websocket::close_code::normal, "Das Programm ist beendet.");
}

}  // namespace web
