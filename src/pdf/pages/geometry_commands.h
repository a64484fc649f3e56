#pragma once
// "pdf_pages_resize" {doc, pages, width, height} and "pdf_pages_crop"
// {doc, pages, margins}: each answers the DocumentState.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> geometry_commands();
