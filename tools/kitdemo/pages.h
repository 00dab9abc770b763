// The kitdemo pages, built on the stage of a running engine (the program shows them; the tests
// drive them through the window front end).
#pragma once
#include <functional>
#include <string>

namespace kitdemo {

// Where a page's lines go ("slider r0 value 0.42", "pinch scale 1.370 at 320,820").
using Print = std::function<void(const std::string& line)>;

// The controls: sliders at four rotations, a roller, the special buttons and a picture that is
// dragged with one finger and pinched with two (in the window, Ctrl+drag); each slider change
// and each move of the picture prints a line.
void controlsPage(const Print& print);
// The files panel.
void filesPage();

// The pages by name, for the command line.
bool isPage(const std::string& name);
const char* pageNames();  // "controls, files"

}  // namespace kitdemo
