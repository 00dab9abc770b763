// What the root objects `documents`, `temporary` and `resource` of the kit's file-utilities
// object have in common: each reads `<name>Root` from the files object it was attached to (the
// kit's own files object until then) and registers a module with getRoot, getPath and attach.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::files::root {

class RootObject {
 public:
  // name: the key the object is stored under in the files object; modulePath: its module.
  RootObject(const char* name, const char* modulePath) : name_(name), modulePath_(modulePath) {}

  // `<name>Root` of the attached files object.
  std::string getRoot() const;
  // The root followed directly by relativePath, repaired (not forced).
  std::string getPath(const std::string& relativePath) const;
  // Keeps the files object and stores the module under `name` in it.
  void attach(const engine::TableRef& files);

 private:
  const char* name_;
  const char* modulePath_;
  engine::TableRef files_;
};

// Registers modulePath as a table of getRoot, getPath(relativePath) and attach(files) calling
// the given functions; nil or a missing relativePath reads as "", anything but a table as none.
bool registerRootModule(const char* modulePath, std::string (*getRoot)(),
                        std::string (*getPath)(const std::string&),
                        void (*attach)(const engine::TableRef&));

}  // namespace mirn::files::root
