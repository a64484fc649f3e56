#pragma once
// "pdf_redact_hidden_info" {doc} and "pdf_redact_sanitize" {doc, options}.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> sanitize_commands();
