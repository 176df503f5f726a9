#include "Account/OrvaneAIEula.h"

#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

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
		FString Text;
		TSharedPtr<FJsonObject> Object;
		if (OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Path) && FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) && Object.IsValid())
		{
			return Object;
		}
		return MakeShared<FJsonObject>();
	}

	bool IsAcceptedAt(const FString& Path)
	{
		FString Version;
		return LoadSettings(Path)->TryGetStringField(VersionKey, Version) && Version.Equals(AgreementVersion, ESearchCase::CaseSensitive);
	}

	bool AcceptAt(const FString& Path)
	{
		FString Text;
		TSharedPtr<FJsonObject> Settings;
		const bool bParsed = OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Path)
			&& FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Settings) && Settings.IsValid();
		if (!bParsed && OrvaneAIPrivateFiles::HoldsNonFolder(Path))
		{
			// Writing the two keys alone would lose every other setting of a file with one typo.
			UE_LOG(LogOrvaneAIEula, Warning, TEXT("Not recording the EULA acceptance: %s exists but is not a readable JSON object; it is left unchanged."), *FPaths::GetCleanFilename(Path));
			return false;
		}
		if (!Settings.IsValid()) { Settings = MakeShared<FJsonObject>(); }
		Settings->SetStringField(VersionKey, AgreementVersion);
		Settings->SetStringField(AcceptedAtKey, FDateTime::UtcNow().ToIso8601());
		Text.Reset();
		FJsonSerializer::Serialize(Settings.ToSharedRef(), TJsonWriterFactory<>::Create(&Text));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		// The other settings share the file: it is replaced whole, never cut by a failed write.
		const std::string Bytes = OrvaneAIPrivateFiles::ToEngineTextFileBytes(Text);
		if (!OrvaneAIPrivateFiles::ReplaceFileInPlace(Path, Bytes.data(), Bytes.size()))
		{
			UE_LOG(LogOrvaneAIEula, Warning, TEXT("Failed to write EULA acceptance to %s"), *FPaths::GetCleanFilename(Path));
			return false;
		}
		UE_LOG(LogOrvaneAIEula, Log, TEXT("EULA %s accepted."), AgreementVersion);
		return true;
	}
}
