#include "Engine/SimpleConstructionScript.h"
#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include "Engine/InheritableComponentHandler.h"
#include "UObject/Package.h"
#include "UObject/ObjectSaveContext.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

DEFINE_LOG_CATEGORY_STATIC(LogBlueprint, Log, All);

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

	FName TemplateNameOf(FName VariableName) { return FName(*(VariableName.ToString() + TemplateSuffix)); }

	/** Whether the object is the template of a node in the tree. */
	bool IsTemplateInUse(const USimpleConstructionScript* Script, const UObject* Object)
	{
		for (const USCS_Node* Node : Script->GetAllNodes())
		{
			if (Node->ComponentTemplate == Object) { return true; }
		}
		return false;
	}

	/** Frees the template name: a template of a node out of the tree is renamed aside (the node keeps it, so undo and
	 *  re-adding still find it). False when a node in the tree holds the name. */
	bool FreeTemplateName(USimpleConstructionScript* Script, FName TemplateName)
	{
		UObject* Holder = StaticFindObjectFast(nullptr, Script, TemplateName);
		if (!Holder) { return true; }
		if (IsTemplateInUse(Script, Holder)) { return false; }
		const FName Aside = MakeUniqueObjectName(Script, Holder->GetClass(), FName(*(TEXT("TRASH_") + TemplateName.ToString())));
		return Holder->Rename(*Aside.ToString(), nullptr, REN_DontCreateRedirectors | REN_DoNotDirty);
	}

	/** Whether a component, variable or graph of the Blueprint already has the name (without case), or a node in
	 *  the tree holds the template name it would give. */
	bool IsMemberNameTaken(const USimpleConstructionScript* Script, FName Name)
	{
		for (const USCS_Node* Node : Script->GetAllNodes())
		{
			if (Node->GetVariableName() == Name) { return true; }
		}
		const UObject* TemplateHolder = StaticFindObjectFast(nullptr, const_cast<USimpleConstructionScript*>(Script), TemplateNameOf(Name));
		if (TemplateHolder && IsTemplateInUse(Script, TemplateHolder)) { return true; }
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
	const FName TemplateName = TemplateNameOf(NewName);
	if (bRenameTemplate && ComponentTemplate && ComponentTemplate->GetFName() != TemplateName)
	{
		USimpleConstructionScript* Script = GetSCS();
		if (!Script || ComponentTemplate->GetOuter() != Script || FreeTemplateName(Script, TemplateName))
		{
			ComponentTemplate->Rename(*TemplateName.ToString(), nullptr, REN_DontCreateRedirectors);
		}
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
	verify(FreeTemplateName(this, TemplateNameOf(VariableName)));
	Node->ComponentTemplate = NewObject<UObject>(this, NewComponentClass, TemplateNameOf(VariableName), RF_ArchetypeObject | RF_Public | RF_Transactional);
	return Node;
}

void USimpleConstructionScript::PreSave(FObjectPreSaveContext SaveContext)
{
	Super::PreSave(SaveContext);
	TSet<const UObject*> InTree;
	for (const USCS_Node* Node : GetAllNodes())
	{
		InTree.Add(Node);
		if (Node->ComponentTemplate) { InTree.Add(Node->ComponentTemplate); }
	}
	TArray<UObject*> Children;
	GetObjectsWithOuter(this, Children, false);
	for (UObject* Child : Children)
	{
		if (!Child->IsA<USCS_Node>() && !Child->HasAnyFlags(RF_ArchetypeObject)) { continue; }
		if (InTree.Contains(Child)) { Child->ClearFlags(RF_Transient); }
		else { Child->SetFlags(RF_Transient); }
	}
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

USCS_Node* USimpleConstructionScript::FindSCSNodeByGuid(const FGuid Guid) const
{
	for (USCS_Node* Node : GetAllNodes())
	{
		if (Node->VariableGuid == Guid)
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

bool FComponentKey::Match(const FComponentKey& Other) const
{
	if (OwnerClass != Other.OwnerClass) { return false; }
	return AssociatedGuid.IsValid() && Other.AssociatedGuid.IsValid() ? AssociatedGuid == Other.AssociatedGuid : SCSVariableName == Other.SCSVariableName;
}

USCS_Node* FComponentKey::FindSCSNode() const
{
	const UBlueprint* Blueprint = UBlueprint::GetBlueprintFromClass(OwnerClass);
	const USimpleConstructionScript* Script = Blueprint ? Blueprint->SimpleConstructionScript.Get() : nullptr;
	if (!Script) { return nullptr; }
	return AssociatedGuid.IsValid() ? Script->FindSCSNodeByGuid(AssociatedGuid) : Script->FindSCSNode(SCSVariableName);
}

bool FComponentKey::RefreshVariableName()
{
	const USCS_Node* Node = FindSCSNode();
	if (!Node || Node->GetVariableName() == SCSVariableName) { return false; }
	SCSVariableName = Node->GetVariableName();
	return true;
}

UObject* FComponentKey::GetOriginalTemplate() const
{
	const USCS_Node* Node = FindSCSNode();
	return Node ? Node->ComponentTemplate.Get() : nullptr;
}

const FComponentOverrideRecord* UInheritableComponentHandler::FindRecord(const FComponentKey& Key) const
{
	for (const FComponentOverrideRecord& Record : Records)
	{
		if (!Record.ComponentKey.Match(Key)) { continue; }
		// Matched by name only: the override must still be of the class the parent's component has.
		if (!(Record.ComponentKey.AssociatedGuid.IsValid() && Key.AssociatedGuid.IsValid()))
		{
			const UObject* Original = Key.GetOriginalTemplate();
			if (Original && Record.ComponentTemplate && Record.ComponentTemplate->GetClass() != Original->GetClass()) { continue; }
		}
		return &Record;
	}
	return nullptr;
}

UObject* UInheritableComponentHandler::GetOverridenComponentTemplate(const FComponentKey& Key) const
{
	const FComponentOverrideRecord* Record = FindRecord(Key);
	return Record ? Record->ComponentTemplate.Get() : nullptr;
}

bool UInheritableComponentHandler::IsRecordValid(const FComponentOverrideRecord& Record) const
{
	if (!Record.ComponentTemplate || !Record.ComponentKey.IsValid()) { return false; }
	const UObject* Original = Record.ComponentKey.GetOriginalTemplate();
	return Original && Original->GetClass() == Record.ComponentTemplate->GetClass();
}

void UInheritableComponentHandler::ValidateTemplates()
{
	bool bModified = false;
	for (int32 Index = Records.Num() - 1; Index >= 0; --Index)
	{
		FComponentOverrideRecord& Record = Records[Index];
		if (IsRecordValid(Record))
		{
			if (Record.ComponentKey.RefreshVariableName() && !bModified) { Modify(); bModified = true; }
			continue;
		}
		if (!bModified) { Modify(); bModified = true; }
		UE_LOG(LogBlueprint, Warning, TEXT("%s: the override of inherited component %s is dropped: %s"), *GetPathName(), *Record.ComponentKey.SCSVariableName.ToString(),
			Record.ComponentKey.GetOriginalTemplate() ? TEXT("that component changed class") : TEXT("that component is gone"));
		// Out of the Blueprint, so that it is not saved as a component nobody overrides; undo brings it back.
		if (UObject* Template = Record.ComponentTemplate.Get(); Template && Template->GetOuter() == this)
		{
			Template->Rename(nullptr, GetTransientPackage(), REN_DontCreateRedirectors | REN_DoNotDirty);
		}
		Records.RemoveAt(Index);
	}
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
