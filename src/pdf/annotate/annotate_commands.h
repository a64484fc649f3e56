#pragma once
// "pdf_annotate_list" {doc}: the annotations of an open document.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> annotate_commands();
