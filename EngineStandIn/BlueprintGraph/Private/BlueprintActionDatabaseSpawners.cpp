// The node spawners of the action database: node-class, function-call and asset spawners.
#include "BlueprintNodeSpawner.h"
#include "BlueprintFunctionNodeSpawner.h"
#include "BlueprintAssetNodeSpawner.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "K2Node.h"
#include "K2Node_CallFunction.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UBlueprintNodeSpawner)
IMPLEMENT_CLASS(UBlueprintFunctionNodeSpawner)
IMPLEMENT_CLASS(UBlueprintAssetNodeSpawner)

namespace
{
	FString Trimmed(const FText& Text)
	{
		return Text.ToString().TrimStartAndEnd();
	}

	/** "DisplayName" metadata, else the class name without its "...Node_" prefix, spaced. */
	FString ClassMenuName(const UClass* Class)
	{
		if (const FString* DisplayName = Class->FindMetaData(TEXT("DisplayName")))
		{
			return *DisplayName;
		}
		FString Name = Class->GetName();
		const int32 Prefix = Name.Find(TEXT("Node_"), ESearchCase::CaseSensitive);
		if (Prefix != INDEX_NONE && Prefix + 5 < Name.Len())
		{
			Name = Name.RightChop(Prefix + 5);
		}
		return UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Name);
	}

	/** A tooltip that only repeats the class name says nothing: the class has no tooltip of its own. */
	FString WithoutClassName(const FString& Text, const UClass* Class)
	{
		return Text == Class->GetName() ? FString() : Text;
	}

	void SetIfEmpty(FText& Field, const FString& Value)
	{
		if (Field.IsEmpty() && !Value.IsEmpty())
		{
			Field = FText::FromString(Value);
		}
	}

	UObject* SpawnerOuter(UObject* Outer)
	{
		return Outer ? Outer : (UObject*)GetTransientPackage();
	}

	/** The first object property of the container's type that takes the asset and is meant for animation assets. */
	bool AssignAssetToProperties(const UStruct* Type, void* Container, UObject* Asset, const UClass* AnimationAssetClass, bool bDescendIntoStructs)
	{
		for (TFieldIterator<FProperty> It(Type); It; ++It)
		{
			if (const FObjectPropertyBase* ObjectProperty = CastField<FObjectPropertyBase>(*It))
			{
				const UClass* Accepted = ObjectProperty->PropertyClass;
				if (Accepted && Accepted->IsChildOf(AnimationAssetClass) && Asset->IsA(Accepted))
				{
					ObjectProperty->SetObjectPropertyValue_InContainer(Container, Asset);
					return true;
				}
			}
			else if (const FStructProperty* StructProperty = CastField<FStructProperty>(*It); StructProperty && bDescendIntoStructs && StructProperty->Struct)
			{
				if (AssignAssetToProperties(StructProperty->Struct, StructProperty->ContainerPtrToValuePtr<void>(Container), Asset, AnimationAssetClass, false))
				{
					return true;
				}
			}
		}
		return false;
	}
}

// -------------------------------------------------------------------------------------------------
// Node-class spawner

UBlueprintNodeSpawner* UBlueprintNodeSpawner::Create(TSubclassOf<UEdGraphNode> NodeClass, UObject* Outer, FCustomizeNodeDelegate PostSpawnDelegate)
{
	check(IsInGameThread());
	UBlueprintNodeSpawner* Spawner = NewObject<UBlueprintNodeSpawner>(SpawnerOuter(Outer));
	Spawner->NodeClass = NodeClass;
	Spawner->CustomizeNodeDelegate = PostSpawnDelegate;
	return Spawner;
}

const FBlueprintActionUiSpec& UBlueprintNodeSpawner::PrimeDefaultUiSpec(UEdGraph* TargetGraph) const
{
	check(IsInGameThread());
	FillDefaultUiSpec(DefaultMenuSignature);
	return DefaultMenuSignature;
}

void UBlueprintNodeSpawner::FillDefaultUiSpec(FBlueprintActionUiSpec& Spec) const
{
	UClass* Class = NodeClass.Get();
	if (!Class)
	{
		return;
	}
	if (UEdGraphNode* Template = GetTemplateNode())
	{
		// A node class without a title of its own answers with its raw class name; the menu shows a readable one.
		SetIfEmpty(Spec.MenuName, WithoutClassName(Trimmed(Template->GetNodeTitle(ENodeTitleType::MenuTitle)), Class));
		if (const UK2Node* K2Template = Cast<UK2Node>(Template))
		{
			SetIfEmpty(Spec.Category, Trimmed(K2Template->GetMenuCategory()));
			SetIfEmpty(Spec.Keywords, Trimmed(K2Template->GetKeywords()));
		}
		SetIfEmpty(Spec.Tooltip, WithoutClassName(Template->GetTooltipText().ToString(), Class));
	}
	SetIfEmpty(Spec.MenuName, ClassMenuName(Class));
	SetIfEmpty(Spec.Category, Class->GetMetaData(TEXT("Category")));
	SetIfEmpty(Spec.Keywords, Class->GetMetaData(TEXT("Keywords")));
	SetIfEmpty(Spec.Tooltip, WithoutClassName(Class->GetToolTipText().ToString(), Class));
}

UEdGraphNode* UBlueprintNodeSpawner::GetTemplateNode(UEdGraph* TargetGraph, const FBindingSet& Bindings) const
{
	check(IsInGameThread());
	UClass* Class = NodeClass.Get();
	if (!Class || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	if (!TemplateNode || !TemplateNode->IsA(Class))
	{
		// Outered to the spawner so it lives exactly as long as the spawner does.
		TemplateNode = NewObject<UEdGraphNode>(const_cast<UBlueprintNodeSpawner*>(this), Class, NAME_None, RF_Transient);
		CustomizeSpawnedNode(TemplateNode, true);
		CustomizeNodeDelegate.ExecuteIfBound(TemplateNode, true);
	}
	return TemplateNode;
}

UEdGraphNode* UBlueprintNodeSpawner::Invoke(UEdGraph* ParentGraph, const FBindingSet& Bindings, const FVector2D Location) const
{
	check(IsInGameThread());
	UClass* Class = NodeClass.Get();
	if (!ParentGraph || !Class || Class->HasAnyClassFlags(CLASS_Abstract) || !Class->IsChildOf(UEdGraphNode::StaticClass()))
	{
		return nullptr;
	}
	const UEdGraphNode* ClassDefaults = Cast<UEdGraphNode>(Class->GetDefaultObject());
	if (!ClassDefaults || !ClassDefaults->CanCreateUnderSpecifiedSchema(ParentGraph->GetSchema()))
	{
		return nullptr;
	}
	UEdGraphNode* Node = NewObject<UEdGraphNode>(ParentGraph, Class, NAME_None, RF_Transactional);
	Node->NodePosX = (int32)Location.X;
	Node->NodePosY = (int32)Location.Y;
	CustomizeSpawnedNode(Node, false);
	CustomizeNodeDelegate.ExecuteIfBound(Node, false);
	// The steps of FGraphNodeCreator::Finalize; the node joins the graph once it is complete.
	Node->CreateNewGuid();
	Node->PostPlacedNewNode();
	if (Node->Pins.Num() == 0)
	{
		Node->AllocateDefaultPins();
	}
	ParentGraph->AddNode(Node, false, false);
	return Node;
}

// -------------------------------------------------------------------------------------------------
// Function spawner

UBlueprintFunctionNodeSpawner* UBlueprintFunctionNodeSpawner::Create(const UFunction* Function, UObject* Outer)
{
	check(IsInGameThread());
	if (!Function)
	{
		return nullptr;
	}
	UBlueprintFunctionNodeSpawner* Spawner = NewObject<UBlueprintFunctionNodeSpawner>(SpawnerOuter(Outer));
	Spawner->NodeClass = UK2Node_CallFunction::StaticClass();
	Spawner->Function = const_cast<UFunction*>(Function);
	return Spawner;
}

UEdGraphNode* UBlueprintFunctionNodeSpawner::Invoke(UEdGraph* ParentGraph, const FBindingSet& Bindings, const FVector2D Location) const
{
	// A call whose function is gone would be a node that cannot compile.
	return GetFunction() ? Super::Invoke(ParentGraph, Bindings, Location) : nullptr;
}

void UBlueprintFunctionNodeSpawner::CustomizeSpawnedNode(UEdGraphNode* Node, bool bIsTemplateNode) const
{
	if (UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node))
	{
		Call->SetFromFunction(GetFunction());
	}
}

void UBlueprintFunctionNodeSpawner::FillDefaultUiSpec(FBlueprintActionUiSpec& Spec) const
{
	const UFunction* TargetFunction = GetFunction();
	if (!TargetFunction)
	{
		return;
	}
	SetIfEmpty(Spec.MenuName, UK2Node_CallFunction::GetUserFacingFunctionName(TargetFunction).ToString());
	SetIfEmpty(Spec.Category, TargetFunction->GetMetaData(TEXT("Category")));
	SetIfEmpty(Spec.Keywords, TargetFunction->GetMetaData(TEXT("Keywords")));
	SetIfEmpty(Spec.Tooltip, TargetFunction->GetToolTipText().ToString());
}

// -------------------------------------------------------------------------------------------------
// Asset spawner

UBlueprintAssetNodeSpawner* UBlueprintAssetNodeSpawner::Create(TSubclassOf<UEdGraphNode> InNodeClass, const FAssetData& InAssetData, UObject* InOuter,
	FCustomizeNodeDelegate InPostSpawnDelegate)
{
	check(IsInGameThread());
	UBlueprintAssetNodeSpawner* Spawner = NewObject<UBlueprintAssetNodeSpawner>(SpawnerOuter(InOuter));
	Spawner->NodeClass = InNodeClass;
	Spawner->AssetData = InAssetData;
	Spawner->CustomizeNodeDelegate = InPostSpawnDelegate;
	return Spawner;
}

void UBlueprintAssetNodeSpawner::CustomizeSpawnedNode(UEdGraphNode* Node, bool bIsTemplateNode) const
{
	// Templates only serve texts: they never load the asset.
	const UClass* AnimationAssetClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.AnimationAsset"));
	if (bIsTemplateNode || !Node || !AnimationAssetClass || !AssetData.IsValid())
	{
		return;
	}
	if (UObject* Asset = AssetData.GetAsset())
	{
		AssignAssetToProperties(Node->GetClass(), Node, Asset, AnimationAssetClass, true);
	}
}
