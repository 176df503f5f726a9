// Arbitrary bytes -> T3D text -> the reader, the writer, the pin-record and value readers, and the plugin's name
// bounds of T3D text. Everything must return for any text (nesting is capped); what the writer makes of a reading
// reads back without growing.
// Seeds: corpus/T3DReaderFuzz, real pastes of Blueprint, material and other graphs.
#include "FuzzText.h"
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text = OrvaneFuzz::TextOf(Data, Size);
	const TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
	for (const FT3DBlock& Block : Blocks) { ReadEntries(Block); }
	const FString Written = WriteT3DDocument(Blocks);
	OrvaneFuzz::Require(ReadT3DDocument(Written).Num() <= Blocks.Num());
	FString Error;
	OrvaneAIRequestLimits::CheckT3DNames(Text, Error);
	return 0;
}
