#include "OrvaneAIRequestValues.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "UObject/UnrealType.h"

#include <cmath>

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

bool OrvaneAIRequestValues::ImportWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutError)
{
	const TCHAR* End = Property->ImportText_Direct(*Text, Address, Owner, PPF_None, GWarn);
	if (!End)
	{
		OutError = FString::Printf(TEXT("could not parse value '%s'"), *Text);
		return false;
	}
	while (*End && FChar::IsWhitespace(*End)) { ++End; }
	if (*End)
	{
		OutError = FString::Printf(TEXT("value '%s' has unparsed text after it: '%s'"), *Text, End);
		return false;
	}
	return true;
}
