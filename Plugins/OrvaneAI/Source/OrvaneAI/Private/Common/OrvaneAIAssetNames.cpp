#include "Common/OrvaneAIAssetNames.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/PackageName.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const ContentRoot = TEXT("Game");
	const TCHAR* const NameSuggestion = TEXT("Use letters, digits and underscores, e.g. BP_Door");

	/** A character shown readably in a message: blanks and line breaks by name. */
	FString Shown(TCHAR Character)
	{
		switch (Character)
		{
		case TEXT(' '): return TEXT("a space");
		case TEXT('\t'): return TEXT("a tab");
		case TEXT('\n'):
		case TEXT('\r'): return TEXT("a line break");
		default: return TEXT("'") + FString::Chr(Character) + TEXT("'");
		}
	}

	/** The first character that an object name or a package name segment may not hold, or 0. */
	TCHAR FirstRefusedCharacter(const FString& Name)
	{
		// The asset's name is both its object name and the last segment of its package name.
		static const FString Refused = FString(INVALID_OBJECTNAME_CHARACTERS) + INVALID_LONGPACKAGE_CHARACTERS;
		for (const TCHAR Character : Name)
		{
			int32 Unused = INDEX_NONE;
			if (Refused.FindChar(Character, Unused) || Character < 32 || FChar::IsWhitespace(Character)) { return Character; }
		}
		return 0;
	}

	OrvaneAIAssetNames::FCheck Refusal(const TCHAR* Code, const FString& Message, const TCHAR* Suggestion)
	{
		return { Code, Message, Suggestion };
	}

	OrvaneAIAssetNames::FCheck OutOfScope(const FString& Folder, const TCHAR* Field)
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

OrvaneAIAssetNames::FCheck OrvaneAIAssetNames::CheckAssetName(const FString& Name, const TCHAR* Field)
{
	if (Name.IsEmpty()) { return Refusal(TEXT("INVALID_ASSET_NAME"), FString::Printf(TEXT("'%s' must be a non-empty asset name"), Field), NameSuggestion); }
	if (const TCHAR Refused = FirstRefusedCharacter(Name))
	{
		return Refusal(TEXT("INVALID_ASSET_NAME"), FString::Printf(TEXT("'%s' is not a valid asset name: '%s' contains %s"), Field, *Name, *Shown(Refused)), NameSuggestion);
	}
	return {};
}

OrvaneAIAssetNames::FCheck OrvaneAIAssetNames::NormalizeAssetFolder(const FString& Folder, const TCHAR* Field, FString& OutFolder)
{
	TArray<FString> Segments;
	if (!Folder.StartsWith(TEXT("/")) || !ResolveSegments(Folder, Segments) || Segments.Num() == 0 || !Segments[0].Equals(ContentRoot, ESearchCase::IgnoreCase))
	{
		return OutOfScope(Folder, Field);
	}
	Segments[0] = ContentRoot;
	OutFolder = TEXT("/") + FString::Join(Segments, TEXT("/"));
	for (const FString& Segment : Segments)
	{
		if (const TCHAR Refused = FirstRefusedCharacter(Segment))
		{
			return Refusal(TEXT("INVALID_ASSET_PATH"), FString::Printf(TEXT("'%s' is not a valid folder: '%s' contains %s"), Field, *Folder, *Shown(Refused)),
				TEXT("Folder names use letters, digits and underscores, e.g. /Game/Blueprints"));
		}
	}
	return {};
}

OrvaneAIAssetNames::FCheck OrvaneAIAssetNames::CheckNewAssetLocation(const FString& Name, const TCHAR* NameField, const FString& Folder, const TCHAR* FolderField, FString& OutFolder)
{
	FCheck Check = NormalizeAssetFolder(Folder, FolderField, OutFolder);
	return Check.IsAccepted() ? CheckAssetName(Name, NameField) : Check;
}

bool OrvaneAIAssetNames::AssetExists(const FString& PackageName, const FString& Name)
{
	TArray<FAssetData> OnDisk;
	FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*PackageName), OnDisk, true);
	if (OnDisk.Num() > 0) { return true; }
	// An asset deleted in this session may linger as garbage until collected: its name is free again.
	return IsValid(StaticFindObject(UObject::StaticClass(), nullptr, *(PackageName + TEXT(".") + Name)));
}
