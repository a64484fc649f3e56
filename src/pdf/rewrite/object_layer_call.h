#pragma once
// The one boundary where qpdf's exceptions enter our code: work that calls
// into the object-level reader and writer runs inside object_layer_call,
// and whatever it throws becomes a CommandError with the caller's code and
// the exception's text as message.

#include <exception>
#include <string_view>
#include <type_traits>

#include "lib/command_error.h"
#include "pdf/security/random_source.h"

// work returns a Result<T> (or Status); the answer is that result, or the
// error made from a thrown exception.
template <class Work>
auto object_layer_call(std::string_view code, Work&& work) -> std::invoke_result_t<Work&> {
  try {
    return work();
  } catch (const RandomSourceError& error) {
    return fail(error_with_message("RANDOM_UNAVAILABLE", error.what()));
  } catch (const std::exception& error) {
    return fail(error_from_object_layer(code, error.what()));
  } catch (...) {
    return fail(error_from_object_layer(code, "unknown failure of the object-level PDF reader"));
  }
}
