#include "Editor.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Subsystems/EditorAssetSubsystem.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "UObject/GeneratedCppIncludes.h"

DEFINE_LOG_CATEGORY_STATIC(LogAssetEditorSubsystem, Log, All);

IMPLEMENT_CLASS(UEditorSubsystem)
IMPLEMENT_CLASS(UAssetEditorSubsystem)
IMPLEMENT_CLASS(UEditorAssetSubsystem)

UEditorSubsystem* UEditorEngine::GetEditorSubsystemBase(UClass* SubsystemClass)
{
	check(IsInGameThread());
	if (!SubsystemClass || !SubsystemClass->IsChildOf(UEditorSubsystem::StaticClass()) || SubsystemClass->HasAnyClassFlags(CLASS_Abstract)) { return nullptr; }
	if (UEditorSubsystem** Existing = Subsystems.Find(SubsystemClass)) { return *Existing; }
	UEditorSubsystem* Subsystem = (UEditorSubsystem*)NewObject<UObject>(this, SubsystemClass, NAME_None, RF_Transient);
	Subsystems.Add(SubsystemClass, Subsystem);
	Subsystem->Initialize();
	return Subsystem;
}

// ---------------------------------------------------------------------------------------------
// UAssetEditorSubsystem

struct UAssetEditorSubsystem::FOpenEditor : public IAssetEditorInstance
{
	FOpenEditor(UAssetEditorSubsystem* InOwner, UObject* InAsset, FName InName) : Owner(InOwner), Name(InName) { Assets.Add(InAsset); }
	FName GetEditorName() const override { return Name; }
	void FocusWindow(UObject* ObjectToFocusOn) override { ++FocusCount; }
	bool CloseWindow() override
	{
		Owner->StandInNotifyEditorClosed(this);
		return true;
	}
	bool IsPrimaryEditor() const override { return true; }
	void RemoveEditingAsset(UObject* Asset) override { Assets.Remove(Asset); }
	TArray<UObject*> GetEditedAssets() const override
	{
		TArray<UObject*> Result;
		for (const TWeakObjectPtr<UObject>& Asset : Assets) { if (UObject* Object = Asset.Get()) { Result.Add(Object); } }
		return Result;
	}

	UAssetEditorSubsystem* Owner;
	FName Name;
	TArray<TWeakObjectPtr<UObject>> Assets;
	int32 FocusCount = 0;
};

namespace
{
	struct FEditorMakerEntry
	{
		FString ClassPath;
		UAssetEditorSubsystem::FStandInEditorMaker Make;
	};

	TArray<FEditorMakerEntry>& EditorMakers()
	{
		static TArray<FEditorMakerEntry> Makers;
		return Makers;
	}
}

void UAssetEditorSubsystem::StandInRegisterEditorMaker(const FString& AssetClassPath, FStandInEditorMaker Make)
{
	EditorMakers().Add(FEditorMakerEntry{ AssetClassPath, MoveTemp(Make) });
}

void UAssetEditorSubsystem::StandInNotifyEditorClosed(IAssetEditorInstance* Editor)
{
	const int32 Index = OpenEditors.IndexOfByPredicate([Editor](const TSharedPtr<IAssetEditorInstance>& Open) { return Open.Get() == Editor; });
	if (Index == INDEX_NONE) { return; }
	const TSharedPtr<IAssetEditorInstance> Keep = OpenEditors[Index]; // the editor may be the caller: it lives until we return
	OpenEditors.RemoveAt(Index);
	for (UObject* Asset : Keep->GetEditedAssets()) { AssetClosedEvent.Broadcast(Asset); }
}

TSharedPtr<IAssetEditorInstance> UAssetEditorSubsystem::MakeEditor(UObject* Asset)
{
	const UClass* Best = nullptr;
	const FStandInEditorMaker* BestMake = nullptr;
	for (const FEditorMakerEntry& Entry : EditorMakers())
	{
		UClass* Class = FindObject<UClass>(nullptr, *Entry.ClassPath);
		if (Class && Asset->IsA(Class) && (!Best || Class->IsChildOf(Best))) { Best = Class; BestMake = &Entry.Make; }
	}
	TSharedPtr<IAssetEditorInstance> Made = BestMake ? (*BestMake)(*this, Asset) : nullptr;
	if (Made.IsValid()) { return Made; }
	TSharedPtr<FOpenEditor> Recording = MakeShared<FOpenEditor>(this, Asset, EditorNameFor(Asset));
	return Recording;
}

FName UAssetEditorSubsystem::EditorNameFor(const UObject* Asset) const
{
	const UClass* Best = nullptr;
	FName BestName;
	for (const TPair<UClass*, FName>& Kind : EditorKinds)
	{
		if (Asset->IsA(Kind.Key) && (!Best || Kind.Key->IsChildOf(Best))) { Best = Kind.Key; BestName = Kind.Value; }
	}
	if (Best) { return BestName; }
	struct FDefaultKind { const TCHAR* ClassPath; const TCHAR* Editor; };
	static const FDefaultKind Defaults[] = {
		{ TEXT("/Script/Engine.MaterialInterface"), TEXT("MaterialEditor") }, { TEXT("/Script/Engine.MaterialFunction"), TEXT("MaterialEditor") },
		{ TEXT("/Script/Engine.Blueprint"), TEXT("BlueprintEditor") },
	};
	for (const FDefaultKind& Kind : Defaults)
	{
		UClass* Class = FindObject<UClass>(nullptr, Kind.ClassPath);
		if (Class && Asset->IsA(Class)) { return FName(Kind.Editor); }
	}
	return FName(TEXT("GenericAssetEditor"));
}

void UAssetEditorSubsystem::RegisterEditorKind(UClass* AssetClass, FName EditorName)
{
	if (AssetClass) { EditorKinds.Add(TPair<UClass*, FName>(AssetClass, EditorName)); }
}

bool UAssetEditorSubsystem::OpenEditorForAsset(UObject* Asset, const EToolkitMode::Type ToolkitMode)
{
	check(IsInGameThread());
	if (!IsValid(Asset)) { return false; }
	if (FindEditorForAsset(Asset, true)) { return true; }
	OpenEditors.Add(MakeEditor(Asset));
	AssetEditorOpenedEvent.Broadcast(Asset);
	return true;
}

bool UAssetEditorSubsystem::OpenEditorForAssets(const TArray<UObject*>& Assets)
{
	bool bAll = true;
	for (UObject* Asset : Assets) { bAll &= OpenEditorForAsset(Asset); }
	return bAll;
}

IAssetEditorInstance* UAssetEditorSubsystem::FindEditorForAsset(UObject* Asset, bool bFocusIfOpen)
{
	for (const TSharedPtr<IAssetEditorInstance>& Editor : OpenEditors)
	{
		if (Asset && Editor->GetEditedAssets().Contains(Asset))
		{
			if (bFocusIfOpen) { Editor->FocusWindow(Asset); }
			return Editor.Get();
		}
	}
	return nullptr;
}

TArray<IAssetEditorInstance*> UAssetEditorSubsystem::FindEditorsForAsset(UObject* Asset)
{
	TArray<IAssetEditorInstance*> Result;
	if (IAssetEditorInstance* Editor = FindEditorForAsset(Asset, false)) { Result.Add(Editor); }
	return Result;
}

int32 UAssetEditorSubsystem::CloseAllEditorsForAsset(UObject* Asset)
{
	int32 Closed = 0;
	while (IAssetEditorInstance* Editor = FindEditorForAsset(Asset, false))
	{
		Editor->CloseWindow();
		StandInNotifyEditorClosed(Editor); // in case the editor did not report it
		++Closed;
	}
	return Closed;
}

void UAssetEditorSubsystem::CloseAllAssetEditors()
{
	while (OpenEditors.Num() > 0)
	{
		IAssetEditorInstance* Editor = OpenEditors[0].Get();
		Editor->CloseWindow();
		StandInNotifyEditorClosed(Editor); // in case the editor did not report it
	}
}

TArray<UObject*> UAssetEditorSubsystem::GetAllEditedAssets()
{
	TArray<UObject*> Result;
	for (const TSharedPtr<IAssetEditorInstance>& Editor : OpenEditors)
	{
		for (UObject* Asset : Editor->GetEditedAssets()) { Result.AddUnique(Asset); }
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------
// UEditorAssetSubsystem

namespace
{
	FString ToObjectPath(const FString& AssetPath)
	{
		FString Path = FPackageName::ExportTextPathToObjectPath(AssetPath.TrimStartAndEnd());
		if (Path.StartsWith(TEXT("/")) && !Path.Contains(TEXT("."))) { Path += TEXT(".") + FPackageName::GetShortName(Path); }
		return Path;
	}
}

UObject* UEditorAssetSubsystem::LoadAsset(const FString& AssetPath)
{
	const FString Path = ToObjectPath(AssetPath);
	if (!Path.StartsWith(TEXT("/"))) { return nullptr; }
	return StaticLoadObject(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn);
}

bool UEditorAssetSubsystem::DoesAssetExist(const FString& AssetPath)
{
	const FString Path = ToObjectPath(AssetPath);
	if (!Path.StartsWith(TEXT("/"))) { return false; }
	return StaticFindObject(nullptr, nullptr, *Path) != nullptr || FPackageName::DoesPackageExist(FPackageName::ObjectPathToPackageName(Path));
}

FAssetData UEditorAssetSubsystem::FindAssetData(const FString& AssetPath)
{
	IAssetRegistry* Registry = IAssetRegistry::Get();
	return Registry ? Registry->GetAssetByObjectPath(FSoftObjectPath(ToObjectPath(AssetPath))) : FAssetData();
}

bool UEditorAssetSubsystem::SaveLoadedAsset(UObject* AssetToSave, bool bOnlyIfIsDirty)
{
	if (!IsValid(AssetToSave)) { return false; }
	UPackage* Package = AssetToSave->GetOutermost();
	if (bOnlyIfIsDirty && !Package->IsDirty()) { return true; }
	const FString Filename = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
	return !Filename.IsEmpty() && UPackage::SavePackage(Package, AssetToSave, *Filename, FSavePackageArgs());
}

bool UEditorAssetSubsystem::SaveAsset(const FString& AssetToSave, bool bOnlyIfIsDirty)
{
	UObject* Asset = StaticFindObject(nullptr, nullptr, *ToObjectPath(AssetToSave));
	if (!Asset)
	{
		// Not loaded: nothing can be dirty; an existing file counts as saved.
		return DoesAssetExist(AssetToSave) && bOnlyIfIsDirty;
	}
	return SaveLoadedAsset(Asset, bOnlyIfIsDirty);
}
