#pragma once
// The content-editing commands: listing a page's text and image objects and
// changing them.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> content_commands();
