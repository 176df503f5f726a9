// UBlueprint: a class made in the editor (variables, graphs, components) and the classes it compiles into.
//
// GetAllGraphs order: function graphs, macro graphs, ubergraph pages, delegate-signature graphs, then the graphs
// of each implemented interface, each graph followed depth first by its sub-graphs. EventGraphs is not included.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/CoreNetTypes.h"
#include "UObject/Interface.h"
#include "EdGraph/EdGraphPin.h"
#include "Templates/SubclassOf.h"

class UEdGraph;
class USimpleConstructionScript;
class UInheritableComponentHandler;
class UBlueprintGeneratedClass;
class USkeleton;

enum EBlueprintStatus
{
	BS_Unknown,
	BS_Dirty,
	BS_Error,
	BS_UpToDate,
	BS_BeingCreated,
	BS_UpToDateWithWarnings,
	BS_MAX,
};

enum EBlueprintType
{
	BPTYPE_Normal,
	BPTYPE_Const,
	BPTYPE_MacroLibrary,
	BPTYPE_Interface,
	BPTYPE_LevelScript,
	BPTYPE_FunctionLibrary,
	BPTYPE_MAX,
};

struct ENGINE_API FBPVariableMetaDataEntry
{
	FName DataKey;
	FString DataValue;

	static UScriptStruct* StaticStruct();
	FBPVariableMetaDataEntry() = default;
	FBPVariableMetaDataEntry(FName InKey, FString InValue) : DataKey(InKey), DataValue(MoveTemp(InValue)) {}
};

struct ENGINE_API FBPVariableDescription
{
	FName VarName;
	FGuid VarGuid;
	FEdGraphPinType VarType;
	FString FriendlyName;
	FText Category;
	uint64 PropertyFlags = 0;
	FName RepNotifyFunc;
	TEnumAsByte<ELifetimeCondition> ReplicationCondition = COND_None;
	TArray<FBPVariableMetaDataEntry> MetaDataArray;
	FString DefaultValue;

	static UScriptStruct* StaticStruct();
	void SetMetaData(FName Key, FString Value);
	const FString& GetMetaData(FName Key) const;
	void RemoveMetaData(FName Key);
	int32 FindMetaDataEntryIndexForKey(FName Key) const;
	bool HasMetaData(FName Key) const { return FindMetaDataEntryIndexForKey(Key) != INDEX_NONE; }
};

struct ENGINE_API FBPInterfaceDescription
{
	TSubclassOf<UInterface> Interface;
	TArray<TObjectPtr<UEdGraph>> Graphs;

	static UScriptStruct* StaticStruct();
};

class ENGINE_API UBlueprintCore : public UObject
{
	DECLARE_CLASS(UBlueprintCore, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UBlueprintCore() = default;
	TSubclassOf<UObject> SkeletonGeneratedClass;
	TSubclassOf<UObject> GeneratedClass;
	FGuid BlueprintGuid;
};

class ENGINE_API UBlueprint : public UBlueprintCore
{
	DECLARE_CLASS(UBlueprint, UBlueprintCore, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UBlueprint() = default;

	TSubclassOf<UObject> ParentClass;
	TEnumAsByte<EBlueprintStatus> Status = BS_Unknown;
	TEnumAsByte<EBlueprintType> BlueprintType = BPTYPE_Normal;
	FString BlueprintDescription;
	FString BlueprintCategory;
	FString BlueprintDisplayName;
	TArray<FBPVariableDescription> NewVariables;
	TArray<TObjectPtr<UEdGraph>> UbergraphPages;
	TArray<TObjectPtr<UEdGraph>> FunctionGraphs;
	TArray<TObjectPtr<UEdGraph>> DelegateSignatureGraphs;
	TArray<TObjectPtr<UEdGraph>> MacroGraphs;
	TArray<TObjectPtr<UEdGraph>> IntermediateGeneratedGraphs;
	TArray<TObjectPtr<UEdGraph>> EventGraphs;
	TArray<FBPInterfaceDescription> ImplementedInterfaces;
	TObjectPtr<USimpleConstructionScript> SimpleConstructionScript;
	TObjectPtr<UInheritableComponentHandler> InheritableComponentHandler;
	/** Set while the Blueprint compiles: structural changes made meanwhile rebuild no skeleton class (not saved). */
	bool bBeingCompiled = false;

	void GetAllGraphs(TArray<UEdGraph*>& Graphs) const;
	/** Made on first request when asked to. */
	UInheritableComponentHandler* GetInheritableComponentHandler(bool bCreateIfNecessary = false);
	/** The Blueprint that generated the class, or null. */
	static UBlueprint* GetBlueprintFromClass(const UClass* InClass);
	static bool GetBlueprintHierarchyFromClass(const UClass* InClass, TArray<UBlueprint*>& OutBlueprintParents);
	bool IsUpToDate() const { return Status == BS_UpToDate || Status == BS_UpToDateWithWarnings; }
	bool IsPossiblyDirty() const { return Status == BS_Dirty || Status == BS_Unknown; }
	virtual bool SupportedByDefaultBlueprintFactory() const { return true; }
	virtual UClass* GetBlueprintClass() const;
	bool IsAsset() const override { return true; }
	void PostLoad() override;
	/** A copy compiles its own generated class (the original's keeps belonging to the original). */
	void PostDuplicate(bool bDuplicateForPIE) override;
	/** The generated classes and their default objects move and are renamed with the Blueprint. */
	bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, ERenameFlags Flags = REN_None) override;
	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
};

/** Animation Blueprints: their anim graphs and state machines come with the animation subsystem. */
class ENGINE_API UAnimBlueprint : public UBlueprint
{
	DECLARE_CLASS(UAnimBlueprint, UBlueprint, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimBlueprint() = default;
	/** The skeleton its animations are made for; null for a template (skeleton-agnostic) Animation Blueprint. */
	TObjectPtr<USkeleton> TargetSkeleton;
	bool bIsTemplate = false;
	UClass* GetBlueprintClass() const override;
	/** Animation Blueprints come from their own factory (they need a skeleton or the template flag). */
	bool SupportedByDefaultBlueprintFactory() const override { return false; }
};
