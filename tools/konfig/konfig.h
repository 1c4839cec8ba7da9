// konfig: the small configuration program every maintenance tool and the
// composer hand over to.  A menu starts the trainer (as a child program, so
// the menu comes back), the composer and the three maintenance tools (in
// konfig's place: they come back by their own hand-over), and opens a text
// file of the installation in the user's editor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace konfig {

// The program body (main runs it through console::RunProgram).
int RunKonfig();

// The programs of the menu, in menu order.
struct MenuProgram {
  std::string label;    // CP437 menu text
  std::string program;  // lower-case program name
  bool returns;         // started as a child and waited for
};
const std::vector<MenuProgram>& MenuPrograms();

// The text files of the installation offered for editing: the fixed data
// files, then every *.TXT, *.DOC (the teachers' notes) and THEMA*.ASC of
// the directory.
std::vector<std::string> EditableFiles();

// The editor: the words of VISUAL, else of EDITOR, else "vi", split at
// blanks (no shell is involved), the first one resolved on PATH.  Empty
// when the program cannot be found.
std::vector<std::string> EditorCommand();

// Opens name in the editor (on a UTF-8 working copy) and writes the edited
// text back (whole file replaced) when it changed.  When the edit cannot
// be kept (the editor failed, the text holds what the file cannot hold,
// the file cannot be written) the user is told why and chooses between
// editing the same copy again and discarding it.  Returns a message for
// the user (CP437), or empty when all went well or the edit was
// discarded.
std::string EditFile(const std::string& name);

}  // namespace konfig
