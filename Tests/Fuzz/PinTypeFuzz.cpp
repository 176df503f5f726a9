// Arbitrary bytes -> pin-type text ("int", "object:Actor", "map<name, array<int>>" ...) -> the plugin's reader.
// A failure has an empty category and says why; a success has a category.
// Seeds: corpus/PinTypeFuzz.
#include "FuzzText.h"
#include "Common/OrvaneAIUtils.h"
#include "StandIn/ObjectSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static const bool bReady = (UE::StandIn::InitializeObjectSystem(), true);
	FString Error;
	const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(OrvaneFuzz::TextOf(Data, Size), &Error);
	OrvaneFuzz::Require(!Type.PinCategory.IsNone() || !Error.IsEmpty());
	return bReady ? 0 : 0;
}
