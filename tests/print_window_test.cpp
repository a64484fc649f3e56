// "print_window" needs a window: the headless driver refuses it with a plain
// text, not a command error, as the interface expects of this command.

#include <gtest/gtest.h>

#include "support/driver.h"

TEST(PrintWindow, WithoutAWindowIsRefusedWithAPlainText) {
  const auto run = run_driver({request(1, "print_window"), request(2, "print_window", {{"extra", true}})});
  ASSERT_EQ(run.exit_code, 0);
  for (int id : {1, 2}) {
    const auto& reply = run.reply(id);
    ASSERT_TRUE(reply.contains("err")) << reply.dump();
    EXPECT_EQ(reply["err"], "print_window needs an application window");
  }
}
