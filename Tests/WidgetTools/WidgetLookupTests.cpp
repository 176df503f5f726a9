// Widget Blueprint lookups and widget class resolution by forgiving name or by Blueprint path.
#include "WidgetToolsTestSupport.h"

#include "Components/Border.h"
#include "Common/OrvaneAIUtils.h"
#include "Widget/OrvaneAIWidgetTools.h"
#include "WidgetBlueprint.h"

using namespace WidgetToolsTest;

namespace
{
	// Fixture for the lookup tests. It adds a shortcut from a Blueprint name to the compiled class
	// that ResolveWidgetClass is expected to return.
	class FWidgetLookupTest : public FWidgetToolsTest
	{
	protected:
		// Builds the standard menu under the given name and returns its compiled class, which
		// carries a "_C" suffix: "WBP_Menu" yields WBP_Menu_C. The result is null when the
		// Blueprint could not be made.
		UClass* Generated(const TCHAR* Name)
		{
			UWidgetBlueprint* Blueprint = BuildMenu(Name);
			return Blueprint ? Blueprint->GeneratedClass.Get() : nullptr;
		}
	};
}

TEST_F(FWidgetLookupTest, NamesResolveIgnoringCaseSpacesAndUnderscores)
{
	// The spellings differ from the class name in case, inner spaces, underscores or outer spaces.
	// "text_block" and "Text Block" both reduce to "textblock", the folded form of TextBlock.
	const struct { const TCHAR* Text; UClass* Expected; } Cases[] = {
		{ TEXT("TextBlock"), UTextBlock::StaticClass() },
		{ TEXT("CanvasPanel"), UCanvasPanel::StaticClass() },
		{ TEXT("button"), UButton::StaticClass() },
		{ TEXT("Text Block"), UTextBlock::StaticClass() },
		{ TEXT("text_block"), UTextBlock::StaticClass() },
		{ TEXT("  VerticalBox "), UVerticalBox::StaticClass() },
	};
	for (const auto& Case : Cases)
	{
		TArray<FString> Candidates;
		EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(Case.Text, &Candidates), Case.Expected) << Utf8(Case.Text);
		EXPECT_EQ(Candidates.Num(), 0) << Utf8(Case.Text);
	}
}

TEST_F(FWidgetLookupTest, EmptyUnknownAndBaseNamesGiveNullWithoutCandidates)
{
	// The first three texts have nothing left once spaces and underscores are dropped, and must
	// not count as a prefix of every class. UserWidget and PanelWidget are real classes, but bases
	// rather than widgets to place.
	for (const TCHAR* Text : { TEXT(""), TEXT("   "), TEXT("___"), TEXT("NotARealWidgetXyzzy"), TEXT("UserWidget"), TEXT("PanelWidget") })
	{
		TArray<FString> Candidates;
		EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(Text, &Candidates), nullptr) << Utf8(Text);
		EXPECT_EQ(Candidates.Num(), 0) << Utf8(Text);
	}
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("TextBlock"), nullptr), UTextBlock::StaticClass()) << "the candidate list is optional";
}

TEST_F(FWidgetLookupTest, ExactNamesBeatPrefixesAndAmbiguousPrefixesOfferCandidates)
{
	UClass* Menu = Generated(TEXT("WBP_Menu"));
	ASSERT_NE(Menu, nullptr);
	// Both lookups must run before WBP_MenuWide is built below, because "WBP_Menu" is a unique
	// prefix only until then.
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("WBP_Menu_C")), Menu);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("WBP_Menu")), Menu) << "a unique prefix resolves";

	UClass* BorderPanel = Generated(TEXT("BorderPanel"));
	ASSERT_NE(BorderPanel, nullptr);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("Border")), UBorder::StaticClass()) << "an exact name beats the prefix BorderPanel_C";

	UClass* MenuWide = Generated(TEXT("WBP_MenuWide"));
	ASSERT_NE(MenuWide, nullptr);
	// The list starts with an entry of its own, so the comparison below can tell appending from
	// clearing. "wbp menu" folds to "wbpmenu", which begins both menu class names and so resolves
	// to neither.
	TArray<FString> Candidates = { TEXT("kept") };
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("wbp menu"), &Candidates), nullptr);
	Candidates.Sort();
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("kept"), TEXT("WBP_Menu_C"), TEXT("WBP_MenuWide_C") })) << "appended, never cleared: " << Utf8(FString::Join(Candidates, TEXT(",")));
	// The text lacks the leading C, so neither an exact nor a prefix match can apply; "anvaspan"
	// is found inside "canvaspanel".
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("anvas pan")), UCanvasPanel::StaticClass()) << "a unique substring resolves";
}

TEST_F(FWidgetLookupTest, HiddenDeprecatedSkeletonAndDropdownHiddenClassesAreSkipped)
{
	UClass* Hidden = Generated(TEXT("WBP_Hidden"));
	UClass* Deprecated = Generated(TEXT("WBP_Old"));
	UClass* NoDropdown = Generated(TEXT("WBP_Internal"));
	ASSERT_TRUE(Hidden && Deprecated && NoDropdown);
	// The marks are put on the compiled classes afterwards. The lookups below use the full class
	// names, which would otherwise match exactly, so null shows that the marks rule the classes
	// out.
	Hidden->ClassFlags = static_cast<EClassFlags>(Hidden->ClassFlags | CLASS_Hidden);
	Deprecated->ClassFlags = static_cast<EClassFlags>(Deprecated->ClassFlags | CLASS_Deprecated);
	NoDropdown->SetMetaData(TEXT("HideDropdown"), TEXT("true"));
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("WBP_Hidden_C")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("WBP_Old_C")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("WBP_Internal_C")), nullptr);
	// A Blueprint's skeleton class is the compile's view of its members, never a class to place.
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("SKEL_WBP_Hidden_C")), nullptr);
}

TEST_F(FWidgetLookupTest, PathsResolveOnlyToWidgetBlueprintClasses)
{
	UClass* Menu = Generated(TEXT("WBP_Menu"));
	MakeActorBlueprint(TEXT("BP_Actor"));
	// One list serves the four lookups, so a candidate added by any of them would show in the
	// final count.
	TArray<FString> Candidates;
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("/Game/Tests/WBP_Menu.WBP_Menu"), &Candidates), Menu);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("/Game/Tests/BP_Actor.BP_Actor"), &Candidates), nullptr);
	// A native class is reachable by its plain name but not by its script path.
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("/Script/UMG.TextBlock"), &Candidates), nullptr);
	EXPECT_EQ(OrvaneAIUtils::ResolveWidgetClass(TEXT("/Game/Tests/Nothing"), &Candidates), nullptr);
	EXPECT_EQ(Candidates.Num(), 0);
}

TEST_F(FWidgetLookupTest, FindWidgetBlueprintRefusesOrdinaryBlueprints)
{
	UWidgetBlueprint* Menu = BuildMenu();
	MakeActorBlueprint(TEXT("BP_Actor"));
	// The bare package path and the path of the generated class both lead back to the same
	// Blueprint asset.
	EXPECT_EQ(OrvaneAIUtils::FindWidgetBlueprint(TEXT("/Game/Tests/WBP_Menu")), Menu);
	EXPECT_EQ(OrvaneAIUtils::FindWidgetBlueprint(TEXT("/Game/Tests/WBP_Menu.WBP_Menu_C")), Menu);
	EXPECT_EQ(OrvaneAIUtils::FindWidgetBlueprint(TEXT("/Game/Tests/BP_Actor")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindWidgetBlueprint(TEXT("/Game/Tests/WBP_Gone")), nullptr);
}
