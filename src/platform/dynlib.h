#pragma once
// Shared libraries loaded at run time, so that a facility costs nothing until it is used
// and the program still runs where the library is missing.

namespace platform {

// Opens a shared library by file name (e.g. "libpulse.so.0"); it stays loaded for the rest
// of the process. nullptr when it can't be loaded.
void* openLibrary(const char* fileName);

// The address of a function or variable of an opened library; nullptr when it has none.
void* librarySymbol(void* library, const char* name);

// Points `target` (a function or variable pointer) at the named symbol; false when absent.
template <typename Pointer>
bool bindSymbol(void* library, const char* name, Pointer& target) {
  target = reinterpret_cast<Pointer>(librarySymbol(library, name));
  return target != nullptr;
}

}  // namespace platform
