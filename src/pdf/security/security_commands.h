#pragma once
// "pdf_security_info" {doc} and "pdf_security_apply" {doc, options}.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> security_commands();
