// The server's log: one line per event on standard error, with the time
// and the client's address.
#pragma once
#include <string_view>

namespace web {

void LogLine(std::string_view client, std::string_view text);

}  // namespace web
