#pragma once
// "pdf_search_start" {doc, query, options?, fromPage?, onEvent}: starts a
// search and answers its id at once; results arrive on the channel.
// "pdf_search_cancel" {search}: stops it; answers null, also for an unknown id.
#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> search_commands();
