/*
 * Stores in a JSON settings file that one exact agreement version was accepted, and tests for that
 * record. IsAccepted and Accept only supply the user's settings path; IsAcceptedAt and AcceptAt do
 * the work on whatever path they are given. Both go through OrvaneAISettingsFile, so an acceptance
 * outlives the process.
 */
#include "Account/OrvaneAIEula.h"

#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"
#include "Module/OrvaneAISettingsFile.h"

DEFINE_LOG_CATEGORY(LogOrvaneAIEula);

namespace
{
	const TCHAR* const AgreementVersion = TEXT("2026-05-07");
	const TCHAR* const AgreementUrl = TEXT("https://api.orvane.ai/eula");
	const TCHAR* const VersionKey = TEXT("eula_accepted_version");
	const TCHAR* const AcceptedAtKey = TEXT("eula_accepted_at");
}

namespace OrvaneAIEula
{
	FString CurrentVersion() { return AgreementVersion; }
	FString PublicUrl() { return AgreementUrl; }
	FString GetSettingsPath() { return FPaths::Combine(FOrvaneAIModule::GetConfigDir(), TEXT("settings.json")); }
	bool IsAccepted() { return OrvaneAIEulaInternal::IsAcceptedAt(GetSettingsPath()); }
	bool Accept() { return OrvaneAIEulaInternal::AcceptAt(GetSettingsPath()); }
}

namespace OrvaneAIEulaInternal
{
	TSharedPtr<FJsonObject> LoadSettings(const FString& Path)
	{
		return OrvaneAISettingsFile::Read(Path).Object;
	}

	bool IsAcceptedAt(const FString& Path)
	{
		FString Version;
		// The pointer needs no check, since a missing file yields an empty object. The lookup then
		// fails and the answer is false, as it is for a stored "2025-11-30" against "2026-05-07".
		return LoadSettings(Path)->TryGetStringField(VersionKey, Version) && Version.Equals(AgreementVersion, ESearchCase::CaseSensitive);
	}

	bool AcceptAt(const FString& Path)
	{
		// The settings writer's own routine: every other key stays, and a file it cannot read is set aside first.
		const OrvaneAISettingsFile::FWriteResult Result = OrvaneAISettingsFile::Write(Path, [](FJsonObject& Settings)
		{
			// Both keys are set in one write, so version and time belong to the same acceptance.
			Settings.SetStringField(VersionKey, AgreementVersion);
			Settings.SetStringField(AcceptedAtKey, FDateTime::UtcNow().ToIso8601());
		});
		if (!Result.bWritten)
		{
			UE_LOG(LogOrvaneAIEula, Warning, TEXT("Failed to write EULA acceptance to %s: %s"), *FPaths::GetCleanFilename(Path), *Result.Error);
			return false;
		}
		UE_LOG(LogOrvaneAIEula, Log, TEXT("EULA %s accepted."), AgreementVersion);
		return true;
	}
}
