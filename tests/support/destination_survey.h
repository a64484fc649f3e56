#pragma once
// Where the links, outline entries and named destinations of a saved file
// lead, and what its form holds, read with qpdf as an independent reader.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Page indices in these lists: the 0-based page a destination leads to;
// kNowhere for a destination that leads to no page of the file (a removed
// page, a missing object, null, a name the file does not define).
inline constexpr int kNowhere = -1;
// An outline entry without a destination.
inline constexpr int kNoTarget = -2;

struct DestinationSurvey {
  // Per page, the page each link with a destination leads to, in /Annots
  // order (links without a destination, such as web links, are left out).
  std::vector<std::vector<int>> links;
  // The outline's entries depth first: title and page.
  std::vector<std::pair<std::string, int>> outline;
  // Named destinations (the catalog's /Dests and the /Dests name tree).
  std::map<std::string, int> named;
  // The page of the catalog's /OpenAction; kNoTarget without one.
  int open_action = kNoTarget;
  // References anywhere in the file to objects it does not hold.
  int missing_references = 0;
  // Fully qualified names of the terminal fields with a widget on a page,
  // and of those without one.
  std::vector<std::string> placed_fields;
  std::vector<std::string> unplaced_fields;
};

// Throws when qpdf cannot read the file.
DestinationSurvey survey_destinations(const std::filesystem::path& file);

// The file with its streams uncompressed (qpdf --qdf), to look for text that
// must not remain anywhere in it.
std::string expanded_file_text(const std::filesystem::path& file);
