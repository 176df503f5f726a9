// read_blueprint's text answers: describe_graph (a graph's execution flow and nodes) and the Blueprint overview
// (parent, variables, functions, macros, dispatchers, interfaces, components, graphs).
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "BlueprintText/OrvaneAIBlueprintToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "HttpServerRequest.h"
#include "K2Node_Composite.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_EditablePinBase.h"
#include "K2Node_Event.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Tunnel.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "Module/OrvaneAIModule.h"
#include "UObject/Class.h"
#include "UObject/Script.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

using namespace BlueprintTextHelpers;

namespace
{
	FString Indent(int32 Spaces)
	{
		return FString::ChrN(Spaces, TEXT(' '));
	}

	/** The animation tools own the text of animation and state machine graphs; false for every other graph. */
	bool DescribeAnimationGraph(UBlueprint* Blueprint, UEdGraph* Graph, FString& InOutText)
	{
		return AnimReadHelpers::DescribeAnimGraph(Blueprint, Graph, InOutText);
	}

	/** The Animation section of the overview comes from the animation tools. */
	void AppendAnimationOverview(UBlueprint* Blueprint, FString& InOutText)
	{
		AnimReadHelpers::AppendAnimOverview(Blueprint, InOutText);
	}

	// ------------------------------------------------------------------------------------------------------
	// Graph description

	bool IsDataInput(const UEdGraphPin* Pin)
	{
		return Pin && Pin->Direction == EGPD_Input && !IsExecPin(Pin);
	}

	// Joins the visible data inputs that have something to show: a wired pin as Name=title of the
	// source node, an unwired one as Name="literal". A pin with neither a wire nor a default text
	// is left out.
	FString DescribeParameters(const UEdGraphNode* Node)
	{
		TArray<FString> Parameters;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsDataInput(Pin) || Pin->bHidden) { continue; }
			const UEdGraphPin* Source = Pin->LinkedTo.Num() > 0 ? Pin->LinkedTo[0] : nullptr;
			if (Source)
			{
				const UEdGraphNode* SourceNode = Source->GetOwningNodeUnchecked();
				const FString SourceTitle = SourceNode ? MenuTitle(SourceNode) : FString();
				// A wired pin whose source has no title is dropped rather than shown with its
				// default, because the wire overrides that default.
				if (!SourceTitle.IsEmpty()) { Parameters.Add(FString::Printf(TEXT("%s=%s"), *Pin->PinName.ToString(), *SourceTitle)); }
			}
			else if (!Pin->DefaultValue.IsEmpty())
			{
				Parameters.Add(FString::Printf(TEXT("%s=\"%s\""), *Pin->PinName.ToString(), *Pin->DefaultValue));
			}
		}
		return FString::Join(Parameters, TEXT(", "));
	}

	// Decides whether an output reads as the plain continuation or needs a label. The match is on
	// the whole name: a Branch's true output is named "then" and continues, its "else" output gets
	// a label, and so do a Sequence's "then_0" and "then_1".
	bool ContinuesChain(const UEdGraphPin* OutputPin)
	{
		const FString Name = OutputPin->PinName.ToString();
		return OutputPin->PinName.IsNone() || Name.Equals(TEXT("then"), ESearchCase::IgnoreCase) || Name.Equals(TEXT("execute"), ESearchCase::IgnoreCase);
	}

	// Depth counts levels of two spaces. At depth 2 a node titled Print String with one literal
	// gives four spaces and Print String(InString="Hi"). The object name stands in for an empty
	// title so that the line still names its node.
	void WriteChainLine(const UEdGraphNode* Node, int32 Depth, FString& Out)
	{
		FString Title = MenuTitle(Node);
		if (Title.IsEmpty()) { Title = Node->GetName(); }
		const FString Parameters = DescribeParameters(Node);
		Out += Indent(2 * Depth) + Title + (Parameters.IsEmpty() ? FString() : TEXT("(") + Parameters + TEXT(")")) + TEXT("\n");
	}

	/** Where the depth-first walk stands in one written node: which exec output link it follows next. */
	struct FChainFrame
	{
		const UEdGraphNode* Node = nullptr;
		int32 Depth = 0;
		// Together with LinkIndex this is where the walk resumes once the deeper nodes are done;
		// LinkIndex goes back to 0 whenever PinIndex moves on.
		int32 PinIndex = 0;
		int32 LinkIndex = 0;
	};

	/**
	 * One entry's chain, depth first: "then"/"execute" outputs continue one level deeper, other exec outputs write a
	 * label and continue two levels deeper. An explicit stack keeps very long chains off the call stack.
	 */
	void WriteChain(const UEdGraphNode* Entry, FString& Out)
	{
		// Local to one entry, so a node that two entries reach is written under both, while loops
		// and merging branches within one entry write it once.
		TSet<const UEdGraphNode*> Visited;
		TArray<FChainFrame> Stack;
		auto Enter = [&Visited, &Stack, &Out](const UEdGraphNode* Node, int32 Depth)
		{
			if (!Node || Visited.Contains(Node)) { return; }
			Visited.Add(Node);
			WriteChainLine(Node, Depth, Out);
			Stack.Add(FChainFrame{ Node, Depth });
		};
		Enter(Entry, 0);
		while (Stack.Num() > 0)
		{
			FChainFrame& Frame = Stack.Last();
			const TArray<UEdGraphPin*>& Pins = Frame.Node->Pins;
			if (Frame.PinIndex >= Pins.Num())
			{
				Stack.Pop();
				continue;
			}
			const UEdGraphPin* Pin = Pins[Frame.PinIndex];
			if (!IsExecPin(Pin) || Pin->Direction != EGPD_Output || Frame.LinkIndex >= Pin->LinkedTo.Num())
			{
				++Frame.PinIndex;
				Frame.LinkIndex = 0;
				continue;
			}
			// The index moves before Enter runs, so coming back to this frame takes up the
			// following link. Without that step the same link would be tried without end, as Enter
			// refuses nodes already written.
			const UEdGraphPin* Link = Pin->LinkedTo[Frame.LinkIndex++];
			if (!Link) { continue; }
			const UEdGraphNode* Next = Link->GetOwningNodeUnchecked();
			const int32 Depth = Frame.Depth; // Enter may grow the stack and move Frame
			if (ContinuesChain(Pin))
			{
				Enter(Next, Depth + 1);
				continue;
			}
			// Written from a node at depth 1, the label stands four spaces in and its target, at
			// depth 3, six, which places the target under the label. If Enter refuses the target,
			// the label stands alone.
			Out += FString::Printf(TEXT("%s  [%s]:\n"), *Indent(2 * Depth), *Pin->PinName.ToString());
			Enter(Next, Depth + 2);
		}
	}

	// An exec output and no wired exec input make an entry. A node whose exec input exists but is
	// unwired also qualifies, so a dead chain is written out in the flow as well;
	// DetectUnreachableExecNodes, in contrast, does not accept such a node as an entry.
	bool IsEntryNode(const UEdGraphNode* Node)
	{
		bool bHasExecOutput = false;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsExecPin(Pin)) { continue; }
			if (Pin->Direction == EGPD_Output) { bHasExecOutput = true; }
			else if (Pin->LinkedTo.Num() > 0) { return false; }
		}
		return bHasExecOutput;
	}

	/** The first visible data input whose default differs from its autogenerated one, as " (Name=\"Value\")". */
	FString DefaultSuffix(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsDataInput(Pin) || Pin->bHidden || Pin->DefaultValue.IsEmpty()) { continue; }
			if (Pin->DefaultValue.Equals(Pin->AutogeneratedDefaultValue, ESearchCase::IgnoreCase)) { continue; }
			return FString::Printf(TEXT(" (%s=\"%s\")"), *Pin->PinName.ToString(), *Pin->DefaultValue);
		}
		return FString();
	}

	// Writes two views of the graph: first the chain of each entry, then a flat list of the nodes.
	// Blueprint and Graph must not be null.
	FString DescribeGraphText(const UBlueprint* Blueprint, const UEdGraph* Graph, int32& OutEntryCount)
	{
		FString Text = FString::Printf(TEXT("## %s / %s\n\n"), *Blueprint->GetName(), *Graph->GetName());
		Text += TEXT("### Execution Flow\n\n");
		OutEntryCount = 0;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || !IsEntryNode(Node)) { continue; }
			++OutEntryCount;
			WriteChain(Node, Text);
			Text += TEXT("\n");
		}
		Text += FString::Printf(TEXT("### Nodes (%d total)\n\n"), Graph->Nodes.Num());
		// Pure nodes and closed exec loops that no entry leads to have no line of their own in the
		// flow above, so this list is where they show up.
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			Text += FString::Printf(TEXT("%s: %s%s\n"), *Node->GetName(), *FullTitle(Node), *DefaultSuffix(Node));
		}
		return Text;
	}

	// ------------------------------------------------------------------------------------------------------
	// Blueprint overview

	FString TypeText(const FEdGraphPinType& Type)
	{
		return UEdGraphSchema_K2::TypeToText(Type).ToString();
	}

	// Null gives an empty list, so FunctionLine and MacroLine can pass a failed lookup straight
	// in. UserDefinedPins holds the pins added by the user, which leaves out a function entry's
	// built-in exec pin.
	FString UserPinList(const UK2Node_EditablePinBase* Node)
	{
		if (!Node) { return FString(); }
		TArray<FString> Entries;
		for (const TSharedPtr<FUserPinInfo>& Pin : Node->UserDefinedPins)
		{
			if (Pin.IsValid()) { Entries.Add(FString::Printf(TEXT("%s: %s"), *Pin->PinName.ToString(), *TypeText(Pin->PinType))); }
		}
		return FString::Join(Entries, TEXT(", "));
	}

	// Takes the first match in node order; Cast turns null nodes and other types into null. Graph
	// must not be null. Where a function has several return nodes, the first one speaks for the
	// rest, as they share one signature.
	template <typename NodeType>
	NodeType* FirstNodeOf(const UEdGraph* Graph)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (NodeType* Typed = Cast<NodeType>(Node)) { return Typed; }
		}
		return nullptr;
	}

	/** The entry (can have outputs) or exit (can have inputs) tunnel of a macro; collapsed-graph nodes do not count. */
	UK2Node_Tunnel* FindMacroTunnel(const UEdGraph* Graph, bool bEntry)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
			// UK2Node_Composite derives from UK2Node_Tunnel, so the cast alone would accept a
			// collapsed graph's node and could report its pins as the macro's.
			if (!Tunnel || Cast<UK2Node_Composite>(Node)) { continue; }
			if (bEntry ? Tunnel->bCanHaveOutputs : Tunnel->bCanHaveInputs) { return Tunnel; }
		}
		return nullptr;
	}

	// Filters by name: a leading double underscore, or the text ConstructionScript anywhere in it
	// as in UserConstructionScript, keeps a graph off the list. The overview's function lines,
	// names and count rest on this test.
	bool IsListedFunctionGraph(const UEdGraph* Graph)
	{
		if (!Graph) { return false; }
		const FString Name = Graph->GetName();
		return !Name.StartsWith(TEXT("__"), ESearchCase::IgnoreCase) && !Name.Contains(TEXT("ConstructionScript"), ESearchCase::IgnoreCase);
	}

	// The optional parts come in a fixed order: default, flags, category. A replicated, saved
	// variable may read: - bReady: Boolean = true [Replicated, SaveGame] Category="Stats".
	FString VariableLine(const FBPVariableDescription& Variable)
	{
		FString Line = FString::Printf(TEXT("- %s: %s"), *Variable.VarName.ToString(), *TypeText(Variable.VarType));
		if (!Variable.DefaultValue.IsEmpty()) { Line += TEXT(" = ") + Variable.DefaultValue; }
		TArray<FString> Flags;
		if (Variable.PropertyFlags & CPF_Net) { Flags.Add(TEXT("Replicated")); }
		if (Variable.PropertyFlags & CPF_RepNotify) { Flags.Add(FString::Printf(TEXT("RepNotify=%s"), *Variable.RepNotifyFunc.ToString())); }
		if (Variable.PropertyFlags & CPF_ExposeOnSpawn) { Flags.Add(TEXT("ExposeOnSpawn")); }
		if (Variable.PropertyFlags & CPF_SaveGame) { Flags.Add(TEXT("SaveGame")); }
		if (Variable.PropertyFlags & CPF_BlueprintReadOnly) { Flags.Add(TEXT("BlueprintReadOnly")); }
		if (Flags.Num() > 0) { Line += TEXT(" [") + FString::Join(Flags, TEXT(", ")) + TEXT("]"); }
		const FString Category = Variable.Category.ToString();
		if (!Category.IsEmpty()) { Line += FString::Printf(TEXT(" Category=\"%s\""), *Category); }
		return Line + TEXT("\n");
	}

	FString FunctionLine(const UEdGraph* Graph)
	{
		// Without an entry node the line still appears, with empty parentheses and no bracketed
		// words; without a result node, or with one that has no user pins, the arrow part is
		// missing.
		const UK2Node_FunctionEntry* Entry = FirstNodeOf<UK2Node_FunctionEntry>(Graph);
		const UK2Node_FunctionResult* Result = FirstNodeOf<UK2Node_FunctionResult>(Graph);
		FString Line = FString::Printf(TEXT("- %s(%s)"), *Graph->GetName(), *UserPinList(Entry));
		const FString Outputs = UserPinList(Result);
		if (!Outputs.IsEmpty()) { Line += FString::Printf(TEXT(" -> (%s)"), *Outputs); }
		if (Entry)
		{
			const int32 Flags = Entry->GetExtraFlags();
			TArray<FString> Words;
			// Exactly one access word comes out, since a function with neither the Protected nor
			// the Private bit is taken as Public. Protected together with BlueprintPure gives
			// [Protected, Pure].
			Words.Add((Flags & FUNC_Protected) ? TEXT("Protected") : (Flags & FUNC_Private) ? TEXT("Private") : TEXT("Public"));
			if (Flags & FUNC_BlueprintPure) { Words.Add(TEXT("Pure")); }
			if (Flags & FUNC_Const) { Words.Add(TEXT("Const")); }
			Line += TEXT(" [") + FString::Join(Words, TEXT(", ")) + TEXT("]");
		}
		return Line + TEXT("\n");
	}

	FString MacroLine(const UEdGraph* Graph)
	{
		// Seen from inside the macro the directions are swapped: the tunnel that can have outputs
		// feeds the body, so its pins are the macro's inputs.
		FString Line = FString::Printf(TEXT("- %s(%s)"), *Graph->GetName(), *UserPinList(FindMacroTunnel(Graph, true)));
		const FString Outputs = UserPinList(FindMacroTunnel(Graph, false));
		if (!Outputs.IsEmpty()) { Line += FString::Printf(TEXT(" -> (%s)"), *Outputs); }
		return Line + TEXT("\n");
	}

	// A dispatcher's parameters are read not from the variable itself but from the signature graph
	// that bears the variable's name. If no such graph is found, the parentheses stay empty.
	FString DispatcherLine(const UBlueprint* Blueprint, const FBPVariableDescription& Variable)
	{
		FString Parameters;
		for (const UEdGraph* Graph : Blueprint->DelegateSignatureGraphs)
		{
			if (!Graph || Graph->GetFName() != Variable.VarName) { continue; }
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				const UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
				// Either kind of node may open the signature graph. Both derive from
				// UK2Node_EditablePinBase, which is what UserPinList reads.
				if (Cast<UK2Node_FunctionEntry>(Node) || (Tunnel && Tunnel->bCanHaveOutputs))
				{
					Parameters = UserPinList(Cast<UK2Node_EditablePinBase>(Node));
					break;
				}
			}
			break;
		}
		return FString::Printf(TEXT("- %s(%s)\n"), *Variable.VarName.ToString(), *Parameters);
	}

	FString WithoutLeadingLetter(const FString& Name, const TCHAR* Letters)
	{
		for (const TCHAR* Letter = Letters; *Letter; ++Letter)
		{
			if (Name.StartsWith(FString::ChrN(1, *Letter), ESearchCase::IgnoreCase)) { return Name.RightChop(1); }
		}
		return Name;
	}

	// The skeletal mesh component's settings are read through reflection: its class comes from the engine's
	// reflected catalogue, not from a C++ type of its own.
	UObject* ReadObjectProperty(const UStruct* Owner, const void* Container, const TCHAR* Name)
	{
		// Container must be an instance of Owner, because the value is found at the property's
		// offset within it. An unknown name or a property that is not an object reference gives
		// null.
		const FObjectPropertyBase* Property = CastField<FObjectPropertyBase>(Owner->FindPropertyByName(FName(Name)));
		return Property ? Property->GetObjectPropertyValue_InContainer(Container) : nullptr;
	}

	/** The Animation Blueprint that generated the class, as a path; empty for any other class. */
	FString AnimBlueprintPathFromGeneratedClass(const UClass* Class)
	{
		// A native class has no generating Blueprint and a null class is caught first; in both
		// cases the Cast sees null and the path stays empty.
		const UBlueprint* Generator = Class ? UBlueprint::GetBlueprintFromClass(Class) : nullptr;
		return Cast<UAnimBlueprint>(Generator) ? Generator->GetPathName() : FString();
	}

	// Value 0, like anything other than 1 and 2, reads as AnimationBlueprint. AnimationSuffix
	// starts from 0, so a class without the property gets that word too.
	FString AnimationModeWord(uint8 Mode)
	{
		switch (Mode)
		{
		case 1: return TEXT("AnimationSingleNode");
		case 2: return TEXT("AnimationCustomMode");
		default: return TEXT("AnimationBlueprint");
		}
	}

	/** " (anim: ...)" for a skeletal mesh component template: its animation class, mode, single-node asset and mesh. */
	FString AnimationSuffix(const UObject* ComponentTemplate)
	{
		// FindObject finds the class only if it is already in memory and loads nothing; with no
		// class found the suffix is empty.
		const UClass* SkeletalMeshComponentClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.SkeletalMeshComponent"));
		if (!ComponentTemplate || !SkeletalMeshComponentClass || !ComponentTemplate->GetClass()->IsChildOf(SkeletalMeshComponentClass)) { return FString(); }
		const UClass* Class = ComponentTemplate->GetClass();

		TArray<FString> Parts;
		if (const UClass* AnimClass = Cast<UClass>(ReadObjectProperty(Class, ComponentTemplate, TEXT("AnimClass"))))
		{
			const FString Path = AnimBlueprintPathFromGeneratedClass(AnimClass);
			Parts.Add(FString::Printf(TEXT("ABP=%s"), Path.IsEmpty() ? *AnimClass->GetName() : *Path));
		}
		uint8 Mode = 0;
		if (const FProperty* ModeProperty = Class->FindPropertyByName(TEXT("AnimationMode")))
		{
			// Reads the mode as one raw byte at the property's offset, which holds as long as the
			// property is one byte wide.
			Mode = *ModeProperty->ContainerPtrToValuePtr<uint8>(ComponentTemplate);
		}
		Parts.Add(FString::Printf(TEXT("mode=%s"), *AnimationModeWord(Mode)));
		// AnimToPlay lies inside the AnimationData struct, so the lookup goes through the struct's
		// type and the struct's own address instead of the component's.
		if (const FStructProperty* Data = CastField<FStructProperty>(Class->FindPropertyByName(TEXT("AnimationData"))))
		{
			if (const UObject* Asset = ReadObjectProperty(Data->Struct, Data->ContainerPtrToValuePtr<void>(ComponentTemplate), TEXT("AnimToPlay")))
			{
				Parts.Add(FString::Printf(TEXT("anim=%s"), *Asset->GetPathName()));
			}
		}
		if (const UObject* Mesh = ReadObjectProperty(Class, ComponentTemplate, TEXT("SkinnedAsset")))
		{
			Parts.Add(FString::Printf(TEXT("mesh=%s"), *Mesh->GetName()));
		}
		return FString::Printf(TEXT(" (anim: %s)"), *FString::Join(Parts, TEXT(", ")));
	}

	/**
	 * The template of an inherited native component: the parent's default object holds it as a default
	 * subobject or in an object property of that name.
	 */
	const UObject* InheritedComponentTemplate(const UClass* ParentClass, const FObjectProperty* Property)
	{
		const UObject* Defaults = ParentClass ? ParentClass->GetDefaultObject() : nullptr;
		return Defaults ? Property->GetObjectPropertyValue_InContainer(Defaults) : nullptr;
	}

	// Filled by ListComponentNode and then by ListInheritedComponents, which checks VariableNames
	// to skip what the first one has listed. Count covers both and becomes component_count.
	struct FComponentListing
	{
		FString Lines;
		TArray<FString> VariableNames;
		int32 Count = 0;
		bool bRootWritten = false;
	};

	void ListComponentNode(const USCS_Node* Node, int32 Depth, FComponentListing& Listing)
	{
		if (!Node || !Node->ComponentClass) { return; }
		++Listing.Count;
		const FString VariableName = Node->GetVariableName().ToString();
		Listing.VariableNames.Add(VariableName);
		// Depth is a number of spaces here, not of levels: a root has 0, its child 2, a grandchild
		// 4.
		FString Line = Indent(Depth) + TEXT("- ") + VariableName + TEXT(": ") + WithoutLeadingLetter(Node->ComponentClass->GetName(), TEXT("U"));
		// The first listed top-level node gets the mark; bRootWritten keeps further top-level
		// nodes from getting it too.
		if (Depth == 0 && !Listing.bRootWritten)
		{
			Line += TEXT(" [Root]");
			Listing.bRootWritten = true;
		}
		Listing.Lines += Line + AnimationSuffix(Node->ComponentTemplate) + TEXT("\n");
		for (const USCS_Node* Child : Node->GetChildNodes()) { ListComponentNode(Child, Depth + 2, Listing); }
	}

	// Adds the components that come from the parent class and its ancestors, found as object
	// properties whose class derives from ActorComponent. They are listed flat, with no nesting
	// and no root mark.
	void ListInheritedComponents(const UBlueprint* Blueprint, FComponentListing& Listing)
	{
		const UClass* ParentClass = Blueprint->ParentClass;
		const UClass* ActorComponentClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.ActorComponent"));
		if (!ParentClass || !ActorComponentClass) { return; }
		for (TFieldIterator<FObjectProperty> It(ParentClass, EFieldIteratorFlags::IncludeSuper, EFieldIteratorFlags::IncludeDeprecated, EFieldIteratorFlags::ExcludeInterfaces); It; ++It)
		{
			const FObjectProperty* Property = *It;
			if (!Property->PropertyClass || !Property->PropertyClass->IsChildOf(ActorComponentClass)) { continue; }
			const FString Name = Property->GetName();
			const bool bHidden = Listing.VariableNames.ContainsByPredicate([&Name](const FString& Known) { return Known.Equals(Name, ESearchCase::IgnoreCase); });
			if (bHidden) { continue; }
			++Listing.Count;
			Listing.Lines += FString::Printf(TEXT("- %s: %s [Inherited]%s\n"), *Name, *WithoutLeadingLetter(Property->PropertyClass->GetName(), TEXT("UA")),
				*AnimationSuffix(InheritedComponentTemplate(ParentClass, Property)));
		}
	}

	FString EventList(const UEdGraph* Page)
	{
		TArray<FString> Events;
		for (const UEdGraphNode* Node : Page->Nodes)
		{
			// UK2Node_CustomEvent derives from UK2Node_Event, so it has to be tested first; in the
			// other order custom events would be listed as plain ones.
			if (Cast<UK2Node_CustomEvent>(Node)) { Events.Add(TEXT("Custom Event ") + MenuTitle(Node)); }
			else if (Cast<UK2Node_Event>(Node)) { Events.Add(TEXT("Event ") + MenuTitle(Node)); }
		}
		return Events.Num() > 0 ? FString::Join(Events, TEXT(", ")) : FString(TEXT("(empty)"));
	}
}

// ----------------------------------------------------------------------------------------------------------
// Graph description

bool FOrvaneAIModule::HandleDescribeGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	// The body is kept, unlike in HandleBlueprintOverview, because the graph field is read from
	// it. The three lookups send their own errors, so a null from one of them ends the handler
	// with no further answer.
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = FindGraphOrAnswer(Blueprint, GraphText, OnComplete);
	if (!Graph) { return true; }

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	FString AnimationText;
	// Animation graphs are tried first; a false result goes on to the general description. This
	// answer carries no entry_points, since no entries are counted for it.
	if (DescribeAnimationGraph(Blueprint, Graph, AnimationText))
	{
		Data->SetStringField(TEXT("description"), AnimationText);
		Data->SetStringField(TEXT("blueprint"), BlueprintText);
		Data->SetStringField(TEXT("graph"), Graph->GetName());
		Data->SetNumberField(TEXT("node_count"), Graph->Nodes.Num());
		SendSuccess(OnComplete, Data);
		return true;
	}

	int32 EntryCount = 0;
	const FString Description = DescribeGraphText(Blueprint, Graph, EntryCount);
	Data->SetStringField(TEXT("description"), Description);
	Data->SetStringField(TEXT("blueprint"), BlueprintText);
	Data->SetStringField(TEXT("graph"), Graph->GetName());
	Data->SetNumberField(TEXT("node_count"), Graph->Nodes.Num());
	Data->SetNumberField(TEXT("entry_points"), EntryCount);
	SendSuccess(OnComplete, Data);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// Blueprint overview

bool FOrvaneAIModule::HandleBlueprintOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	if (!OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText).IsValid()) { return true; }
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }

	FString Text = FString::Printf(TEXT("## %s Overview\n\n"), *Blueprint->GetName());
	Text += TEXT("### Parent Class\n");
	const UClass* ParentClass = Blueprint->ParentClass;
	Text += ParentClass ? FString::Printf(TEXT("%s (%s)\n"), *ParentClass->GetName(), *ParentClass->GetPathName()) : FString(TEXT("None\n"));
	Text += TEXT("\n");
	AppendAnimationOverview(Blueprint, Text);

	TArray<FString> VariableLines;
	TArray<FString> DispatcherLines;
	for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
	{
		// Dispatchers are stored among the variables as multicast delegates. Five entries of which
		// two are dispatchers give Variables (3) and Event Dispatchers (2), and the counts in the
		// answer follow the same split.
		if (Variable.VarType.PinCategory == UEdGraphSchema_K2::PC_MCDelegate) { DispatcherLines.Add(DispatcherLine(Blueprint, Variable)); }
		else { VariableLines.Add(VariableLine(Variable)); }
	}
	Text += FString::Printf(TEXT("### Variables (%d)\n"), VariableLines.Num()) + FString::Join(VariableLines, TEXT("")) + TEXT("\n");

	TArray<FString> FunctionNames;
	FString FunctionLines;
	for (const UEdGraph* Graph : Blueprint->FunctionGraphs)
	{
		if (!IsListedFunctionGraph(Graph)) { continue; }
		FunctionNames.Add(Graph->GetName());
		FunctionLines += FunctionLine(Graph);
	}
	Text += FString::Printf(TEXT("### Functions (%d)\n"), FunctionNames.Num()) + FunctionLines + TEXT("\n");

	TArray<FString> MacroNames;
	FString MacroLines;
	for (const UEdGraph* Graph : Blueprint->MacroGraphs)
	{
		if (!Graph) { continue; }
		MacroNames.Add(Graph->GetName());
		MacroLines += MacroLine(Graph);
	}
	Text += FString::Printf(TEXT("### Macros (%d)\n"), Blueprint->MacroGraphs.Num()) + MacroLines + TEXT("\n");
	Text += FString::Printf(TEXT("### Event Dispatchers (%d)\n"), DispatcherLines.Num()) + FString::Join(DispatcherLines, TEXT("")) + TEXT("\n");

	Text += FString::Printf(TEXT("### Interfaces (%d)\n"), Blueprint->ImplementedInterfaces.Num());
	for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
	{
		if (const UClass* InterfaceClass = Interface.Interface.Get())
		{
			Text += FString::Printf(TEXT("- %s (%s)\n"), *InterfaceClass->GetName(), *InterfaceClass->GetPathName());
		}
	}
	Text += TEXT("\n");

	FComponentListing Components;
	if (const USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript)
	{
		for (const USCS_Node* Root : Script->GetRootNodes()) { ListComponentNode(Root, 0, Components); }
	}
	// Has to follow the loop above: it skips names already in the listing, so run earlier it would
	// have none to compare with.
	ListInheritedComponents(Blueprint, Components);
	Text += TEXT("### Components\n") + Components.Lines + TEXT("\n");

	Text += TEXT("### Graphs\n");
	// Event graph pages are listed with their events; functions and macros follow by name alone,
	// and their lines are missing when there are none.
	for (const UEdGraph* Page : Blueprint->UbergraphPages)
	{
		if (Page) { Text += FString::Printf(TEXT("- %s: %s\n"), *Page->GetName(), *EventList(Page)); }
	}
	if (FunctionNames.Num() > 0) { Text += TEXT("- Functions: ") + FString::Join(FunctionNames, TEXT(", ")) + TEXT("\n"); }
	if (MacroNames.Num() > 0) { Text += TEXT("- Macros: ") + FString::Join(MacroNames, TEXT(", ")) + TEXT("\n"); }

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("description"), Text);
	Data->SetStringField(TEXT("blueprint"), BlueprintText);
	Data->SetNumberField(TEXT("variable_count"), VariableLines.Num());
	Data->SetNumberField(TEXT("function_count"), FunctionNames.Num());
	Data->SetNumberField(TEXT("macro_count"), Blueprint->MacroGraphs.Num());
	Data->SetNumberField(TEXT("dispatcher_count"), DispatcherLines.Num());
	Data->SetNumberField(TEXT("interface_count"), Blueprint->ImplementedInterfaces.Num());
	Data->SetNumberField(TEXT("component_count"), Components.Count);
	SendSuccess(OnComplete, Data);
	return true;
}
