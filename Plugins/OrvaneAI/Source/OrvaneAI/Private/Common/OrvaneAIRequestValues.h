// Values taken from a tool request into engine data: whole numbers range-checked before they become integers, and
// property text that must be used up entirely by the property's parser. The tools word their own errors from the
// messages these give. Nothing here keeps state.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;
class FProperty;
class UObject;

namespace OrvaneAIRequestValues
{
	/** How reading a whole-number field went; Absent leaves the output as it was. */
	enum class EWholeNumber : uint8
	{
		Absent,
		Read,
		Refused,
	};

	/** The number truncated toward zero, when it is finite and the result lies in [Min, Max]; false otherwise (Out unchanged). */
	bool ToInt32(double Number, int32 Min, int32 Max, int32& Out);

	/**
	 * Reads the field as a whole number in [Min, Max] (truncated toward zero). A field that is present but not a
	 * number, not finite or out of range is Refused, and OutError names the field and the range.
	 */
	EWholeNumber ReadInt32Field(const FJsonObject& Object, const TCHAR* Field, int32 Min, int32 Max, int32& Out, FString& OutError);

	/**
	 * Imports the text into the property value at Address. False, with the value untouched, when the parser refuses
	 * the text or leaves more than blanks after the value it read; OutLeftover then holds what was left over (empty
	 * when the parser refused the text outright).
	 */
	bool ImportWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutLeftover);
}
