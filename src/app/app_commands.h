#pragma once
// "app_info" and "app_licenses": version and licence texts; they never fail.
// "print_window": prints the window through the front end that hosts it.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> app_commands();
