#pragma once
// The form commands: "pdf_forms_list", "pdf_forms_set", "pdf_forms_reset",
// "pdf_forms_flatten".

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> form_commands();
