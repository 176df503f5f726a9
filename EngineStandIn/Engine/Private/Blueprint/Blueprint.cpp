#include "Engine/Blueprint.h"
#include "Animation/AnimBlueprintGeneratedClass.h"

#include "EdGraph/EdGraph.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/InheritableComponentHandler.h"
#include "StandIn/BlueprintLoadHook.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	void (*GPostLoadHook)(UBlueprint*) = nullptr;

	void AddWithChildren(UEdGraph* Graph, TArray<UEdGraph*>& Graphs)
	{
		if (Graph)
		{
			Graphs.Add(Graph);
			Graph->GetAllChildrenGraphs(Graphs);
		}
	}

	const FString EmptyMetaData;
}

void FBPVariableDescription::SetMetaData(FName Key, FString Value)
{
	const int32 Index = FindMetaDataEntryIndexForKey(Key);
	if (Index != INDEX_NONE)
	{
		MetaDataArray[Index].DataValue = MoveTemp(Value);
	}
	else
	{
		MetaDataArray.Add(FBPVariableMetaDataEntry(Key, MoveTemp(Value)));
	}
}

const FString& FBPVariableDescription::GetMetaData(FName Key) const
{
	const int32 Index = FindMetaDataEntryIndexForKey(Key);
	return Index != INDEX_NONE ? MetaDataArray[Index].DataValue : EmptyMetaData;
}

void FBPVariableDescription::RemoveMetaData(FName Key)
{
	const int32 Index = FindMetaDataEntryIndexForKey(Key);
	if (Index != INDEX_NONE)
	{
		MetaDataArray.RemoveAt(Index);
	}
}

int32 FBPVariableDescription::FindMetaDataEntryIndexForKey(FName Key) const
{
	for (int32 Index = 0; Index < MetaDataArray.Num(); ++Index)
	{
		if (MetaDataArray[Index].DataKey == Key)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

void UBlueprint::GetAllGraphs(TArray<UEdGraph*>& Graphs) const
{
	for (UEdGraph* Graph : FunctionGraphs) { AddWithChildren(Graph, Graphs); }
	for (UEdGraph* Graph : MacroGraphs) { AddWithChildren(Graph, Graphs); }
	for (UEdGraph* Graph : UbergraphPages) { AddWithChildren(Graph, Graphs); }
	for (UEdGraph* Graph : DelegateSignatureGraphs) { AddWithChildren(Graph, Graphs); }
	for (const FBPInterfaceDescription& Interface : ImplementedInterfaces)
	{
		for (UEdGraph* Graph : Interface.Graphs) { AddWithChildren(Graph, Graphs); }
	}
}

UBlueprint* UBlueprint::GetBlueprintFromClass(const UClass* InClass)
{
	return InClass ? Cast<UBlueprint>(InClass->ClassGeneratedBy) : nullptr;
}

bool UBlueprint::GetBlueprintHierarchyFromClass(const UClass* InClass, TArray<UBlueprint*>& OutBlueprintParents)
{
	OutBlueprintParents.Reset();
	bool bNoErrors = true;
	for (const UClass* Class = InClass; Class; Class = Class->GetSuperClass())
	{
		if (UBlueprint* Blueprint = GetBlueprintFromClass(Class))
		{
			OutBlueprintParents.Add(Blueprint);
			bNoErrors &= Blueprint->Status != BS_Error;
		}
	}
	return bNoErrors;
}

UClass* UBlueprint::GetBlueprintClass() const
{
	return UBlueprintGeneratedClass::StaticClass();
}

void UBlueprint::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	Super::GetAssetRegistryTags(OutTags);
	if (UClass* Parent = ParentClass.Get())
	{
		OutTags.Add(FAssetRegistryTag(FName(TEXT("ParentClass")), Parent->GetPathName(), FAssetRegistryTag::TT_Alphabetical));
	}
	if (UClass* Generated = GeneratedClass.Get())
	{
		OutTags.Add(FAssetRegistryTag(FName(TEXT("GeneratedClass")), Generated->GetPathName(), FAssetRegistryTag::TT_Alphabetical));
	}
}

UClass* UAnimBlueprint::GetBlueprintClass() const
{
	return UAnimBlueprintGeneratedClass::StaticClass();
}

bool UBlueprintGeneratedClass::GetGeneratedClassesHierarchy(const UClass* InClass, TArray<const UBlueprintGeneratedClass*>& OutBPGClasses)
{
	OutBPGClasses.Reset();
	bool bNoErrors = true;
	for (const UClass* Class = InClass; Class; Class = Class->GetSuperClass())
	{
		if (const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Class))
		{
			OutBPGClasses.Add(Generated);
			if (const UBlueprint* Blueprint = Cast<UBlueprint>(Generated->ClassGeneratedBy))
			{
				bNoErrors &= Blueprint->Status != BS_Error;
			}
		}
	}
	return bNoErrors;
}

UInheritableComponentHandler* UBlueprint::GetInheritableComponentHandler(bool bCreateIfNecessary)
{
	if (!InheritableComponentHandler && bCreateIfNecessary)
	{
		InheritableComponentHandler = NewObject<UInheritableComponentHandler>(this, UInheritableComponentHandler::StaticClass(), FName(TEXT("InheritableComponentHandler")), RF_Transactional);
	}
	return InheritableComponentHandler.Get();
}

void UBlueprint::PostLoad()
{
	Super::PostLoad();
	if (GPostLoadHook)
	{
		GPostLoadHook(this);
	}
}

void UBlueprint::PostDuplicate(bool bDuplicateForPIE)
{
	Super::PostDuplicate(bDuplicateForPIE);
	if (GPostLoadHook)
	{
		GPostLoadHook(this);
	}
}

namespace
{
	/** Moves a class the Blueprint generated, and its default object, to the Blueprint's package under NewClassName. */
	void MoveGeneratedClass(UClass* Class, const FString& NewClassName, UObject* NewOuter, ERenameFlags Flags)
	{
		if (!Class || Class->GetOutermost() == GetTransientPackage()) { return; }
		UObject* Defaults = Class->GetDefaultObject(false);
		const ERenameFlags Quiet = Flags | REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty | REN_ForceNoResetLoaders;
		if (!Class->Rename(*NewClassName, NewOuter, Quiet))
		{
			UE_LOG(LogTemp, Warning, TEXT("Could not move the generated class %s to %s"), *Class->GetPathName(), *NewOuter->GetPathName());
			return;
		}
		if (Defaults && Defaults->GetOutermost() != GetTransientPackage())
		{
			Defaults->Rename(*Class->GetDefaultObjectName().ToString(), NewOuter, Quiet);
		}
	}
}

bool UBlueprint::Rename(const TCHAR* NewName, UObject* NewOuter, ERenameFlags Flags)
{
	if (!Super::Rename(NewName, NewOuter, Flags)) { return false; }
	if ((Flags & REN_Test) == 0)
	{
		MoveGeneratedClass(SkeletonGeneratedClass.Get(), TEXT("SKEL_") + GetName() + TEXT("_C"), GetOuter(), Flags & ~REN_Test);
		MoveGeneratedClass(GeneratedClass.Get(), GetName() + TEXT("_C"), GetOuter(), Flags & ~REN_Test);
	}
	return true;
}

namespace UE::StandIn
{
	void SetBlueprintPostLoadHook(void (*Hook)(UBlueprint* Blueprint))
	{
		GPostLoadHook = Hook;
	}
}
