// The kitty graphics protocol: the picture sent as 24-bit RGB in base64
// chunks and shown at the cursor, the question whether the terminal
// understands it, and the removal of the picture.
#pragma once
#include <string>
#include <string_view>

#include "viewer/vga.h"

namespace viewer {

// The number the viewer gives its picture on the terminal.
inline constexpr int kKittyPictureId = 1703;

// Asks the terminal to check a one-pixel picture without keeping it; a
// terminal that speaks the protocol answers ESC _ G i=<id>;OK ESC \.
std::string KittyQuery();
// True when bytes hold that answer.
bool KittyAnswered(std::string_view bytes);

// Transmits and shows the image at the cursor, offsetX/offsetY pixels
// into the cursor's cell, without moving the cursor and without replies.
std::string KittyPicture(const RgbImage& image, int offsetX, int offsetY);
// Removes the picture and frees its data.
std::string KittyDelete();

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace viewer
