// FBlueprintEditorUtils: editing a Blueprint's variables, graphs, interfaces and nodes.
//
// - CreateNewGraph is null when the name is taken in the outer by a graph in use (in one of the Blueprint's lists,
//   or among the sub-graphs of the owning node's graph) or by another object; a left-over graph of that name (its
//   creation was undone) moves aside under a name of its own and the new graph takes the name.
// - AddFunctionGraph adds a function entry at (0,0); AddMacroGraph an input tunnel (outputs only) and an output
//   tunnel (inputs only); RenameGraph leaves a taken name unchanged.
// - AddMemberVariable is false when the name (any case) is taken by a variable, graph, dispatcher or component; new
//   variables get CPF_Edit | CPF_BlueprintVisible | CPF_DisableEditOnInstance and the category "Default".
//   RemoveMemberVariable removes the variable's Get and Set nodes with it (RemoveNode, no recompile); of a missing
//   name it does nothing.
// - ImplementNewInterface is false when the class is no interface, is implemented already, or a member holds the
//   name of one of its functions that cannot be events; each such function gets a graph of its name (an entry and,
//   for a function that gives values back, a result node wired from it, with the signature's pins, not editable).
// - MarkBlueprintAsModified sets BS_Dirty and dirties the package; MarkBlueprintAsStructurallyModified also rebuilds
//   the skeleton class from variables and graphs (no node reconstruction), and does nothing while the Blueprint is
//   being compiled (bBeingCompiled); RefreshAllNodes reconstructs every node.
// - RemoveNode records graph and node, breaks the node's links, removes it, and (unless told not to) marks the
//   Blueprint structurally modified.
// - These functions record nothing for undo beyond what is stated (callers Modify what they change).
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphSchema.h"
#include "Engine/Blueprint.h"
#include "Templates/SubclassOf.h"

class UK2Node_Event;
class UK2Node_FunctionEntry;

namespace EGraphRemoveFlags
{
	enum Type
	{
		None = 0x00000000,
		Recompile = 0x00000001,
		MarkTransient = 0x00000002,
		Default = Recompile | MarkTransient,
	};
}

class UNREALED_API FBlueprintEditorUtils
{
public:
	// Finding
	static UBlueprint* FindBlueprintForGraph(const UEdGraph* Graph);
	static UBlueprint* FindBlueprintForGraphChecked(const UEdGraph* Graph);
	static UBlueprint* FindBlueprintForNode(const UEdGraphNode* Node);
	static UBlueprint* FindBlueprintForNodeChecked(const UEdGraphNode* Node);
	static UEdGraph* FindEventGraph(const UBlueprint* Blueprint);
	static UEdGraph* GetDelegateSignatureGraphByName(UBlueprint* Blueprint, FName FunctionName);
	static UK2Node_Event* FindOverrideForFunction(const UBlueprint* Blueprint, const UClass* SignatureClass, FName SignatureName);
	static void GetAllNodesOfClass(const UBlueprint* Blueprint, UClass* NodeClass, TArray<UEdGraphNode*>& OutNodes);
	template <typename NodeType>
	static void GetAllNodesOfClass(const UBlueprint* Blueprint, TArray<NodeType*>& OutNodes)
	{
		TArray<UEdGraphNode*> Nodes;
		GetAllNodesOfClass(Blueprint, NodeType::StaticClass(), Nodes);
		for (UEdGraphNode* Node : Nodes) { OutNodes.Add((NodeType*)Node); }
	}

	// Graphs
	static UEdGraph* CreateNewGraph(UObject* ParentScope, const FName& GraphName, TSubclassOf<UEdGraph> GraphClass, TSubclassOf<UEdGraphSchema> SchemaClass);
	template <typename SignatureType>
	static void AddFunctionGraph(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, SignatureType* SignatureFromObject)
	{
		AddFunctionGraphImpl(Blueprint, Graph, bIsUserCreated, (UObject*)SignatureFromObject);
	}
	static void AddFunctionGraph(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, std::nullptr_t) { AddFunctionGraphImpl(Blueprint, Graph, bIsUserCreated, nullptr); }
	static void AddMacroGraph(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, UClass* SignatureFromClass);
	static void AddUbergraphPage(UBlueprint* Blueprint, UEdGraph* Graph);
	static void AddDelegateSignatureGraph(UBlueprint* Blueprint, UEdGraph* Graph);
	static void RemoveGraph(UBlueprint* Blueprint, UEdGraph* GraphToRemove, EGraphRemoveFlags::Type Flags = EGraphRemoveFlags::Default);
	static void RenameGraph(UEdGraph* Graph, const FString& NewNameStr);
	/** Every graph name, variable, dispatcher and component of the Blueprint compared without case. */
	static bool IsNameTaken(const UBlueprint* Blueprint, const FName& Name);

	// Variables
	static bool AddMemberVariable(UBlueprint* Blueprint, const FName& NewVarName, const FEdGraphPinType& NewVarType, const FString& DefaultValue = FString());
	static void RemoveMemberVariable(UBlueprint* Blueprint, const FName VarName);
	static int32 FindNewVariableIndex(const UBlueprint* Blueprint, const FName& InName);
	static void ChangeMemberVariableType(UBlueprint* Blueprint, const FName VariableName, const FEdGraphPinType& NewPinType);
	static void SetBlueprintVariableCategory(UBlueprint* Blueprint, const FName& VarName, const UStruct* InLocalVarScope, const FText& NewCategory, bool bDontRecompile = false);
	static void SetBlueprintVariableRepNotifyFunc(UBlueprint* Blueprint, const FName& VarName, const FName& RepNotifyFunc);
	static void ReplaceVariableReferences(UBlueprint* Blueprint, const FName OldName, const FName NewName);
	/** The address of the variable's property flags in NewVariables, or null when the Blueprint declares no such variable. */
	static uint64* GetBlueprintVariablePropertyFlags(UBlueprint* Blueprint, const FName& VarName);

	// Interfaces
	static bool ImplementNewInterface(UBlueprint* Blueprint, const FTopLevelAssetPath& InterfaceClassPathName);
	static void RemoveInterface(UBlueprint* Blueprint, const FTopLevelAssetPath& InterfaceClassPathName, bool bPreserveFunctions = false);

	// State
	static void MarkBlueprintAsModified(UBlueprint* Blueprint);
	static void MarkBlueprintAsStructurallyModified(UBlueprint* Blueprint);
	static void RefreshAllNodes(UBlueprint* Blueprint);
	static void RemoveNode(UBlueprint* Blueprint, UEdGraphNode* Node, bool bDontRecompile = false);
	static bool IsActorBased(const UBlueprint* Blueprint);

private:
	static void AddFunctionGraphImpl(UBlueprint* Blueprint, UEdGraph* Graph, bool bIsUserCreated, UObject* SignatureFromObject);
};
