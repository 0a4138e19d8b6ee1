// The decisions behind the window exports, without widgets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testools/computer_names.h"
#include "testools/form_layout.h"
#include "testools/help_page.h"
#include "test_support/temp_folder.h"
#include "testools/message_box_buttons.h"

using testools::WindowBounds;

TEST(WindowLayout, PositionsOffEveryScreenComeBackOntoTheFirst) {
  // The second screen lies right of the first and is shorter, spanning x 1920 to 3200.
  const std::vector<WindowBounds> screens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  // A window right of every screen is set against the first screen's right edge (1920 - 800 =
  // 1120). One with 10 px of its grip showing moves to x 0, while 100 px is left alone. A window
  // 40 px above the top comes down to 0, but at 20 px it stays. One larger than the first screen
  // takes that screen's whole area.
  struct Case {
    WindowBounds stored, expected;
  } cases[] = {
      {{100, 100, 800, 600}, {100, 100, 800, 600}},      // on the first screen
      {{2000, 50, 800, 600}, {2000, 50, 800, 600}},      // on the second screen
      {{3300, 50, 800, 600}, {1120, 50, 800, 600}},      // right of both: back onto the first
      {{-790, 100, 800, 600}, {0, 100, 800, 600}},       // only 10 px of its grip would show
      {{-700, 100, 800, 600}, {-700, 100, 800, 600}},    // 100 px of the grip show: it can be dragged
      {{100, -20, 800, 600}, {100, -20, 800, 600}},      // the lower part of the grip shows
      {{100, -40, 800, 600}, {100, 0, 800, 600}},        // the title bar is above every screen
      {{5000, 5000, 4000, 3000}, {0, 0, 1920, 1050}},    // larger than the screen: shrunk to fit
  };
  for (const Case& c : cases) {
    const WindowBounds b = testools::OntoScreens(c.stored, screens);
    EXPECT_EQ(b, c.expected) << c.stored.left << "," << c.stored.top;
  }
  // With no screens known, the stored bounds come back unchanged.
  EXPECT_EQ(testools::OntoScreens({-5000, 0, 10, 10}, {}), (WindowBounds{-5000, 0, 10, 10})) << "no screens known";
}

TEST(WindowLayout, StoredTextsAndTheRestoredNames) {
  // A window is stored as left,top,width,height, or as the single word Maximized whatever its
  // bounds; parsing takes that word only in exact case and needs exactly four fields.
  EXPECT_EQ(testools::LayoutValueOf(false, {-5, 10, 300, 200}), "-5,10,300,200");
  EXPECT_EQ(testools::LayoutValueOf(true, {1, 2, 3, 4}), "Maximized");
  EXPECT_TRUE(testools::ParseLayoutValue("Maximized").maximized);
  EXPECT_TRUE(testools::ParseLayoutValue("maximized").Empty()) << "exact text only";
  EXPECT_TRUE(testools::ParseLayoutValue("1,2,3,4,5").Empty());
  EXPECT_TRUE(testools::ParseLayoutValue("").Empty());
  // Empty and non-numeric fields stay unset while the others keep their values.
  const testools::StoredLayout partial = testools::ParseLayoutValue("10,,x,300");
  EXPECT_EQ(partial.left, 10);
  EXPECT_FALSE(partial.top);
  EXPECT_FALSE(partial.width);
  EXPECT_EQ(partial.height, 300);

  // FirstTime answers true once per exact name, so a name contained in another counts separately.
  testools::RestoredWindows restored;
  EXPECT_TRUE(restored.FirstTime("MainForm1"));
  EXPECT_TRUE(restored.FirstTime("Form1")) << "a name inside another name is a different window";
  EXPECT_FALSE(restored.FirstTime("Form1"));
  EXPECT_FALSE(restored.FirstTime("MainForm1"));
}

TEST(MessageBoxButtons, StylesPickButtonsDefaultsAndEscape) {
  using namespace testools;
  struct Case {
    uint32_t style;
    std::vector<int32_t> results;
    int defaultIndex;
    int32_t escape;
    BoxIcon icon;
  } cases[] = {
      {MB_OK, {IDOK}, 0, 0, BoxIcon::None},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, 1, IDCANCEL, BoxIcon::None},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON3, {IDYES, IDNO}, 0, 0, BoxIcon::Question},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, 2, IDCANCEL, BoxIcon::None},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, {IDABORT, IDRETRY, IDIGNORE}, 0, 0, BoxIcon::Error},
      {MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, 0, IDCANCEL, BoxIcon::Warning},
      {0x0E | MB_ICONINFORMATION, {IDOK}, 0, 0, BoxIcon::Information},
  };
  // The button set follows the style. A default button beyond the last falls back to the first
  // (MB_DEFBUTTON3 on Yes/No gives 0). Escape answers IDCANCEL only when a Cancel button exists
  // and 0 otherwise. The icon bits pick BoxIcon apart from the buttons.
  for (const Case& c : cases) {
    const BoxButtons box = ButtonsForStyle(c.style);
    EXPECT_EQ(box.results, c.results) << std::hex << c.style;
    EXPECT_EQ(box.defaultIndex, c.defaultIndex) << std::hex << c.style;
    EXPECT_EQ(box.escapeResult, c.escape) << std::hex << c.style;
    EXPECT_EQ(box.icon, c.icon) << std::hex << c.style;
  }
}

TEST(ComputerNames, AnnouncedHostsAndMerging) {
  // Only '=' lines with all their fields name a host. The '.local' suffix is dropped, and the lo
  // entry for localhost and the short line are skipped. A host announced over both IPv4 and IPv6
  // is listed once, in order of first appearance.
  const std::string output =
      "+;eth0;IPv4;printer;_ipp._tcp;local\n"
      "=;eth0;IPv4;printer;_ipp._tcp;local;node7.local;10.0.0.7;631;\"x\"\n"
      "=;eth0;IPv6;printer;_ipp._tcp;local;node7.local;fe80::1;631;\n"
      "=;eth0;IPv4;web;_http._tcp;local;Server2.local;10.0.0.2;80;\n"
      "=;lo;IPv4;self;_ssh._tcp;local;localhost.local;127.0.0.1;22;\n"
      "=;short;line\n";
  EXPECT_EQ(testools::AnnouncedHostNames(output), (std::vector<std::string>{"node7", "Server2"}));
  // Merging drops a name equal to an earlier one ignoring case, keeping the first spelling, and
  // sorts ignoring case: alpha, Beta, node7.
  EXPECT_EQ(testools::MergedComputerNames({"node7", "alpha", "NODE7", "Beta"}),
            (std::vector<std::string>{"alpha", "Beta", "node7"}));
}

TEST(HelpPages, PagesLieInAFolderNamedLikeTheHelpFile) {
  // By default the page is base folder / help file name without extension / page.htm, and the
  // anchor passes through unchanged.
  const testools::HelpPage page = testools::HelpPageLocation("/opt/tessaro", "H.chm", "intro", "top");
  EXPECT_EQ(page.file, "/opt/tessaro/H/intro.htm");
  EXPECT_EQ(page.anchor, "top");

  // A folder named exactly like the help file is taken when it holds the page.
  const test_support::TempFolder scratch("help");
  const std::string folder = scratch.Path();
  std::filesystem::create_directories(folder + "/H.chm");
  std::ofstream(folder + "/H.chm/intro.htm") << "<html/>";
  EXPECT_EQ(testools::HelpPageLocation(folder, "H.chm", "intro", "").file, folder + "/H.chm/intro.htm");
  // A page missing from the full-name folder falls back to the folder without the extension,
  // whether or not that folder exists.
  EXPECT_EQ(testools::HelpPageLocation(folder, "H.chm", "other", "").file, folder + "/H/other.htm");
}
