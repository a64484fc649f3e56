#pragma once
// "pdf_compare_start" {a, b, options {visual}, onEvent}: the comparison job
// "pdf-compare", answering its id at once.
// "pdf_compare_overlay" {a, pageA, b, pageB, scale}: the overlay image of
// two pages as raw bytes.
// "pdf_compare_report_start" {a, b, result, labels, path, onEvent}: the
// report job "pdf-compare-report", answering its id at once.

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> compare_commands();
