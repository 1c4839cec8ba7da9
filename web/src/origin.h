// Which requests the server answers and which pages may open a session.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace web {

// True when the Origin header names the host and port the browser asked
// for (the Host header), over http or https (https behind a reverse
// proxy that passes Host on).  A missing Origin is refused: every browser
// sends one with a WebSocket handshake.
bool IsOwnOrigin(std::string_view origin, std::string_view host);

// True when the Host header (a port after it or not) names one of the
// server's names: the address it listens on (an IPv6 one in brackets) or
// a name it was given.  A page of another name whose address has been
// turned to the server's (DNS rebinding) gives its own name here.
bool IsServerName(std::string_view host, const std::vector<std::string>& names);

}  // namespace web
