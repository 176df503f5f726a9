// K2 node base, user-defined pins, tunnels, collapsed graphs, macro instances and function terminators.
#include "K2Node.h"

#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_Composite.h"
#include "K2Node_EditablePinBase.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_Tunnel.h"
#include "StandIn/EdGraphPinText.h"
#include "StandIn/T3DDocument.h"
#include "UObject/GeneratedCppIncludes.h"

using namespace UE::StandIn;
using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_CLASS(UK2Node)

// -------------------------------------------------------------------------------------------------
// UK2Node

bool UK2Node::CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const
{
	return Schema && Schema->IsA(UEdGraphSchema_K2::StaticClass());
}

UBlueprint* UK2Node::GetBlueprint() const
{
	return GetTypedOuter<UBlueprint>();
}

UClass* UK2Node::GetBlueprintClassFromNode() const
{
	const UBlueprint* Blueprint = GetBlueprint();
	if (!Blueprint)
	{
		return nullptr;
	}
	if (UClass* Skeleton = Blueprint->SkeletonGeneratedClass.Get()) { return Skeleton; }
	if (UClass* Generated = Blueprint->GeneratedClass.Get()) { return Generated; }
	return Blueprint->ParentClass.Get();
}

void UK2Node::CreateExecPins()
{
	CreatePin(EGPD_Input, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Execute);
	CreatePin(EGPD_Output, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Then);
}

// -------------------------------------------------------------------------------------------------
// User-defined pins

namespace
{
	/** PinType=(...) with only the members that differ from an empty type, as the editor writes it. */
	FString PinTypeText(const FEdGraphPinType& Type)
	{
		FT3DValue Value = FT3DValue::MakeList();
		Value.AddMember(TEXT("PinCategory"), FT3DValue::MakeString(Type.PinCategory.IsNone() ? FString() : Type.PinCategory.ToString()));
		if (!Type.PinSubCategory.IsNone()) { Value.AddMember(TEXT("PinSubCategory"), FT3DValue::MakeString(Type.PinSubCategory.ToString())); }
		if (UObject* Object = Type.PinSubCategoryObject.Get()) { Value.AddMember(TEXT("PinSubCategoryObject"), FT3DValue::MakeBare(MakeT3DObjectText(Object))); }
		else if (!Type.StandInUnresolvedSubCategoryObject.IsEmpty()) { Value.AddMember(TEXT("PinSubCategoryObject"), FT3DValue::MakeBare(Type.StandInUnresolvedSubCategoryObject)); }
		if (Type.ContainerType == EPinContainerType::Array) { Value.AddMember(TEXT("ContainerType"), FT3DValue::MakeBare(TEXT("Array"))); }
		if (Type.ContainerType == EPinContainerType::Set) { Value.AddMember(TEXT("ContainerType"), FT3DValue::MakeBare(TEXT("Set"))); }
		if (Type.ContainerType == EPinContainerType::Map) { Value.AddMember(TEXT("ContainerType"), FT3DValue::MakeBare(TEXT("Map"))); }
		if (Type.bIsReference) { Value.AddMember(TEXT("bIsReference"), FT3DValue::MakeBare(TEXT("True"))); }
		if (Type.bIsConst) { Value.AddMember(TEXT("bIsConst"), FT3DValue::MakeBare(TEXT("True"))); }
		return Value.ToText();
	}

	/** The pin type of a `PinType=(...)` text, through a pin record so both forms read alike. */
	FEdGraphPinType ReadPinTypeText(const FString& Raw)
	{
		FT3DPinRecord Record;
		ParseT3DPinRecord(TEXT("(PinType=") + Raw + TEXT(")"), Record);
		FEdGraphPinType Type;
		ApplyT3DPinType(Type, Record.PinType);
		return Type;
	}
}

void UK2Node_EditablePinBase::AllocateDefaultPins()
{
	CreateFixedPins();
	for (const TSharedPtr<FUserPinInfo>& Info : UserDefinedPins)
	{
		if (Info.IsValid())
		{
			CreatePinFromUserDefinition(Info);
		}
	}
}

UEdGraphPin* UK2Node_EditablePinBase::CreateUserDefinedPin(const FName InPinName, const FEdGraphPinType& InPinType, EEdGraphPinDirection InDesiredDirection, bool bUseUniquePinName)
{
	FName Name = InPinName;
	if (bUseUniquePinName)
	{
		for (int32 Suffix = 0; FindPin(Name) || UserDefinedPinExists(Name); ++Suffix)
		{
			Name = FName(*FString::Printf(TEXT("%s_%d"), *InPinName.ToString(), Suffix));
		}
	}
	TSharedPtr<FUserPinInfo> Info = MakeShared<FUserPinInfo>();
	Info->PinName = Name;
	Info->PinType = InPinType;
	Info->DesiredPinDirection = InDesiredDirection;
	UserDefinedPins.Add(Info);
	return CreatePinFromUserDefinition(Info);
}

void UK2Node_EditablePinBase::RemoveUserDefinedPin(TSharedPtr<FUserPinInfo> PinToRemove)
{
	if (!PinToRemove.IsValid())
	{
		return;
	}
	if (UEdGraphPin* Pin = FindPin(PinToRemove->PinName))
	{
		Pin->BreakAllPinLinks(true);
		RemovePin(Pin);
	}
	UserDefinedPins.Remove(PinToRemove);
}

void UK2Node_EditablePinBase::RemoveUserDefinedPinByName(const FName PinName)
{
	for (const TSharedPtr<FUserPinInfo>& Info : TArray<TSharedPtr<FUserPinInfo>>(UserDefinedPins))
	{
		if (Info.IsValid() && Info->PinName == PinName)
		{
			RemoveUserDefinedPin(Info);
			return;
		}
	}
}

bool UK2Node_EditablePinBase::UserDefinedPinExists(const FName PinName) const
{
	for (const TSharedPtr<FUserPinInfo>& Info : UserDefinedPins)
	{
		if (Info.IsValid() && Info->PinName == PinName)
		{
			return true;
		}
	}
	return false;
}

UEdGraphPin* UK2Node_EditablePinBase::CreatePinFromUserDefinition(const TSharedPtr<FUserPinInfo> NewPinInfo)
{
	const EEdGraphPinDirection Direction = NewPinInfo->DesiredPinDirection == EGPD_MAX ? GetUserPinDirection() : NewPinInfo->DesiredPinDirection.GetValue();
	UEdGraphPin* Pin = CreatePin(Direction, NewPinInfo->PinType, NewPinInfo->PinName);
	Pin->DefaultValue = NewPinInfo->PinDefaultValue;
	Pin->AutogeneratedDefaultValue = NewPinInfo->PinDefaultValue;
	return Pin;
}

void UK2Node_EditablePinBase::StandInExportCustomBlock(FT3DBlock& Block) const
{
	Super::StandInExportCustomBlock(Block);
	for (const TSharedPtr<FUserPinInfo>& Info : UserDefinedPins)
	{
		if (!Info.IsValid())
		{
			continue;
		}
		FT3DValue Value = FT3DValue::MakeList();
		Value.AddMember(TEXT("PinName"), FT3DValue::MakeString(Info->PinName.ToString()));
		Value.AddMember(TEXT("PinType"), FT3DValue::MakeBare(PinTypeText(Info->PinType)));
		if (Info->DesiredPinDirection != EGPD_MAX)
		{
			Value.AddMember(TEXT("DesiredPinDirection"), FT3DValue::MakeBare(Info->DesiredPinDirection == EGPD_Output ? TEXT("EGPD_Output") : TEXT("EGPD_Input")));
		}
		if (!Info->PinDefaultValue.IsEmpty())
		{
			Value.AddMember(TEXT("PinDefaultValue"), FT3DValue::MakeString(Info->PinDefaultValue));
		}
		Block.AddCustomLine(TEXT("UserDefinedPin"), Value.ToText());
	}
}

void UK2Node_EditablePinBase::StandInImportCustomBlock(const FT3DBlock& Block)
{
	Super::StandInImportCustomBlock(Block);
	UserDefinedPins.Reset();
	for (const FT3DCustomLine& Line : Block.CustomLines)
	{
		if (!Line.Kind.Equals(TEXT("UserDefinedPin"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FT3DValue Value = ParseT3DValue(Line.Body);
		TSharedPtr<FUserPinInfo> Info = MakeShared<FUserPinInfo>();
		if (const FT3DValue* Name = Value.FindMember(TEXT("PinName"))) { Info->PinName = FName(*Name->AsString()); }
		if (const FT3DValue* Type = Value.FindMember(TEXT("PinType"))) { Info->PinType = ReadPinTypeText(Type->ToText()); }
		if (const FT3DValue* Direction = Value.FindMember(TEXT("DesiredPinDirection")))
		{
			Info->DesiredPinDirection = Direction->AsString().Contains(TEXT("Output")) ? EGPD_Output : EGPD_Input;
		}
		if (const FT3DValue* Default = Value.FindMember(TEXT("PinDefaultValue"))) { Info->PinDefaultValue = Default->AsString(); }
		if (!Info->PinName.IsNone())
		{
			UserDefinedPins.Add(Info);
		}
	}
}

// -------------------------------------------------------------------------------------------------
// Tunnels, collapsed graphs, macros

FText UK2Node_Tunnel::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(bCanHaveOutputs ? TEXT("Inputs") : TEXT("Outputs"));
}

namespace
{
	/** The entry (outputs only) and exit (inputs only) tunnels of a graph. */
	void FindTunnels(const UEdGraph* Graph, UK2Node_Tunnel*& OutEntry, UK2Node_Tunnel*& OutExit)
	{
		OutEntry = nullptr;
		OutExit = nullptr;
		if (!Graph)
		{
			return;
		}
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
			if (!Tunnel || Tunnel->IsA(UK2Node_MacroInstance::StaticClass()) || Tunnel->IsA(UK2Node_Composite::StaticClass()))
			{
				continue;
			}
			if (Tunnel->bCanHaveOutputs && !OutEntry) { OutEntry = Tunnel; }
			else if (Tunnel->bCanHaveInputs && !OutExit) { OutExit = Tunnel; }
		}
	}

	/** Mirrors tunnel pins: the entry's outputs become inputs, the exit's inputs become outputs. */
	void MirrorTunnelPins(UEdGraphNode* Node, const UEdGraph* Graph)
	{
		UK2Node_Tunnel* Entry = nullptr;
		UK2Node_Tunnel* Exit = nullptr;
		FindTunnels(Graph, Entry, Exit);
		for (UK2Node_Tunnel* Tunnel : { Entry, Exit })
		{
			if (!Tunnel) { continue; }
			for (const UEdGraphPin* Inner : Tunnel->Pins)
			{
				if (!Inner) { continue; }
				UEdGraphPin* Pin = Node->CreatePin(Inner->Direction == EGPD_Output ? EGPD_Input : EGPD_Output, Inner->PinType, Inner->PinName);
				Pin->DefaultValue = Inner->DefaultValue;
				Pin->AutogeneratedDefaultValue = Inner->DefaultValue;
				Pin->PinFriendlyName = Inner->PinFriendlyName;
			}
		}
	}
}

void UK2Node_Composite::AllocateDefaultPins()
{
	MirrorTunnelPins(this, BoundGraph);
}

FText UK2Node_Composite::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(BoundGraph ? BoundGraph->GetName() : FString(TEXT("Collapsed Graph")));
}

void FGraphReference::SetGraph(UEdGraph* InGraph)
{
	MacroGraph = InGraph;
	GraphBlueprint = InGraph ? InGraph->GetTypedOuter<UBlueprint>() : nullptr;
	GraphGuid = InGraph ? InGraph->GraphGuid : FGuid();
}

void UK2Node_MacroInstance::AllocateDefaultPins()
{
	MirrorTunnelPins(this, GetMacroGraph());
}

FText UK2Node_MacroInstance::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	const UEdGraph* Graph = GetMacroGraph();
	if (!Graph)
	{
		return FText::FromString(TEXT("Unknown Macro"));
	}
	return FText::FromString(UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Graph->GetName()));
}

namespace
{
	/** Macro references in the editor's form, read leniently: a macro graph that cannot be found keeps the GUID. */
	class FGraphReferenceOps : public TCppStructOps<FGraphReference>
	{
	public:
		bool HasExportTextItem() const override { return true; }
		bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) override
		{
			const FGraphReference& Reference = *(const FGraphReference*)PropertyValue;
			FT3DValue Value = FT3DValue::MakeList();
			Value.AddMember(TEXT("MacroGraph"), FT3DValue::MakeBare(MakeT3DObjectText(Reference.MacroGraph)));
			Value.AddMember(TEXT("GraphBlueprint"), FT3DValue::MakeBare(MakeT3DObjectText(Reference.GraphBlueprint)));
			Value.AddMember(TEXT("GraphGuid"), FT3DValue::MakeBare(Reference.GraphGuid.ToString(EGuidFormats::Digits)));
			ValueStr += Value.ToText();
			return true;
		}
		bool HasImportTextItem() const override { return true; }
		bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32, UObject*, FOutputDevice*) override
		{
			const FString Text(Buffer);
			int32 Pos = 0;
			const FT3DValue Value = ParseT3DValue(Text, Pos);
			if (Value.Kind != ET3DValueKind::List)
			{
				return false;
			}
			FGraphReference Reference;
			if (const FT3DValue* Graph = Value.FindMember(TEXT("MacroGraph"))) { Reference.MacroGraph = Cast<UEdGraph>(ResolveT3DObjectText(Graph->ToText())); }
			if (const FT3DValue* Blueprint = Value.FindMember(TEXT("GraphBlueprint"))) { Reference.GraphBlueprint = Cast<UBlueprint>(ResolveT3DObjectText(Blueprint->ToText())); }
			if (const FT3DValue* Guid = Value.FindMember(TEXT("GraphGuid"))) { ParseT3DGuid(Guid->AsString(), Reference.GraphGuid); }
			if (!Reference.GraphBlueprint && Reference.MacroGraph) { Reference.GraphBlueprint = Reference.MacroGraph->GetTypedOuter<UBlueprint>(); }
			*(FGraphReference*)Data = Reference;
			Buffer += Pos;
			return true;
		}
	};

	ICppStructOps* MakeGraphReferenceOps() { return new FGraphReferenceOps(); }

	void DescribeGraphReference(FNativeClassDescription& D)
	{
		UEdGraph::StaticClass();
		UBlueprint::StaticClass();
		D.Property(TEXT("MacroGraph"), &FGraphReference::MacroGraph, TEXT("TObjectPtr<UEdGraph>"))
		 .Property(TEXT("GraphBlueprint"), &FGraphReference::GraphBlueprint, TEXT("TObjectPtr<UBlueprint>"))
		 .Property(TEXT("GraphGuid"), &FGraphReference::GraphGuid, TEXT("FGuid"));
	}

	UE::CoreUObject::Private::FNativeStructRegistration GGraphReferenceRegistration(TEXT("/Script/Engine.GraphReference"), &MakeGraphReferenceOps, &DescribeGraphReference);
}

UScriptStruct* FGraphReference::StaticStruct()
{
	return GGraphReferenceRegistration.GetStruct();
}

// -------------------------------------------------------------------------------------------------
// Function terminators

void UK2Node_FunctionEntry::CreateFixedPins()
{
	CreatePin(EGPD_Output, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Then);
}

FText UK2Node_FunctionEntry::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	if (const UEdGraph* Graph = GetGraph())
	{
		return FText::FromString(UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Graph->GetName()));
	}
	return FText::FromString(FunctionReference.GetMemberName().ToString());
}

void UK2Node_FunctionResult::CreateFixedPins()
{
	CreatePin(EGPD_Input, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Execute);
}

FText UK2Node_FunctionResult::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Return Node"));
}
