#pragma once
// "pdf_pages_insert_blank" {doc, at, width, height} -> DocumentState;
// "pdf_pages_insert_files" {doc, at, paths, password} -> {state, inserted}.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> insert_commands();
