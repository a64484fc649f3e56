#pragma once
// A barrier for exceptions at the edge of our own code: runs work (which
// returns a Result) and turns any exception it throws, such as running out
// of memory, into the CommandError "INTERNAL" with the exception's text, so
// that no exception reaches the engine loop or a reply.

#include <exception>

#include "lib/command_error.h"

template <class Work>
auto guarded(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    return fail(error_with_message("INTERNAL", error.what()));
  } catch (...) {
    return fail(command_error("INTERNAL"));
  }
}
