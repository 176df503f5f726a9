// The one name rule: what each kind of name may hold, the longest name each kind takes (the engine derives longer
// names from it), and the asset and folder names that must also be file names.
#include "Common/OrvaneAINames.h"
#include "StructureTestSupport.h"

#include <gtest/gtest.h>

using OrvaneAINames::ENameKind;
using StructureTest::Utf8;

namespace
{
	// Calls below build names of an exact length with this, so a row can sit right on a limit and
	// the next one character past it. A count of zero gives an empty string.
	FString Repeat(const TCHAR* Text, int32 Count)
	{
		FString Out;
		for (int32 Index = 0; Index < Count; ++Index) { Out += Text; }
		return Out;
	}

	/** The refusal's message, or "accepted". */
	std::string Outcome(const OrvaneAINames::FCheck& Check)
	{
		// Puts the error code and the message into one text, so a row pins both at once and an
		// accepted name can't be mistaken for a refusal.
		return Check.IsAccepted() ? std::string("accepted") : Utf8(Check.ErrorCode + TEXT(": ") + Check.Message);
	}
}

// Each refusal names the kind, the fault and, for characters that can't be printed, a position
// counted from zero: in "Line\nBreak" the break follows four letters and is reported at 4.
TEST(NameRule, EachKindRefusesWhatItsSaveOrItsDerivedNamesCannotHold)
{
	struct FRow { FString Name; ENameKind Kind; const char* Expected; };
	// The zero is added as a single character because a literal holding it would end there when
	// read as a null-terminated string. The check has to look at the whole counted length, or it
	// would see only "Fire" and accept it.
	const FString Nul = FString(TEXT("Fire")) + TCHAR(0) + TEXT("Now");
	const FRow Rows[] = {
		{ TEXT("Open Door"), ENameKind::Function, "accepted" },
		{ TEXT("Fn.Dot"), ENameKind::Function, "INVALID_NAME: 'name' is not a valid function name: 'Fn.Dot' contains '.'" },
		{ TEXT("Idle:Loop"), ENameKind::State, "INVALID_NAME: 'name' is not a valid state name: 'Idle:Loop' contains ':'" },
		{ TEXT("Bob's"), ENameKind::Component, "INVALID_NAME: 'name' is not a valid component name: 'Bob's' contains '''" },
		{ TEXT("Line\nBreak"), ENameKind::Variable, "INVALID_NAME: 'name' is not a valid variable name: it holds a line break at position 4" },
		{ Nul, ENameKind::Widget, "INVALID_NAME: 'name' is not a valid widget name: it holds the control character U+0000 at position 4" },
		{ FString(TEXT("Half")) + TCHAR(0xD800), ENameKind::Parameter, "INVALID_NAME: 'name' is not a valid parameter name: it holds the control character U+D800 at position 4" },
		{ TEXT(" Padded"), ENameKind::Dispatcher, "INVALID_NAME: 'name' is not a valid event dispatcher name: it begins or ends with a blank" },
		{ TEXT("none"), ENameKind::Variable, "INVALID_NAME: 'name' is not a valid variable name: None is the engine's empty name" },
		{ TEXT(""), ENameKind::Label, "INVALID_NAME: 'name' is not a valid name: it is empty" },
		// An engine name that names no object may hold what object names may not, and None is its empty value.
		{ TEXT("Intro.Loop (2)"), ENameKind::Label, "accepted" },
		{ TEXT("None"), ENameKind::Label, "accepted" },
		// A pair of surrogates is one character outside the basic plane: it can be stored.
		{ FString(TEXT("Star")) + TCHAR(0xD83D) + TCHAR(0xDE00), ENameKind::Variable, "accepted" },
	};
	// The row's name is printed on failure because the rows share one assertion.
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(Outcome(OrvaneAINames::CheckName(Row.Name, TEXT("name"), Row.Kind)), Row.Expected) << Utf8(Row.Name);
	}
}

// Tests both sides of each kind's limit: the longest name is accepted, and one character more is
// refused.
TEST(NameRule, ANameTakesAtMostWhatLeavesItsDerivedNamesWithinTheEnginesLimit)
{
	struct FRow { ENameKind Kind; int32 Longest; const char* Derived; };
	// Each limit is 1023 less what the derived name adds, with 11 for "_<N>": an underscore and
	// ten digits. For a function, "TRASHFUNC_" adds 10, so 1023 - 10 - 11 = 1002. For a variable,
	// "OnRep_" takes 6 more, which leaves 996. A struct field adds 11 for the number, an
	// underscore and 32 guid digits: 1023 - 44 = 979. A null Derived marks a kind whose own name
	// is the longest, so it gets the full 1023.
	const FRow Rows[] = {
		{ ENameKind::Variable, 996, "TRASHFUNC_OnRep_<name>_<N>" },
		{ ENameKind::Function, 1002, "TRASHFUNC_<name>_<N>" },
		{ ENameKind::Dispatcher, 983, "TRASHFUNC_<name>__DelegateSignature_<N>" },
		{ ENameKind::Component, 993, "TRASH_<name>_GEN_VARIABLE_<N>" },
		{ ENameKind::Parameter, 1011, "CPP_Default_<name>" },
		{ ENameKind::State, 1012, "<name>_<N>" },
		{ ENameKind::StructField, 979, "<name>_<N>_<guid>" },
		{ ENameKind::Widget, 1023, nullptr },
		{ ENameKind::Label, 1023, nullptr },
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_TRUE(OrvaneAINames::CheckName(Repeat(TEXT("N"), Row.Longest), TEXT("name"), Row.Kind).IsAccepted()) << Row.Longest;
		// The refused name differs from the accepted one only in length, so no other rule can be
		// the cause.
		const OrvaneAINames::FCheck Longer = OrvaneAINames::CheckName(Repeat(TEXT("N"), Row.Longest + 1), TEXT("name"), Row.Kind);
		EXPECT_EQ(Utf8(Longer.ErrorCode), "INVALID_NAME") << Row.Longest;
		// The message must give the length the caller sent, not the limit: 997 for a variable.
		EXPECT_TRUE(Longer.Message.StartsWith(FString::Printf(TEXT("'name' is too long: %d characters"), Row.Longest + 1))) << Utf8(Longer.Message);
		// The refusal names the derived name that set the limit.
		if (Row.Derived) { EXPECT_NE(Utf8(Longer.Message).find(Row.Derived), std::string::npos) << Utf8(Longer.Message); }
	}
	// This constant has to equal the smallest limit in the table, the struct field's. If a kind
	// with a longer derived name is added, both change together.
	EXPECT_EQ(OrvaneAINames::MaxDerivableNameLength, 979) << "T3D names leave room for every kind's derived names";
}

TEST(NameRule, AssetNamesAndFoldersAreFileNames)
{
	// Every call gets this same string as its last argument. Its content is never compared, so the
	// rows rest on the outcome alone.
	FString Folder;
	struct FRow { FString Name; FString Folder; const char* Expected; };
	// The euro sign is one character but three bytes in UTF-8, which tells a byte limit from a
	// character limit: 80 of them take 240 bytes and fit in 241, 81 take 243 and don't.
	const FString Euro = TEXT("\u20AC");
	// The 241 comes from the file name limit: 255 less the 14 characters of ".uasset.saving". In
	// the last two rows the folder has 5 + 4 * 201 = 809 characters and the asset name counts
	// twice, once in the package and once after the dot: 809 + 1 + 100 + 1 + 100 = 1011 passes,
	// and one more letter makes 1013, past 1012.
	const FRow Rows[] = {
		// A save writes <name>.uasset.saving first: the longest asset name leaves room for that file's name.
		{ Repeat(TEXT("A"), 241), TEXT("/Game/Props"), "accepted" },
		{ Repeat(TEXT("A"), 242), TEXT("/Game/Props"), "INVALID_ASSET_NAME: 'name' is not a valid asset name: it takes 242 bytes in UTF-8 and an asset name takes at most 241 "
			"(a save writes <name>.uasset.saving, the file a save writes before it replaces the package file, and a file name takes at most 255 bytes)" },
		{ Repeat(*Euro, 80), TEXT("/Game/Props"), "accepted" },
		{ Repeat(*Euro, 81), TEXT("/Game/Props"), "INVALID_ASSET_NAME: 'name' is not a valid asset name: it takes 243 bytes in UTF-8 and an asset name takes at most 241 "
			"(a save writes <name>.uasset.saving, the file a save writes before it replaces the package file, and a file name takes at most 255 bytes)" },
		{ FString(TEXT("M_a")) + TCHAR(0) + TEXT("b"), TEXT("/Game/Props"), "INVALID_ASSET_NAME: 'name' is not a valid asset name: it holds the control character U+0000 at position 3" },
		{ TEXT("BP Door"), TEXT("/Game/Props"), "INVALID_ASSET_NAME: 'name' is not a valid asset name: 'BP Door' contains a space" },
		{ TEXT("BP_Door"), TEXT("/Game/") + Repeat(TEXT("F"), 256), "INVALID_ASSET_PATH: 'path' is not a valid folder: its file name takes 256 bytes in UTF-8 (at most 255)" },
		{ TEXT("BP_Door"), TEXT("/Game/Bad Folder"), "INVALID_ASSET_PATH: 'path' is not a valid folder: '/Game/Bad Folder' contains a space" },
		// Tools name an asset and the objects of its package by their paths: the longest, its default object's
		// <package>.Default__<asset>_C, is still a name (1,023 characters), so <package>.<asset> takes at most 1,012.
		{ Repeat(TEXT("N"), 200), TEXT("/Game/") + Repeat(*(Repeat(TEXT("D"), 200) + TEXT("/")), 5), "INVALID_ASSET_PATH: 'path' and 'name' make an object path <package>.<asset> of 1412 characters "
			"and an asset's takes at most 1012 (<package>.Default__<asset>_C, the path of its default object, may pass no 1023 characters)" },
		{ Repeat(TEXT("N"), 100), TEXT("/Game") + Repeat(*(TEXT("/") + Repeat(TEXT("D"), 200)), 4), "accepted" },
		{ Repeat(TEXT("N"), 101), TEXT("/Game") + Repeat(*(TEXT("/") + Repeat(TEXT("D"), 200)), 4), "INVALID_ASSET_PATH: 'path' and 'name' make an object path <package>.<asset> of 1013 characters "
			"and an asset's takes at most 1012 (<package>.Default__<asset>_C, the path of its default object, may pass no 1023 characters)" },
	};
	for (const FRow& Row : Rows)
	{
		// Name and folder are cut to 40 characters in the failure text, since some rows hold paths
		// of about a thousand.
		EXPECT_EQ(Outcome(OrvaneAINames::CheckNewAssetLocation(Row.Name, TEXT("name"), Row.Folder, TEXT("path"), Folder)), Row.Expected) << Utf8(Row.Name.Left(40)) << " in " << Utf8(Row.Folder.Left(40));
	}
}

// No asset is created here, so the two accepted paths show that the answer depends on the text
// alone and not on whether the asset exists.
TEST(NameRule, OnlyPathsAnAssetCanHaveAreLookedUp)
{
	EXPECT_TRUE(OrvaneAINames::IsUsableAssetPath(TEXT("/Game/Blueprints/BP_Door.BP_Door")));
	EXPECT_TRUE(OrvaneAINames::IsUsableAssetPath(TEXT("/Game/Blueprints/BP_Door")));
	EXPECT_FALSE(OrvaneAINames::IsUsableAssetPath(TEXT("/Game/") + Repeat(TEXT("A"), 2000)));
	// The part after the dot has 1024 characters, one more than a name can hold.
	EXPECT_FALSE(OrvaneAINames::IsUsableAssetPath(TEXT("/Game/A.") + Repeat(TEXT("B"), 1024)));
	EXPECT_FALSE(OrvaneAINames::IsUsableAssetPath(TEXT("/Game/A\nB")));
	EXPECT_FALSE(OrvaneAINames::IsUsableAssetPath(FString()));
}
