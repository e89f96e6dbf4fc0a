// Run-time loading through the dynamic linker.
#include <dlfcn.h>

#include "platform/dynlib.h"

namespace platform {

void* openLibrary(const char* fileName) { return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL); }

void* librarySymbol(void* library, const char* name) {
  return library ? ::dlsym(library, name) : nullptr;
}

}  // namespace platform
