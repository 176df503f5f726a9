#include "Engine/SimpleConstructionScript.h"

#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include "Engine/InheritableComponentHandler.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const TemplateSuffix = TEXT("_GEN_VARIABLE");

	void CollectPreOrder(USCS_Node* Node, TArray<USCS_Node*>& Out)
	{
		if (!Node)
		{
			return;
		}
		Out.Add(Node);
		for (USCS_Node* Child : Node->GetChildNodes())
		{
			CollectPreOrder(Child, Out);
		}
	}

	/** Whether a component, variable or graph of the Blueprint already has the name (without case). */
	bool IsMemberNameTaken(const USimpleConstructionScript* Script, FName Name)
	{
		for (const USCS_Node* Node : Script->GetAllNodes())
		{
			if (Node->GetVariableName() == Name) { return true; }
		}
		if (const UBlueprint* Blueprint = Script->GetBlueprint())
		{
			for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
			{
				if (Variable.VarName == Name) { return true; }
			}
			TArray<UEdGraph*> Graphs;
			Blueprint->GetAllGraphs(Graphs);
			for (const UEdGraph* Graph : Graphs)
			{
				if (Graph->GetFName() == Name) { return true; }
			}
		}
		return false;
	}
}

// -------------------------------------------------------------------------------------------------
// USCS_Node

void USCS_Node::SetVariableName(const FName& NewName, bool bRenameTemplate)
{
	InternalVariableName = NewName;
	if (bRenameTemplate && ComponentTemplate)
	{
		ComponentTemplate->Rename(*(NewName.ToString() + TemplateSuffix), nullptr, REN_DontCreateRedirectors);
	}
}

TArray<USCS_Node*> USCS_Node::GetAllNodes()
{
	TArray<USCS_Node*> Nodes;
	CollectPreOrder(this, Nodes);
	return Nodes;
}

bool USCS_Node::IsChildOf(const USCS_Node* InNode) const
{
	if (!InNode)
	{
		return false;
	}
	for (const USCS_Node* Child : InNode->GetChildNodes())
	{
		if (Child == this || IsChildOf(Child))
		{
			return true;
		}
	}
	return false;
}

void USCS_Node::AddChildNode(USCS_Node* InNode, bool bAddToAllNodes)
{
	check(InNode);
	checkf(InNode != this && !IsChildOf(InNode), TEXT("SCS node %s cannot go under itself or one of its descendants"), *InNode->GetVariableName().ToString());
	if (ChildNodes.Contains(InNode))
	{
		return;
	}
	Modify();
	ChildNodes.Add(InNode);
	if (bAddToAllNodes)
	{
		if (USimpleConstructionScript* Script = GetSCS())
		{
			Script->ValidateNodeTree();
		}
	}
}

void USCS_Node::RemoveChildNode(USCS_Node* InNode, bool bRemoveFromAllNodes)
{
	Modify();
	if (ChildNodes.Remove(InNode) > 0 && bRemoveFromAllNodes)
	{
		if (USimpleConstructionScript* Script = GetSCS())
		{
			Script->ValidateNodeTree();
		}
	}
}

USimpleConstructionScript* USCS_Node::GetSCS() const
{
	return Cast<USimpleConstructionScript>(GetOuter());
}

// -------------------------------------------------------------------------------------------------
// USimpleConstructionScript

TArray<USCS_Node*> USimpleConstructionScript::GetAllNodes() const
{
	TArray<USCS_Node*> Nodes;
	for (USCS_Node* Root : RootNodes)
	{
		CollectPreOrder(Root, Nodes);
	}
	return Nodes;
}

void USimpleConstructionScript::ValidateNodeTree()
{
	const TArray<USCS_Node*> Nodes = GetAllNodes();
	AllNodes.Reset();
	for (USCS_Node* Node : Nodes) { AllNodes.Add(Node); }
}

UBlueprint* USimpleConstructionScript::GetBlueprint() const
{
	return GetTypedOuter<UBlueprint>();
}

UClass* USimpleConstructionScript::GetOwnerClass() const
{
	const UBlueprint* Blueprint = GetBlueprint();
	return Blueprint ? Blueprint->GeneratedClass.Get() : nullptr;
}

USCS_Node* USimpleConstructionScript::CreateNode(UClass* NewComponentClass, FName NewComponentVariableName)
{
	check(NewComponentClass);
	FName VariableName = NewComponentVariableName;
	if (VariableName.IsNone() || IsMemberNameTaken(this, VariableName))
	{
		FString Base = NewComponentVariableName.IsNone() ? NewComponentClass->GetName() : NewComponentVariableName.ToString();
		if (NewComponentVariableName.IsNone()) { Base.RemoveFromEnd(TEXT("Component"), ESearchCase::CaseSensitive); }
		VariableName = FName(*Base);
		for (int32 Suffix = 1; IsMemberNameTaken(this, VariableName); ++Suffix)
		{
			VariableName = FName(*FString::Printf(TEXT("%s%d"), *Base, Suffix));
		}
	}
	USCS_Node* Node = NewObject<USCS_Node>(this, USCS_Node::StaticClass(), MakeUniqueObjectName(this, USCS_Node::StaticClass(), FName(TEXT("SCS_Node"))), RF_Transactional);
	Node->ComponentClass = NewComponentClass;
	Node->InternalVariableName = VariableName;
	Node->VariableGuid = FGuid::NewGuid();
	Node->ComponentTemplate = NewObject<UObject>(this, NewComponentClass, FName(*(VariableName.ToString() + TemplateSuffix)), RF_ArchetypeObject | RF_Public | RF_Transactional);
	return Node;
}

void USimpleConstructionScript::AddNode(USCS_Node* Node)
{
	if (!Node || RootNodes.Contains(Node))
	{
		return;
	}
	Modify();
	RootNodes.Add(Node);
	ValidateNodeTree();
}

USCS_Node* USimpleConstructionScript::FindParentNode(USCS_Node* InNode) const
{
	for (USCS_Node* Node : GetAllNodes())
	{
		if (Node->GetChildNodes().Contains(InNode))
		{
			return Node;
		}
	}
	return nullptr;
}

USCS_Node* USimpleConstructionScript::FindSCSNode(const FName InName) const
{
	for (USCS_Node* Node : GetAllNodes())
	{
		if (Node->GetVariableName() == InName)
		{
			return Node;
		}
	}
	return nullptr;
}

void USimpleConstructionScript::RemoveNode(USCS_Node* Node, bool bValidateSceneRootNodes)
{
	if (!Node)
	{
		return;
	}
	Modify();
	if (USCS_Node* Parent = FindParentNode(Node))
	{
		Parent->Modify();
		Parent->ChildNodes.Remove(Node);
	}
	else
	{
		RootNodes.Remove(Node);
	}
	if (DefaultSceneRootNode == Node)
	{
		DefaultSceneRootNode = nullptr;
	}
	ValidateNodeTree();
}

void USimpleConstructionScript::RemoveNodeAndPromoteChildren(USCS_Node* Node)
{
	if (!Node)
	{
		return;
	}
	Modify();
	Node->Modify();
	const TArray<TObjectPtr<USCS_Node>> Children = Node->ChildNodes;
	Node->ChildNodes.Reset();
	if (USCS_Node* Parent = FindParentNode(Node))
	{
		Parent->Modify();
		int32 Index = Parent->ChildNodes.Find(Node);
		Parent->ChildNodes.RemoveAt(Index);
		for (USCS_Node* Child : Children) { Parent->ChildNodes.Insert(Child, Index++); }
	}
	else
	{
		int32 Index = RootNodes.Find(Node);
		if (Index == INDEX_NONE) { return; }
		RootNodes.RemoveAt(Index);
		for (USCS_Node* Child : Children) { RootNodes.Insert(Child, Index++); }
	}
	ValidateNodeTree();
}

// -------------------------------------------------------------------------------------------------
// Inherited component overrides

FComponentKey::FComponentKey(const USCS_Node* SCSNode)
{
	if (!SCSNode)
	{
		return;
	}
	const USimpleConstructionScript* Script = SCSNode->GetSCS();
	OwnerClass = Script ? Script->GetOwnerClass() : nullptr;
	SCSVariableName = SCSNode->GetVariableName();
	AssociatedGuid = SCSNode->VariableGuid;
}

USCS_Node* FComponentKey::FindSCSNode() const
{
	const UBlueprint* Blueprint = UBlueprint::GetBlueprintFromClass(OwnerClass);
	const USimpleConstructionScript* Script = Blueprint ? Blueprint->SimpleConstructionScript.Get() : nullptr;
	return Script ? Script->FindSCSNode(SCSVariableName) : nullptr;
}

UObject* FComponentKey::GetOriginalTemplate() const
{
	const USCS_Node* Node = FindSCSNode();
	return Node ? Node->ComponentTemplate.Get() : nullptr;
}

UObject* UInheritableComponentHandler::GetOverridenComponentTemplate(const FComponentKey& Key) const
{
	for (const FComponentOverrideRecord& Record : Records)
	{
		if (Record.ComponentKey.Match(Key))
		{
			return Record.ComponentTemplate;
		}
	}
	return nullptr;
}

UObject* UInheritableComponentHandler::CreateOverridenComponentTemplate(const FComponentKey& Key)
{
	if (UObject* Existing = GetOverridenComponentTemplate(Key))
	{
		return Existing;
	}
	UObject* Original = Key.GetOriginalTemplate();
	if (!Original)
	{
		return nullptr;
	}
	Modify();
	// The copy's archetype is the parent's template, so its values start as that template's.
	const FName Name = MakeUniqueObjectName(this, Original->GetClass(), Original->GetFName());
	UObject* Copy = NewObject<UObject>(this, Original->GetClass(), Name, RF_ArchetypeObject | RF_Public | RF_Transactional | RF_InheritableComponentTemplate, Original);
	FComponentOverrideRecord& Record = Records.AddDefaulted_GetRef();
	Record.ComponentClass = Original->GetClass();
	Record.ComponentTemplate = Copy;
	Record.ComponentKey = Key;
	return Copy;
}

void UInheritableComponentHandler::RemoveOverridenComponentTemplate(const FComponentKey& Key)
{
	Modify();
	Records.RemoveAll([&Key](const FComponentOverrideRecord& Record) { return Record.ComponentKey.Match(Key); });
}
