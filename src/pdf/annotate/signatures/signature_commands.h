#pragma once
// "signatures_list" {}, "signatures_add" {kind, png} and
// "signatures_remove" {id}: the store of saved signatures and initials.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> signature_commands();
