/*
 * Maps a request target to a file of the page through a fixed table and reads that file whole. The
 * path is built from the table's own file name and never from the request, so a target with ".."
 * in it matches no entry. Each call reads from disk again, and a changed file shows without a
 * restart.
 */
#include "pagefiles.h"

#include <fstream>
#include <iterator>

namespace web {

namespace {

struct Entry {
  std::string_view target, file, type;
};

constexpr Entry kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/sapientron.js", "sapientron.js", "text/javascript; charset=utf-8"},
    {"/sapientron.css", "sapientron.css", "text/css; charset=utf-8"},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/addon-webgl.js", "addon-webgl.js", "text/javascript; charset=utf-8"},
    {"/addon-image.js", "addon-image.js", "text/javascript; charset=utf-8"},
    {"/favicon.svg", "favicon.svg", "image/svg+xml"},
    // Where a browser looks for the icon of a page that names none.
    {"/favicon.ico", "favicon.svg", "image/svg+xml"},
};

}  // namespace

std::optional<PageFile> FindPageFile(std::string_view target, const std::string& pageDir) {
  // The query part does not choose the file.
  target = target.substr(0, target.find('?'));
  for (const Entry& e : kFiles) {
    if (e.target != target) continue;
    std::ifstream in(pageDir + "/" + std::string(e.file), std::ios::binary);
    // A listed file that cannot be opened looks to the caller like an unknown target, and both are
    // answered as not found.
    if (!in) return std::nullopt;
    return PageFile{std::string(e.type), std::string(std::istreambuf_iterator<char>(in), {})};
  }
  return std::nullopt;
}

}  // namespace web
