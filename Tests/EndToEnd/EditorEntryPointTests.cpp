// The editor entry points of the real host: after start-up the headless UI's recorders hold the chat tab, the
// Format Graph command, the toolbar entries and the style set, the log says so, and shut-down removes them all.
#include "EndToEndSupport.h"

#include <fstream>
#include <sstream>

using namespace EndToEnd;

namespace
{
	class FEditorEntryPointTest : public FEndToEndTest
	{
	protected:
		void BeforeStart() override
		{
			Host.SetEnvironment("ORVANE_HOST_UI_JOURNAL", JournalPath());
			Host.SetEnvironment("ORVANE_TELEMETRY_DISABLE", "1");
		}

		std::string JournalPath() const { return Host.HomeDir() + "/ui-journal.txt"; }

		std::string Journal() const
		{
			std::ifstream File(JournalPath());
			std::stringstream Text;
			Text << File.rdbuf();
			return Text.str();
		}
	};

	::testing::AssertionResult HasAll(const std::string& Text, const std::vector<std::string>& Parts)
	{
		for (const std::string& Part : Parts)
		{
			if (Text.find(Part) == std::string::npos) { return ::testing::AssertionFailure() << "missing: " << Part << "\n" << Text; }
		}
		return ::testing::AssertionSuccess();
	}
}

TEST_F(FEditorEntryPointTest, TabCommandMenusAndStyleAreRegisteredAtStartAndRemovedAtStop)
{
	EXPECT_TRUE(HasAll(Journal(), {
		"FSlateStyleRegistry::RegisterSlateStyle(OrvaneAIStyle)",
		"TCommands::Register(OrvaneAILayout)",
		"FGlobalTabmanager::RegisterNomadTabSpawner(OrvaneAIPanel",
		"FToolMenuSection::AddEntry(OrvaneAI, OpenOrvaneAI",
		"FToolMenuSection::AddEntry(OrvaneAI, OrvaneFormatGraph",
	}));
	EXPECT_TRUE(HasAll(Host.Log(), {
		"LogOrvaneAI: Registered command set OrvaneAILayout (FormatGraph, Ctrl+Shift+L)",
		"LogOrvaneAI: Registered tab OrvaneAIPanel",
		"LogOrvaneAI: Registered Blueprint editor chat tab and layout extension",
		"LogOrvaneAI: Registered menu entries OpenOrvaneAI and OrvaneFormatGraph",
	}));

	ASSERT_EQ(Host.Stop(), std::optional<int>(0)) << Host.Output();
	EXPECT_TRUE(HasAll(Journal(), {
		"FGlobalTabmanager::UnregisterNomadTabSpawner(OrvaneAIPanel)",
		"UToolMenus::UnregisterOwner(",
		"TCommands::Unregister(OrvaneAILayout)",
		"FSlateStyleRegistry::UnRegisterSlateStyle(OrvaneAIStyle)",
	}));
}
