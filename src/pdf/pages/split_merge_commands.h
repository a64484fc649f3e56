#pragma once
// "pdf_pages_extract" {doc, pages, path} -> null;
// "pdf_pages_split" {doc, mode, dir} -> the written paths;
// "pdf_merge_files" {paths, path} -> the merged document's DocumentState.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> split_merge_commands();
