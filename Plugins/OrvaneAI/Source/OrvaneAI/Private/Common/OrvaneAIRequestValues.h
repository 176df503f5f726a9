// The one rule for numbers and value texts taken from a tool request into engine data: whole numbers range-checked
// before they become integers (never saturated), numbers for float fields finite and within float range, property
// text used up entirely by the property's parser with every number it holds finite and no enumeration at its "_MAX"
// end. Refusals name the request field; the tools answer them as INVALID_VALUE. Nothing here keeps state.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;
class FJsonValue;
class FProperty;
class UEnum;
class UObject;
struct FEdGraphPinType;

namespace OrvaneAIRequestValues
{
	/** How reading a field went; Absent leaves the output as it was. */
	enum class EFieldValue : uint8
	{
		Absent,
		Read,
		Refused,
	};
	using EWholeNumber = EFieldValue;

	/** The number truncated toward zero, when it is finite and the result lies in [Min, Max]; false otherwise (Out unchanged). */
	bool ToInt32(double Number, int32 Min, int32 Max, int32& Out);

	/**
	 * Reads the field as a whole number in [Min, Max] (truncated toward zero). A field that is present but not a
	 * number, not finite or out of range is Refused, and OutError names the field and the range.
	 */
	EWholeNumber ReadInt32Field(const FJsonObject& Object, const TCHAR* Field, int32 Min, int32 Max, int32& Out, FString& OutError);

	/** Whether a number fits a float field: finite and within float range. */
	bool IsFloatValue(double Number);

	/**
	 * Reads the field as a number for a float field. A field that is present but not a number, not finite or outside
	 * float range is Refused, and OutError names the field; Absent leaves Out as it was.
	 */
	EFieldValue ReadFloatField(const FJsonObject& Object, const TCHAR* Field, float& Out, FString& OutError);

	/** ReadFloatField, and a number outside [Min, Max] (the range the engine documents for the value) is Refused too. */
	EFieldValue ReadFloatFieldInRange(const FJsonObject& Object, const TCHAR* Field, float Min, float Max, float& Out, FString& OutError);

	/** The same for one JSON value (an element of an array), named by Field in the error. */
	bool ReadFloatValue(const FJsonValue& Value, const FString& Field, float& Out, FString& OutError);

	/**
	 * The enumeration's value for a name, given with or without Prefix ("COND_OwnerOnly", "Linear" for
	 * "EAlphaBlendOption::Linear"); INDEX_NONE for a name it does not hold and for its "_MAX" end, which counts
	 * the entries and is no value.
	 */
	int64 FindEnumValue(const UEnum* Enum, const FString& Name, const FString& Prefix = FString());

	/**
	 * Imports the text into the property value at Address. False, with the value untouched, when the parser refuses
	 * the text, leaves more than blanks after the value it read, reads an integer the property cannot hold, or leaves
	 * a number that is not finite (or outside float range for a float) or an enumeration's "_MAX" end anywhere in the
	 * value; OutProblem then says which (empty when the parser refused the text outright).
	 */
	bool ImportWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutProblem);

	/** The same test as ImportWholeText without writing anything: whether the text is a whole value of the property. */
	bool IsWholeText(const FProperty* Property, const FString& Text, UObject* Owner, FString& OutProblem);

	/**
	 * Why Text cannot be the default value of a variable of the pin type: text left after a number or a boolean,
	 * a whole number out of range, a number that is not finite or outside float range, an unknown enumeration entry;
	 * empty when it can (always for the empty text and for types whose defaults the engine reads itself).
	 */
	FString FindDefaultValueProblem(const FEdGraphPinType& Type, const FString& Text);
}
