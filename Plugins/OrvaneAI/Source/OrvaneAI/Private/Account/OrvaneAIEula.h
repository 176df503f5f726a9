// The record that the user accepted the end-user licence agreement: the accepted version and the time, kept in
// the user's "settings.json" beside the module settings. A new agreement version voids every earlier acceptance.
// Nothing is cached: each call reads the file. Game thread only.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIEula, Log, All);

namespace OrvaneAIEula
{
	/** The agreement version this build asks for ("YYYY-MM-DD"). */
	FString CurrentVersion();
	/** The page that shows the full agreement. */
	FString PublicUrl();
	/** "settings.json" in the user configuration folder. */
	FString GetSettingsPath();
	bool IsAccepted();
	/** Records the acceptance of the current version now; false when the file could not be written. */
	bool Accept();
}

namespace OrvaneAIEulaInternal
{
	/** The file's JSON object, or a new empty object when it is missing or cannot be read. Never null. */
	TSharedPtr<FJsonObject> LoadSettings(const FString& Path);
	bool IsAcceptedAt(const FString& Path);
	/**
	 * Writes the two agreement keys, keeping every other key of the file; a file that cannot be read (not a JSON
	 * object, a folder, a link, over the size cap) is set aside as "settings.json.bad-<time>" first, never lost.
	 */
	bool AcceptAt(const FString& Path);
}
