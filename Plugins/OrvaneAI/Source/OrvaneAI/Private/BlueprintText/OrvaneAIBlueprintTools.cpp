// The Blueprint text tools: graph description, Blueprint overview, compile with dead-path detection, T3D export
// with stripping and paging, and the T3D import pipeline (prepare, validate, import, filter, repair links, place,
// compile, save). Every handler answers exactly once through the tool envelope and runs on the game thread.
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "ToolServer/OrvaneAIRequestLimits.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "HttpServerRequest.h"
#include "Internationalization/Regex.h"
#include "K2Node_CallFunction.h"
#include "K2Node_Composite.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_EditablePinBase.h"
#include "K2Node_Event.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Knot.h"
#include "K2Node_Tunnel.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "Agent/OrvaneAITruncation.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/Script.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
	const TCHAR* const InvalidJsonMessage = TEXT("Request body must be valid JSON");
	const TCHAR* const MissingBlueprintMessage = TEXT("'blueprint' field is required and must be a non-empty string");

	FString OptionalString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		FString Value;
		Body->TryGetStringField(Field, Value);
		return Value;
	}

	/** The graph, or GRAPH_NOT_FOUND with the ambiguity suggestion when the lookup named candidates. */
	UEdGraph* FindGraphOrAnswer(UBlueprint* Blueprint, const FString& GraphText, const FHttpResultCallback& OnComplete)
	{
		TArray<FString> Candidates;
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphText, &Candidates);
		if (Graph) { return Graph; }
		TArray<FString> Suggestions;
		if (Candidates.Num() > 0)
		{
			Suggestions.Add(FString::Printf(TEXT("Ambiguous name \u2014 address one by path: %s"), *FString::Join(Candidates, TEXT(", "))));
		}
		FOrvaneAIModule::SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText), Suggestions);
		return nullptr;
	}

	// ------------------------------------------------------------------------------------------------------
	// Engine model helpers

	bool IsExecPin(const UEdGraphPin* Pin)
	{
		return Pin && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
	}

	FString MenuTitle(const UEdGraphNode* Node)
	{
		return Node->GetNodeTitle(ENodeTitleType::MenuTitle).ToString();
	}

	FString FullTitle(const UEdGraphNode* Node)
	{
		return Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString();
	}

	FString Indent(int32 Spaces)
	{
		return FString::ChrN(Spaces, TEXT(' '));
	}

	// Graph kinds of the animation system, recognised by their reflected classes: those classes exist only once
	// the animation graph module is loaded, and until then no graph or node is of them.
	bool IsAnimationGraphNodeClass(const UClass* Class)
	{
		const UClass* AnimNodeBase = FindObject<UClass>(nullptr, TEXT("/Script/AnimGraph.AnimGraphNode_Base"));
		return Class && AnimNodeBase && Class->IsChildOf(AnimNodeBase);
	}

	bool IsAnimationGraphNode(const UEdGraphNode* Node)
	{
		return Node && IsAnimationGraphNodeClass(Node->GetClass());
	}

	/** A graph whose schema is the animation graph schema (or derives from it). */
	bool IsAnimationNodeGraph(const UEdGraph* Graph)
	{
		const UClass* AnimSchema = FindObject<UClass>(nullptr, TEXT("/Script/AnimGraph.AnimationGraphSchema"));
		return Graph && Graph->Schema && AnimSchema && Graph->Schema->IsChildOf(AnimSchema);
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
				if (!SourceTitle.IsEmpty()) { Parameters.Add(FString::Printf(TEXT("%s=%s"), *Pin->PinName.ToString(), *SourceTitle)); }
			}
			else if (!Pin->DefaultValue.IsEmpty())
			{
				Parameters.Add(FString::Printf(TEXT("%s=\"%s\""), *Pin->PinName.ToString(), *Pin->DefaultValue));
			}
		}
		return FString::Join(Parameters, TEXT(", "));
	}

	bool ContinuesChain(const UEdGraphPin* OutputPin)
	{
		const FString Name = OutputPin->PinName.ToString();
		return OutputPin->PinName.IsNone() || Name.Equals(TEXT("then"), ESearchCase::IgnoreCase) || Name.Equals(TEXT("execute"), ESearchCase::IgnoreCase);
	}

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
		int32 PinIndex = 0;
		int32 LinkIndex = 0;
	};

	/**
	 * One entry's chain, depth first: "then"/"execute" outputs continue one level deeper, other exec outputs write a
	 * label and continue two levels deeper. An explicit stack keeps very long chains off the call stack.
	 */
	void WriteChain(const UEdGraphNode* Entry, FString& Out)
	{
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
			const UEdGraphPin* Link = Pin->LinkedTo[Frame.LinkIndex++];
			if (!Link) { continue; }
			const UEdGraphNode* Next = Link->GetOwningNodeUnchecked();
			const int32 Depth = Frame.Depth; // Enter may grow the stack and move Frame
			if (ContinuesChain(Pin))
			{
				Enter(Next, Depth + 1);
				continue;
			}
			Out += FString::Printf(TEXT("%s  [%s]:\n"), *Indent(2 * Depth), *Pin->PinName.ToString());
			Enter(Next, Depth + 2);
		}
	}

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
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			Text += FString::Printf(TEXT("%s: %s%s\n"), *Node->GetName(), *FullTitle(Node), *DefaultSuffix(Node));
		}
		return Text;
	}

	// ------------------------------------------------------------------------------------------------------
	// Compile messages

	FString CompileToolSeverity(EMessageSeverity::Type Severity)
	{
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::Warning: return TEXT("warning");
		default: return TEXT("info");
		}
	}

	FString ImportToolSeverity(EMessageSeverity::Type Severity)
	{
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::PerformanceWarning: return TEXT("note");
		case EMessageSeverity::Warning: return TEXT("warning");
		case EMessageSeverity::Info: return TEXT("info");
		default: return TEXT("note");
		}
	}

	TArray<TSharedPtr<FJsonValue>> CompilerMessagesJson(const FCompilerResultsLog& Log, FString (*SeverityWord)(EMessageSeverity::Type))
	{
		TArray<TSharedPtr<FJsonValue>> Messages;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("severity"), SeverityWord(Message->GetSeverity()));
			Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
			Messages.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Messages;
	}

	// ------------------------------------------------------------------------------------------------------
	// Dead-path detection

	bool IsExecNode(const UEdGraphNode* Node)
	{
		if (!Node || !Node->IsNodeEnabled()) { return false; }
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin) { return true; }
		}
		return false;
	}

	bool HasExecInput(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input) { return true; }
		}
		return false;
	}

	bool HasLinkedExecInput(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input && Pin->LinkedTo.Num() > 0) { return true; }
		}
		return false;
	}

	bool HasAnyLink(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->LinkedTo.Num() > 0) { return true; }
		}
		return false;
	}

	/** The nodes at the far end of the node's exec output wires. */
	TArray<UEdGraphNode*> ExecSuccessors(const UEdGraphNode* Node)
	{
		TArray<UEdGraphNode*> Successors;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsExecPin(Pin) || Pin->bOrphanedPin || Pin->Direction != EGPD_Output) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				if (Link && Link->GetOwningNodeUnchecked()) { Successors.Add(Link->GetOwningNodeUnchecked()); }
			}
		}
		return Successors;
	}

	FString FirstExecInputName(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input) { return Pin->PinName.ToString(); }
		}
		return FString();
	}

	int32 CountChain(const UEdGraphNode* Head, const TSet<const UEdGraphNode*>& Candidates)
	{
		TSet<const UEdGraphNode*> Visited;
		Visited.Add(Head);
		TArray<const UEdGraphNode*> Work;
		Work.Add(Head);
		while (Work.Num() > 0)
		{
			const UEdGraphNode* Node = Work.Pop();
			for (const UEdGraphNode* Next : ExecSuccessors(Node))
			{
				if (Candidates.Contains(Next) && !Visited.Contains(Next))
				{
					Visited.Add(Next);
					Work.Add(Next);
				}
			}
		}
		return Visited.Num();
	}

	// ------------------------------------------------------------------------------------------------------
	// Blueprint overview

	FString TypeText(const FEdGraphPinType& Type)
	{
		return UEdGraphSchema_K2::TypeToText(Type).ToString();
	}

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
			if (!Tunnel || Cast<UK2Node_Composite>(Node)) { continue; }
			if (bEntry ? Tunnel->bCanHaveOutputs : Tunnel->bCanHaveInputs) { return Tunnel; }
		}
		return nullptr;
	}

	bool IsListedFunctionGraph(const UEdGraph* Graph)
	{
		if (!Graph) { return false; }
		const FString Name = Graph->GetName();
		return !Name.StartsWith(TEXT("__"), ESearchCase::IgnoreCase) && !Name.Contains(TEXT("ConstructionScript"), ESearchCase::IgnoreCase);
	}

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
		const UK2Node_FunctionEntry* Entry = FirstNodeOf<UK2Node_FunctionEntry>(Graph);
		const UK2Node_FunctionResult* Result = FirstNodeOf<UK2Node_FunctionResult>(Graph);
		FString Line = FString::Printf(TEXT("- %s(%s)"), *Graph->GetName(), *UserPinList(Entry));
		const FString Outputs = UserPinList(Result);
		if (!Outputs.IsEmpty()) { Line += FString::Printf(TEXT(" -> (%s)"), *Outputs); }
		if (Entry)
		{
			const int32 Flags = Entry->GetExtraFlags();
			TArray<FString> Words;
			Words.Add((Flags & FUNC_Protected) ? TEXT("Protected") : (Flags & FUNC_Private) ? TEXT("Private") : TEXT("Public"));
			if (Flags & FUNC_BlueprintPure) { Words.Add(TEXT("Pure")); }
			if (Flags & FUNC_Const) { Words.Add(TEXT("Const")); }
			Line += TEXT(" [") + FString::Join(Words, TEXT(", ")) + TEXT("]");
		}
		return Line + TEXT("\n");
	}

	FString MacroLine(const UEdGraph* Graph)
	{
		FString Line = FString::Printf(TEXT("- %s(%s)"), *Graph->GetName(), *UserPinList(FindMacroTunnel(Graph, true)));
		const FString Outputs = UserPinList(FindMacroTunnel(Graph, false));
		if (!Outputs.IsEmpty()) { Line += FString::Printf(TEXT(" -> (%s)"), *Outputs); }
		return Line + TEXT("\n");
	}

	FString DispatcherLine(const UBlueprint* Blueprint, const FBPVariableDescription& Variable)
	{
		FString Parameters;
		for (const UEdGraph* Graph : Blueprint->DelegateSignatureGraphs)
		{
			if (!Graph || Graph->GetFName() != Variable.VarName) { continue; }
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				const UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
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
		const FObjectPropertyBase* Property = CastField<FObjectPropertyBase>(Owner->FindPropertyByName(FName(Name)));
		return Property ? Property->GetObjectPropertyValue_InContainer(Container) : nullptr;
	}

	/** The Animation Blueprint that generated the class, as a path; empty for any other class. */
	FString AnimBlueprintPathFromGeneratedClass(const UClass* Class)
	{
		const UBlueprint* Generator = Class ? UBlueprint::GetBlueprintFromClass(Class) : nullptr;
		return Cast<UAnimBlueprint>(Generator) ? Generator->GetPathName() : FString();
	}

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
			Mode = *ModeProperty->ContainerPtrToValuePtr<uint8>(ComponentTemplate);
		}
		Parts.Add(FString::Printf(TEXT("mode=%s"), *AnimationModeWord(Mode)));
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
		FString Line = Indent(Depth) + TEXT("- ") + VariableName + TEXT(": ") + WithoutLeadingLetter(Node->ComponentClass->GetName(), TEXT("U"));
		if (Depth == 0 && !Listing.bRootWritten)
		{
			Line += TEXT(" [Root]");
			Listing.bRootWritten = true;
		}
		Listing.Lines += Line + AnimationSuffix(Node->ComponentTemplate) + TEXT("\n");
		for (const USCS_Node* Child : Node->GetChildNodes()) { ListComponentNode(Child, Depth + 2, Listing); }
	}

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
			if (Cast<UK2Node_CustomEvent>(Node)) { Events.Add(TEXT("Custom Event ") + MenuTitle(Node)); }
			else if (Cast<UK2Node_Event>(Node)) { Events.Add(TEXT("Event ") + MenuTitle(Node)); }
		}
		return Events.Num() > 0 ? FString::Join(Events, TEXT(", ")) : FString(TEXT("(empty)"));
	}
}

// Request reading shared by the handlers of the Blueprint tool families.
namespace OrvaneAIRequest
{
	/** The body and its "blueprint" text; answers INVALID_JSON or MISSING_FIELD itself and returns null then. */
	TSharedPtr<FJsonObject> ReadBodyWithBlueprint(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete, FString& OutBlueprintText)
	{
		TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		if (!Body.IsValid())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_JSON"), InvalidJsonMessage);
			return nullptr;
		}
		if (!Body->TryGetStringField(TEXT("blueprint"), OutBlueprintText) || OutBlueprintText.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), MissingBlueprintMessage);
			return nullptr;
		}
		return Body;
	}

	UBlueprint* FindBlueprintOrAnswer(const FString& BlueprintText, const FHttpResultCallback& OnComplete)
	{
		UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		if (!Blueprint) { FOrvaneAIModule::SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText)); }
		return Blueprint;
	}
}

// ----------------------------------------------------------------------------------------------------------
// Dead-path detection

TArray<FString> DetectUnreachableExecNodes(const UEdGraph* Graph)
{
	TArray<FString> Warnings;
	if (!Graph) { return Warnings; }

	TArray<const UEdGraphNode*> ExecNodes;
	TSet<const UEdGraphNode*> ExecNodeSet;
	TArray<const UEdGraphNode*> Work;
	TSet<const UEdGraphNode*> Reachable;
	for (const UEdGraphNode* Node : Graph->Nodes)
	{
		if (!IsExecNode(Node)) { continue; }
		ExecNodes.Add(Node);
		ExecNodeSet.Add(Node);
		if (!HasExecInput(Node))
		{
			Reachable.Add(Node);
			Work.Add(Node);
		}
	}
	while (Work.Num() > 0)
	{
		const UEdGraphNode* Node = Work.Pop();
		for (const UEdGraphNode* Next : ExecSuccessors(Node))
		{
			if (ExecNodeSet.Contains(Next) && !Reachable.Contains(Next))
			{
				Reachable.Add(Next);
				Work.Add(Next);
			}
		}
	}

	TArray<const UEdGraphNode*> Candidates;
	for (const UEdGraphNode* Node : ExecNodes)
	{
		if (!Reachable.Contains(Node) && HasAnyLink(Node)) { Candidates.Add(Node); }
	}
	const TSet<const UEdGraphNode*> CandidateSet(Candidates);

	TArray<const UEdGraphNode*> Heads;
	for (const UEdGraphNode* Node : Candidates)
	{
		if (!HasLinkedExecInput(Node)) { Heads.Add(Node); }
	}
	// A closed loop of dead nodes has no unfed node: report every one of them rather than nothing.
	if (Heads.Num() == 0) { Heads = Candidates; }

	for (const UEdGraphNode* Head : Heads)
	{
		const int32 ChainSize = CountChain(Head, CandidateSet);
		const FString Downstream = ChainSize >= 2 ? FString::Printf(TEXT(" and %d downstream node(s)"), ChainSize - 1) : FString();
		Warnings.Add(FString::Printf(
			TEXT("UNREACHABLE EXEC PATH in '%s': nothing connects to exec input '%s' of '%s' (%s) \u2014 it%s can never execute. Wire an exec output into it (edit_blueprint connect) or delete the dead path."),
			*Graph->GetName(), *FirstExecInputName(Head), *Head->GetName(), *MenuTitle(Head), *Downstream));
	}
	return Warnings;
}

// ----------------------------------------------------------------------------------------------------------
// Graph description

bool FOrvaneAIModule::HandleDescribeGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = FindGraphOrAnswer(Blueprint, GraphText, OnComplete);
	if (!Graph) { return true; }

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	FString AnimationText;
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
// Compile

bool FOrvaneAIModule::HandleCompile(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	if (!OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText).IsValid()) { return true; }
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }

	FCompilerResultsLog Log(/*bIsCompatibleWithEvents=*/true);
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);

	int32 Errors = 0;
	int32 Warnings = 0;
	for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
	{
		if (Message->GetSeverity() == EMessageSeverity::Error) { ++Errors; }
		else if (Message->GetSeverity() == EMessageSeverity::Warning) { ++Warnings; }
	}
	const bool bSuccess = Blueprint->Status != BS_Error;

	TArray<FString> DeadPaths;
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	for (const UEdGraph* Graph : Graphs)
	{
		if (Graph) { DeadPaths.Append(DetectUnreachableExecNodes(Graph)); }
	}

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetBoolField(TEXT("success"), bSuccess);
	Data->SetStringField(TEXT("status"), bSuccess ? TEXT("compiled") : TEXT("error"));
	Data->SetNumberField(TEXT("errors"), Errors);
	Data->SetNumberField(TEXT("warnings"), Warnings);
	Data->SetArrayField(TEXT("messages"), CompilerMessagesJson(Log, &CompileToolSeverity));
	if (DeadPaths.Num() > 0) { Data->SetArrayField(TEXT("unreachable_node_warnings"), OrvaneAIUtils::StringValues(DeadPaths)); }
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
	ListInheritedComponents(Blueprint, Components);
	Text += TEXT("### Components\n") + Components.Lines + TEXT("\n");

	Text += TEXT("### Graphs\n");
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

// ----------------------------------------------------------------------------------------------------------
// T3D text: stripping, paging, placeholders, macro references, validation

namespace
{
	/** A fixed text with its length. */
	struct FFixedText
	{
		const TCHAR* Text;
		int32 Len;
	};

	template <int32 Size>
	constexpr FFixedText Fixed(const TCHAR (&Text)[Size]) { return FFixedText { Text, Size - 1 }; }

	/**
	 * Pin-line fields that only restate a default; removed from stripped pin lines. Listed in the order the editor
	 * writes them: the stripper expects the ones after the last it met.
	 */
	constexpr FFixedText DefaultFieldTokens[] = {
		Fixed(TEXT("PinType.PinSubCategory=\"\"")), Fixed(TEXT("PinType.PinSubCategoryObject=None")), Fixed(TEXT("PinType.PinSubCategoryMemberReference=()")),
		Fixed(TEXT("PinType.PinValueType=()")), Fixed(TEXT("PinType.ContainerType=None")), Fixed(TEXT("PinType.bIsReference=False")),
		Fixed(TEXT("PinType.bIsConst=False")), Fixed(TEXT("PinType.bIsWeakPointer=False")), Fixed(TEXT("PinType.bIsUObjectWrapper=False")),
		Fixed(TEXT("PinType.bSerializeAsSinglePrecisionFloat=False")), Fixed(TEXT("DefaultObject=None")),
		Fixed(TEXT("PersistentGuid=00000000000000000000000000000000")), Fixed(TEXT("bHidden=False")), Fixed(TEXT("bNotConnectable=False")),
		Fixed(TEXT("bDefaultValueIsReadOnly=False")), Fixed(TEXT("bDefaultValueIsIgnored=False")), Fixed(TEXT("bAdvancedView=False")),
		Fixed(TEXT("bOrphanedPin=False")), Fixed(TEXT("bOverridePinName=False")),
	};
	constexpr int32 DefaultFieldTokenCount = UE_ARRAY_COUNT(DefaultFieldTokens);

	const TCHAR* const DisabledNodeComment = TEXT("This node is disabled and will not be called.");

	/** A line of the text being stripped, or a part of one: the stripping copies only what it keeps. */
	struct FTextView
	{
		const TCHAR* Text = nullptr;
		int32 Len = 0;

		FTextView Left(int32 Count) const { return FTextView { Text, Count }; }
		FTextView Mid(int32 Start, int32 Count) const { return FTextView { Text + Start, Count }; }
	};

	/** Index of the closing double quote at or after From that no backslash escapes, or INDEX_NONE. */
	int32 FindClosingQuote(FTextView Line, int32 From)
	{
		for (int32 Index = From; Index < Line.Len; ++Index)
		{
			if (Line.Text[Index] == TEXT('"') && (Index == 0 || Line.Text[Index - 1] != TEXT('\\'))) { return Index; }
		}
		return INDEX_NONE;
	}

	/**
	 * End of a field's value starting at ValueStart: after its closing quote, or at the first "," or ")" outside
	 * quoted strings and bracketed parts, so NSLOCTEXT("K2Node", "true", "true") stays whole.
	 */
	int32 FieldValueEnd(FTextView Line, int32 ValueStart)
	{
		const TCHAR* const Chars = Line.Text;
		if (ValueStart < Line.Len && Chars[ValueStart] == TEXT('"'))
		{
			const int32 Close = FindClosingQuote(Line, ValueStart + 1);
			return Close == INDEX_NONE ? Line.Len : Close + 1;
		}
		int32 Depth = 0;
		for (int32 Index = ValueStart; Index < Line.Len; ++Index)
		{
			const TCHAR Character = Chars[Index];
			// One test for most characters: the four that matter all lie between '"' and ','.
			if (uint32(Character - TEXT('"')) > uint32(TEXT(',') - TEXT('"'))) { continue; }
			if (Character == TEXT('"'))
			{
				const int32 Close = FindClosingQuote(Line, Index + 1);
				if (Close == INDEX_NONE) { return Line.Len; }
				Index = Close;
			}
			else if (Character == TEXT('(')) { ++Depth; }
			else if (Character == TEXT(')') && Depth > 0) { --Depth; }
			else if (Depth == 0 && (Character == TEXT(',') || Character == TEXT(')'))) { return Index; }
		}
		return Line.Len;
	}

	/** Whether the Count characters at Text are Pattern's first Count characters, ASCII case ignored. */
	bool EqualsIgnoringCase(const TCHAR* Text, const TCHAR* Pattern, int32 Count)
	{
		// Exported text is written in the pattern's own case: an exact match is settled by one block compare.
		if (std::equal(Text, Text + Count, Pattern)) { return true; }
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (FChar::ToLowerAscii(Text[Index]) != FChar::ToLowerAscii(Pattern[Index])) { return false; }
		}
		return true;
	}

	bool EqualsIgnoringCase(FTextView A, FTextView B)
	{
		return A.Len == B.Len && EqualsIgnoringCase(A.Text, B.Text, A.Len);
	}

	/** Line starts with Prefix (a literal), case ignored. */
	template <int32 Size>
	bool StartsWithIgnoringCase(FTextView Line, const TCHAR (&Prefix)[Size])
	{
		return Line.Len >= Size - 1 && EqualsIgnoringCase(Line.Text, Prefix, Size - 1);
	}

	bool IsBlankCharacter(TCHAR Character)
	{
		return Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('\r') || Character == TEXT('\n');
	}

	FTextView TrimEnd(FTextView Text)
	{
		while (Text.Len > 0 && FChar::IsWhitespace(Text.Text[Text.Len - 1])) { --Text.Len; }
		return Text;
	}

	/**
	 * A case-ignoring search for one ASCII pattern. Every line of an export is searched, so the window moves on by
	 * the last character it covers (Horspool), not by one.
	 */
	class FCaseIgnoringSearch
	{
	public:
		explicit FCaseIgnoringSearch(const TCHAR* InPattern)
			: Pattern(InPattern)
		{
			const int32 PatternLen = Pattern.Len();
			for (int32& Entry : Shift) { Entry = PatternLen; }
			for (int32 Index = 0; Index + 1 < PatternLen; ++Index) { Shift[FChar::ToLowerAscii(Pattern[Index]) & 127] = PatternLen - 1 - Index; }
			LastOfPattern = FChar::ToLowerAscii(Pattern[PatternLen - 1]);
		}

		/** Where the pattern first lies wholly inside Text[From, To); INDEX_NONE when it does not. */
		int32 Find(FTextView Text, int32 From, int32 To) const
		{
			const int32 PatternLen = Pattern.Len();
			for (int32 Index = From; Index + PatternLen <= To;)
			{
				const TCHAR Last = FChar::ToLowerAscii(Text.Text[Index + PatternLen - 1]);
				if (Last == LastOfPattern && EqualsIgnoringCase(Text.Text + Index, *Pattern, PatternLen)) { return Index; }
				Index += Last < 128 ? Shift[Last] : PatternLen;
			}
			return INDEX_NONE;
		}

		bool IsIn(FTextView Text) const { return Find(Text, 0, Text.Len) != INDEX_NONE; }

	private:
		FString Pattern;
		int32 Shift[128];
		TCHAR LastOfPattern;
	};

	constexpr int32 ExportPathLen = 11;

	/** The editor's own path of the object: a line is cut where it starts, wherever that is. */
	const FCaseIgnoringSearch& ExportPathSearch()
	{
		static const FCaseIgnoringSearch Search(TEXT("ExportPath="));
		return Search;
	}

	/** One field of a pin record, without the blanks around it. */
	struct FFieldView : FTextView
	{
		/** The whole field is Expected (case ignored), or with bNameOnly its name is, followed by "=". */
		bool Is(const FString& Expected, bool bNameOnly) const
		{
			const int32 Count = Expected.Len();
			if (bNameOnly ? (Len <= Count || Text[Count] != TEXT('=')) : Len != Count) { return false; }
			return EqualsIgnoringCase(Text, *Expected, Count);
		}

		/** The value after "=", without its quotes when quoted. */
		FTextView Value() const
		{
			int32 Equals = 0;
			while (Equals < Len && Text[Equals] != TEXT('=')) { ++Equals; }
			const FTextView Raw { Text + Equals + 1, FMath::Max(Len - Equals - 1, 0) };
			if (Raw.Len == 0 || Raw.Text[0] != TEXT('"')) { return Raw; }
			const int32 Close = FindClosingQuote(Raw, 1);
			return Close == INDEX_NONE ? FTextView() : Raw.Mid(1, Close - 1);
		}
	};

	/** The whole field is one of the default tokens, case ignored. */
	bool IsDefaultToken(const FFieldView& Field)
	{
		// Most fields have a length no token has.
		static const uint64 TokenLengths = [] {
			uint64 Lengths = 0;
			for (const FFixedText& Token : DefaultFieldTokens) { Lengths |= 1ull << FMath::Min(Token.Len, 63); }
			return Lengths;
		}();
		if (((TokenLengths >> FMath::Min(Field.Len, 63)) & 1) == 0) { return false; }
		for (const FFixedText& Token : DefaultFieldTokens)
		{
			if (Token.Len == Field.Len && EqualsIgnoringCase(Field.Text, Token.Text, Token.Len)) { return true; }
		}
		return false;
	}

	/** A field the stripped line may keep; an autogenerated default goes when it equals the default. */
	struct FPinField
	{
		FFieldView View;
		bool bAutogenerated = false;
	};

	/** What stripping needs of one pin record, gathered while it is split into fields: the text up to "(", the kept fields, ")". */
	struct FPinRecord
	{
		int32 Open = INDEX_NONE;
		int32 Close = INDEX_NONE;
		TArray<FPinField> Kept;
		bool bHidden = false;
		bool bAdvanced = false;
		bool bLinked = false;
		/** The values of the first field of each name; empty when there is none. */
		bool bHasDefault = false;
		FTextView DefaultValue;
		bool bHasAutogenerated = false;
		FTextView AutogeneratedValue;

		/** Empty for the next line; the field list keeps its memory. */
		void Reset()
		{
			Open = Close = INDEX_NONE;
			Kept.Reset();
			bHidden = bAdvanced = bLinked = bHasDefault = bHasAutogenerated = false;
			DefaultValue = AutogeneratedValue = FTextView();
		}

		void Add(const FFieldView& Field)
		{
			static const FString Hidden = TEXT("bHidden=True");
			static const FString Advanced = TEXT("bAdvancedView=True");
			static const FString LinkedTo = TEXT("LinkedTo");
			static const FString Default = TEXT("DefaultValue");
			static const FString ToolTip = TEXT("PinToolTip");
			static const FString FriendlyName = TEXT("PinFriendlyName");
			static const FString Autogenerated = TEXT("AutogeneratedDefaultValue");
			if (Field.Len == 0) { return; }
			bool bAutogenerated = false;
			bool bDropped = false;
			// Each name the stripping looks at is told by its first letter.
			switch (FChar::ToLowerAscii(Field.Text[0]))
			{
			case TEXT('a'):
				bAutogenerated = Field.Is(Autogenerated, true);
				if (bAutogenerated && !bHasAutogenerated) { AutogeneratedValue = Field.Value(); bHasAutogenerated = true; }
				break;
			case TEXT('b'):
				bHidden = bHidden || Field.Is(Hidden, false);
				bAdvanced = bAdvanced || Field.Is(Advanced, false);
				break;
			case TEXT('d'):
				if (!bHasDefault && Field.Is(Default, true)) { DefaultValue = Field.Value(); bHasDefault = true; }
				break;
			case TEXT('l'):
				bLinked = bLinked || Field.Is(LinkedTo, true);
				break;
			case TEXT('p'):
				bDropped = Field.Is(ToolTip, true) || Field.Is(FriendlyName, true);
				break;
			default:
				break;
			}
			if (!bDropped && !IsDefaultToken(Field)) { Kept.Add(FPinField { Field, bAutogenerated }); }
		}
	};

	/** The default token the editor would write at Start, looked for among the few after the last one met; INDEX_NONE when none is there. */
	int32 MatchDefaultToken(FTextView Line, int32 Start, int32 Expected)
	{
		const TCHAR First = Line.Text[Start];
		for (int32 Token = Expected; Token < FMath::Min(Expected + 4, DefaultFieldTokenCount); ++Token)
		{
			const FFixedText& Text = DefaultFieldTokens[Token];
			if (First != Text.Text[0] || Start + Text.Len >= Line.Len) { continue; }
			const TCHAR After = Line.Text[Start + Text.Len];
			if ((After == TEXT(',') || After == TEXT(')')) && std::memcmp(Line.Text + Start, Text.Text, Text.Len * sizeof(TCHAR)) == 0) { return Token; }
		}
		return INDEX_NONE;
	}

	enum class EPinSplit { Split, Unclosed, ExportPathFound };

	/**
	 * Splits a pin record at commas outside quotes and brackets, in one pass. A field that is exactly the default
	 * token the editor writes there is dropped without being read, which is most of a line. With bFindExportPath
	 * the rest of the line is searched for the export path (OutExportPath): a default token holds none, and none can
	 * reach into one across the comma, bracket or quote around it.
	 */
	EPinSplit SplitPinRecord(FTextView Line, bool bFindExportPath, FPinRecord& OutRecord, int32& OutExportPath)
	{
		OutRecord.Reset();
		OutExportPath = INDEX_NONE;
		int32 Searched = 0;
		const auto FoundExportPathBefore = [&](int32 To) {
			if (bFindExportPath && To - Searched >= ExportPathLen) { OutExportPath = ExportPathSearch().Find(Line, Searched, To); }
			Searched = FMath::Max(Searched, To);
			return OutExportPath != INDEX_NONE;
		};
		const TCHAR* const Chars = Line.Text;
		for (int32 Index = 0; Index < Line.Len && OutRecord.Open == INDEX_NONE; ++Index) { if (Chars[Index] == TEXT('(')) { OutRecord.Open = Index; } }
		if (OutRecord.Open == INDEX_NONE) { return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Unclosed; }
		int32 ExpectedToken = 0;
		for (int32 Start = OutRecord.Open + 1; Start < Line.Len;)
		{
			if (Chars[Start] == TEXT(')'))
			{
				OutRecord.Close = Start;
				return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Split;
			}
			const int32 Token = MatchDefaultToken(Line, Start, ExpectedToken);
			if (Token != INDEX_NONE)
			{
				if (FoundExportPathBefore(Start)) { return EPinSplit::ExportPathFound; }
				const int32 End = Start + DefaultFieldTokens[Token].Len;
				Searched = End;
				ExpectedToken = Token + 1;
				Start = Chars[End] == TEXT(',') ? End + 1 : End;
				continue;
			}
			const int32 End = FieldValueEnd(Line, Start);
			int32 First = Start;
			int32 Last = End;
			while (First < Last && IsBlankCharacter(Chars[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Chars[Last - 1])) { --Last; }
			FFieldView Field;
			Field.Text = Chars + First;
			Field.Len = Last - First;
			OutRecord.Add(Field);
			Start = End < Line.Len && Chars[End] == TEXT(',') ? End + 1 : End;
		}
		return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Unclosed;
	}

	/** Which kinds of loose punctuation a pin line holds; each is tightened by its own pass. */
	struct FLoosePunctuation
	{
		bool bCommaRun = false;   // ",,"
		bool bSpaceRun = false;   // "  "
		bool bCommaClose = false; // ",)"
		bool bOpenSpace = false;  // "( "

		explicit FLoosePunctuation(const TCHAR* Chars, int32 Len)
		{
			// Each pattern is two of " ", "(", ")" and ",": every second character is one of any pair's, and its
			// neighbours tell the rest. A pin line is read twice as fast so.
			const auto IsPunctuation = [](TCHAR C) { return uint32(C - TEXT(' ')) <= uint32(TEXT(',') - TEXT(' ')) && ((0x1301u >> (C - TEXT(' '))) & 1) != 0; };
			for (int32 Index = 1; Index < Len; Index += 2)
			{
				if (!IsPunctuation(Chars[Index])) { continue; }
				Note(Chars[Index - 1], Chars[Index]);
				if (Index + 1 < Len) { Note(Chars[Index], Chars[Index + 1]); }
			}
		}

		void Note(TCHAR Current, TCHAR Next)
		{
			bCommaRun = bCommaRun || (Current == TEXT(',') && Next == TEXT(','));
			bCommaClose = bCommaClose || (Current == TEXT(',') && Next == TEXT(')'));
			bSpaceRun = bSpaceRun || (Current == TEXT(' ') && Next == TEXT(' '));
			bOpenSpace = bOpenSpace || (Current == TEXT('(') && Next == TEXT(' '));
		}

		bool Any() const { return bCommaRun || bSpaceRun || bCommaClose || bOpenSpace; }
	};

	/**
	 * Characters dropped from Chars in place while Drop(Previous, Current, Next) says so, comparing the text as the
	 * pass found it; returns the new length.
	 */
	template <typename FDropTest>
	int32 DropCharacters(TCHAR* Chars, int32 Len, FDropTest Drop)
	{
		int32 Written = 0;
		TCHAR Previous = 0;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR Current = Chars[Index];
			const TCHAR Next = Index + 1 < Len ? Chars[Index + 1] : TCHAR(0);
			if (!Drop(Previous, Current, Next)) { Chars[Written++] = Current; }
			Previous = Current;
		}
		return Written;
	}

	/**
	 * The pin line Out holds from Start, its loose punctuation tightened: runs of commas and of spaces become one,
	 * then a comma before ")" and a space after "(" go. A pass whose pattern the line does not hold would change
	 * nothing (none makes another's), so only the needed ones run. The editor writes "LinkedTo=(Node Pin,)": most
	 * linked pins need the comma pass.
	 */
	void CompactPinLine(FString& Out, int32 Start)
	{
		const int32 Len = Out.Len() - Start;
		const FLoosePunctuation Loose(*Out + Start, Len);
		if (!Loose.Any()) { return; }
		TArray<TCHAR> Line;
		Line.Append(*Out + Start, Len);
		int32 Kept = Len;
		if (Loose.bCommaRun) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(',') && Previous == TEXT(','); }); }
		if (Loose.bSpaceRun) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(' ') && Previous == TEXT(' '); }); }
		if (Loose.bCommaClose) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR, TCHAR Current, TCHAR Next) { return Current == TEXT(',') && Next == TEXT(')'); }); }
		if (Loose.bOpenSpace) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(' ') && Previous == TEXT('('); }); }
		Out.RemoveAt(Start, Len);
		Out.AppendChars(Line.GetData(), Kept);
	}

	/**
	 * The pin line, compacted, appended to Out with its line feed, or nothing when the whole pin goes. The record is
	 * split into fields once: a field is dropped whole (tool tip, friendly name, a restated default), never cut by a
	 * text search inside a value.
	 */
	void AppendStrippedPinLine(FTextView Line, FPinRecord& Record, FString& Out)
	{
		int32 ExportPath = INDEX_NONE;
		EPinSplit Split = SplitPinRecord(Line, /*bFindExportPath=*/true, Record, ExportPath);
		if (Split == EPinSplit::ExportPathFound)
		{
			Line = TrimEnd(Line.Left(ExportPath));
			Split = SplitPinRecord(Line, /*bFindExportPath=*/false, Record, ExportPath);
		}
		const int32 LineStart = Out.Len();
		if (Split == EPinSplit::Unclosed)
		{
			static const FCaseIgnoringSearch HiddenSearch(TEXT("bHidden=True"));
			if (HiddenSearch.IsIn(Line)) { return; }
			Out.AppendChars(Line.Text, Line.Len);
			CompactPinLine(Out, LineStart);
			Out += TEXT('\n');
			return;
		}
		if (Record.bHidden) { return; }
		const bool bDefaultIsAutogenerated = EqualsIgnoringCase(Record.DefaultValue, Record.AutogeneratedValue);
		if (Record.bAdvanced && !Record.bLinked && bDefaultIsAutogenerated) { return; }
		const bool bDropAutogenerated = Record.DefaultValue.Len > 0 && bDefaultIsAutogenerated;
		Out.AppendChars(Line.Text, Record.Open + 1);
		bool bFirst = true;
		for (const FPinField& Field : Record.Kept)
		{
			if (bDropAutogenerated && Field.bAutogenerated) { continue; }
			if (!bFirst) { Out += TEXT(','); }
			Out.AppendChars(Field.View.Text, Field.View.Len);
			bFirst = false;
		}
		Out.AppendChars(Line.Text + Record.Close, Line.Len - Record.Close);
		CompactPinLine(Out, LineStart);
		Out += TEXT('\n');
	}

	/**
	 * Index of the first Unit (below 256) in Text[From, To), or To. Lines are found by memchr over the bytes, many
	 * times faster than a loop over the characters: a byte hit counts only where the whole character matches.
	 */
	int32 FindCharacter(const TCHAR* Text, int32 From, int32 To, TCHAR Unit)
	{
		const char* const Bytes = reinterpret_cast<const char*>(Text);
		const size_t End = size_t(To) * sizeof(TCHAR);
		for (size_t At = size_t(From) * sizeof(TCHAR); At < End;)
		{
			const char* const Hit = static_cast<const char*>(std::memchr(Bytes + At, int(Unit), End - At));
			if (!Hit) { break; }
			const size_t Index = size_t(Hit - Bytes) / sizeof(TCHAR);
			if (Text[Index] == Unit) { return int32(Index); }
			At = size_t(Hit - Bytes) + 1;
		}
		return To;
	}

	/** A paging field as an integer clamped into [-1, int32 max] (1e12 is a very large offset, not "no paging"); absent: -1. */
	int32 ReadPagingNumber(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		double Value = 0.0;
		if (!Body->TryGetNumberField(Field, Value) || FMath::IsNaN(Value)) { return -1; }
		return (int32)FMath::Clamp(FMath::FloorToDouble(Value), -1.0, (double)MAX_int32);
	}

	FString ExportNodes(const TArray<UEdGraphNode*>& Nodes)
	{
		TSet<UObject*> Objects;
		for (UEdGraphNode* Node : Nodes) { Objects.Add(Node); }
		FString Text;
		if (Objects.Num() > 0) { FEdGraphUtilities::ExportNodesToText(Objects, Text); }
		return Text;
	}

	/** A token starts at an identifier boundary: GRID_SIZE or VALID_FLAG hold no placeholder. */
	const TCHAR* const PlaceholderPattern = TEXT("(?<![A-Za-z0-9_])(LINK_|GUID_|NODEREF_|ID_)[A-Za-z0-9_]+");

	FString GuidText(const FGuid& Guid)
	{
		return Guid.ToString(EGuidFormats::Digits).ToUpper();
	}

	/** A GUID in any form the engine parses, that is not all zero. */
	bool ParseNonZeroGuid(const FString& Text, FGuid& OutGuid)
	{
		return FGuid::Parse(Text.TrimStartAndEnd(), OutGuid) && OutGuid.IsValid();
	}

	FString FirstCharacters(const FString& Text, int32 Count)
	{
		return Text.Left(Count);
	}

	/** The text after Key up to the next "," or ")" (or the end), trimmed; empty when Key is absent. */
	FString ValueAfter(const FString& Text, const TCHAR* Key)
	{
		const int32 At = Text.Find(Key, ESearchCase::IgnoreCase);
		if (At == INDEX_NONE) { return FString(); }
		const int32 Start = At + FCString::Strlen(Key);
		int32 End = Start;
		while (End < Text.Len() && Text[End] != TEXT(',') && Text[End] != TEXT(')')) { ++End; }
		return Text.Mid(Start, End - Start).TrimStartAndEnd();
	}

	/** The text between "LinkedTo=(" and the next ")", split at commas; false when there is no such list. */
	bool ReadLinkedToPieces(const FString& Line, TArray<FString>& OutPieces)
	{
		const int32 Open = Line.Find(TEXT("LinkedTo=("), ESearchCase::IgnoreCase);
		if (Open == INDEX_NONE) { return false; }
		const int32 Start = Open + 10;
		const int32 Close = Line.Find(TEXT(")"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start);
		if (Close == INDEX_NONE) { return false; }
		Line.Mid(Start, Close - Start).ParseIntoArray(OutPieces, TEXT(","), /*bCullEmpty=*/true);
		return true;
	}

	/** The walk of one pin record's parentheses outside quoted strings: balanced and opened at least once. */
	bool HasBalancedParentheses(const FString& Record)
	{
		int32 Depth = 0;
		bool bOpened = false;
		bool bInString = false;
		for (int32 Index = 0; Index < Record.Len(); ++Index)
		{
			const TCHAR Character = Record[Index];
			if (Character == TEXT('"') && (Index == 0 || Record[Index - 1] != TEXT('\\'))) { bInString = !bInString; }
			else if (!bInString && Character == TEXT('(')) { ++Depth; bOpened = true; }
			else if (!bInString && Character == TEXT(')')) { --Depth; }
		}
		return bOpened && Depth == 0;
	}

	FString PinNameOfRecord(const FString& Record)
	{
		const int32 Quoted = Record.Find(TEXT("PinName=\""), ESearchCase::IgnoreCase);
		if (Quoted != INDEX_NONE)
		{
			const int32 Start = Quoted + 9;
			const int32 Close = Record.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start);
			return Close == INDEX_NONE ? FString() : Record.Mid(Start, Close - Start);
		}
		return ValueAfter(Record, TEXT("PinName="));
	}

	// ------------------------------------------------------------------------------------------------------
	// Macro references

	struct FMacroEntry
	{
		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
	};

	struct FReplacement
	{
		int32 Start = 0;
		int32 Length = 0;
		FString Text;
	};

	TMap<FString, FMacroEntry> BuildMacroTable()
	{
		static const TCHAR* const Libraries[] = {
			TEXT("/Engine/EditorBlueprintResources/StandardMacros.StandardMacros"),
			TEXT("/Engine/EditorBlueprintResources/ActorMacros.ActorMacros"),
			TEXT("/Engine/EditorBlueprintResources/ActorComponentMacros.ActorComponentMacros"),
		};
		TMap<FString, FMacroEntry> Table;
		for (const TCHAR* Path : Libraries)
		{
			UBlueprint* Library = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, Path));
			if (!Library) { continue; }
			for (UEdGraph* Graph : Library->MacroGraphs)
			{
				if (Graph) { Table.Add(Graph->GetName().ToLower(), FMacroEntry{ Library, Graph }); }
			}
		}
		return Table;
	}

	/** Index of the parenthesis that closes the one at Open (quoted text skipped), or INDEX_NONE. */
	int32 FindMatchingParenthesis(const FString& Text, int32 Open)
	{
		int32 Depth = 0;
		bool bInString = false;
		for (int32 Index = Open; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character == TEXT('"') && (Index == 0 || Text[Index - 1] != TEXT('\\'))) { bInString = !bInString; }
			else if (!bInString && Character == TEXT('(')) { ++Depth; }
			else if (!bInString && Character == TEXT(')') && --Depth == 0) { return Index; }
		}
		return INDEX_NONE;
	}

	bool IsCompleteMacroReference(const FString& Body)
	{
		FGuid Guid;
		const bool bGuidValid = Body.Contains(TEXT("GraphGuid=")) && ParseNonZeroGuid(ValueAfter(Body, TEXT("GraphGuid=")), Guid);
		return Body.Contains(TEXT("GraphBlueprint=")) && !Body.Contains(TEXT("GraphBlueprint=None"))
			&& !Body.Contains(TEXT("GraphBlueprint=\"\"")) && bGuidValid;
	}

	/** The bare macro name of a "MacroGraph=" value in any of the forms a writer uses, or empty. */
	FString MacroNameOfReference(const FString& Body)
	{
		const int32 At = Body.Find(TEXT("MacroGraph="), ESearchCase::IgnoreCase);
		if (At == INDEX_NONE) { return FString(); }
		const int32 Start = At + 11;
		FString Value;
		if (Start < Body.Len() && Body[Start] == TEXT('"'))
		{
			const int32 Close = Body.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start + 1);
			if (Close == INDEX_NONE) { return FString(); }
			Value = Body.Mid(Start + 1, Close - Start - 1);
		}
		else
		{
			const int32 Comma = Body.Find(TEXT(","), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start);
			Value = Comma == INDEX_NONE ? Body.Mid(Start) : Body.Mid(Start, Comma - Start);
		}
		Value.TrimStartAndEndInline();
		if (Value.EndsWith(TEXT("'"))) { Value.LeftChopInline(1); }
		int32 Index = INDEX_NONE;
		if (Value.FindLastChar(TEXT('\''), Index)) { Value.RightChopInline(Index + 1); }
		if (Value.FindLastChar(TEXT(':'), Index)) { Value.RightChopInline(Index + 1); }
		else if (Value.FindLastChar(TEXT('.'), Index)) { Value.RightChopInline(Index + 1); }
		return Value.TrimStartAndEnd();
	}

	FString CompletedMacroReference(const FMacroEntry& Entry)
	{
		return FString::Printf(TEXT("MacroGraphReference=(MacroGraph=\"%s'%s'\",GraphBlueprint=\"%s'%s'\",GraphGuid=%s)"),
			*Entry.Graph->GetClass()->GetPathName(), *Entry.Graph->GetPathName(),
			*Entry.Blueprint->GetClass()->GetPathName(), *Entry.Blueprint->GetPathName(), *GuidText(Entry.Graph->GraphGuid));
	}
}

namespace
{
	/** The lines of Text[Begin, End) stripped, appended to Out. */
	void StripLines(const TCHAR* Text, int32 Begin, int32 End, FString& Out)
	{
		// One pass: lines and fields are views into the text; only what is kept is copied, once.
		FPinRecord Record;
		int32 NextFeed = -1;
		int32 NextReturn = -1;
		for (int32 LineStart = Begin; LineStart < End;)
		{
			if (NextFeed < LineStart) { NextFeed = FindCharacter(Text, LineStart, End, TEXT('\n')); }
			if (NextReturn < LineStart) { NextReturn = FindCharacter(Text, LineStart, End, TEXT('\r')); }
			const int32 LineEnd = FMath::Min(NextFeed, NextReturn);
			int32 First = LineStart;
			int32 Last = LineEnd;
			LineStart = LineEnd + 1;
			while (First < Last && IsBlankCharacter(Text[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Text[Last - 1])) { --Last; }
			if (First == Last) { continue; }
			FTextView Line { Text + First, Last - First };
			// The export path never starts within "CustomProperties Pin": a pin line stays one when cut.
			if (StartsWithIgnoringCase(Line, TEXT("CustomProperties Pin")))
			{
				AppendStrippedPinLine(Line, Record, Out);
				continue;
			}
			const int32 ExportPath = ExportPathSearch().Find(Line, 0, Line.Len);
			if (ExportPath != INDEX_NONE) { Line = TrimEnd(Line.Left(ExportPath)); }

			if (StartsWithIgnoringCase(Line, TEXT("bCommentBubblePinned=")) || StartsWithIgnoringCase(Line, TEXT("bCommentBubbleVisible="))) { continue; }
			static const FCaseIgnoringSearch DisabledCommentSearch(DisabledNodeComment);
			if (StartsWithIgnoringCase(Line, TEXT("NodeComment=")) && DisabledCommentSearch.IsIn(Line)) { continue; }
			if (StartsWithIgnoringCase(Line, TEXT("AdvancedPinDisplay="))) { continue; }
			Out += TEXT("   ");
			Out.AppendChars(Line.Text, Line.Len);
			Out += TEXT('\n');
		}
	}

	/**
	 * A large text in chunks of whole lines, each stripped by whichever thread takes it first: this one and a few
	 * workers. Lines do not depend on each other, so the chunks joined in order are the text stripped in one go.
	 * This thread takes chunks too and waits only for chunks a worker has begun, never for a worker to start.
	 */
	FString StripLinesInChunks(const FString& T3D, int32 ChunkLength)
	{
		struct FShared
		{
			TArray<int32> Bounds; // chunk I is [Bounds[I], Bounds[I + 1])
			TArray<FString> Chunks;
			std::atomic<int32> NextChunk { 0 };
			std::atomic<int32> DoneChunks { 0 };
			const TCHAR* Text = nullptr;

			void TakeChunks()
			{
				for (int32 Chunk = NextChunk++; Chunk < Chunks.Num(); Chunk = NextChunk++)
				{
					Chunks[Chunk].Reserve((Bounds[Chunk + 1] - Bounds[Chunk]) / 3);
					StripLines(Text, Bounds[Chunk], Bounds[Chunk + 1], Chunks[Chunk]);
					++DoneChunks;
				}
			}
		};
		const TSharedRef<FShared> Shared = MakeShared<FShared>();
		Shared->Text = *T3D;
		Shared->Bounds.Add(0);
		for (int32 At = ChunkLength; At < T3D.Len(); At = Shared->Bounds.Last() + ChunkLength)
		{
			const int32 AfterFeed = FindCharacter(*T3D, At, T3D.Len(), TEXT('\n')) + 1;
			if (AfterFeed >= T3D.Len()) { break; }
			Shared->Bounds.Add(AfterFeed);
		}
		Shared->Bounds.Add(T3D.Len());
		Shared->Chunks.SetNum(Shared->Bounds.Num() - 1);
		for (int32 Worker = 0; Worker < FMath::Min(Shared->Chunks.Num() - 1, 3); ++Worker)
		{
			// A worker that starts after the last chunk was taken finds nothing to do.
			Async(EAsyncExecution::ThreadPool, [Shared] { Shared->TakeChunks(); });
		}
		Shared->TakeChunks();
		while (Shared->DoneChunks.load() < Shared->Chunks.Num()) { FPlatformProcess::YieldThread(); }

		int32 Length = 0;
		for (const FString& Chunk : Shared->Chunks) { Length += Chunk.Len(); }
		FString Out;
		Out.Reserve(Length);
		for (const FString& Chunk : Shared->Chunks) { Out += Chunk; }
		return Out;
	}
}

FString FOrvaneAIModule::StripT3D(const FString& T3D)
{
	// A graph of thousands of nodes exports megabytes of text: it is stripped on a few threads.
	constexpr int32 ChunkLength = 256 * 1024;
	if (T3D.Len() >= 2 * ChunkLength) { return StripLinesInChunks(T3D, ChunkLength); }
	FString Out;
	Out.Reserve(T3D.Len() / 3);
	StripLines(*T3D, 0, T3D.Len(), Out);
	return Out;
}

FString FOrvaneAIModule::ResolvePlaceholders(const FString& Text)
{
	const FRegexPattern Pattern(PlaceholderPattern);
	FRegexMatcher Matcher(Pattern, Text);
	TArray<TPair<int32, int32>> Matches;
	TMap<FString, FString> TokenGuids; // keyed by the lower-cased token: tokens that differ in case share a GUID
	while (Matcher.FindNext())
	{
		const int32 Begin = Matcher.GetMatchBeginning();
		const int32 End = Matcher.GetMatchEnding();
		Matches.Emplace(Begin, End);
		const FString Key = Text.Mid(Begin, End - Begin).ToLower();
		if (!TokenGuids.Contains(Key)) { TokenGuids.Add(Key, GuidText(FGuid::NewGuid())); }
	}
	if (Matches.Num() == 0) { return Text; }

	FString Result;
	Result.Reserve(Text.Len());
	int32 Copied = 0;
	for (const TPair<int32, int32>& Match : Matches)
	{
		Result += Text.Mid(Copied, Match.Key - Copied);
		Result += TokenGuids[Text.Mid(Match.Key, Match.Value - Match.Key).ToLower()];
		Copied = Match.Value;
	}
	Result += Text.Mid(Copied);
	return Result;
}

int32 FOrvaneAIModule::CompleteMacroReferences(FString& Text)
{
	const FString Marker = TEXT("MacroGraphReference=(");
	if (!Text.Contains(TEXT("K2Node_MacroInstance")) || !Text.Contains(Marker)) { return 0; }
	const TMap<FString, FMacroEntry> Macros = BuildMacroTable();
	if (Macros.Num() == 0) { return 0; }

	TArray<FReplacement> Replacements;
	int32 SearchFrom = 0;
	while (true)
	{
		const int32 Start = Text.Find(Marker, ESearchCase::IgnoreCase, ESearchDir::FromStart, SearchFrom);
		if (Start == INDEX_NONE) { break; }
		const int32 Open = Start + Marker.Len() - 1;
		const int32 Close = FindMatchingParenthesis(Text, Open);
		if (Close == INDEX_NONE) { break; }
		SearchFrom = Close + 1;

		const FString Body = Text.Mid(Open + 1, Close - Open - 1);
		if (IsCompleteMacroReference(Body)) { continue; }
		const FString Name = MacroNameOfReference(Body);
		if (Name.IsEmpty()) { continue; }
		const FMacroEntry* Entry = Macros.Find(Name.ToLower());
		if (!Entry) { continue; }
		Replacements.Add(FReplacement{ Start, Close - Start + 1, CompletedMacroReference(*Entry) });
	}
	for (int32 Index = Replacements.Num() - 1; Index >= 0; --Index)
	{
		const FReplacement& Replacement = Replacements[Index];
		Text = Text.Left(Replacement.Start) + Replacement.Text + Text.Mid(Replacement.Start + Replacement.Length);
	}
	if (Replacements.Num() > 0)
	{
		UE_LOG(LogOrvaneAI, Log, TEXT("CompleteMacroReferences: completed %d macro reference(s)"), Replacements.Num());
	}
	return Replacements.Num();
}

bool FOrvaneAIModule::ValidateT3DForImport(const FString& Text, UEdGraph* Graph, FString& OutError)
{
	if (!OrvaneAIRequestLimits::CheckT3DNames(Text, OutError)) { return false; }
	{
		const FRegexPattern Pattern(PlaceholderPattern);
		FRegexMatcher Matcher(Pattern, Text);
		if (Matcher.FindNext())
		{
			OutError = FString::Printf(TEXT("T3D contains an unresolved placeholder '%s'. Every LINK_/GUID_/NODEREF_/ID_ token must be defined in this write call; a forward reference to an existing node must use edit_blueprint instead."),
				*Text.Mid(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding() - Matcher.GetMatchBeginning()));
			return false;
		}
	}

	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
	TSet<FString> DefinedPinIds;
	TArray<FString> ReferencedPinIds;
	int32 Depth = 0;
	bool bInMacroInstance = false;
	for (const FString& RawLine : Lines)
	{
		const FString Record = RawLine.TrimStartAndEnd();
		if (Record.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
			if (Depth++ == 0) { bInMacroInstance = Record.Contains(TEXT("K2Node_MacroInstance"), ESearchCase::IgnoreCase); }
			continue;
		}
		if (Record.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase)) { Depth = FMath::Max(0, Depth - 1); continue; }
		if (!Record.StartsWith(TEXT("CustomProperties Pin"), ESearchCase::IgnoreCase)) { continue; }
		const FString Excerpt = FirstCharacters(Record, 160);
		if (!HasBalancedParentheses(Record))
		{
			OutError = FString::Printf(TEXT("Unbalanced parentheses in pin record: %s"), *Excerpt);
			return false;
		}
		const FString PinIdText = ValueAfter(Record, TEXT("PinId="));
		FGuid PinId;
		if (PinIdText.IsEmpty() || !ParseNonZeroGuid(PinIdText, PinId))
		{
			OutError = FString::Printf(TEXT("Pin record has a missing or invalid PinId ('%s'): %s"), *PinIdText, *Excerpt);
			return false;
		}
		DefinedPinIds.Add(GuidText(PinId));
		// A macro's tunnel may have an unnamed pin: the engine writes that record without any PinName field.
		const bool bUnnamedMacroPin = bInMacroInstance && Record.Find(TEXT("PinName="), ESearchCase::IgnoreCase) == INDEX_NONE;
		if (PinNameOfRecord(Record).IsEmpty() && !bUnnamedMacroPin)
		{
			OutError = FString::Printf(TEXT("Pin record is missing a non-empty PinName=\"...\": %s"), *Excerpt);
			return false;
		}
		TArray<FString> Pieces;
		if (!ReadLinkedToPieces(Record, Pieces)) { continue; }
		for (const FString& RawPiece : Pieces)
		{
			const FString Piece = RawPiece.TrimStartAndEnd();
			int32 Space = INDEX_NONE;
			if (!Piece.FindChar(TEXT(' '), Space)) { continue; }
			FGuid Linked;
			if (ParseNonZeroGuid(Piece.Mid(Space + 1), Linked)) { ReferencedPinIds.Add(GuidText(Linked)); }
		}
	}
	if (ReferencedPinIds.Num() == 0) { return true; }

	TSet<FString> GraphPinIds;
	if (Graph)
	{
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			for (const UEdGraphPin* Pin : Node->Pins) { if (Pin) { GraphPinIds.Add(GuidText(Pin->PinId)); } }
		}
	}
	for (const FString& Referenced : ReferencedPinIds)
	{
		if (DefinedPinIds.Contains(Referenced) || GraphPinIds.Contains(Referenced)) { continue; }
		OutError = FString::Printf(TEXT("LinkedTo references PinId '%s' which is not defined in this write call and does not exist in the graph. Only link between NEW nodes here; use edit_blueprint to wire to existing nodes."), *Referenced);
		return false;
	}
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// Link repair after an import

namespace
{
	FString PinLabel(const UEdGraphPin* Pin)
	{
		const UEdGraphNode* Owner = Pin->GetOwningNodeUnchecked();
		return FString::Printf(TEXT("%s.%s"), Owner ? *Owner->GetName() : TEXT("?"), *Pin->PinName.ToString());
	}

	/**
	 * Links a new pin to a pin of a node that was already in the graph by the schema's rules, as a user's drag would:
	 * a single-link pin loses its old link. A leftover one-sided entry goes first, so the schema sees the real links.
	 */
	void ConnectToExistingPin(const UEdGraphSchema* Schema, UEdGraphPin* NewPin, UEdGraphPin* Existing, TArray<FString>* OutRefused)
	{
		if (NewPin->LinkedTo.Contains(Existing) && Existing->LinkedTo.Contains(NewPin)) { return; }
		if (NewPin->LinkedTo.Contains(Existing)) { NewPin->Modify(); NewPin->LinkedTo.Remove(Existing); }
		if (Existing->LinkedTo.Contains(NewPin)) { Existing->Modify(); Existing->LinkedTo.Remove(NewPin); }
		const FPinConnectionResponse Response = Schema ? Schema->CanCreateConnection(NewPin, Existing)
			: FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("the graph has no schema"));
		if (Response.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(NewPin, Existing)) { return; }
		if (OutRefused)
		{
			const FString Reason = Response.Message.ToString();
			OutRefused->AddUnique(FString::Printf(TEXT("WARNING: Link %s -> %s was refused by the graph's schema%s and not made."),
				*PinLabel(NewPin), *PinLabel(Existing), Reason.IsEmpty() ? TEXT("") : *FString::Printf(TEXT(" (%s)"), *Reason)));
		}
	}
}

void FOrvaneAIModule::SanitizeImportedNodes(const TSet<UEdGraphNode*>& Nodes, TArray<FString>* OutRefused)
{
	UEdGraph* Graph = nullptr;
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node && (Graph = Node->GetGraph())) { break; }
	}
	const UEdGraphSchema* Schema = Graph ? Graph->GetSchema() : nullptr;
	TMap<FGuid, UEdGraphPin*> PinIndex;
	if (Graph)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			for (UEdGraphPin* Pin : Node->Pins) { if (Pin && Pin->PinId.IsValid()) { PinIndex.Add(Pin->PinId, Pin); } }
		}
	}

	// Entries that lead nowhere in this graph: a null entry, or a pin whose PinId the graph does not have.
	for (UEdGraphNode* Node : Nodes)
	{
		if (!Node) { continue; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			for (int32 Index = Pin->LinkedTo.Num() - 1; Index >= 0; --Index)
			{
				const UEdGraphPin* Target = Pin->LinkedTo[Index];
				if (!Target || !PinIndex.Contains(Target->PinId)) { Pin->LinkedTo.RemoveAt(Index); }
			}
		}
	}

	// One-sided links into nodes that were already there: complete them where the schema allows, else drop them.
	for (UEdGraphNode* Node : Nodes)
	{
		if (!Node) { continue; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			for (int32 Index = Pin->LinkedTo.Num() - 1; Index >= 0; --Index)
			{
				if (Index >= Pin->LinkedTo.Num()) { continue; } // an earlier connection broke links of this pin
				UEdGraphPin* Target = Pin->LinkedTo[Index];
				UEdGraphNode* TargetNode = Target->GetOwningNodeUnchecked();
				if (!TargetNode || Nodes.Contains(TargetNode) || Target->LinkedTo.Contains(Pin)) { continue; }
				ConnectToExistingPin(Schema, Pin, Target, OutRefused);
			}
		}
	}
}

void FOrvaneAIModule::WireExistingNodeConnections(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const FString& Text, TArray<FString>* OutRefused)
{
	if (!Graph) { return; }
	const UEdGraphSchema* Schema = Graph->GetSchema();
	TMap<FString, UEdGraphNode*> NodesByName; // lower-cased names
	TMap<FString, UEdGraphPin*> PinsById;     // upper-case GUID text
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		NodesByName.Add(Node->GetName().ToLower(), Node);
		for (UEdGraphPin* Pin : Node->Pins) { if (Pin) { PinsById.Add(Pin->PinId.ToString(EGuidFormats::Digits).ToUpper(), Pin); } }
	}

	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
	FString CurrentName;
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStartAndEnd();
		if (Line.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
			const int32 NameAt = Line.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			const int32 Close = NameAt == INDEX_NONE ? INDEX_NONE : Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close != INDEX_NONE) { CurrentName = Line.Mid(NameAt + 6, Close - NameAt - 6); }
			continue;
		}
		if (Line.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase))
		{
			CurrentName.Reset();
			continue;
		}
		if (!Line.StartsWith(TEXT("CustomProperties Pin"), ESearchCase::IgnoreCase) || !Line.Contains(TEXT("LinkedTo="))) { continue; }

		UEdGraphNode** Owner = NodesByName.Find(CurrentName.ToLower());
		if (!Owner || !Nodes.Contains(*Owner)) { continue; }
		const int32 PinIdAt = Line.Find(TEXT("PinId="), ESearchCase::IgnoreCase);
		const int32 PinIdEnd = PinIdAt == INDEX_NONE ? INDEX_NONE : Line.Find(TEXT(","), ESearchCase::CaseSensitive, ESearchDir::FromStart, PinIdAt);
		if (PinIdEnd == INDEX_NONE) { continue; }
		UEdGraphPin** NewPin = PinsById.Find(Line.Mid(PinIdAt + 6, PinIdEnd - PinIdAt - 6).ToUpper());
		if (!NewPin) { continue; }
		UEdGraphPin* Pin = *NewPin;

		TArray<FString> Pieces;
		if (!ReadLinkedToPieces(Line, Pieces)) { continue; }
		for (const FString& RawPiece : Pieces)
		{
			const FString Piece = RawPiece.TrimStartAndEnd();
			int32 Space = INDEX_NONE;
			if (Piece.IsEmpty() || !Piece.FindChar(TEXT(' '), Space)) { continue; }
			const FString NodeName = Piece.Left(Space);
			UEdGraphNode** Named = NodesByName.Find(NodeName.ToLower());
			if (!Named || Nodes.Contains(*Named)) { continue; }
			UEdGraphPin** Found = PinsById.Find(Piece.Mid(Space + 1).ToUpper());
			if (!Found) { continue; }
			ConnectToExistingPin(Schema, Pin, *Found, OutRefused);
			UEdGraphPin* Target = *Found;
			UE_LOG(LogOrvaneAI, Log, TEXT("Wired %s.%s <-> %s.%s"), *CurrentName, *Pin->PinName.ToString(), *NodeName, *Target->PinName.ToString());
		}
	}
}

// ----------------------------------------------------------------------------------------------------------
// T3D export

bool FOrvaneAIModule::HandleExportT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	bool bStrip = true;
	Body->TryGetBoolField(TEXT("strip"), bStrip);
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = FindGraphOrAnswer(Blueprint, GraphText, OnComplete);
	if (!Graph) { return true; }

	TSet<FString> WantedNames; // lower-cased
	const TArray<TSharedPtr<FJsonValue>>* NodeValues = nullptr;
	if (Body->TryGetArrayField(TEXT("nodes"), NodeValues))
	{
		for (const TSharedPtr<FJsonValue>& Value : *NodeValues)
		{
			FString Name;
			if (Value.IsValid() && Value->TryGetString(Name)) { WantedNames.Add(Name.ToLower()); }
		}
	}
	bool bIncludeLinked = false;
	Body->TryGetBoolField(TEXT("include_linked"), bIncludeLinked);

	TArray<UEdGraphNode*> Selected;
	TSet<UEdGraphNode*> SelectedSet; // membership for large graphs; Selected keeps the order
	const auto Select = [&Selected, &SelectedSet](UEdGraphNode* Node) {
		bool bAlreadySelected = false;
		SelectedSet.Add(Node, &bAlreadySelected);
		if (!bAlreadySelected) { Selected.Add(Node); }
	};
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		if (WantedNames.Num() == 0) { Select(Node); continue; }
		if (!WantedNames.Contains(Node->GetName().ToLower())) { continue; }
		Select(Node);
		if (!bIncludeLinked) { continue; }
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				if (Link && Link->GetOwningNodeUnchecked()) { Select(Link->GetOwningNodeUnchecked()); }
			}
		}
	}

	FString Text = ExportNodes(Selected);
	if (bStrip) { Text = StripT3D(Text); }

	const int32 Offset = ReadPagingNumber(Body, TEXT("offset"));
	const int32 Limit = ReadPagingNumber(Body, TEXT("limit"));
	const bool bPaged = Offset >= 0 || Limit >= 0;
	const int32 UsedOffset = FMath::Max(Offset, 0);
	const int32 UsedLimit = Limit > 0 ? Limit : 50;
	FTruncationResult Page;
	if (bPaged)
	{
		Page = FOrvaneAITruncation::PaginateT3DNodes(Text, UsedOffset, UsedLimit);
		Text = MoveTemp(Page.Text);
	}

	// A large graph's text is megabytes: the answer is written straight, not built as values first.
	SendSuccessWritten(OnComplete, [&](FOrvaneAIAnswerWriter& Writer) {
		Writer.WriteValue(TEXT("blueprint"), BlueprintText);
		Writer.WriteValue(TEXT("graph"), Graph->GetName());
		if (bPaged)
		{
			Writer.WriteValue(TEXT("total_nodes"), double(Page.TotalItems));
			Writer.WriteValue(TEXT("offset"), double(UsedOffset));
			Writer.WriteValue(TEXT("limit"), double(UsedLimit));
			Writer.WriteValue(TEXT("returned_nodes"), double(Page.IncludedItems));
		}
		Writer.WriteValue(TEXT("t3d"), Text);
		Writer.WriteValue(TEXT("node_count"), double(Graph->Nodes.Num()));
		Writer.WriteArrayStart(TEXT("nodes"));
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			Writer.WriteObjectStart();
			Writer.WriteValue(TEXT("name"), Node->GetName());
			Writer.WriteValue(TEXT("class"), Node->GetClass()->GetName());
			Writer.WriteValue(TEXT("title"), FullTitle(Node));
			Writer.WriteValue(TEXT("x"), double(Node->NodePosX));
			Writer.WriteValue(TEXT("y"), double(Node->NodePosY));
			Writer.WriteObjectEnd();
		}
		Writer.WriteArrayEnd();
	});
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// T3D import

namespace
{
	const TCHAR* const AnimNodeMenuNames = TEXT("\"Two Way Blend\", \"Play 'Asset'\"");

	/**
	 * Every top-level "Begin Object" counts as one requested node, named by its quoted Name=. Nested blocks (legacy
	 * pin sub-objects, a material node's expression) belong to their node.
	 */
	void CountRequestedNodes(const FString& Text, int32& OutCount, TArray<FString>& OutNames)
	{
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
		int32 Depth = 0;
		for (const FString& RawLine : Lines)
		{
			const FString Line = RawLine.TrimStartAndEnd();
			if (Line.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase)) { Depth = FMath::Max(0, Depth - 1); continue; }
			if (!Line.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase) || Depth++ > 0) { continue; }
			++OutCount;
			const int32 NameAt = Line.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			const int32 Close = NameAt == INDEX_NONE ? INDEX_NONE : Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close != INDEX_NONE) { OutNames.Add(Line.Mid(NameAt + 6, Close - NameAt - 6)); }
		}
	}

	/** Whether the node may live in the graph: pose nodes only in animation graphs, impure K2 nodes never there. */
	bool IsRefusedByGraphKind(const UEdGraphNode* Node, bool bAnimationGraph)
	{
		if (Cast<UEdGraphNode_Comment>(Node) || Cast<UK2Node_Knot>(Node)) { return false; }
		if (!bAnimationGraph) { return IsAnimationGraphNode(Node); }
		if (IsAnimationGraphNode(Node)) { return false; }
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin)) { return true; }
		}
		return false;
	}

	/** A top-level Begin Object line's object name and class text ("" when the line is no such line). */
	struct FBeginObjectLine
	{
		FString Name;
		FString ClassText;
	};

	TArray<FBeginObjectLine> BeginObjectLines(const FString& Text)
	{
		TArray<FBeginObjectLine> Result;
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
		for (const FString& Line : Lines)
		{
			const int32 At = Line.Find(TEXT("Begin Object"), ESearchCase::IgnoreCase);
			if (At == INDEX_NONE) { continue; }
			const FString Rest = Line.Mid(At);
			const int32 NameAt = Rest.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			if (NameAt == INDEX_NONE) { continue; }
			const int32 Close = Rest.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close == INDEX_NONE) { continue; }
			FBeginObjectLine Entry;
			Entry.Name = Rest.Mid(NameAt + 6, Close - NameAt - 6);
			const int32 ClassAt = Rest.Find(TEXT("Class="), ESearchCase::IgnoreCase);
			if (ClassAt != INDEX_NONE)
			{
				int32 End = ClassAt + 6;
				while (End < Rest.Len() && Rest[End] != TEXT(' ') && Rest[End] != TEXT('\t') && Rest[End] != TEXT('\r')) { ++End; }
				Entry.ClassText = Rest.Mid(ClassAt + 6, End - ClassAt - 6);
			}
			if (!Entry.Name.IsEmpty()) { Result.Add(MoveTemp(Entry)); }
		}
		return Result;
	}

	bool IsNamedIn(const TArray<FString>& Names, const FString& Name)
	{
		return Names.ContainsByPredicate([&Name](const FString& Missing) { return Missing.Equals(Name, ESearchCase::IgnoreCase); });
	}

	/** Why a requested node that the import did not produce was refused, from the classes its Begin Object lines name. */
	TArray<FString> ExplainMissingNodes(const FString& Text, const TArray<FString>& MissingNames, bool bAnimationGraph)
	{
		TArray<FString> Explanations;
		for (const FBeginObjectLine& Line : BeginObjectLines(Text))
		{
			if (!IsNamedIn(MissingNames, Line.Name) || Line.ClassText.IsEmpty()) { continue; }
			const UClass* Class = UClass::TryFindTypeSlow<UClass>(Line.ClassText);
			if (!Class) { continue; }
			const bool bAnimationClass = IsAnimationGraphNodeClass(Class);
			if (bAnimationGraph && !bAnimationClass)
			{
				Explanations.Add(FString::Printf(TEXT("%s (%s is a K2 node, not legal in an animation graph)"), *Line.Name, *Class->GetName()));
			}
			else if (!bAnimationGraph && bAnimationClass)
			{
				Explanations.Add(FString::Printf(TEXT("%s (%s is an animation node, not legal in a K2 graph)"), *Line.Name, *Class->GetName()));
			}
		}
		return Explanations;
	}

	/** The requested blocks whose class this editor does not have, "Name (class)": their text imports nothing. */
	FString UnknownNodeClasses(const FString& Text, const TArray<FString>& MissingNames)
	{
		TArray<FString> Unknown;
		for (const FBeginObjectLine& Line : BeginObjectLines(Text))
		{
			if (IsNamedIn(MissingNames, Line.Name) && !Line.ClassText.IsEmpty() && !UClass::TryFindTypeSlow<UClass>(Line.ClassText))
			{
				Unknown.Add(FString::Printf(TEXT("%s (%s)"), *Line.Name, *Line.ClassText));
			}
		}
		return FString::Join(Unknown, TEXT(", "));
	}

	FString MissingNodesWarning(const FString& Text, int32 Requested, const TArray<FString>& RequestedNames, const TSet<UEdGraphNode*>& Imported, bool bAnimationGraph)
	{
		const int32 Failed = Requested - Imported.Num();
		TSet<FString> ImportedNames; // lower-cased
		for (const UEdGraphNode* Node : Imported) { ImportedNames.Add(Node->GetName().ToLower()); }
		TArray<FString> Missing;
		for (const FString& Name : RequestedNames)
		{
			if (!ImportedNames.Contains(Name.ToLower())) { Missing.Add(Name); }
		}

		FString Warning = FString::Printf(TEXT("WARNING: %d of %d nodes failed to import (silently rejected by UE)"), Failed, Requested);
		if (Missing.Num() > 0) { Warning += TEXT(". Missing: ") + FString::Join(Missing, TEXT(", ")); }
		if (const FString Unknown = UnknownNodeClasses(Text, Missing); !Unknown.IsEmpty()) { Warning += TEXT(". Unknown node class: ") + Unknown; }
		const TArray<FString> Explanations = ExplainMissingNodes(Text, Missing, bAnimationGraph);
		if (Explanations.Num() == 0)
		{
			return Warning + TEXT(". Check FunctionReference paths. For math: use MemberParent=Class'/Script/Engine.KismetMathLibrary', MemberName=\"Multiply_DoubleDouble\"");
		}
		const FString Hint = bAnimationGraph
			? FString::Printf(TEXT("Use insert_node with anim node menu names (e.g. %s) for animation graphs."), AnimNodeMenuNames)
			: FString(TEXT("Animation nodes only belong in an Animation Blueprint's anim graph."));
		return Warning + FString::Printf(TEXT(". Schema rejection: %s. %s"), *FString::Join(Explanations, TEXT("; ")), *Hint);
	}

	TSharedRef<FJsonObject> ImportedNodeJson(const UEdGraphNode* Node)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Node->GetName());
		Entry->SetStringField(TEXT("class"), Node->GetClass()->GetName());
		Entry->SetStringField(TEXT("title"), FullTitle(Node));
		TArray<TSharedPtr<FJsonValue>> Pins;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			const TSharedRef<FJsonObject> PinEntry = MakeShared<FJsonObject>();
			PinEntry->SetStringField(TEXT("name"), Pin->PinName.ToString());
			PinEntry->SetStringField(TEXT("direction"), Pin->Direction == EGPD_Input ? TEXT("input") : TEXT("output"));
			PinEntry->SetStringField(TEXT("type"), Pin->PinType.PinCategory.ToString());
			if (!Pin->DefaultValue.IsEmpty()) { PinEntry->SetStringField(TEXT("default"), Pin->DefaultValue); }
			if (Pin->LinkedTo.Num() > 0)
			{
				TArray<FString> Links;
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					const UEdGraphNode* Owner = Link ? Link->GetOwningNodeUnchecked() : nullptr;
					if (Owner) { Links.Add(FString::Printf(TEXT("%s.%s"), *Owner->GetName(), *Link->PinName.ToString())); }
				}
				PinEntry->SetArrayField(TEXT("linked_to"), OrvaneAIUtils::StringValues(Links));
			}
			Pins.Add(MakeShared<FJsonValueObject>(PinEntry));
		}
		Entry->SetArrayField(TEXT("pins"), Pins);
		return Entry;
	}

	/** New nodes go beside the existing nodes they are wired to; clusters wired to none are reported back. */
	void PlaceImportedNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, TSet<UEdGraphNode*>& OutUnanchored)
	{
		FOrvaneAILayout::PlaceNewNodes(Graph, Nodes, &OutUnanchored, /*bForceClusterLayout=*/false);
	}

	void LayOutImportedNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
	{
		// The layout may move older nodes of the new nodes' connected parts too: the undo entry records them all.
		for (UEdGraphNode* Node : Graph->Nodes) { if (Node) { Node->Modify(); } }
		FOrvaneAILayout::FormatNodes(Graph, Nodes, /*bInsertReroutes=*/false, /*bGroupEvents=*/false);
	}
}

namespace
{
	/** What one import produced: the nodes that stayed and the descriptions of those the graph's kind refused. */
	struct FImportOutcome
	{
		TSet<UEdGraphNode*> Imported;
		TArray<FString> Rejected;
	};

	/** The import itself, inside the caller's transaction: the nodes, less those that do not belong in this kind of graph. */
	FImportOutcome ImportIntoGraph(UBlueprint* Blueprint, UEdGraph* Graph, const FString& Text, bool bAnimationGraph)
	{
		FImportOutcome Outcome;
		Graph->Modify(true);
		Blueprint->Modify(true);
		FEdGraphUtilities::ImportNodesFromText(Graph, Text, Outcome.Imported);

		TArray<UEdGraphNode*> Refused;
		for (UEdGraphNode* Node : Outcome.Imported)
		{
			if (Node && IsRefusedByGraphKind(Node, bAnimationGraph)) { Refused.Add(Node); }
		}
		for (UEdGraphNode* Node : Refused)
		{
			Outcome.Rejected.Add(FString::Printf(TEXT("%s (%s)"), *Node->GetName(), *Node->GetClass()->GetName()));
			Outcome.Imported.Remove(Node);
			FBlueprintEditorUtils::RemoveNode(Blueprint, Node, /*bDontRecompile=*/true);
		}
		return Outcome;
	}

	/** The answer when no node stayed: nothing imported at all, or everything refused by the graph's kind. */
	void AnswerNothingImported(const FHttpResultCallback& OnComplete, const FString& Text, const FImportOutcome& Outcome, int32 Requested, const TArray<FString>& RequestedNames, bool bAnimationGraph)
	{
		if (Outcome.Rejected.Num() == 0)
		{
			FString Message = FString::Printf(TEXT("ImportNodesFromText produced no nodes from %d Begin Object block(s). Check T3D format."), Requested);
			if (RequestedNames.Num() > 0) { Message += TEXT(" Requested nodes: ") + FString::Join(RequestedNames, TEXT(", ")); }
			if (const FString Unknown = UnknownNodeClasses(Text, RequestedNames); !Unknown.IsEmpty()) { Message += TEXT(". Unknown node class: ") + Unknown; }
			FOrvaneAIModule::SendError(OnComplete, TEXT("IMPORT_FAILED"), Message, {
				TEXT("Verify the FunctionReference path is correct. For math: MemberParent=Class'/Script/Engine.KismetMathLibrary'"),
				TEXT("Use read_blueprint(mode='t3d') on a similar existing node to see the correct format"),
				TEXT("UE5 uses DoubleDouble not FloatFloat: Multiply_DoubleDouble, Add_DoubleDouble"),
			});
			return;
		}
		const FString Suggestion = bAnimationGraph
			? FString::Printf(TEXT("This is an animation graph: impure (exec) nodes are not legal here \u2014 pure data nodes (variable getters, pure functions, struct breaks, knots) ARE. For pose nodes use insert_node with anim node menu names (e.g. %s)."), AnimNodeMenuNames)
			: FString(TEXT("Animation pose nodes only belong in an Animation Blueprint's anim graph, not in a K2 (event/function) graph."));
		FOrvaneAIModule::SendError(OnComplete, TEXT("SCHEMA_MISMATCH"),
			FString::Printf(TEXT("Node(s) rejected by the target graph's schema and not added: %s."), *FString::Join(Outcome.Rejected, TEXT(", "))), { Suggestion });
	}

	/** Refused nodes, requested nodes the engine did not make, and calls of functions that do not resolve. */
	TArray<FString> ImportWarnings(const FString& Text, const FImportOutcome& Outcome, int32 Requested, const TArray<FString>& RequestedNames, bool bAnimationGraph)
	{
		TArray<FString> Warnings;
		if (Outcome.Rejected.Num() > 0)
		{
			const TCHAR* Reason = bAnimationGraph
				? TEXT("In an animation graph, impure (exec) nodes are not legal \u2014 pure data nodes (getters, pure functions, struct breaks) are.")
				: TEXT("Animation pose nodes only belong in an anim graph.");
			Warnings.Add(FString::Printf(TEXT("WARNING: %d node(s) were rejected by the target graph's schema and NOT added: %s. %s"),
				Outcome.Rejected.Num(), *FString::Join(Outcome.Rejected, TEXT(", ")), Reason));
		}
		if (Requested - Outcome.Imported.Num() >= 1) { Warnings.Add(MissingNodesWarning(Text, Requested, RequestedNames, Outcome.Imported, bAnimationGraph)); }
		for (const UEdGraphNode* Node : Outcome.Imported)
		{
			const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node);
			if (Call && !Call->GetTargetFunction())
			{
				Warnings.Add(FString::Printf(TEXT("WARNING: Node '%s' has unresolved function '%s'. This will cause compilation errors."),
					*Node->GetName(), *Call->FunctionReference.GetMemberName().ToString()));
			}
		}
		return Warnings;
	}
}

bool FOrvaneAIModule::HandleInjectT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	const FString T3DText = OptionalString(Body, TEXT("t3d"));
	if (T3DText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'t3d' field is required and must be non-empty"));
		return true;
	}
	bool bAutoLayout = false;
	Body->TryGetBoolField(TEXT("auto_layout"), bAutoLayout);

	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphText);
	if (!Graph)
	{
		SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText));
		return true;
	}

	FString Prepared = ResolvePlaceholders(T3DText);
	CompleteMacroReferences(Prepared);
	FString ValidationError;
	if (!ValidateT3DForImport(Prepared, Graph, ValidationError))
	{
		SendError(OnComplete, TEXT("INVALID_T3D"), ValidationError, {
			TEXT("Every pin needs a valid PinId (use LINK_* placeholders) and a non-empty PinName."),
			TEXT("Only use LinkedTo between NEW nodes in this call; wire to existing nodes with edit_blueprint."),
			TEXT("Read a similar existing node with read_blueprint(mode='t3d') to copy the exact pin format."),
		});
		return true;
	}

	int32 Requested = 0;
	TArray<FString> RequestedNames;
	CountRequestedNodes(Prepared, Requested, RequestedNames);
	const bool bAnimationGraph = IsAnimationNodeGraph(Graph);
	FImportOutcome Outcome;
	TArray<FString> RefusedLinks;
	TSet<UEdGraphNode*> Unanchored;
	{
		// One undo entry holds all the write changes in the graph: the nodes, their links to older nodes (which the
		// schema may take from other pins), placement and layout. Compiling and saving are no graph changes.
		const FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "InjectT3D", "Orvane: Inject T3D Nodes"));
		Outcome = ImportIntoGraph(Blueprint, Graph, Prepared, bAnimationGraph);
		if (Outcome.Imported.Num() > 0)
		{
			SanitizeImportedNodes(Outcome.Imported, &RefusedLinks);
			WireExistingNodeConnections(Graph, Outcome.Imported, Prepared, &RefusedLinks);
			PlaceImportedNodes(Graph, Outcome.Imported, Unanchored);
			if (bAutoLayout) { LayOutImportedNodes(Graph, Outcome.Imported); }
		}
	}
	if (Outcome.Imported.Num() == 0)
	{
		AnswerNothingImported(OnComplete, Prepared, Outcome, Requested, RequestedNames, bAnimationGraph);
		return true;
	}
	TArray<FString> Warnings = ImportWarnings(Prepared, Outcome, Requested, RequestedNames, bAnimationGraph);
	Warnings.Append(RefusedLinks);
	RecordUnanchoredSpawns(BlueprintText, Unanchored);

	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log(/*bIsCompatibleWithEvents=*/true);
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);

	TArray<UEdGraphNode*> ImportedList;
	TArray<TSharedPtr<FJsonValue>> NodeEntries;
	for (UEdGraphNode* Node : Outcome.Imported)
	{
		ImportedList.Add(Node);
		NodeEntries.Add(MakeShared<FJsonValueObject>(ImportedNodeJson(Node)));
	}
	const int32 Missing = Requested - Outcome.Imported.Num();
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetNumberField(TEXT("nodes_requested"), Requested);
	Data->SetNumberField(TEXT("nodes_imported"), Outcome.Imported.Num());
	if (Missing >= 1) { Data->SetNumberField(TEXT("nodes_rejected"), Missing); }
	Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
	Data->SetArrayField(TEXT("compile_messages"), CompilerMessagesJson(Log, &ImportToolSeverity));
	if (Warnings.Num() > 0) { Data->SetArrayField(TEXT("import_warnings"), OrvaneAIUtils::StringValues(Warnings)); }
	Data->SetArrayField(TEXT("imported_nodes"), NodeEntries);
	Data->SetStringField(TEXT("readback_t3d"), StripT3D(ExportNodes(ImportedList)));
	SendSuccess(OnComplete, Data);
	return true;
}
