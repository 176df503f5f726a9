#include "Common/OrvaneAIRequestValues.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "UObject/UnrealType.h"

#include <cmath>
#include <cstddef>
#include <memory>

bool OrvaneAIRequestValues::ToInt32(double Number, int32 Min, int32 Max, int32& Out)
{
	if (!std::isfinite(Number)) { return false; }
	const double Whole = std::trunc(Number);
	if (Whole < static_cast<double>(Min) || Whole > static_cast<double>(Max)) { return false; }
	Out = static_cast<int32>(Whole);
	return true;
}

OrvaneAIRequestValues::EWholeNumber OrvaneAIRequestValues::ReadInt32Field(const FJsonObject& Object, const TCHAR* Field, int32 Min, int32 Max, int32& Out, FString& OutError)
{
	const TSharedPtr<FJsonValue> Value = Object.TryGetField(Field);
	if (!Value.IsValid() || Value->IsNull()) { return EWholeNumber::Absent; }
	double Number = 0.0;
	if (Value->TryGetNumber(Number) && ToInt32(Number, Min, Max, Out)) { return EWholeNumber::Read; }
	OutError = FString::Printf(TEXT("'%s' must be a whole number from %d to %d"), Field, Min, Max);
	return EWholeNumber::Refused;
}

bool OrvaneAIRequestValues::ImportWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutLeftover)
{
	OutLeftover.Empty();
	// Parsed into a scratch copy, so that a refused text never leaves a partly read value behind.
	const int32 Size = FMath::Max(Property->GetSize(), 1);
	std::unique_ptr<std::max_align_t[]> Scratch(new std::max_align_t[(Size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
	Property->InitializeValue(Scratch.get());
	Property->CopyCompleteValue(Scratch.get(), Address);
	const TCHAR* End = Property->ImportText_Direct(*Text, Scratch.get(), Owner, PPF_None, GWarn);
	while (End && *End && FChar::IsWhitespace(*End)) { ++End; }
	const bool bWhole = End && !*End;
	if (bWhole) { Property->CopyCompleteValue(Address, Scratch.get()); }
	else if (End) { OutLeftover = End; }
	Property->DestroyValue(Scratch.get());
	return bWhole;
}
