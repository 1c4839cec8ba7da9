// The files of the page: a fixed list, read from the page directory.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct PageFile {
  std::string contentType;
  std::string body;
};

// The file for a request target ("/" is the page itself); nothing for any
// other target or when the file cannot be read.
std::optional<PageFile> FindPageFile(std::string_view target, const std::string& pageDir);

}  // namespace web
