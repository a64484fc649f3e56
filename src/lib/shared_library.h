#pragma once
// Libraries loaded the first time a feature needs them rather than at
// process start. Every library linked into a program is mapped, relocated
// and initialised before main, with the libraries it pulls in; for the
// headless driver that work is most of the time to its first answer.

#include <dlfcn.h>

// The library by its file name (with its version, as "libcurl.so.4"),
// kept for the rest of the process; null when it cannot be loaded.
inline void* open_shared_library(const char* file_name) { return ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL); }

// Sets function to the library's symbol name; false when it is missing.
template <class Function>
bool resolve_symbol(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The table load() gives, loaded once per process (null when it failed);
// the table never changes afterwards.
template <class Api, const Api* (*load)()>
const Api* load_once() {
  static const Api* const loaded = load();
  return loaded;
}
