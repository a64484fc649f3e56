#pragma once
// The updater's commands: "update_check", "update_download", "update_install".

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> update_commands();
