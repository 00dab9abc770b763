// The system's installed fonts, through fontconfig: their family names, and the file of a family.
#pragma once
#include <string>
#include <vector>

namespace engine {

// Family names of the installed fonts, sorted, each once.
std::vector<std::string> systemFontNames();
// The file of an installed font family (exact name, any case); empty when none.
std::string systemFontFile(const std::string& family);

}  // namespace engine
