/*
 * Finds and edits the parts of a Blueprint: its graphs, nodes, member variables and implemented
 * interfaces. A typical edit first checks its input and returns without a change if that fails,
 * then calls Modify so that undo has the earlier state, changes the lists, and finally marks the
 * Blueprint. MarkBlueprintAsStructurallyModified rebuilds the skeleton class, which graph nodes
 * resolve against, whereas MarkBlueprintAsModified only sets the status and dirties the package.
 * The generated class is left to the next compile. New variables, renamed graphs and interface
 * functions share one name check, IsNameTaken, so a new kind of member has to be added there.
 */
#include "Kismet2/BlueprintEditorUtils.h"

#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_EditablePinBase.h"
#include "K2Node_Event.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Tunnel.h"
#include "K2Node_Variable.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"
#include "UObject/TopLevelAssetPath.h"

namespace
{
	// Finalize completes the node, default pins included, so a caller may look up pins on what it
	// gets back. The position is set before that, and false keeps the new node from being
	// selected.
	template <typename NodeType>
	NodeType* PlaceNode(UEdGraph* Graph, int32 PosX, int32 PosY)
	{
		FGraphNodeCreator<NodeType> Creator(*Graph);
		NodeType* Node = Creator.CreateNode(false);
		Node->NodePosX = PosX;
		Node->NodePosY = PosY;
		Creator.Finalize();
		return Node;
	}

	// A list that does not hold the graph stays as it is, which lets RemoveGraph try every list
	// without knowing where the graph is.
	void RemoveFromList(TArray<TObjectPtr<UEdGraph>>& Graphs, UEdGraph* Graph)
	{
		Graphs.RemoveAll([Graph](const TObjectPtr<UEdGraph>& Entry) { return Entry.Get() == Graph; });
	}

	/** Whether a list of the graph's owner holds it: one of a Blueprint's graph lists (or a graph under them), or
	 *  the sub-graphs of the graph that holds an owning node (state machines, states, collapsed graphs). */
	bool IsGraphInUse(const UObject* Owner, const UEdGraph* Graph)
	{
		if (const UBlueprint* Blueprint = Cast<UBlueprint>(Owner))
		{
			TArray<UEdGraph*> Graphs;
			Blueprint->GetAllGraphs(Graphs);
			// EventGraphs is asked separately, so a graph listed only there counts as in use too.
			return Graphs.Contains(Graph) || Blueprint->EventGraphs.Contains(Graph);
		}
		const UEdGraphNode* Node = Cast<UEdGraphNode>(Owner);
		const UEdGraph* Parent = Node ? Node->GetGraph() : nullptr;
		// Anything else (a graph under another kind of object) counts as in use: nothing shows it is left over.
		return !Parent || Parent->SubGraphs.Contains(Graph);
	}

	/** The nodes that read or write the Blueprint's own variable of that name. */
	TArray<UK2Node_Variable*> NodesOfVariable(const UBlueprint* Blueprint, FName VarName)
	{
		TArray<UK2Node_Variable*> Nodes;
		FBlueprintEditorUtils::GetAllNodesOfClass(Blueprint, Nodes);
		// Keeps self references only: a node that reads a variable of the same name on another
		// class is not this Blueprint's and must not be removed with it.
		Nodes.RemoveAll([VarName](const UK2Node_Variable* Node) { return !Node->VariableReference.IsSelfContext() || Node->GetVarName() != VarName; });
		return Nodes;
	}

	/** The user pins of an entry or result node that stand for the signature's parameters: inputs come out of the
	 *  entry, outputs and the return value go into the result node. */
	void AddSignaturePins(const UFunction* Signature, UK2Node_EditablePinBase* Entry, UK2Node_EditablePinBase* Result)
	{
		const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
		for (TFieldIterator<FProperty> It(Signature); It; ++It)
		{
			FEdGraphPinType Type;
			if (!It->HasAnyPropertyFlags(CPF_Parm) || !Schema->ConvertPropertyToPinType(*It, Type)) { continue; }
			// An out parameter that is also const or a reference is really an input. For example,
			// "int32& Out" carries only CPF_OutParm and goes to the result node, while "const
			// FVector& In" carries the const and reference flags as well and goes to the entry.
			const bool bOutput = It->HasAnyPropertyFlags(CPF_ReturnParm) || (It->HasAnyPropertyFlags(CPF_OutParm) && !It->HasAnyPropertyFlags(CPF_ReferenceParm | CPF_ConstParm));
			UK2Node_EditablePinBase* Node = bOutput ? Result : Entry;
			// There is no result node when the function returns nothing, and the entry may not
			// have been found; such parameters are skipped.
			if (!Node) { continue; }
			Type.bIsReference = false;
			// Directions are seen from the node: the entry hands inputs out, the result node takes
			// outputs in. The last argument turns off unique naming, because the compiler names
			// the function's parameters after these pins.
			Node->CreateUserDefinedPin(It->GetFName(), Type, bOutput ? EGPD_Input : EGPD_Output, false);
		}
	}

	/** The graph that implements an interface function that cannot be an event: an entry and, when it returns
	 *  values, a result node wired from it, both with the signature's pins and not editable. */
	UEdGraph* AddInterfaceFunctionGraph(UBlueprint* Blueprint, UClass* Interface, const UFunction* Function)
	{
		// The graph takes the function's name, since the compiler names a function after its
		// graph. It is in no list yet; ImplementNewInterface stores it in the interface's
		// description.
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, Function->GetFName(), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		if (!Graph) { return nullptr; }
		const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
		Schema->CreateFunctionGraphTerminators(*Graph, Interface);
		UK2Node_FunctionEntry* Entry = nullptr;
		// The check on Entry keeps the first entry node found.
		for (UEdGraphNode* Node : Graph->Nodes) { if (!Entry) { Entry = Cast<UK2Node_FunctionEntry>(Node); } }
		UK2Node_FunctionResult* Result = nullptr;
		if (UEdGraphSchema_K2::HasFunctionAnyOutputParameter(Function))
		{
			Result = PlaceNode<UK2Node_FunctionResult>(Graph, 400, 0);
			UEdGraphPin* Then = Entry ? Entry->FindPin(UEdGraphSchema_K2::PN_Then, EGPD_Output) : nullptr;
			UEdGraphPin* Execute = Result->FindPin(UEdGraphSchema_K2::PN_Execute, EGPD_Input);
			if (Then && Execute) { Then->MakeLinkTo(Execute); }
		}
		AddSignaturePins(Function, Entry, Result);
		Schema->MarkFunctionEntryAsEditable(Graph, false);
		return Graph;
	}
}

// -------------------------------------------------------------------------------------------------
// Finding

UBlueprint* FBlueprintEditorUtils::FindBlueprintForGraph(const UEdGraph* Graph)
{
	// Searches the whole outer chain, so a graph nested in a node or in another graph still leads
	// to its Blueprint.
	return Graph ? Graph->GetTypedOuter<UBlueprint>() : nullptr;
}

UBlueprint* FBlueprintEditorUtils::FindBlueprintForGraphChecked(const UEdGraph* Graph)
{
	UBlueprint* Blueprint = FindBlueprintForGraph(Graph);
	checkf(Blueprint, TEXT("The graph is not part of a Blueprint"));
	return Blueprint;
}

UBlueprint* FBlueprintEditorUtils::FindBlueprintForNode(const UEdGraphNode* Node)
{
	return Node ? Node->GetTypedOuter<UBlueprint>() : nullptr;
}

UBlueprint* FBlueprintEditorUtils::FindBlueprintForNodeChecked(const UEdGraphNode* Node)
{
	UBlueprint* Blueprint = FindBlueprintForNode(Node);
	checkf(Blueprint, TEXT("The node is not part of a Blueprint"));
	return Blueprint;
}

UEdGraph* FBlueprintEditorUtils::FindEventGraph(const UBlueprint* Blueprint)
{
	for (UEdGraph* Graph : Blueprint->UbergraphPages)
	{
		if (Graph && Graph->GetFName() == UEdGraphSchema_K2::GN_EventGraph) { return Graph; }
	}
	// Without a page of the standard name the first page stands in; the result is null when there
	// are no pages.
	return Blueprint->UbergraphPages.Num() > 0 ? Blueprint->UbergraphPages[0].Get() : nullptr;
}

UEdGraph* FBlueprintEditorUtils::GetDelegateSignatureGraphByName(UBlueprint* Blueprint, FName FunctionName)
{
	for (UEdGraph* Graph : Blueprint->DelegateSignatureGraphs)
	{
		if (Graph && Graph->GetFName() == FunctionName) { return Graph; }
	}
	return nullptr;
}

UK2Node_Event* FBlueprintEditorUtils::FindOverrideForFunction(const UBlueprint* Blueprint, const UClass* SignatureClass, FName SignatureName)
{
	TArray<UK2Node_Event*> Events;
	GetAllNodesOfClass(Blueprint, Events);
	for (UK2Node_Event* Event : Events)
	{
		// A null SignatureClass matches any class. Otherwise the class must be exactly the one the
		// event refers to: a parent or child of it does not match.
		if (Event->bOverrideFunction && Event->EventReference.GetMemberName() == SignatureName
			&& (!SignatureClass || Event->EventReference.GetMemberParentClass() == SignatureClass))
		{
			return Event;
		}
	}
	return nullptr;
}

void FBlueprintEditorUtils::GetAllNodesOfClass(const UBlueprint* Blueprint, UClass* NodeClass, TArray<UEdGraphNode*>& OutNodes)
{
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	for (const UEdGraph* Graph : Graphs)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			// Matches are appended and OutNodes is not emptied first, so a caller can collect
			// several classes in one array. Subclasses of NodeClass match as well.
			if (Node && Node->IsA(NodeClass)) { OutNodes.Add(Node); }
		}
	}
}

// -------------------------------------------------------------------------------------------------
// Graphs

UEdGraph* FBlueprintEditorUtils::CreateNewGraph(UObject* ParentScope, const FName& GraphName, TSubclassOf<UEdGraph> GraphClass, TSubclassOf<UEdGraphSchema> SchemaClass)
{
	check(ParentScope);
	if (GraphName.IsNone())
	{
		return nullptr;
	}
	// Looks for any object, not just graphs, because two objects in one outer cannot share a name.
	if (UObject* Existing = StaticFindObjectFast(UObject::StaticClass(), ParentScope, GraphName))
	{
		// A graph that no list holds any more (its creation was undone) still has its name in the outer: it moves
		// aside under a name of its own, as the editor does, so the name can be used again. A graph in use keeps
		// its name and no graph is made.
		UEdGraph* Leftover = Cast<UEdGraph>(Existing);
		if (!Leftover || IsGraphInUse(ParentScope, Leftover))
		{
			return nullptr;
		}
		Leftover->Rename(*MakeUniqueObjectName(ParentScope, Leftover->GetClass()).ToString(), ParentScope, REN_DoNotDirty | REN_ForceNoResetLoaders);
	}
	UClass* Class = GraphClass.Get() ? GraphClass.Get() : UEdGraph::StaticClass();
	// RF_Transactional is what lets later Modify calls on the graph be recorded for undo.
	UEdGraph* Graph = NewObject<UEdGraph>(ParentScope, Class, GraphName, RF_Transactional);
	Graph->Schema = SchemaClass.Get();
	Graph->GraphGuid = FGuid::NewGuid();
	// The caller must put the graph into one of the owner's lists. Until then IsGraphInUse takes a
	// graph directly under a Blueprint for a leftover, and a second call with the same name would
	// move it aside.
	return Graph;
}

void FBlueprintEditorUtils::AddFunctionGraphImpl(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, UObject* SignatureFromObject)
{
	check(Blueprint && Graph);
	Blueprint->FunctionGraphs.AddUnique(Graph);
	if (const UEdGraphSchema_K2* Schema = Cast<UEdGraphSchema_K2>(Graph->GetSchema()))
	{
		UClass* Signature = Cast<UClass>(SignatureFromObject);
		// A signature object that is no class, or is null, gives way to the Blueprint's own
		// skeleton class.
		Schema->CreateFunctionGraphTerminators(*Graph, Signature ? Signature : Blueprint->SkeletonGeneratedClass.Get());
		Schema->MarkFunctionEntryAsEditable(Graph, bIsUserCreated);
	}
	// Must follow the terminators: the skeleton's function gets its parameters from the pins of
	// the entry and result nodes.
	MarkBlueprintAsStructurallyModified(Blueprint);
}

void FBlueprintEditorUtils::AddMacroGraph(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, UClass* SignatureFromClass)
{
	check(Blueprint && Graph);
	Blueprint->MacroGraphs.AddUnique(Graph);
	UK2Node_Tunnel* Entry = PlaceNode<UK2Node_Tunnel>(Graph, -200, 0);
	// A tunnel is named from inside the macro: the entry has only outputs, which carry the macro's
	// inputs into the graph, and the exit is its mirror image.
	Entry->bCanHaveOutputs = true;
	Entry->bCanHaveInputs = false;
	UK2Node_Tunnel* Exit = PlaceNode<UK2Node_Tunnel>(Graph, 400, 0);
	Exit->bCanHaveInputs = true;
	Exit->bCanHaveOutputs = false;
	// The two tunnels refer to each other, so either end of the macro can be reached from the
	// other.
	Entry->InputSinkNode = Exit;
	Exit->OutputSourceNode = Entry;
	Entry->bIsEditable = bIsUserCreated;
	Exit->bIsEditable = bIsUserCreated;
	MarkBlueprintAsStructurallyModified(Blueprint);
}

void FBlueprintEditorUtils::AddUbergraphPage(UBlueprint* Blueprint, UEdGraph* Graph)
{
	check(Blueprint && Graph);
	// Only lists the page. Neither the status nor the skeleton changes here, so a caller that
	// needs that marks the Blueprint itself.
	Blueprint->UbergraphPages.AddUnique(Graph);
}

void FBlueprintEditorUtils::AddDelegateSignatureGraph(UBlueprint* Blueprint, UEdGraph* Graph)
{
	check(Blueprint && Graph);
	Blueprint->DelegateSignatureGraphs.AddUnique(Graph);
}

void FBlueprintEditorUtils::RemoveGraph(UBlueprint* Blueprint, UEdGraph* GraphToRemove, EGraphRemoveFlags::Type Flags)
{
	if (!Blueprint || !GraphToRemove)
	{
		return;
	}
	// Both objects are recorded before the lists change; recorded later, an undo would bring back
	// lists that already lack the graph.
	Blueprint->Modify();
	GraphToRemove->Modify();
	RemoveFromList(Blueprint->FunctionGraphs, GraphToRemove);
	RemoveFromList(Blueprint->MacroGraphs, GraphToRemove);
	RemoveFromList(Blueprint->UbergraphPages, GraphToRemove);
	RemoveFromList(Blueprint->DelegateSignatureGraphs, GraphToRemove);
	RemoveFromList(Blueprint->EventGraphs, GraphToRemove);
	for (FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
	{
		RemoveFromList(Interface.Graphs, GraphToRemove);
	}
	if (UEdGraph* OuterGraph = Cast<UEdGraph>(GraphToRemove->GetOuter()))
	{
		OuterGraph->Modify();
		RemoveFromList(OuterGraph->SubGraphs, GraphToRemove);
	}
	// Every node is recorded before any link breaks (a break changes both ends): an undo gives the graph back with
	// its links.
	for (UEdGraphNode* Node : GraphToRemove->Nodes)
	{
		if (Node) { Node->Modify(); }
	}
	for (UEdGraphNode* Node : GraphToRemove->Nodes)
	{
		if (Node) { Node->BreakAllNodeLinks(); }
	}
	// The flags are independent bits, so a caller may ask for both, either or neither.
	if (Flags & EGraphRemoveFlags::MarkTransient)
	{
		GraphToRemove->MarkAsGarbage();
	}
	// Without this flag the skeleton keeps the removed graph's function until something else
	// rebuilds it.
	if (Flags & EGraphRemoveFlags::Recompile)
	{
		MarkBlueprintAsStructurallyModified(Blueprint);
	}
}

void FBlueprintEditorUtils::RenameGraph(UEdGraph* Graph, const FString& NewNameStr)
{
	if (!Graph || NewNameStr.IsEmpty())
	{
		return;
	}
	const FName NewName(*NewNameStr);
	UBlueprint* Blueprint = FindBlueprintForGraph(Graph);
	// The graph's own name would be found as taken, so an equal name skips the check. FName
	// comparison ignores case, which lets "foo" become "Foo".
	if (Blueprint && Graph->GetFName() != NewName && IsNameTaken(Blueprint, NewName))
	{
		return; // a taken name leaves the graph as it is
	}
	if (!Graph->Rename(*NewNameStr, Graph->GetOuter(), REN_DontCreateRedirectors))
	{
		return;
	}
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (UK2Node_FunctionEntry* Entry = Cast<UK2Node_FunctionEntry>(Node))
		{
			// The entry refers to its function by name and has to follow the graph, whose name the
			// compiled function takes.
			Entry->FunctionReference.MemberName = NewName;
		}
	}
	if (Blueprint)
	{
		MarkBlueprintAsStructurallyModified(Blueprint);
	}
}

bool FBlueprintEditorUtils::IsNameTaken(const UBlueprint* Blueprint, const FName& Name)
{
	// Names are compared as FName, so case does not count: a variable "Health" also blocks a graph
	// called "health". Blueprint must not be null, as the graph search below uses it unchecked.
	if (FindNewVariableIndex(Blueprint, Name) != INDEX_NONE)
	{
		return true;
	}
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	for (const UEdGraph* Graph : Graphs)
	{
		if (Graph && Graph->GetFName() == Name) { return true; }
	}
	for (const FName& Component : UE::StandIn::GetBlueprintComponentVariableNames(Blueprint))
	{
		if (Component == Name) { return true; }
	}
	// Blueprint families register members that the lists above do not know, such as widget
	// variables; the callback is optional.
	for (const UE::StandIn::FBlueprintFamilyExtension* Extension : UE::StandIn::GetBlueprintFamilyExtensions(Blueprint))
	{
		TArray<FName> Taken;
		if (Extension->GatherTakenNames) { Extension->GatherTakenNames(Blueprint, Taken); }
		if (Taken.Contains(Name)) { return true; }
	}
	return false;
}

// -------------------------------------------------------------------------------------------------
// Variables

bool FBlueprintEditorUtils::AddMemberVariable(UBlueprint* Blueprint, const FName& NewVarName, const FEdGraphPinType& NewVarType, const FString& DefaultValue)
{
	if (!Blueprint || NewVarName.IsNone() || IsNameTaken(Blueprint, NewVarName))
	{
		return false;
	}
	Blueprint->Modify();
	FBPVariableDescription Variable;
	Variable.VarName = NewVarName;
	Variable.VarGuid = FGuid::NewGuid();
	Variable.VarType = NewVarType;
	Variable.FriendlyName = UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(NewVarName.ToString(), NewVarType.PinCategory == UEdGraphSchema_K2::PC_Boolean);
	Variable.Category = UEdGraphSchema_K2::VR_DefaultCategory;
	// The compiler copies these flags to the property: the variable can be edited in the class
	// defaults and used in graphs, but not changed on placed instances.
	Variable.PropertyFlags = CPF_Edit | CPF_BlueprintVisible | CPF_DisableEditOnInstance;
	// Kept as text. The compiler imports it only if the previous class has no variable of the same
	// name and type whose value it can carry over.
	Variable.DefaultValue = DefaultValue;
	Blueprint->NewVariables.Add(Variable);
	MarkBlueprintAsStructurallyModified(Blueprint);
	return true;
}

void FBlueprintEditorUtils::RemoveMemberVariable(UBlueprint* Blueprint, const FName VarName)
{
	const int32 Index = FindNewVariableIndex(Blueprint, VarName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	Blueprint->Modify();
	// The variable's Get and Set nodes go with it: they could only fail the next compile.
	for (UK2Node_Variable* Node : NodesOfVariable(Blueprint, VarName))
	{
		// True holds back the skeleton rebuild, so it happens once after the variable is gone
		// instead of once per node.
		RemoveNode(Blueprint, Node, true);
	}
	Blueprint->NewVariables.RemoveAt(Index);
	MarkBlueprintAsStructurallyModified(Blueprint);
}

int32 FBlueprintEditorUtils::FindNewVariableIndex(const UBlueprint* Blueprint, const FName& InName)
{
	if (!Blueprint)
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Blueprint->NewVariables.Num(); ++Index)
	{
		if (Blueprint->NewVariables[Index].VarName == InName) { return Index; }
	}
	return INDEX_NONE;
}

void FBlueprintEditorUtils::ChangeMemberVariableType(UBlueprint* Blueprint, const FName VariableName, const FEdGraphPinType& NewPinType)
{
	const int32 Index = FindNewVariableIndex(Blueprint, VariableName);
	// Setting the type it already has must do nothing, or the default value would be lost below.
	if (Index == INDEX_NONE || Blueprint->NewVariables[Index].VarType == NewPinType)
	{
		return;
	}
	Blueprint->Modify();
	Blueprint->NewVariables[Index].VarType = NewPinType;
	// The text was written for the old type: "true" from a boolean means nothing to a vector.
	Blueprint->NewVariables[Index].DefaultValue.Reset();
	MarkBlueprintAsStructurallyModified(Blueprint);
}

void FBlueprintEditorUtils::SetBlueprintVariableCategory(UBlueprint* Blueprint, const FName& VarName, const UStruct* InLocalVarScope, const FText& NewCategory, bool bDontRecompile)
{
	const int32 Index = FindNewVariableIndex(Blueprint, VarName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	Blueprint->Modify();
	// An empty category puts the variable back into the default one.
	Blueprint->NewVariables[Index].Category = NewCategory.IsEmpty() ? UEdGraphSchema_K2::VR_DefaultCategory : NewCategory;
	if (!bDontRecompile)
	{
		// No member is added, removed or retyped, so the skeleton is not rebuilt; its property
		// shows the old category until the next rebuild.
		MarkBlueprintAsModified(Blueprint);
	}
}

void FBlueprintEditorUtils::SetBlueprintVariableRepNotifyFunc(UBlueprint* Blueprint, const FName& VarName, const FName& RepNotifyFunc)
{
	const int32 Index = FindNewVariableIndex(Blueprint, VarName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	Blueprint->Modify();
	Blueprint->NewVariables[Index].RepNotifyFunc = RepNotifyFunc;
	MarkBlueprintAsModified(Blueprint);
}

void FBlueprintEditorUtils::ReplaceVariableReferences(UBlueprint* Blueprint, const FName OldName, const FName NewName)
{
	TArray<UK2Node_Variable*> Nodes;
	GetAllNodesOfClass(Blueprint, Nodes);
	for (UK2Node_Variable* Node : Nodes)
	{
		if (Node->VariableReference.IsSelfContext() && Node->GetVarName() == OldName)
		{
			Node->Modify();
			Node->VariableReference.MemberName = NewName;
			// The value pin bears the variable's name. Renaming it in place keeps its links, and a
			// later lookup by the new name finds it.
			if (UEdGraphPin* ValuePin = Node->FindPin(OldName))
			{
				ValuePin->PinName = NewName;
			}
		}
	}
}

uint64* FBlueprintEditorUtils::GetBlueprintVariablePropertyFlags(UBlueprint* Blueprint, const FName& VarName)
{
	const int32 Index = FindNewVariableIndex(Blueprint, VarName);
	// Points into the NewVariables array, so it must not be kept while variables are added or
	// removed. Writing through it neither records an undo step nor marks the Blueprint; that is up
	// to the caller.
	return Index == INDEX_NONE ? nullptr : &Blueprint->NewVariables[Index].PropertyFlags;
}

// -------------------------------------------------------------------------------------------------
// Interfaces

bool FBlueprintEditorUtils::ImplementNewInterface(UBlueprint* Blueprint, const FTopLevelAssetPath& InterfaceClassPathName)
{
	// Finds only a class that is already in memory; nothing is loaded here.
	UClass* Interface = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *InterfaceClassPathName.ToString()));
	if (!Blueprint || !Interface || !Interface->HasAnyClassFlags(CLASS_Interface))
	{
		return false;
	}
	for (const FBPInterfaceDescription& Existing : Blueprint->ImplementedInterfaces)
	{
		if (Existing.Interface.Get() == Interface) { return false; }
	}
	// Functions that cannot be events are implemented by graphs of the interface's function names: a member that
	// holds one of those names makes the interface impossible to implement.
	TArray<UFunction*> GraphFunctions;
	for (TFieldIterator<UFunction> It(Interface); It; ++It)
	{
		const UClass* Owner = It->GetOwnerClass();
		// The iterator also visits inherited functions. Those of parent interfaces are wanted,
		// those declared by UInterface itself or outside the interface classes are not.
		const bool bInterfaceFunction = Owner && Owner->IsChildOf(UInterface::StaticClass()) && Owner != UInterface::StaticClass();
		if (!bInterfaceFunction || UEdGraphSchema_K2::FunctionCanBePlacedAsEvent(*It)) { continue; }
		// All names are checked before the first change, so a refusal leaves the Blueprint
		// untouched.
		if (IsNameTaken(Blueprint, It->GetFName())) { return false; }
		GraphFunctions.Add(*It);
	}
	Blueprint->Modify();
	FBPInterfaceDescription Description;
	Description.Interface = Interface;
	for (UFunction* Function : GraphFunctions)
	{
		if (UEdGraph* Graph = AddInterfaceFunctionGraph(Blueprint, Interface, Function)) { Description.Graphs.Add(Graph); }
	}
	Blueprint->ImplementedInterfaces.Add(Description);
	MarkBlueprintAsStructurallyModified(Blueprint);
	return true;
}

void FBlueprintEditorUtils::RemoveInterface(UBlueprint* Blueprint, const FTopLevelAssetPath& InterfaceClassPathName, bool bPreserveFunctions)
{
	for (int32 Index = 0; Index < Blueprint->ImplementedInterfaces.Num(); ++Index)
	{
		UClass* Interface = Blueprint->ImplementedInterfaces[Index].Interface.Get();
		if (!Interface || Interface->GetPathName() != InterfaceClassPathName.ToString())
		{
			continue;
		}
		Blueprint->Modify();
		if (bPreserveFunctions)
		{
			// Has to run before RemoveAt, which discards the description along with its list of
			// graphs. The graphs live on as ordinary functions.
			for (UEdGraph* Graph : Blueprint->ImplementedInterfaces[Index].Graphs)
			{
				if (Graph) { Blueprint->FunctionGraphs.Add(Graph); }
			}
		}
		// Graphs that were not preserved are now in no list but still exist under the Blueprint;
		// CreateNewGraph moves one aside if its name is needed again.
		Blueprint->ImplementedInterfaces.RemoveAt(Index);
		MarkBlueprintAsStructurallyModified(Blueprint);
		// Stopping is enough, because ImplementNewInterface refuses an interface that is already
		// there.
		return;
	}
}

// -------------------------------------------------------------------------------------------------
// State

void FBlueprintEditorUtils::MarkBlueprintAsModified(UBlueprint* Blueprint)
{
	if (!Blueprint)
	{
		return;
	}
	Blueprint->Status = BS_Dirty;
	Blueprint->MarkPackageDirty();
}

void FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(UBlueprint* Blueprint)
{
	// CompileBlueprint holds bBeingCompiled for its whole run and rebuilds the skeleton itself. An
	// edit made by a compile step must not start another rebuild or set the status to dirty.
	if (!Blueprint || Blueprint->bBeingCompiled)
	{
		return;
	}
	UE::StandIn::RegenerateSkeletonClass(Blueprint);
	MarkBlueprintAsModified(Blueprint);
}

void FBlueprintEditorUtils::RefreshAllNodes(UBlueprint* Blueprint)
{
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	for (UEdGraph* Graph : Graphs)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node) { Node->ReconstructNode(); }
		}
	}
	// Comes after the loop, since reconstructed entry and result nodes may have other pins, and
	// the skeleton's functions are made from those.
	MarkBlueprintAsStructurallyModified(Blueprint);
}

void FBlueprintEditorUtils::RemoveNode(UBlueprint* Blueprint, UEdGraphNode* Node, bool bDontRecompile)
{
	if (!Node)
	{
		return;
	}
	UEdGraph* Graph = Node->GetGraph();
	if (Graph) { Graph->Modify(); }
	Node->Modify();
	for (UEdGraphPin* Pin : Node->Pins)
	{
		if (!Pin) { continue; }
		for (UEdGraphPin* Other : Pin->LinkedTo)
		{
			// Breaking a link changes the pins at both ends, so each linked node is recorded too;
			// otherwise an undo would restore the link on one side only.
			if (Other && Other->GetOwningNodeUnchecked()) { Other->GetOwningNodeUnchecked()->Modify(); }
		}
	}
	Node->BreakAllNodeLinks();
	// DestroyNode takes the node out of its graph and lets node kinds remove what they own (a state's graph).
	Node->DestroyNode();
	// Blueprint may be null: the node is still removed, but nothing is marked.
	if (Blueprint && !bDontRecompile)
	{
		MarkBlueprintAsStructurallyModified(Blueprint);
	}
}

bool FBlueprintEditorUtils::IsActorBased(const UBlueprint* Blueprint)
{
	const UClass* Parent = Blueprint ? Blueprint->ParentClass.Get() : nullptr;
	// Looked up by path, so the answer is false while the Actor class is not registered. A
	// Blueprint whose parent is Actor itself counts, as IsChildOf includes the class it is asked
	// about.
	const UClass* Actor = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, TEXT("/Script/Engine.Actor")));
	return Parent && Actor && Parent->IsChildOf(Actor);
}
