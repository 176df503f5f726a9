// The member names of a Blueprint compile into one class: its variables, components, functions and events share
// one name table, compared as names are (without case). Every member after the first of a name is an error, and
// an event that overrides a function must find that function as an event of a parent class or an interface.
#include "BlueprintCompilerChecks.h"

#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Event.h"
#include "Kismet2/CompilerResultsLog.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "UObject/Interface.h"

namespace
{
	/** The first member that took a name: a node (events) or a kind of member and its name. */
	struct FNameOwner
	{
		const UEdGraphNode* Node = nullptr;
		const TCHAR* Kind = TEXT("");
		FName Name;
	};

	class FMemberNameTable
	{
	public:
		explicit FMemberNameTable(FCompilerResultsLog& InLog) : Log(InLog) {}

		/** A member that is no node (a variable, a component, a function graph). */
		void AddMember(FName Name, const TCHAR* Kind)
		{
			if (const FNameOwner* Owner = Owners.Find(Name))
			{
				Log.Error(*FString::Printf(TEXT("The name %s of the %s is already used by the %s"), *Name.ToString(), Kind, *Describe(*Owner)));
				return;
			}
			Owners.Add(Name, FNameOwner{ nullptr, Kind, Name });
		}

		/** A custom event: its name must be new to the table. */
		void AddEvent(FName Name, const UEdGraphNode* Node)
		{
			AddNode(Name, Node, TEXT("The name <name> of @@ is already used by @@"));
		}

		/** An event that implements a function of a parent or an interface: once per function. */
		void AddOverride(FName Name, const UEdGraphNode* Node)
		{
			AddNode(Name, Node, TEXT("@@ implements the event <name> again: it is already implemented by @@"));
		}

	private:
		/** A member that is a node; SameKindMessage names the node and the one that took the name first; <name> stands for the name. */
		void AddNode(FName Name, const UEdGraphNode* Node, const TCHAR* SameKindMessage)
		{
			if (const FNameOwner* Owner = Owners.Find(Name))
			{
				if (Owner->Node) { Log.Error(*FString(SameKindMessage).Replace(TEXT("<name>"), *Name.ToString()), Node, Owner->Node); }
				else { Log.Error(*FString::Printf(TEXT("The name %s of @@ is already used by the %s"), *Name.ToString(), *Describe(*Owner)), Node); }
				return;
			}
			Owners.Add(Name, FNameOwner{ Node, TEXT("event"), Name });
		}

		static FString Describe(const FNameOwner& Owner)
		{
			return FString::Printf(TEXT("%s %s"), Owner.Kind, *Owner.Name.ToString());
		}

		FCompilerResultsLog& Log;
		TMap<FName, FNameOwner> Owners;
	};

	/** The function the event overrides, when a parent class or an implemented interface declares it as an event. */
	const UFunction* FindOverriddenEvent(const UBlueprint* Blueprint, const UK2Node_Event* Event)
	{
		const UFunction* Function = Event->FindEventSignatureFunction();
		const UClass* Owner = Function ? Function->GetOwnerClass() : nullptr;
		if (!Owner || !Function->HasAnyFunctionFlags(FUNC_BlueprintEvent))
		{
			return nullptr;
		}
		const UClass* Parent = Blueprint->ParentClass.Get();
		if (Parent && Parent->IsChildOf(Owner))
		{
			return Function;
		}
		for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
		{
			const UClass* InterfaceClass = Interface.Interface.Get();
			if (InterfaceClass && InterfaceClass->IsChildOf(Owner)) { return Function; }
		}
		return nullptr;
	}

	/** Events of the event graphs that the compiled class will have: disabled nodes are left out by the compile. */
	TArray<const UK2Node_Event*> CompiledEvents(const UBlueprint* Blueprint)
	{
		TArray<UEdGraph*> Graphs;
		Blueprint->GetAllGraphs(Graphs);
		TArray<const UK2Node_Event*> Events;
		for (const UEdGraph* Graph : Graphs)
		{
			for (const UEdGraphNode* Node : Graph ? Graph->Nodes : TArray<TObjectPtr<UEdGraphNode>>())
			{
				const UK2Node_Event* Event = Cast<UK2Node_Event>(Node);
				if (Event && IsValid(Event) && Event->IsNodeEnabled()) { Events.Add(Event); }
			}
		}
		return Events;
	}

	/** A function of the parent classes: a custom event of that name would hide it (its events are implemented
	 *  by override events, under their own names). */
	const UFunction* FindInheritedFunction(const UBlueprint* Blueprint, FName Name)
	{
		const UClass* Parent = Blueprint->ParentClass.Get();
		return Parent ? Parent->FindFunctionByName(Name) : nullptr;
	}
}

void UE::StandIn::BlueprintChecks::CheckMemberNames(FCompilerResultsLog& Log, const UBlueprint* Blueprint)
{
	FMemberNameTable Table(Log);
	for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
	{
		Table.AddMember(Variable.VarName, TEXT("variable"));
	}
	for (const FName& Component : GetBlueprintComponentVariableNames(Blueprint))
	{
		Table.AddMember(Component, TEXT("component"));
	}
	for (const UEdGraph* Graph : Blueprint->FunctionGraphs)
	{
		if (Graph) { Table.AddMember(Graph->GetFName(), TEXT("function")); }
	}
	for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
	{
		for (const UEdGraph* Graph : Interface.Graphs)
		{
			if (Graph) { Table.AddMember(Graph->GetFName(), TEXT("function")); }
		}
	}

	const TArray<const UK2Node_Event*> Events = CompiledEvents(Blueprint);
	// Overrides first: an event implemented twice is reported on the second node, whatever kind the first is.
	for (const UK2Node_Event* Event : Events)
	{
		if (!Event->bOverrideFunction || Event->IsA<UK2Node_CustomEvent>())
		{
			continue;
		}
		const FName Name = Event->EventReference.GetMemberName();
		if (!FindOverriddenEvent(Blueprint, Event))
		{
			const UClass* Parent = Blueprint->ParentClass.Get();
			Log.Error(*FString::Printf(TEXT("@@ overrides %s, which is no event of %s or of an interface the Blueprint implements"),
				*Name.ToString(), Parent ? *Parent->GetName() : TEXT("its parent")), Event);
			continue;
		}
		Table.AddOverride(Name, Event);
	}
	for (const UK2Node_Event* Event : Events)
	{
		const UK2Node_CustomEvent* Custom = Cast<UK2Node_CustomEvent>(Event);
		if (!Custom)
		{
			continue;
		}
		const FName Name = Custom->CustomFunctionName;
		if (const UFunction* Inherited = FindInheritedFunction(Blueprint, Name))
		{
			Log.Error(*FString::Printf(TEXT("The name %s of @@ is already used by the function %s of %s"), *Name.ToString(), *Inherited->GetName(), *Inherited->GetOwnerClass()->GetName()), Custom);
			continue;
		}
		Table.AddEvent(Name, Custom);
	}
}
