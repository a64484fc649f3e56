#pragma once
// "pdf_export_start" {"doc", "options", "path", "onEvent"}: pages to image
// files or a text file, as the background job "pdf-export".
// "pdf_images_to_pdf_start" {"images", "path", "pageSize", "onEvent"}: image
// files to a new PDF, as the background job "pdf-images".
// Both answer with the job id at once; the job reports over "onEvent".
#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> convert_commands();
