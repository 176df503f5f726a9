#include "Common/OrvaneAINames.h"

#include "Common/OrvaneAIDerivedNames.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/PackageName.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using OrvaneAINames::ENameKind;
	using OrvaneAINames::FCheck;

	const TCHAR* const ContentRoot = TEXT("Game");
	const TCHAR* const AssetNameSuggestion = TEXT("Use letters, digits and underscores, e.g. BP_Door");
	const TCHAR* const MemberNameSuggestion = TEXT("Use letters, digits, underscores and inner blanks, e.g. OpenDoor");
	constexpr int32 MaxNameLength = NAME_SIZE - 1;

	/** What a kind of name is called in messages and whether it names an object. */
	struct FKindRule
	{
		const TCHAR* What;
		/** Whether it names an object, a member or a graph: the engine's object-name characters are refused. */
		bool bObjectName;
	};

	const FKindRule& RuleOf(ENameKind Kind)
	{
		static const FKindRule Rules[] = {
			{ TEXT("variable name"), true },
			{ TEXT("function name"), true },
			{ TEXT("event dispatcher name"), true },
			{ TEXT("component name"), true },
			{ TEXT("parameter name"), true },
			{ TEXT("state name"), true },
			{ TEXT("widget name"), true },
			{ TEXT("field name"), true },
			{ TEXT("name"), false },
		};
		return Rules[static_cast<int32>(Kind)];
	}

	OrvaneAIDerivedNames::ESource SourceOf(ENameKind Kind) { return static_cast<OrvaneAIDerivedNames::ESource>(Kind); }
	static_assert(static_cast<int32>(ENameKind::Label) == static_cast<int32>(OrvaneAIDerivedNames::ESource::Label), "name kinds follow the derived names' sources");

	/** " (the engine derives X, Y)" for the longest name derived from a kind, empty when it derives none longer. */
	FString DerivedNote(OrvaneAIDerivedNames::ESource Source)
	{
		const OrvaneAIDerivedNames::FDerivedName& Longest = OrvaneAIDerivedNames::Longest(Source);
		if (OrvaneAIDerivedNames::ExtraLength(Longest.Pattern) == 0) { return FString(); }
		return FString::Printf(TEXT(" (the engine derives %s, %s, and no name may pass %d characters)"), Longest.Pattern, Longest.Reason, MaxNameLength);
	}

	/** A character shown readably in a message: blanks, line breaks and other control characters by name. */
	FString Shown(TCHAR Character)
	{
		switch (Character)
		{
		case TEXT(' '): return TEXT("a space");
		case TEXT('\t'): return TEXT("a tab");
		case TEXT('\n'):
		case TEXT('\r'): return TEXT("a line break");
		default: break;
		}
		if (Character < 0x20 || (Character >= 0x7F && Character <= 0x9F) || Character == 0x2028 || Character == 0x2029 || (Character >= 0xD800 && Character <= 0xDFFF))
		{
			return FString::Printf(TEXT("the control character U+%04X"), static_cast<uint32>(Character));
		}
		return TEXT("'") + FString::Chr(Character) + TEXT("'");
	}

	bool IsControl(TCHAR Character)
	{
		return Character < 0x20 || (Character >= 0x7F && Character <= 0x9F) || Character == 0x2028 || Character == 0x2029;
	}

	/** Finds the first character no saved name may hold (a control character, NUL included, or half of a surrogate pair). */
	bool FindUnstorableCharacter(const FString& Name, TCHAR& OutCharacter, int32& OutIndex)
	{
		const int32 Length = Name.Len();
		for (int32 Index = 0; Index < Length; ++Index)
		{
			const TCHAR Character = Name[Index];
			const bool bHigh = Character >= 0xD800 && Character <= 0xDBFF;
			const bool bLow = Character >= 0xDC00 && Character <= 0xDFFF;
			if (bHigh && Index + 1 < Length && Name[Index + 1] >= 0xDC00 && Name[Index + 1] <= 0xDFFF)
			{
				++Index;
				continue;
			}
			if (IsControl(Character) || bHigh || bLow)
			{
				OutCharacter = Character;
				OutIndex = Index;
				return true;
			}
		}
		return false;
	}

	/** The first character of the refused set or a blank; false when there is none. */
	bool FindRefused(const FString& Name, const FString& Refused, TCHAR& OutCharacter)
	{
		for (const TCHAR Character : Name)
		{
			int32 Unused = INDEX_NONE;
			if (Refused.FindChar(Character, Unused) || FChar::IsWhitespace(Character))
			{
				OutCharacter = Character;
				return true;
			}
		}
		return false;
	}

	FCheck Refusal(const TCHAR* Code, const FString& Message, const TCHAR* Suggestion)
	{
		return { Code, Message, Suggestion };
	}

	/** Why a name cannot be stored whatever it names: empty, control characters, blanks at its ends. */
	FString FindStorageProblem(const FString& Name)
	{
		if (Name.IsEmpty()) { return TEXT("it is empty"); }
		TCHAR Unstorable = 0;
		int32 Index = INDEX_NONE;
		if (FindUnstorableCharacter(Name, Unstorable, Index)) { return FString::Printf(TEXT("it holds %s at position %d"), *Shown(Unstorable), Index); }
		if (FChar::IsWhitespace(Name[0]) || FChar::IsWhitespace(Name[Name.Len() - 1])) { return TEXT("it begins or ends with a blank"); }
		return FString();
	}

	int32 Utf8Bytes(const FString& Text) { return FTCHARToUTF8(*Text, Text.Len()).Length(); }

	FString FolderNameTooLong(const FString& Segment)
	{
		const int32 Bytes = Utf8Bytes(Segment);
		if (Bytes <= OrvaneAIDerivedNames::MaxFileNameBytes) { return FString(); }
		return FString::Printf(TEXT("its file name takes %d bytes in UTF-8 (at most %d)"), Bytes, OrvaneAIDerivedNames::MaxFileNameBytes);
	}

	/** Why an asset name is too long for the files a save writes or the names the engine derives from it. */
	FString AssetNameTooLong(const FString& Name)
	{
		using namespace OrvaneAIDerivedNames;
		const int32 Bytes = Utf8Bytes(Name);
		if (Bytes > MaxAssetNameBytes)
		{
			return FString::Printf(TEXT("it takes %d bytes in UTF-8 and an asset name takes at most %d (a save writes %s, %s, and a file name takes at most %d bytes)"),
				Bytes, MaxAssetNameBytes, Longest(ESource::AssetFile).Pattern, Longest(ESource::AssetFile).Reason, MaxFileNameBytes);
		}
		if (Name.Len() > OrvaneAIDerivedNames::MaxNameLength(ESource::Asset))
		{
			return FString::Printf(TEXT("it is %d characters long and an asset name takes at most %d%s"), Name.Len(), OrvaneAIDerivedNames::MaxNameLength(ESource::Asset),
				*DerivedNote(ESource::Asset));
		}
		return FString();
	}

	/** Why Name cannot be an asset's object name, package segment and file name; empty when it can. */
	FString FindAssetNameProblem(const FString& Name)
	{
		// The asset's name is both its object name and the last segment of its package name.
		static const FString Refused = FString(INVALID_OBJECTNAME_CHARACTERS) + INVALID_LONGPACKAGE_CHARACTERS;
		const FString Problem = FindStorageProblem(Name);
		if (!Problem.IsEmpty()) { return Problem; }
		if (Name.Equals(TEXT("None"), ESearchCase::IgnoreCase)) { return TEXT("None is the engine's empty name"); }
		TCHAR Character = 0;
		if (FindRefused(Name, Refused, Character)) { return FString::Printf(TEXT("'%s' contains %s"), *Name, *Shown(Character)); }
		return AssetNameTooLong(Name);
	}

	FCheck OutOfScope(const FString& Folder, const TCHAR* Field)
	{
		return Refusal(TEXT("OUT_OF_SCOPE"), FString::Printf(TEXT("%s must be inside /Game/ (got '%s')"), Field, *Folder), TEXT("New assets can only be created under /Game/"));
	}

	/** The segments with "." dropped and ".." taking back the one before; false when ".." would leave /Game. */
	bool ResolveSegments(const FString& Folder, TArray<FString>& OutSegments)
	{
		TArray<FString> Segments;
		Folder.ParseIntoArray(Segments, TEXT("/"), true);
		for (const FString& Segment : Segments)
		{
			if (Segment == TEXT(".")) { continue; }
			if (Segment == TEXT(".."))
			{
				if (OutSegments.Num() <= 1) { return false; }
				OutSegments.Pop();
				continue;
			}
			OutSegments.Add(Segment);
		}
		return true;
	}
}

OrvaneAINames::FCheck OrvaneAINames::CheckName(const FString& Name, const TCHAR* Field, ENameKind Kind)
{
	const FKindRule& Rule = RuleOf(Kind);
	FString Problem = FindStorageProblem(Name);
	// A blank inside a member or state name is the engine's own rule (its Blueprint names allow them) and the save keeps it.
	static const FString ObjectNameRefused = FString(INVALID_OBJECTNAME_CHARACTERS).Replace(TEXT(" "), TEXT(""));
	if (Problem.IsEmpty() && Rule.bObjectName && Name.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		Problem = TEXT("None is the engine's empty name");
	}
	if (Problem.IsEmpty() && Rule.bObjectName)
	{
		for (const TCHAR Character : Name)
		{
			int32 Unused = INDEX_NONE;
			if (!ObjectNameRefused.FindChar(Character, Unused)) { continue; }
			Problem = FString::Printf(TEXT("'%s' contains %s"), *Name, *Shown(Character));
			break;
		}
	}
	if (!Problem.IsEmpty())
	{
		return Refusal(TEXT("INVALID_NAME"), FString::Printf(TEXT("'%s' is not a valid %s: %s"), Field, Rule.What, *Problem), MemberNameSuggestion);
	}
	const int32 Longest = OrvaneAIDerivedNames::MaxNameLength(SourceOf(Kind));
	if (Name.Len() > Longest)
	{
		return Refusal(TEXT("INVALID_NAME"), FString::Printf(TEXT("'%s' is too long: %d characters, and a %s takes at most %d%s"), Field, Name.Len(), Rule.What, Longest,
			*DerivedNote(SourceOf(Kind))), TEXT("Use a shorter name"));
	}
	return {};
}

OrvaneAINames::FCheck OrvaneAINames::CheckAssetName(const FString& Name, const TCHAR* Field)
{
	if (Name.IsEmpty()) { return Refusal(TEXT("INVALID_ASSET_NAME"), FString::Printf(TEXT("'%s' must be a non-empty asset name"), Field), AssetNameSuggestion); }
	const FString Problem = FindAssetNameProblem(Name);
	if (!Problem.IsEmpty())
	{
		return Refusal(TEXT("INVALID_ASSET_NAME"), FString::Printf(TEXT("'%s' is not a valid asset name: %s"), Field, *Problem), AssetNameSuggestion);
	}
	return {};
}

OrvaneAINames::FCheck OrvaneAINames::NormalizeAssetFolder(const FString& Folder, const TCHAR* Field, FString& OutFolder)
{
	TArray<FString> Segments;
	if (!Folder.StartsWith(TEXT("/")) || !ResolveSegments(Folder, Segments) || Segments.Num() == 0 || !Segments[0].Equals(ContentRoot, ESearchCase::IgnoreCase))
	{
		return OutOfScope(Folder, Field);
	}
	Segments[0] = ContentRoot;
	OutFolder = TEXT("/") + FString::Join(Segments, TEXT("/"));
	static const FString PackageRefused = FString(INVALID_OBJECTNAME_CHARACTERS) + INVALID_LONGPACKAGE_CHARACTERS;
	for (const FString& Segment : Segments)
	{
		TCHAR Character = 0;
		FString Problem = FindStorageProblem(Segment);
		if (Problem.IsEmpty() && FindRefused(Segment, PackageRefused, Character)) { Problem = FString::Printf(TEXT("'%s' contains %s"), *Folder, *Shown(Character)); }
		else if (Problem.IsEmpty()) { Problem = FolderNameTooLong(Segment); }
		if (!Problem.IsEmpty())
		{
			return Refusal(TEXT("INVALID_ASSET_PATH"), FString::Printf(TEXT("'%s' is not a valid folder: %s"), Field, *Problem),
				TEXT("Folder names use letters, digits and underscores, e.g. /Game/Blueprints"));
		}
	}
	return {};
}

OrvaneAINames::FCheck OrvaneAINames::CheckNewAssetLocation(const FString& Name, const TCHAR* NameField, const FString& Folder, const TCHAR* FolderField, FString& OutFolder)
{
	FCheck Check = NormalizeAssetFolder(Folder, FolderField, OutFolder);
	if (Check.IsAccepted()) { Check = CheckAssetName(Name, NameField); }
	if (!Check.IsAccepted()) { return Check; }
	// Tools name the asset and the objects of its package by their paths: the longest of them must still be a name
	// (and so is the package name, which is shorter).
	using OrvaneAIDerivedNames::ESource;
	const int32 ObjectPathLength = OutFolder.Len() + 1 + Name.Len() + 1 + Name.Len();
	const int32 LongestObjectPath = OrvaneAIDerivedNames::MaxNameLength(ESource::AssetObjectPath);
	if (ObjectPathLength > LongestObjectPath)
	{
		const OrvaneAIDerivedNames::FDerivedName& Longest = OrvaneAIDerivedNames::Longest(ESource::AssetObjectPath);
		return Refusal(TEXT("INVALID_ASSET_PATH"), FString::Printf(TEXT("'%s' and '%s' make an object path <package>.<asset> of %d characters and an asset's takes at most %d (%s, %s, may pass no %d characters)"),
			FolderField, NameField, ObjectPathLength, LongestObjectPath, Longest.Pattern, Longest.Reason, MaxNameLength), TEXT("Use a shorter folder or name"));
	}
	return {};
}

bool OrvaneAINames::IsUsableAssetPath(const FString& Path)
{
	TCHAR Unstorable = 0;
	int32 Unused = INDEX_NONE;
	if (Path.IsEmpty() || FindUnstorableCharacter(Path, Unstorable, Unused)) { return false; }
	FString Package = Path;
	FString Object;
	Path.Split(TEXT("."), &Package, &Object);
	FString SubObject;
	Object.Split(TEXT(":"), &Object, &SubObject);
	return Package.Len() <= MaxNameLength && Object.Len() <= MaxNameLength;
}

bool OrvaneAINames::AssetExists(const FString& PackageName, const FString& Name)
{
	TArray<FAssetData> OnDisk;
	FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*PackageName), OnDisk, true);
	if (OnDisk.Num() > 0) { return true; }
	// An asset deleted in this session may linger as garbage until collected: its name is free again.
	return IsValid(StaticFindObject(UObject::StaticClass(), nullptr, *(PackageName + TEXT(".") + Name)));
}
