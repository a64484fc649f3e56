#pragma once
// Worker threads of background jobs: detached threads named "pdf-..." (names
// longer than the platform's 15 characters are cut to 15).

#include <functional>
#include <string>
#include <string_view>

inline constexpr size_t kThreadNameLimit = 15;

// The name as the platform keeps it: at most 15 bytes.
std::string platform_thread_name(std::string_view name);

// Starts a detached thread with that name running body; false when the
// system cannot start a thread (body is then dropped unrun).
bool start_named_thread(std::string_view name, std::move_only_function<void()> body);

// How job workers are started; tests substitute one that fails.
using ThreadStarter = std::function<bool(std::string_view name, std::move_only_function<void()> body)>;
