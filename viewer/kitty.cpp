/*
 * Builds the escape sequences that show and remove a picture on the terminal and recognises the
 * reply to a support query; it only makes and searches strings and does no terminal input or
 * output itself. KittyPicture encodes the RGB bytes with Base64 and cuts the text into commands,
 * and KittyDelete names the same picture id again. The query and its answer share an id of their
 * own.
 */
#include "viewer/kitty.h"

#include <algorithm>

namespace viewer {

namespace {

// The id of the query's picture, distinct from the picture itself.
constexpr int kQueryId = 1702;
// The protocol allows at most 4096 bytes of payload in one command.
constexpr std::size_t kChunk = 4096;

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kDigits[(v >> 18) & 63]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(kDigits[(v >> 6) & 63]);
    out.push_back(kDigits[v & 63]);
  }
  // One or two bytes are left over. A lone "A" (65) gives the digits 16 and 16, so the group
  // becomes "QQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out.push_back(kDigits[(v >> 18) & 63]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(two ? kDigits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string KittyQuery() {
  return "\033_Gi=" + std::to_string(kQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
}

bool KittyAnswered(std::string_view bytes) {
  // The answer may stand anywhere among other input, but it must be complete: half an answer gives
  // false.
  return bytes.find("\033_Gi=" + std::to_string(kQueryId) + ";OK\033\\") != std::string_view::npos;
}

std::string KittyPicture(const RgbImage& image, int offsetX, int offsetY) {
  const std::string payload =
      Base64(std::string_view(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size()));
  std::string out;
  out.reserve(payload.size() + payload.size() / kChunk * 16 + 128);
  std::size_t at = 0;
  // The body runs at least once, so an empty image still sends its keys with m=0. A payload of
  // 5000 characters goes out as 4096 with m=1 and 904 with m=0.
  do {
    const std::size_t n = std::min(kChunk, payload.size() - at);
    const bool more = at + n < payload.size();
    out += "\033_G";
    if (at == 0) {
      // The first command carries every key; the others only m.
      out += "a=T,f=24,t=d,q=2,C=1,i=" + std::to_string(kKittyPictureId) + ",s=" + std::to_string(image.width) +
             ",v=" + std::to_string(image.height) + ",X=" + std::to_string(offsetX) + ",Y=" + std::to_string(offsetY) +
             ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, n);
    out += "\033\\";
    at += n;
  } while (at < payload.size());
  return out;
}

std::string KittyDelete() { return "\033_Ga=d,d=I,i=" + std::to_string(kKittyPictureId) + ",q=2\033\\"; }

}  // namespace viewer
