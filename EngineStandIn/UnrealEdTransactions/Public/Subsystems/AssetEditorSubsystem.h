// UAssetEditorSubsystem: the open asset editors. Headless: opening an asset makes a recording editor instance.
// Its editor name is "MaterialEditor" for materials and material functions, "BlueprintEditor" for the
// Blueprint family, and "GenericAssetEditor" otherwise, unless a kind was registered for the class
// (RegisterEditorKind, most derived class wins). GetAllEditedAssets lists assets in opening order. A module that
// provides an editor kind of its own (the Material Editor) registers a maker, so the instance found for an asset is
// that kind's object and can be cast to its interface.
#pragma once

#include "Subsystems/EditorSubsystem.h"

class UNREALED_API IAssetEditorInstance
{
public:
	virtual ~IAssetEditorInstance() = default;
	virtual FName GetEditorName() const = 0;
	virtual void FocusWindow(UObject* ObjectToFocusOn = nullptr) = 0;
	virtual bool CloseWindow() = 0;
	virtual bool IsPrimaryEditor() const = 0;
	virtual double GetLastActivationTime() { return 0.0; }
	virtual void RemoveEditingAsset(UObject* Asset) {}
	/** Assets this editor edits, first the one it was opened for. */
	virtual TArray<UObject*> GetEditedAssets() const = 0;
};

namespace EToolkitMode { enum Type { Standalone, WorldCentric }; }

class UNREALED_API UAssetEditorSubsystem : public UEditorSubsystem
{
	DECLARE_CLASS(UAssetEditorSubsystem, UEditorSubsystem, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UAssetEditorSubsystem() = default;

	/** Opens (or focuses) the editor of the asset; false for null or garbage assets. */
	bool OpenEditorForAsset(UObject* Asset, const EToolkitMode::Type ToolkitMode = EToolkitMode::Standalone);
	bool OpenEditorForAssets(const TArray<UObject*>& Assets);
	IAssetEditorInstance* FindEditorForAsset(UObject* Asset, bool bFocusIfOpen);
	TArray<IAssetEditorInstance*> FindEditorsForAsset(UObject* Asset);
	int32 CloseAllEditorsForAsset(UObject* Asset);
	void CloseAllAssetEditors();
	TArray<UObject*> GetAllEditedAssets();

	/** Editors for a class (and its subclasses) get this name. */
	void RegisterEditorKind(UClass* AssetClass, FName EditorName);

	/** Stand-in: editors of a class (and its subclasses; most derived wins) are made by Make, the kind's own editor
	 *  type (so the instance can be cast to it). Registered once per process by the module that provides the kind. */
	using FStandInEditorMaker = TFunction<TSharedPtr<IAssetEditorInstance>(UAssetEditorSubsystem& Owner, UObject* Asset)>;
	static void StandInRegisterEditorMaker(const FString& AssetClassPath, FStandInEditorMaker Make);
	/** Stand-in: an editor reports that its window closed (made editors call it from CloseWindow). */
	void StandInNotifyEditorClosed(IAssetEditorInstance* Editor);

	DECLARE_MULTICAST_DELEGATE_OneParam(FAssetEditorOpenedEvent, UObject*);
	FAssetEditorOpenedEvent& OnAssetEditorOpened() { return AssetEditorOpenedEvent; }
	FAssetEditorOpenedEvent& OnAssetClosedInEditor() { return AssetClosedEvent; }

private:
	struct FOpenEditor;
	TArray<TSharedPtr<IAssetEditorInstance>> OpenEditors;
	TArray<TPair<UClass*, FName>> EditorKinds;
	FAssetEditorOpenedEvent AssetEditorOpenedEvent;
	FAssetEditorOpenedEvent AssetClosedEvent;
	FName EditorNameFor(const UObject* Asset) const;
	TSharedPtr<IAssetEditorInstance> MakeEditor(UObject* Asset);
	friend struct FOpenEditor;
};
