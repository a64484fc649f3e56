// The dispatcher's table is gathered from every subsystem's own list: two
// subsystems claiming one name would leave one of them unreachable.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/dispatcher.h"

TEST(CommandTable, EveryNameIsClaimedOnceAndEveryBodyIsSet) {
  std::set<std::string_view> seen;
  for (const CommandRow& row : command_table()) {
    EXPECT_TRUE(seen.insert(row.name).second) << "claimed twice: " << row.name;
    EXPECT_NE(row.body, nullptr) << row.name;
  }
  for (std::string_view name : {"pdf_open", "pdf_render", "pdf_search_start", "library_recent", "print_window", "update_check",
                                "update_download", "update_install"})
    EXPECT_TRUE(seen.contains(name)) << name;
}
