// What the graph editing tools share: the animation-graph rules of the node menu, and the reading of a request's
// target graph and fields.
#include "GraphEdit/OrvaneAIGraphEditToolsShared.h"

#include "GraphEdit/OrvaneAIGraphEditTools.h"

#include "AnimGraphNode_Base.h"
#include "AnimationGraphSchema.h"
#include "Animation/AnimationAsset.h"
#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetData.h"
#include "BlueprintAssetNodeSpawner.h"
#include "BlueprintFunctionNodeSpawner.h"
#include "BlueprintNodeSpawner.h"
#include "Dom/JsonObject.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/Blueprint.h"
#include "K2Node_VariableGet.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/Class.h"

namespace AnimSpawnerHelpers
{
	// False for a null graph and for a graph whose schema is unset, so callers may pass either.
	bool IsAnimNodeGraph(const UEdGraph* Graph)
	{
		const UClass* SchemaClass = Graph ? Graph->Schema.Get() : nullptr;
		return SchemaClass && SchemaClass->IsChildOf(UAnimationGraphSchema::StaticClass());
	}

	bool IsPureK2Spawner(const UBlueprintNodeSpawner* Spawner)
	{
		// A function spawner is judged by its function alone and returns here; it never reaches
		// the node class test below, which exists for variable getters.
		if (const UBlueprintFunctionNodeSpawner* FunctionSpawner = Cast<UBlueprintFunctionNodeSpawner>(Spawner))
		{
			const UFunction* Function = FunctionSpawner->GetFunction();
			return Function && Function->HasAnyFunctionFlags(FUNC_BlueprintPure);
		}
		// Classes derived from the variable getter node pass too. A null spawner falls through the
		// cast above and ends here as false.
		const UClass* NodeClass = Spawner ? Spawner->NodeClass.Get() : nullptr;
		return NodeClass && NodeClass->IsChildOf(UK2Node_VariableGet::StaticClass());
	}

	FAssetData GetAnimAssetDataFromSpawner(const UBlueprintNodeSpawner* Spawner, bool& bOutIsAnimAsset)
	{
		// Cleared before the early returns, so the flag is true only when the returned data is a
		// real animation asset.
		bOutIsAnimAsset = false;
		const UBlueprintAssetNodeSpawner* AssetSpawner = Cast<UBlueprintAssetNodeSpawner>(Spawner);
		if (!AssetSpawner || !AssetSpawner->GetAssetData().IsValid()) { return FAssetData(); }
		// The class can come back null when it cannot be resolved; such an asset counts as not
		// being an animation asset.
		const UClass* AssetClass = AssetSpawner->GetAssetData().GetClass();
		if (!AssetClass || !AssetClass->IsChildOf(UAnimationAsset::StaticClass())) { return FAssetData(); }
		bOutIsAnimAsset = true;
		return AssetSpawner->GetAssetData();
	}

	UEdGraphPin* GetFirstPoseOutputPin(const UEdGraphNode* Node)
	{
		if (!Node) { return nullptr; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			// IsPosePin accepts local space and component space poses alike, so two pins found
			// this way may still differ in pose type.
			if (Pin && Pin->Direction == EGPD_Output && UAnimationGraphSchema::IsPosePin(Pin->PinType)) { return Pin; }
		}
		return nullptr;
	}

	UEdGraphPin* GetFirstPoseInputPin(const UEdGraphNode* Node)
	{
		if (!Node) { return nullptr; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->Direction == EGPD_Input && UAnimationGraphSchema::IsPosePin(Pin->PinType)) { return Pin; }
		}
		return nullptr;
	}

	bool CheckSkeletonCompatible(const UBlueprint* AnimBlueprint, const FAssetData& Asset, FString& OutReason)
	{
		const UAnimBlueprint* Anim = Cast<UAnimBlueprint>(AnimBlueprint);
		// With nothing to compare (invalid asset data, another kind of Blueprint, or no target
		// skeleton) the answer is true. Only a definite mismatch is refused, and OutReason is
		// written only then.
		if (!Asset.IsValid() || !Anim || !Anim->TargetSkeleton) { return true; }
		if (Anim->TargetSkeleton->IsCompatibleForEditor(Asset, TEXT("Skeleton"))) { return true; }
		// The skeleton is read from the asset's registry tag, so building the message does not
		// load the asset. A missing tag yields an empty string.
		FString AssetSkeleton = Asset.GetTagValueRef(FName(TEXT("Skeleton")));
		if (AssetSkeleton.IsEmpty()) { AssetSkeleton = TEXT("(unknown)"); }
		OutReason = FString::Printf(TEXT("Skeleton mismatch: asset '%s' uses skeleton '%s' but this Animation Blueprint targets '%s'. Pick an asset built for the compatible skeleton."),
			*Asset.AssetName.ToString(), *AssetSkeleton, *Anim->TargetSkeleton->GetName());
		return false;
	}
}

namespace GraphEditHelpers
{
	/** The graph's nodes by object name, lower-cased (object names are unique within a graph). */
	TMap<FString, UEdGraphNode*> NodesByLowerName(const UEdGraph* Graph)
	{
		// A snapshot of raw pointers that the graph still owns: nodes added later are absent and
		// removed ones stay listed. Graph must not be null.
		TMap<FString, UEdGraphNode*> Table;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node) { Table.Add(Node->GetName().ToLower(), Node); }
		}
		return Table;
	}

	/** Resolves "blueprint" and "graph" of a request, answering the failure itself; null when it failed. */
	UEdGraph* ResolveTargetGraph(const TSharedPtr<FJsonObject>& Body, const FHttpResultCallback& OnComplete, UBlueprint*& OutBlueprint)
	{
		FString BlueprintText;
		if (!Body->TryGetStringField(TEXT("blueprint"), BlueprintText) || BlueprintText.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string"));
			return nullptr;
		}
		// "graph" is optional here: when absent, the text stays empty and FindGraph decides what
		// that means.
		FString GraphText;
		Body->TryGetStringField(TEXT("graph"), GraphText);
		OutBlueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		if (!OutBlueprint)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText));
			return nullptr;
		}
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(OutBlueprint, GraphText);
		if (!Graph)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText));
		}
		return Graph;
	}

	bool ReadBool(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		// The default stands when the field is missing, so callers cannot tell an absent field
		// from an explicit false.
		bool bValue = false;
		Body->TryGetBoolField(Field, bValue);
		return bValue;
	}

	bool IsAnimNodeClass(const UClass* NodeClass)
	{
		return NodeClass && NodeClass->IsChildOf(UAnimGraphNode_Base::StaticClass());
	}

	// Null for a null spawner and for spawners of any other kind.
	const UFunction* FunctionOf(const UBlueprintNodeSpawner* Spawner)
	{
		const UBlueprintFunctionNodeSpawner* FunctionSpawner = Cast<UBlueprintFunctionNodeSpawner>(Spawner);
		return FunctionSpawner ? FunctionSpawner->GetFunction() : nullptr;
	}

	/** Function spawners only, of a class whose name contains the filter (an empty filter passes everything). */
	bool PassesClassFilter(const UBlueprintNodeSpawner* Spawner, const FString& ClassFilter)
	{
		if (ClassFilter.IsEmpty()) { return true; }
		const UFunction* Function = FunctionOf(Spawner);
		// This is the class that declares the function, so an inherited function matches by its
		// parent's name. For example, "math" passes functions of KismetMathLibrary, while a
		// variable getter has no function and fails any non-empty filter.
		const UClass* Owner = Function ? Function->GetOwnerClass() : nullptr;
		return Owner && Owner->GetName().Contains(ClassFilter, ESearchCase::IgnoreCase);
	}

	void SetIfNotEmpty(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const FString& Value)
	{
		// An empty value leaves the object as it was: the field is not added, and one set earlier
		// is not cleared.
		if (!Value.IsEmpty()) { Object->SetStringField(Field, Value); }
	}

	FString ReadText(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const TCHAR* Default)
	{
		FString Value;
		// A field present as an empty string is returned empty; Default applies only when no text
		// can be read.
		return Object->TryGetStringField(Field, Value) ? Value : FString(Default);
	}
}
