#include "Kismet2/KismetEditorUtilities.h"

#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/SimpleConstructionScript.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "StandIn/BlueprintCompilerSeams.h"

bool FKismetEditorUtilities::CanCreateBlueprintOfClass(const UClass* Class)
{
	return Class && !Class->HasAnyClassFlags(CLASS_Deprecated | CLASS_NewerVersionExists | CLASS_Interface)
		&& !Class->IsChildOf(UClass::StaticClass()) && !Class->IsChildOf(UEdGraphNode::StaticClass());
}

bool FKismetEditorUtilities::IsClassABlueprintSkeleton(const UClass* Class)
{
	const UBlueprint* Blueprint = Class ? Cast<UBlueprint>(Class->ClassGeneratedBy) : nullptr;
	return Blueprint && Blueprint->SkeletonGeneratedClass == Class;
}

UBlueprint* FKismetEditorUtilities::CreateBlueprint(UClass* ParentClass, UObject* Outer, const FName NewBPName, EBlueprintType BlueprintType,
	TSubclassOf<UBlueprint> BlueprintClassType, TSubclassOf<UBlueprintGeneratedClass> BlueprintGeneratedClassType, FName CallingContext)
{
	check(IsInGameThread());
	// Interface Blueprints are based on the Interface class itself, which no other Blueprint may use.
	const bool bInterfaceBlueprint = BlueprintType == BPTYPE_Interface && ParentClass && ParentClass == UInterface::StaticClass();
	if (!Outer || NewBPName.IsNone() || (!bInterfaceBlueprint && !CanCreateBlueprintOfClass(ParentClass)) || StaticFindObjectFast(UObject::StaticClass(), Outer, NewBPName))
	{
		return nullptr;
	}
	UClass* BlueprintClass = BlueprintClassType.Get() ? BlueprintClassType.Get() : UBlueprint::StaticClass();
	UBlueprint* Blueprint = NewObject<UBlueprint>(Outer, BlueprintClass, NewBPName, RF_Public | RF_Standalone | RF_Transactional);
	Blueprint->ParentClass = ParentClass;
	Blueprint->BlueprintType = BlueprintType;
	Blueprint->BlueprintGuid = FGuid::NewGuid();
	Blueprint->Status = BS_BeingCreated;

	if (BlueprintType != BPTYPE_MacroLibrary && BlueprintType != BPTYPE_FunctionLibrary && BlueprintType != BPTYPE_Interface)
	{
		UEdGraph* EventGraph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, UEdGraphSchema_K2::GN_EventGraph, UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		FBlueprintEditorUtils::AddUbergraphPage(Blueprint, EventGraph);
		EventGraph->GetSchema()->CreateDefaultNodesForGraph(*EventGraph);
		if (FBlueprintEditorUtils::IsActorBased(Blueprint))
		{
			Blueprint->SimpleConstructionScript = NewObject<USimpleConstructionScript>(Blueprint, USimpleConstructionScript::StaticClass(), FName(TEXT("SimpleConstructionScript")), RF_Transactional);
			UEdGraph* Construction = FBlueprintEditorUtils::CreateNewGraph(Blueprint, UEdGraphSchema_K2::FN_UserConstructionScript, UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
			FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Construction, false, ParentClass);
		}
	}
	for (const UE::StandIn::FBlueprintFamilyExtension* Extension : UE::StandIn::GetBlueprintFamilyExtensions(Blueprint))
	{
		if (Extension->OnCreated) { Extension->OnCreated(Blueprint); }
	}
	FCompilerResultsLog Log;
	CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	return Blueprint;
}

UBlueprint* FKismetEditorUtilities::GetBlueprintFromObject(const UObject* Object)
{
	if (!Object)
	{
		return nullptr;
	}
	if (const UClass* Class = Cast<UClass>(Object))
	{
		return UBlueprint::GetBlueprintFromClass(Class);
	}
	return UBlueprint::GetBlueprintFromClass(Object->GetClass());
}
