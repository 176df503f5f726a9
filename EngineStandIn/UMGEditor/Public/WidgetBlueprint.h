// UWidgetBlueprint: a Blueprint of a user widget class, with its widget tree, animations and property bindings.
//
// - Every widget Blueprint object (not the class default) gets its tree "WidgetTree" (transactional) when made.
// - Compiling adds one object property per widget whose bIsVariable is set (skeleton and generated class), so a
//   getter of a removed widget fails to compile; the compiled class is a UWidgetBlueprintGeneratedClass.
// - The Blueprint name validator counts the names of the widgets in the tree (orphans included) as taken.
// - WidgetVariableNameToGuidMap maps widget variable names to stable ids: OnVariableAdded adds a name once,
//   OnVariableRenamed moves the id (nothing when the old name is unknown), OnVariableRemoved drops it. The map is
//   kept in the Blueprint's custom properties, so it is saved, duplicated and undone with the Blueprint.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Blueprint.h"
#include "Blueprint/WidgetBlueprintGeneratedClass.h"

#ifndef UMGEDITOR_API
#define UMGEDITOR_API
#endif

class UWidgetTree;
class UWidgetAnimation;
class UWidget;

/** A property of a widget bound to a function or a property of the Blueprint. */
struct UMGEDITOR_API FDelegateEditorBinding
{
	FString ObjectName;
	FName PropertyName;
	FName FunctionName;
	FName SourceProperty;
	FGuid MemberGuid;
	EBindingKind Kind = EBindingKind::Function;

	bool operator==(const FDelegateEditorBinding& Other) const
	{
		return ObjectName == Other.ObjectName && PropertyName == Other.PropertyName;
	}
	static UScriptStruct* StaticStruct();
};

class UMGEDITOR_API UWidgetBlueprint : public UBlueprint
{
	DECLARE_CLASS(UWidgetBlueprint, UBlueprint, CLASS_None, CASTCLASS_None, TEXT("/Script/UMGEditor"), UMGEDITOR_API)
public:
	UWidgetBlueprint() = default;

	TObjectPtr<UWidgetTree> WidgetTree;
	TArray<FDelegateEditorBinding> Bindings;
	TArray<TObjectPtr<UWidgetAnimation>> Animations;
	TMap<FName, FGuid> WidgetVariableNameToGuidMap;

	void OnVariableAdded(const FName& VariableName);
	void OnVariableRenamed(const FName& OldName, const FName& NewName);
	void OnVariableRemoved(const FName& VariableName);
	/** The widgets of the tree in visiting order. */
	TArray<UWidget*> GetAllSourceWidgets() const;

	UClass* GetBlueprintClass() const override;
	bool SupportedByDefaultBlueprintFactory() const override { return false; }
	void PostInitProperties() override;
	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override;
	void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) override;
};
