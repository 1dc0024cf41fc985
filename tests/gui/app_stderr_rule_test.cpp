// The harness's rule on standard error: a GTK or GLib critical, or a widget
// given a negative size, printed while a test's program runs fails the test;
// other lines do not.
#include <glib.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/app_harness.h"
#include "tests/gui/gtk_complaints.h"

namespace {

using guitest::gtk_complaints;
using guitest::Started;

TEST(StderrRule, TheLinesThatNoWindowMayPrint) {
  struct Case {
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"", {}},
      {"\n(vorel:20532): Gtk-CRITICAL **: 01:40:07.258: gtk_box_gadget_distribute: assertion 'size >= 0' failed in "
       "GtkScrollbar\n",
       {"(vorel:20532): Gtk-CRITICAL **: 01:40:07.258: gtk_box_gadget_distribute: assertion 'size >= 0' failed in "
        "GtkScrollbar"}},
      {"(vorel:1): GLib-GObject-CRITICAL **: g_object_ref: assertion 'G_IS_OBJECT (object)' failed\n"
       "(vorel:1): Gdk-CRITICAL **: gdk_window_get_origin: assertion 'GDK_IS_WINDOW (window)' failed\n",
       {"(vorel:1): GLib-GObject-CRITICAL **: g_object_ref: assertion 'G_IS_OBJECT (object)' failed",
        "(vorel:1): Gdk-CRITICAL **: gdk_window_get_origin: assertion 'GDK_IS_WINDOW (window)' failed"}},
      {"** (vorel:7): CRITICAL **: 10:00:00.000: without a domain\n",
       {"** (vorel:7): CRITICAL **: 10:00:00.000: without a domain"}},
      {"(vorel:2): Gtk-WARNING **: Negative content width -5 (allocation 1, extents 3x3) while allocating gadget "
       "(node toolbar, owner GtkToolbar)\n",
       {"(vorel:2): Gtk-WARNING **: Negative content width -5 (allocation 1, extents 3x3) while allocating gadget "
        "(node toolbar, owner GtkToolbar)"}},
      {"(vorel:2): Gtk-WARNING **: Negative content height -2 (allocation 2, extents 2x2) while allocating gadget\n",
       {"(vorel:2): Gtk-WARNING **: Negative content height -2 (allocation 2, extents 2x2) while allocating gadget"}},
      {"(vorel:3): Gtk-WARNING **: gtk_widget_size_allocate(): attempt to allocate widget with width -3 and height 20\n"
       "(vorel:3): Gtk-WARNING **: gtk_widget_size_allocate(): attempt to allocate widget with width 30 and height -1\n",
       {"(vorel:3): Gtk-WARNING **: gtk_widget_size_allocate(): attempt to allocate widget with width -3 and height 20",
        "(vorel:3): Gtk-WARNING **: gtk_widget_size_allocate(): attempt to allocate widget with width 30 and height -1"}},
      // Not a complaint of a window: the program's own lines, another
      // warning, a critical named in a log line's words.
      {"Loading new puzzle file\nError:Can't find the Vorel home directory.\n"
       "(vorel:4): Gtk-WARNING **: Theme parsing error: gtk.css:1:1: unknown property\n"
       "a CRITICAL moment, a negative content\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gtk_complaints(c.text), c.found);
  }
}

// A critical that the program prints while it runs fails the test when the
// program ends, although the test itself finds nothing wrong.
TEST(StderrRule, ACriticalPrintedWhileTheProgramRunsFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Started run;
        EXPECT_TRUE(run.start());
        g_critical("a critical printed on purpose by the test");
      },
      "a critical printed on purpose by the test");
}

// Checked while the program runs: each line fails the test once; lines of
// other kinds, and the lines already checked, do not.
TEST(StderrRule, ANegativeSizeFailsTheTestOnceWhenItIsFound) {
  Started run;
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
  g_log("Gtk", G_LOG_LEVEL_WARNING, "%s",
        "Negative content width -5 (allocation 1, extents 3x3) while allocating gadget (node toolbar, owner "
        "GtkToolbar)");
  int found = 0;
  EXPECT_NONFATAL_FAILURE(found = run.err.fail_on_complaints(), "Negative content width -5");
  EXPECT_EQ(found, 1);
  g_log("Gtk", G_LOG_LEVEL_WARNING, "%s", "a warning of another kind");
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
  EXPECT_NE(run.err.text().find("a warning of another kind"), std::string::npos);
}

}  // namespace
