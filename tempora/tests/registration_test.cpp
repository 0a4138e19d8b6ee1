/*
 * Tests the module registry and the host interface without any window. LoadModules takes module
 * paths, loads each through the library cache, calls its ProjectLibInit, asks for its button
 * descriptions and registers it together with the buttons a factory made. A fake host window
 * records input switching and close-timer starts, and a fake button factory records or fails
 * button creation. The tests check registration order, button tags and groups, how loading reacts
 * to broken files, throwing modules and failing buttons, how clicks and host commands reach the
 * owning module, and the values the host serves.
 */
#include <gtest/gtest.h>

#include "tempora/main_project_host.h"
#include "tempora/module_discovery.h"
#include "shell_test_helpers.h"
#include "test_support/temp_folder.h"

namespace {

using tempora_test::FakeButtonFactory;
using tempora_test::Journal;
using tempora_test::PluginPath;

// Stands in for the main window. It records what the host asks of it, so host commands can be
// checked without Qt widgets.
class FakeHostWindow : public tempora::IHostWindow {
 public:
  void SetInputEnabled(bool enabled) override { inputEnabled = enabled; }
  void StartCloseTimer() override { ++closeTimerStarts; }
  bool inputEnabled = true;
  int closeTimerStarts = 0;
};

// A shell without windows: the library cache, the registry and the host interface.
class Shell : public ::testing::Test {
 protected:
  // Clears each module's journal before loading, since a library may still be mapped from an
  // earlier test and hold old entries.
  void Load(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names) {
      paths.push_back(PluginPath(name));
      Journal(cache, paths.back()).clear();
    }
    tempora::LoadModules(paths, cache, &host, nullptr, registry, factory);
  }
  std::vector<std::string>& JournalOf(const std::string& name) { return Journal(cache, PluginPath(name)); }

  // Declared in dependency order: the cache uses the loader, and the host refers to the registry
  // and the window declared before it.
  tempora::DlopenLoader loader;
  tempora::TDLLCache cache{loader};
  tempora::TLibraryRegistry registry;
  FakeHostWindow window;
  tempora::TMainProjectHost host{registry, window};
  FakeButtonFactory factory;
};

TEST_F(Shell, RegistersModulesInOrderWithTheirButtons) {
  Load({"TimeDrvAlpha", "TimeDrvEmpty", "TimeDrvStubborn"});
  ASSERT_EQ(registry.Libraries.size(), 3u);
  // Tags count buttons across all modules in load order. Alpha's two buttons get 0 and 1, Empty
  // gets none and Stubborn gets 2.
  EXPECT_EQ(registry.Libraries[0]->Captions, (std::vector<std::string>{"Альфа пуск", "Альфа сбой"}));
  EXPECT_EQ(registry.Libraries[0]->CommandIds, (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(registry.Libraries[0]->ButtonTags, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(registry.Libraries[1]->ButtonTags.empty());  // registered without buttons
  EXPECT_EQ(registry.Libraries[2]->ButtonTags, (std::vector<int32_t>{2}));

  // Only the very first button of the run starts a group, in the menu and on both bars.
  ASSERT_EQ(factory.smallButtons.size(), 3u);
  ASSERT_EQ(factory.largeButtons.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(factory.smallButtons[i].beginGroup, i == 0);
    EXPECT_EQ(factory.largeButtons[i].beginGroup, i == 0);
    EXPECT_EQ(factory.largeButtons[i].tag, factory.smallButtons[i].tag);
    EXPECT_EQ(factory.largeButtons[i].caption, factory.smallButtons[i].caption);
  }
  EXPECT_EQ(factory.smallButtons[2].caption, "Упрямый");
  EXPECT_EQ(JournalOf("TimeDrvAlpha"), 
            (std::vector<std::string>{"ProjectLibInit", "GetVisualDescriptions", "Release"}));  // the loader's reference
}

// A throwing ProjectLibInit stops LoadModules. Alpha stays registered, the thrower does not, and
// Empty is never initialised.
TEST_F(Shell, AModuleThatThrowsEndsTheLoading) {
  Load({"TimeDrvAlpha", "TimeDrvThrowing", "TimeDrvEmpty"});
  ASSERT_EQ(registry.Libraries.size(), 1u);
  EXPECT_EQ(JournalOf("TimeDrvThrowing"), (std::vector<std::string>{"ProjectLibInit"}));
  EXPECT_TRUE(JournalOf("TimeDrvEmpty").empty());  // loaded by the journal look-up only
}

TEST_F(Shell, SkipsFilesThatAreNoModules) {
  const test_support::TempFolder scratch("not-modules");
  const auto folder = std::filesystem::path(scratch.Path());
  const std::string broken = (folder / "TimeDrvBroken.so").string();
  // Plain text under a module's name, so loading it as a library fails.
  FILE* f = std::fopen(broken.c_str(), "w");
  std::fputs("not a library", f);
  std::fclose(f);
  // A file that does not load, a library without the export, a module.
  std::vector<std::string> paths = {broken, "libm.so.6", PluginPath("TimeDrvEmpty")};
  tempora::LoadModules(paths, cache, &host, nullptr, registry, factory);
  // Only the real module is registered; the other two are skipped without ending the loading.
  EXPECT_EQ(registry.Libraries.size(), 1u);
}

TEST_F(Shell, AFailureWhileMakingButtonsLeavesThatModuleUnregistered) {
  factory.failAtSmallButton = 1;  // the second button of Alpha
  Load({"TimeDrvAlpha", "TimeDrvStubborn"});
  // Alpha is dropped from the registry, but Stubborn, loaded next, is registered. A button failure
  // does not end the loading the way a throwing module does.
  ASSERT_EQ(registry.Libraries.size(), 1u);
  EXPECT_EQ(registry.Libraries[0]->Captions, (std::vector<std::string>{"Упрямый"}));
  // Alpha's first button stays, but finds no library.
  EXPECT_FALSE(registry.ButtonClick(factory.smallButtons[0].tag));
  EXPECT_EQ(JournalOf("TimeDrvAlpha").back(), "Release");  // the shell's reference is given back
}

TEST_F(Shell, ButtonPressesReachTheModuleThatOwnsTheTag) {
  // Stubborn is loaded first and owns tag 0, Alpha owns tags 1 and 2, and tag 3 belongs to no
  // module, so clicking it returns false.
  Load({"TimeDrvStubborn", "TimeDrvAlpha"});
  JournalOf("TimeDrvAlpha").clear();
  EXPECT_TRUE(registry.ButtonClick(1));  // Alpha's first button
  ASSERT_FALSE(JournalOf("TimeDrvAlpha").empty());
  EXPECT_EQ(JournalOf("TimeDrvAlpha")[0], "ExecuteCommand 101");
  // What the module raises reaches the caller (the window's handler logs it).
  EXPECT_THROW(registry.ButtonClick(2), std::runtime_error);
  EXPECT_EQ(JournalOf("TimeDrvAlpha").back(), "ExecuteCommand 102");
  JournalOf("TimeDrvStubborn").clear();
  EXPECT_TRUE(registry.ButtonClick(0));
  EXPECT_EQ(JournalOf("TimeDrvStubborn")[0], "ExecuteCommand 101");
  EXPECT_FALSE(registry.ButtonClick(3));
}

TEST_F(Shell, HostValues) {
  host.IniPath = "/opt/tempora/Tempora.ini";
  host.DisplayMode = 1;
  void* value = nullptr;
  EXPECT_EQ(host.GetHostValue(kHostValueIniPath, &value), 0);
  EXPECT_STREQ(static_cast<const char*>(value), "/opt/tempora/Tempora.ini");
  EXPECT_EQ(host.GetHostValue(kHostValueDisplayMode, &value), 0);
  EXPECT_EQ(*static_cast<int32_t*>(value), 1);
  // An unknown value id returns -1 and must leave the out pointer as it was.
  void* untouched = &window;
  EXPECT_EQ(host.GetHostValue(1, &untouched), -1);
  EXPECT_EQ(untouched, &window);
  void* same = nullptr;
  // QueryInterface hands back the host as IMainProjectForm and refuses other interfaces with
  // E_NOINTERFACE.
  EXPECT_EQ(host.QueryInterface(IID_IMainProjectForm, &same), S_OK);
  EXPECT_EQ(same, static_cast<IMainProjectForm*>(&host));
  EXPECT_EQ(host.QueryInterface(IID_IProjectLib, &same), E_NOINTERFACE);
}

TEST_F(Shell, HostCommandsFindCaptionsInAnyCaseAndTheLastOneWins) {
  Load({"TimeDrvCaseLower", "TimeDrvCaseUpper"});
  JournalOf("TimeDrvCaseLower").clear();
  JournalOf("TimeDrvCaseUpper").clear();
  const TCommandArgs mixed = {"Общий Вызов"};
  // Both modules carry the caption in different letter case. Lookup ignores case, and when several
  // modules match, the last one loaded answers. So only the upper-case module gets the call, its
  // journal showing code 7, and it returns 40 + 7 = 47.
  EXPECT_EQ(host.HostCommand(kHostCommandHasCaption, &mixed), 0);
  EXPECT_EQ(host.HostCommand(kHostCommandByCaption, &mixed), 47);  // the module answers 40 + code
  EXPECT_TRUE(JournalOf("TimeDrvCaseLower").empty());
  EXPECT_EQ(JournalOf("TimeDrvCaseUpper"), (std::vector<std::string>{"LibraryCommand 7 Общий Вызов"}));

  const TCommandArgs unknown = {"Нет такой"};
  // An unknown caption, or a null argument list, gives -1 for both caption commands.
  EXPECT_EQ(host.HostCommand(kHostCommandHasCaption, &unknown), -1);
  EXPECT_EQ(host.HostCommand(kHostCommandByCaption, &unknown), -1);
  EXPECT_EQ(host.HostCommand(kHostCommandByCaption, nullptr), -1);

  // Disable, enable and close are passed on to the window and answered with -1.
  EXPECT_EQ(host.HostCommand(kHostCommandDisable, nullptr), -1);
  EXPECT_FALSE(window.inputEnabled);
  EXPECT_EQ(host.HostCommand(kHostCommandEnable, nullptr), -1);
  EXPECT_TRUE(window.inputEnabled);
  EXPECT_EQ(host.HostCommand(kHostCommandClose, nullptr), -1);
  EXPECT_EQ(window.closeTimerStarts, 1);
  // An unknown command code also gives -1.
  EXPECT_EQ(host.HostCommand(99, &mixed), -1);
}

}  // namespace
