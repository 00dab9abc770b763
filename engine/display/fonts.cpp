// System fonts through fontconfig. The list is read once per run.
#include "engine/display/fonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <map>

namespace engine {

namespace {
// Family name to the file of its regular face (or its first face).
const std::map<std::string, std::string>& families() {
  // The lambda runs on the first call and its result is kept, even the empty map left when
  // fontconfig cannot load.
  static const std::map<std::string, std::string> fams = [] {
    std::map<std::string, std::string> out;
    FcConfig* cfg = FcInitLoadConfigAndFonts();
    if (!cfg) return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(cfg, pat, os);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8 *fam = nullptr, *file = nullptr, *style = nullptr;
      // Only the first family name of a face is used. The strings belong to the pattern, so they
      // are copied into the map before the set is destroyed.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
      std::string f = reinterpret_cast<const char*>(fam);
      bool regular = style && (std::string(reinterpret_cast<const char*>(style)) == "Regular" ||
                               std::string(reinterpret_cast<const char*>(style)) == "Book");
      auto it = out.find(f);
      // The first face holds the place until a Regular or Book one replaces it: Bold, Regular,
      // Italic ends with Regular. Among several regular faces the last one listed wins.
      if (it == out.end() || regular) out[f] = reinterpret_cast<const char*>(file);
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    FcConfigDestroy(cfg);
    return out;
  }();
  return fams;
}
}  // namespace

std::vector<std::string> systemFontNames() {
  std::vector<std::string> out;
  for (auto& [name, file] : families()) out.push_back(name);
  return out;
}

std::string systemFontFile(const std::string& family) {
  // The map's own lookup is case-sensitive, hence the scan; of names differing only in case, the
  // first in map order is taken.
  for (auto& [name, file] : families())
    if (strcasecmp(name.c_str(), family.c_str()) == 0) return file;
  return {};
}

}  // namespace engine
