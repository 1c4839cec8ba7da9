// Which pages may open a session: only the server's own page.
#pragma once
#include <string_view>

namespace web {

// True when the Origin header names the host and port the browser asked
// for (the Host header), over http or https (https behind a reverse
// proxy that passes Host on).  A missing Origin is refused: every browser
// sends one with a WebSocket handshake.
bool IsOwnOrigin(std::string_view origin, std::string_view host);

}  // namespace web
