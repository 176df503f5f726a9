// Arbitrary bytes -> T3D text -> the reader, the writer, the pin-record and value readers, and the plugin's name
// bounds of T3D text. Everything must return for any text (nesting is capped); what the writer makes of a reading
// reads back without growing; text the plugin's bounds accept holds no node or pin name the reader finds longer
// than those bounds (the two read keys and values alike).
// Seeds: corpus/T3DReaderFuzz, real pastes of Blueprint, material and other graphs.
#include "FuzzText.h"
#include "Common/OrvaneAINames.h"
#include "ToolServer/OrvaneAIRequestLimits.h"
#include "StandIn/T3DDocument.h"

namespace
{
	using namespace UE::StandIn;

	void ReadEntries(const FT3DBlock& Block)
	{
		for (const FT3DProperty& Property : Block.Properties) { ParseT3DValue(Property.RawValue); }
		for (const FT3DPinRecord& Pin : Block.Pins) { WriteT3DPinRecord(Pin); }
		TArray<FT3DPinRecord> Pins;
		CollectT3DPinRecords(Block, Pins);
		for (const FT3DBlock& Child : Block.Children) { ReadEntries(Child); }
	}

	void RequireNamesWithinBounds(const FT3DBlock& Block)
	{
		const int32 Bound = OrvaneAINames::MaxDerivableNameLength;
		OrvaneFuzz::Require(Block.GetName().Len() <= Bound && Block.GetClass().Len() <= Bound);
		for (const FT3DPinRecord& Pin : Block.Pins)
		{
			OrvaneFuzz::Require(Pin.PinName.Len() <= Bound && Pin.PinType.PinCategory.Len() <= Bound && Pin.PinType.PinSubCategory.Len() <= Bound);
		}
		for (const FT3DBlock& Child : Block.Children) { RequireNamesWithinBounds(Child); }
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text = OrvaneFuzz::TextOf(Data, Size);
	const TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
	for (const FT3DBlock& Block : Blocks) { ReadEntries(Block); }
	const FString Written = WriteT3DDocument(Blocks);
	OrvaneFuzz::Require(ReadT3DDocument(Written).Num() <= Blocks.Num());
	FString Error;
	if (OrvaneAIRequestLimits::CheckT3DNames(Text, Error)) { for (const FT3DBlock& Block : Blocks) { RequireNamesWithinBounds(Block); } }
	return 0;
}
