#include "PluginDescriptor.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
	const TCHAR* const HostTypeNames[] = {
		TEXT("Runtime"), TEXT("RuntimeNoCommandlet"), TEXT("RuntimeAndProgram"), TEXT("CookedOnly"), TEXT("UncookedOnly"),
		TEXT("Developer"), TEXT("DeveloperTool"), TEXT("Editor"), TEXT("EditorNoCommandlet"), TEXT("EditorAndProgram"),
		TEXT("Program"), TEXT("ServerOnly"), TEXT("ClientOnly"), TEXT("ClientOnlyNoCommandlet"),
	};
	static_assert(UE_ARRAY_COUNT(HostTypeNames) == EHostType::Max);

	const TCHAR* const LoadingPhaseNames[] = {
		TEXT("EarliestPossible"), TEXT("PostConfigInit"), TEXT("PostSplashScreen"), TEXT("PreEarlyLoadingScreen"),
		TEXT("PreLoadingScreen"), TEXT("PreDefault"), TEXT("Default"), TEXT("PostDefault"), TEXT("PostEngineInit"), TEXT("None"),
	};
	static_assert(UE_ARRAY_COUNT(LoadingPhaseNames) == ELoadingPhase::Max);

	template <int32 N>
	int32 IndexOfName(const TCHAR* const (&Names)[N], const TCHAR* Text)
	{
		for (int32 Index = 0; Index < N; ++Index)
		{
			if (Text && FCString::Stricmp(Names[Index], Text) == 0) { return Index; }
		}
		return N;
	}

	bool Fail(FText* OutFailReason, const FString& Reason)
	{
		if (OutFailReason) { *OutFailReason = FText::FromString(Reason); }
		return false;
	}

	void ReadString(const FJsonObject& Object, const TCHAR* Field, FString& Out) { Object.TryGetStringField(Field, Out); }
	void ReadBool(const FJsonObject& Object, const TCHAR* Field, bool& Out) { Object.TryGetBoolField(Field, Out); }
}

EHostType::Type EHostType::FromString(const TCHAR* Text) { return (EHostType::Type)IndexOfName(HostTypeNames, Text); }
const TCHAR* EHostType::ToString(const EHostType::Type Value) { return Value < EHostType::Max ? HostTypeNames[Value] : TEXT(""); }
ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* Text) { return (ELoadingPhase::Type)IndexOfName(LoadingPhaseNames, Text); }
const TCHAR* ELoadingPhase::ToString(const ELoadingPhase::Type Value) { return Value < ELoadingPhase::Max ? LoadingPhaseNames[Value] : TEXT(""); }

bool FModuleDescriptor::Read(const FJsonObject& Object, FText* OutFailReason)
{
	FString NameText;
	if (!Object.TryGetStringField(TEXT("Name"), NameText) || NameText.IsEmpty())
	{
		return Fail(OutFailReason, TEXT("Module without a name"));
	}
	FString TypeText;
	if (!Object.TryGetStringField(TEXT("Type"), TypeText))
	{
		return Fail(OutFailReason, FString::Printf(TEXT("Module '%s' has no type"), *NameText));
	}
	const EHostType::Type NewType = EHostType::FromString(*TypeText);
	if (NewType == EHostType::Max)
	{
		return Fail(OutFailReason, FString::Printf(TEXT("Module '%s' has an unknown type '%s'"), *NameText, *TypeText));
	}
	ELoadingPhase::Type NewPhase = ELoadingPhase::Default;
	FString PhaseText;
	if (Object.TryGetStringField(TEXT("LoadingPhase"), PhaseText))
	{
		NewPhase = ELoadingPhase::FromString(*PhaseText);
		if (NewPhase == ELoadingPhase::Max)
		{
			return Fail(OutFailReason, FString::Printf(TEXT("Module '%s' has an unknown loading phase '%s'"), *NameText, *PhaseText));
		}
	}
	Name = FName(*NameText);
	Type = NewType;
	LoadingPhase = NewPhase;
	return true;
}

bool FModuleDescriptor::IsLoadedInCurrentConfiguration() const
{
	// The host is the editor: everything but cooked-only, server-only and program modules.
	switch (Type)
	{
	case EHostType::CookedOnly:
	case EHostType::Program:
	case EHostType::ServerOnly:
	case EHostType::Max:
		return false;
	default:
		return true;
	}
}

bool FPluginDescriptor::Load(const FString& FileName, FText* OutFailReason)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *FileName))
	{
		return Fail(OutFailReason, FString::Printf(TEXT("Failed to open descriptor file '%s'"), *FileName));
	}
	return Read(Text, OutFailReason);
}

bool FPluginDescriptor::Read(const FString& Text, FText* OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
	{
		return Fail(OutFailReason, TEXT("The descriptor is not a JSON object"));
	}
	// Read into a copy so that a failed read leaves this descriptor as it was.
	FPluginDescriptor Result;
	if (!Object->TryGetNumberField(TEXT("FileVersion"), Result.FileVersion) && !Object->TryGetNumberField(TEXT("PluginFileVersion"), Result.FileVersion))
	{
		return Fail(OutFailReason, TEXT("The descriptor has no file version"));
	}
	Object->TryGetNumberField(TEXT("Version"), Result.Version);
	ReadString(*Object, TEXT("VersionName"), Result.VersionName);
	ReadString(*Object, TEXT("FriendlyName"), Result.FriendlyName);
	ReadString(*Object, TEXT("Description"), Result.Description);
	ReadString(*Object, TEXT("Category"), Result.Category);
	ReadString(*Object, TEXT("CreatedBy"), Result.CreatedBy);
	ReadString(*Object, TEXT("CreatedByURL"), Result.CreatedByURL);
	ReadString(*Object, TEXT("DocsURL"), Result.DocsURL);
	ReadString(*Object, TEXT("MarketplaceURL"), Result.MarketplaceURL);
	ReadString(*Object, TEXT("SupportURL"), Result.SupportURL);
	ReadString(*Object, TEXT("EngineVersion"), Result.EngineVersion);
	ReadBool(*Object, TEXT("CanContainContent"), Result.bCanContainContent);
	ReadBool(*Object, TEXT("IsBetaVersion"), Result.bIsBetaVersion);
	ReadBool(*Object, TEXT("IsExperimentalVersion"), Result.bIsExperimentalVersion);
	ReadBool(*Object, TEXT("Installed"), Result.bInstalled);
	bool bEnabled = false;
	if (Object->TryGetBoolField(TEXT("EnabledByDefault"), bEnabled))
	{
		Result.EnabledByDefault = bEnabled ? EPluginEnabledByDefault::Enabled : EPluginEnabledByDefault::Disabled;
	}

	const TArray<TSharedPtr<FJsonValue>>* Modules = nullptr;
	if (Object->TryGetArrayField(TEXT("Modules"), Modules))
	{
		for (const TSharedPtr<FJsonValue>& Value : *Modules)
		{
			const TSharedPtr<FJsonObject>* ModuleObject = nullptr;
			if (!Value.IsValid() || !Value->TryGetObject(ModuleObject) || !ModuleObject->IsValid())
			{
				return Fail(OutFailReason, TEXT("A module entry is not a JSON object"));
			}
			FModuleDescriptor Module;
			if (!Module.Read(**ModuleObject, OutFailReason)) { return false; }
			Result.Modules.Add(Module);
		}
	}
	*this = MoveTemp(Result);
	return true;
}
