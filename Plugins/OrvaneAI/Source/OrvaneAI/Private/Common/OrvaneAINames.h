// The one rule for every name a tool turns into something of the engine's: an asset, a folder, an object, a graph,
// a state, a component, a member or a plain engine name. A name is refused when the save could not keep it (the
// engine's invalid object-name characters, control characters, blanks at either end), when a name the engine
// derives from it would pass the engine's name limit (the table of OrvaneAIDerivedNames), or, for assets and
// folders, when a file the save writes for it could not be named. Every tool checks
// a request with these before it makes, renames or moves anything, over HTTP and from the agent alike.
#pragma once

#include "CoreMinimal.h"
#include "Common/OrvaneAIDerivedNames.h"

namespace OrvaneAINames
{
	/** A refusal: the error code, its message (naming the request field and the reason) and one suggestion. Empty code: accepted. */
	struct FCheck
	{
		FString ErrorCode;
		FString Message;
		FString Suggestion;

		bool IsAccepted() const { return ErrorCode.IsEmpty(); }
	};

	/** What a name becomes: it decides the characters a name may hold and the longer names the engine makes from it. */
	enum class ENameKind : uint8
	{
		Variable,
		Function,   // functions, macros and custom events
		Dispatcher,
		Component,
		Parameter,  // pins of functions, macros, events and dispatchers
		State,      // state machines, states, conduits and aliases
		Widget,
		StructField,
		Label,      // an engine name that names no object: material parameters, montage slots and sections, notifies
	};

	/** The longest name of any kind above whose derived names all stay within the engine's name limit. */
	constexpr int32 MaxDerivableNameLength = OrvaneAIDerivedNames::MaxAnyNameLength();

	/** INVALID_NAME naming Field and the reason, or accepted. Empty names are refused too. */
	FCheck CheckName(const FString& Name, const TCHAR* Field, ENameKind Kind);

	/** INVALID_ASSET_NAME when Name cannot be an asset's object name, package segment and file name at once. */
	FCheck CheckAssetName(const FString& Name, const TCHAR* Field);

	/**
	 * OutFolder is Folder with "//", "." and ".." resolved, no trailing "/" and its root spelled "/Game". OUT_OF_SCOPE
	 * when that does not lie under /Game (".." climbing above it included), INVALID_ASSET_PATH when a segment cannot be
	 * a package segment or a folder name on disk.
	 */
	FCheck NormalizeAssetFolder(const FString& Folder, const TCHAR* Field, FString& OutFolder);

	/** The folder check, then the name check, then the asset's object path "<package>.<asset>" against the longest the
	 *  paths derived from it (its class, its default object) leave room for. */
	FCheck CheckNewAssetLocation(const FString& Name, const TCHAR* NameField, const FString& Folder, const TCHAR* FolderField, FString& OutFolder);

	/** Whether the text can name an asset at all (package and object parts within the engine's limits, no control characters). */
	bool IsUsableAssetPath(const FString& Path);

	/** Whether an asset already lives at PackageName.Name, saved on disk or only in memory (created, never saved). */
	bool AssetExists(const FString& PackageName, const FString& Name);
}
