// The picture a question names, as the viewer shows it, made into a PNG
// for the platform export.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "viewer/vga.h"

namespace exchange {

// What the viewer shows for the picture NAME.PCX of the current directory
// (the whole screen of the picture's mode), or nothing when the viewer
// would not show it (missing, unreadable, not run-length encoded).
std::optional<viewer::RgbImage> PictureImage(const std::string& name);

// The image as a PNG file (8-bit RGB, encoded with libpng); empty when
// libpng fails.
std::string PngBytes(const viewer::RgbImage& image);

// Base64 (RFC 4648) without line breaks.
std::string Base64(std::string_view bytes);

}  // namespace exchange
