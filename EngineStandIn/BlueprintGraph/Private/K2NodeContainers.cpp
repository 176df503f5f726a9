// Make Array, Make Set and Make Map: pins from NumInputs.
#include "K2Node_MakeArray.h"
#include "K2Node_MakeMap.h"
#include "K2Node_MakeSet.h"

namespace
{
	using K2 = UEdGraphSchema_K2;
}

// Makes the output first, then the inputs by calling CreateElementPins for indexes 0 to NumInputs
// - 1. All are wildcards at this point; a map needs its value type marked as wildcard as well,
// since the category covers just its key.
void UK2Node_MakeContainer::AllocateDefaultPins()
{
	FEdGraphPinType OutputType;
	OutputType.PinCategory = K2::PC_Wildcard;
	OutputType.ContainerType = GetContainerType();
	if (OutputType.ContainerType == EPinContainerType::Map)
	{
		OutputType.PinValueType.TerminalCategory = K2::PC_Wildcard;
	}
	CreatePin(EGPD_Output, OutputType, GetOutputPinName());
	for (int32 Index = 0; Index < NumInputs; ++Index)
	{
		CreateElementPins(Index);
	}
}

void UK2Node_MakeContainer::CreateElementPins(int32 Index)
{
	CreatePin(EGPD_Input, K2::PC_Wildcard, ElementPinName(Index));
}

// Index 0 gives "[0]". ReconstructNode matches pins by name, so this format has to stay the same
// between builds or the types are lost.
FName UK2Node_MakeContainer::ElementPinName(int32 Index)
{
	return FName(*FString::Printf(TEXT("[%d]"), Index));
}

void UK2Node_MakeContainer::ReconstructNode()
{
	// The fresh pins are wildcards: each takes back the type its predecessor had from its wires.
	TMap<FName, FEdGraphPinType> Types;
	for (const UEdGraphPin* Pin : Pins)
	{
		// Wildcards are not recorded, as they hold no type worth restoring. This must run before
		// the Super call replaces the pins.
		if (Pin && Pin->PinType.PinCategory != K2::PC_Wildcard) { Types.Add(Pin->PinName, Pin->PinType); }
	}
	Super::ReconstructNode();
	for (UEdGraphPin* Pin : Pins)
	{
		// A pin whose name was not there before finds no entry and stays a wildcard.
		if (const FEdGraphPinType* Type = Pin ? Types.Find(Pin->PinName) : nullptr) { Pin->PinType = *Type; }
	}
}

UEdGraphPin* UK2Node_MakeContainer::GetOutputPin() const
{
	return FindPin(GetOutputPinName(), EGPD_Output);
}

void UK2Node_MakeContainer::AddInputPin()
{
	Modify();
	// The old count is the new index: with two inputs "[0]" and "[1]" this makes "[2]" and leaves
	// NumInputs at 3. For a map the override adds a key and a value pin.
	CreateElementPins(NumInputs++);
}

FText UK2Node_MakeArray::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Make Array"));
}

FText UK2Node_MakeSet::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Make Set"));
}

FText UK2Node_MakeMap::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Make Map"));
}

void UK2Node_MakeMap::CreateElementPins(int32 Index)
{
	// For a map NumInputs counts pairs, so two inputs give Key 0, Value 0, Key 1, Value 1.
	CreatePin(EGPD_Input, K2::PC_Wildcard, FName(*FString::Printf(TEXT("Key %d"), Index)));
	CreatePin(EGPD_Input, K2::PC_Wildcard, FName(*FString::Printf(TEXT("Value %d"), Index)));
}
