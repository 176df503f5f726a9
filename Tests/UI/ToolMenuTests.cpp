// Tool menus: start-up callbacks and readiness, entries per menu and owner, execution with and without context.
#include "UITestSupport.h"
#include "ToolMenus.h"
#include "StandIn/ToolMenusSeams.h"
#include "UObject/Package.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	// Holds the button set-up that the entry test runs twice. Both button actions capture the
	// fixture, so a test can read from Seen which of them ran.
	class FToolMenuTest : public FUITest
	{
	protected:
		void AddButtons()
		{
			// Both entries below are added while this scope object is alive, which makes the
			// fixture their owner. The entry test compares Open->Owner with it and later removes
			// both buttons through UnregisterOwner(this).
			FToolMenuOwnerScoped OwnerScoped(this);
			UToolMenu* Menu = UToolMenus::Get()->ExtendMenu("AssetEditorToolbar.CommonActions");
			FToolMenuSection& Section = Menu->FindOrAddSection("Test");
			Section.AddEntry(FToolMenuEntry::InitToolBarButton("Open",
				FToolUIActionChoice(FToolMenuExecuteAction::CreateLambda([this](const FToolMenuContext& Context)
					{
						// Records whether the context held a UPackage: running without a context
						// gives "without context", running with the transient package gives "with
						// context".
						Seen.Add(Context.FindContext<UPackage>() ? TEXT("with context") : TEXT("without context"));
					})),
				FText::FromString(TEXT("Open")), FText::FromString(TEXT("Open it")), FSlateIcon(TEXT("TestStyle"), TEXT("Test.Icon"))));
			UToolMenus::Get()->ExtendMenu("LevelEditor.LevelEditorToolBar.PlayToolBar")->FindOrAddSection("Test")
				.AddEntry(FToolMenuEntry::InitToolBarButton("Play", FUIAction(FExecuteAction::CreateLambda([this]() { Seen.Add(TEXT("play")); }))));
		}

		// Grows in the order the actions run, so one comparison checks both the count and the
		// order.
		TArray<FString> Seen;
	};
}

TEST_F(FToolMenuTest, StartupCallbacksRunOnceTheMenusAreReady)
{
	int32 Early = 0;
	int32 Late = 0;
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateLambda([&Early]() { ++Early; }));
	// Adds 100 rather than 1, so if the removed callback still ran, Early would be 101 and not 1.
	const FDelegateHandle Dropped = UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateLambda([&Early]() { Early += 100; }));
	UToolMenus::UnRegisterStartupCallback(Dropped);
	EXPECT_EQ(Early, 0);

	SetToolMenusReady();
	EXPECT_EQ(Early, 1);
	// Registered after the menus became ready, so nothing but the registration itself can run it
	// before the check below.
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateLambda([&Late]() { ++Late; }));
	EXPECT_EQ(Late, 1) << "runs at once when the menus are already ready";
	// A second ready signal must not run the callbacks again.
	SetToolMenusReady();
	EXPECT_EQ(Early, 1);
	EXPECT_EQ(Late, 1);

	// Takes the menus back to not ready. Otherwise the next registration would run at once, and
	// Runs would be 1 before the callback could be removed.
	ResetToolMenus();
	struct FOwner { void Run() { ++Runs; } int32 Runs = 0; } Owner;
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Owner, &FOwner::Run));
	// Removes by bound object instead of by handle.
	UToolMenus::UnRegisterStartupCallback(&Owner);
	SetToolMenusReady();
	EXPECT_EQ(Owner.Runs, 0);
}

TEST_F(FToolMenuTest, EntriesAreKeptPerMenuAndOwnerAndRunWithTheirContext)
{
	AddButtons();
	const FToolMenuEntry* Open = FindToolMenuEntry("AssetEditorToolbar.CommonActions", "Open");
	ASSERT_NE(Open, nullptr);
	EXPECT_EQ(Open->Owner, FToolMenuOwner(this));
	EXPECT_EQ(Open->Type, EMultiBlockType::ToolBarButton);
	EXPECT_EQ(Utf8(Open->ToolTip.Get().ToString()), "Open it");
	EXPECT_EQ(Open->Icon.Get().GetStyleName(), FName(TEXT("Test.Icon")));
	// The same owner extended this menu too, but "Open" was added to the other one.
	EXPECT_EQ(FindToolMenuEntry("LevelEditor.LevelEditorToolBar.PlayToolBar", "Open"), nullptr);

	EXPECT_TRUE(ExecuteToolMenuEntry("AssetEditorToolbar.CommonActions", "Open"));
	EXPECT_TRUE(ExecuteToolMenuEntry("AssetEditorToolbar.CommonActions", "Open", FToolMenuContext(GetTransientPackage())));
	EXPECT_TRUE(ExecuteToolMenuEntry("LevelEditor.LevelEditorToolBar.PlayToolBar", "Play"));
	// An unknown entry returns false and leaves no trace in Seen.
	EXPECT_FALSE(ExecuteToolMenuEntry("LevelEditor.LevelEditorToolBar.PlayToolBar", "Missing"));
	EXPECT_EQ(Seen, (TArray<FString>{ TEXT("without context"), TEXT("with context"), TEXT("play") }));

	// Adding again replaces in place; the owner's entries go with UnregisterOwner, others stay.
	AddButtons();
	EXPECT_EQ(UToolMenus::Get()->FindMenu("AssetEditorToolbar.CommonActions")->FindSection("Test")->Blocks.Num(), 1);
	// Added outside AddButtons, so no owner scope is active and UnregisterOwner(this) leaves this
	// entry in place.
	UToolMenus::Get()->ExtendMenu("AssetEditorToolbar.CommonActions")->FindOrAddSection("Test")
		.AddEntry(FToolMenuEntry::InitToolBarButton("Other", FUIAction()));
	UToolMenus::UnregisterOwner(this);
	EXPECT_EQ(FindToolMenuEntry("AssetEditorToolbar.CommonActions", "Open"), nullptr);
	EXPECT_EQ(FindToolMenuEntry("LevelEditor.LevelEditorToolBar.PlayToolBar", "Play"), nullptr);
	EXPECT_NE(FindToolMenuEntry("AssetEditorToolbar.CommonActions", "Other"), nullptr);
}
