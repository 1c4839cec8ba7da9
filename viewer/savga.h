// The picture viewer program: shows one PCX picture on the graphics
// screen until a key is pressed.
#pragma once
#include <string>
#include <vector>

#include "viewer/termdetect.h"
#include "viewer/vga.h"

namespace viewer {

// The picture name from the command tail: the arguments joined by blanks,
// leading blanks removed, the letters a .. z in capitals.
std::string PictureNameFromArguments(const std::vector<std::string>& args);

// True when the picture file name + ".PCX" is in the current directory.
bool PictureFileExists(const std::string& name);

// Shows the card on the terminal while the program waits for its key (the
// picture fills the whole terminal), and gives the text screen back.
class GraphicsScreen {
 public:
  explicit GraphicsScreen(const VgaCard& card);
  // Draws the card over the whole terminal (nothing in scripted mode): in
  // real pixels where the terminal shows them, else in half blocks.  Text
  // on the graphics grid (the missing-picture message) stays on the
  // terminal's character grid, in half blocks.
  void Show();
  // Polls until a key arrives (a key typed ahead counts); draws again when
  // the terminal changes its size.
  void WaitForKey();
  // Removes the picture, clears the text screen and has the terminal
  // repainted from it.
  void GiveBack();

 private:
  const VgaCard& card_;
  RgbImage image_;
  int rows_ = 0, cols_ = 0;
  bool detected_ = false;
  Detection detection_;
};

// In scripted mode, SAPIENTRON_PICTURE names a file that receives what the
// card shows as a binary PPM.
void WritePictureFileIfAsked(const VgaCard& card);

// The whole program; returns the exit status.
int RunViewer(const std::vector<std::string>& args);

}  // namespace viewer
