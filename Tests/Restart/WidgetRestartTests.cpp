// Widget Blueprints placed inside others read back the same after the inner one is recompiled and the host restarts;
// a widget Blueprint is never placed inside itself.
#include "RestartTestSupport.h"

using namespace RestartTest;

namespace
{
	// These paths match what Create makes from "WBP_Card" and "WBP_Host" under "/Game/UI". Each
	// serves both as the widget to edit and as the class to place, so names and paths must change
	// together.
	const TCHAR* const Card = TEXT("/Game/UI/WBP_Card");
	const TCHAR* const Host = TEXT("/Game/UI/WBP_Host");

	class FWidgetRestartTest : public FRestartTest
	{
	protected:
		// The ASSERT stops only this helper, not the calling test, so a failed creation shows up
		// again in the steps that follow.
		void Create(const TCHAR* Name)
		{
			const FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleCreateAsset,
				FString::Printf(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"%s\",\"path\":\"/Game/UI\",\"root_widget\":\"VerticalBox\"}"), Name));
			ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		}
		// OperationsJson goes into the request unquoted, so it must already be a JSON array.
		// Success of the whole call is a different thing from success of an operation, which is
		// what FirstErrorCode looks into.
		FToolAnswer Edit(const TCHAR* Widget, const FString& OperationsJson)
		{
			return Tool(&FOrvaneAIModule::HandleEditWidget, FString::Printf(TEXT("{\"widget\":\"%s\",\"operations\":%s}"), Widget, *OperationsJson));
		}
		/** The first operation's error code of an edit (empty when it succeeded). */
		FString FirstErrorCode(const FToolAnswer& Answer)
		{
			// A call refused as a whole carries its code in the envelope; otherwise the code sits
			// in the first entry of "results".
			if (!Answer.bSuccess) { return Answer.ErrorCode; }
			const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
			return Result.IsValid() && Result->HasField(TEXT("error_code")) ? Result->GetStringField(TEXT("error_code")) : FString();
		}
		FString Read(const TCHAR* Widget) { return ReadBack(&FOrvaneAIModule::HandleDescribeWidget, FString::Printf(TEXT("{\"widget\":\"%s\"}"), Widget)); }
		// Gives an empty name when the answer has no "root" object; an add_widget built from that
		// would name no parent.
		FString RootOf(const TCHAR* Widget)
		{
			const FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleDescribeWidget, FString::Printf(TEXT("{\"widget\":\"%s\"}"), Widget));
			const TSharedPtr<FJsonObject>* Root = nullptr;
			return Answer.Data.IsValid() && Answer.Data->TryGetObjectField(TEXT("root"), Root) ? (*Root)->GetStringField(TEXT("name")) : FString();
		}
		/** add_widget of the class under the widget's root. */
		FString AddTo(const TCHAR* Widget, const TCHAR* Class, const TCHAR* Name)
		{
			// RootOf runs a describe call while the text is being built, so the widget must
			// already exist when AddTo is called.
			return FString::Printf(TEXT("[{\"action\":\"add_widget\",\"class\":\"%s\",\"name\":\"%s\",\"parent\":\"%s\"}]"), Class, Name, *RootOf(Widget));
		}
	};
}

TEST_F(FWidgetRestartTest, NestedWidgetBlueprintSurvivesARecompileOfTheInnerOneAndARestart)
{
	Create(TEXT("WBP_Card"));
	Create(TEXT("WBP_Host"));
	ASSERT_TRUE(Edit(Card, AddTo(Card, TEXT("TextBlock"), TEXT("Title"))).bSuccess);
	FToolAnswer Answer = Edit(Host, AddTo(Host, Card, TEXT("Card")));
	ASSERT_EQ(FirstErrorCode(Answer), TEXT("")) << Utf8(Answer.Raw);
	// The inner Blueprint compiles again: the host's instance follows its new class.
	ASSERT_EQ(FirstErrorCode(Edit(Card, AddTo(Card, TEXT("TextBlock"), TEXT("Subtitle")))), TEXT(""));
	const FString Before = Read(Host);
	// "WBP_Card_C" is the class generated from the inner Blueprint. "REINST_" is the prefix the
	// engine gives to replaced classes, so finding it would mean the host still points at the
	// class from before the recompile.
	EXPECT_TRUE(Before.Contains(TEXT("\"WBP_Card_C\""))) << Utf8(Before);
	EXPECT_FALSE(Before.Contains(TEXT("REINST_"))) << Utf8(Before);
	// A further edit of the host shows it is still usable after the inner recompile, and the text
	// saved next covers both changes.
	Answer = Edit(Host, AddTo(Host, TEXT("TextBlock"), TEXT("Footer")));
	ASSERT_EQ(FirstErrorCode(Answer), TEXT("")) << Utf8(Answer.Raw);
	const FString Saved = Read(Host);

	Restart();
	EXPECT_EQ(Utf8(Read(Host)), Utf8(Saved));
	EXPECT_EQ(FilesNamingTransientObjects().Num(), 0);
}

TEST_F(FWidgetRestartTest, AWidgetBlueprintIsNeverPlacedInsideItself)
{
	Create(TEXT("WBP_Card"));
	Create(TEXT("WBP_Host"));
	// With Card inside Host, placing Host inside Card would close a loop through two Blueprints.
	ASSERT_EQ(FirstErrorCode(Edit(Host, AddTo(Host, Card, TEXT("Card")))), TEXT(""));
	const FString HostBefore = Read(Host);
	const FString CardBefore = Read(Card);
	struct FCase { const TCHAR* Widget; FString Operations; };
	// The three ways to close a loop: Host directly in itself, Host in the Card it already holds,
	// and the held Card replaced by Host. All operations are built before the first one runs.
	const FCase Cases[] = {
		{ Host, AddTo(Host, Host, TEXT("Self")) },
		{ Card, AddTo(Card, Host, TEXT("Outer")) },
		{ Host, TEXT("[{\"action\":\"replace_widget\",\"name\":\"Card\",\"class\":\"/Game/UI/WBP_Host\"}]") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Edit(Case.Widget, Case.Operations);
		EXPECT_EQ(FirstErrorCode(Answer), TEXT("WIDGET_CONTAINS_ITSELF")) << Utf8(Answer.Raw);
		const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
		EXPECT_TRUE(Result.IsValid() && Result->GetStringField(TEXT("message")).StartsWith(TEXT("a widget cannot contain itself"))) << Utf8(Answer.Raw);
	}
	// Comparing after the restart shows that the refused edits left nothing behind in the saved
	// assets either.
	Restart();
	EXPECT_EQ(Utf8(Read(Host)), Utf8(HostBefore));
	EXPECT_EQ(Utf8(Read(Card)), Utf8(CardBefore));
}
