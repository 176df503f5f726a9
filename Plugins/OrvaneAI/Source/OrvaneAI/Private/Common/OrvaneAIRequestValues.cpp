/*
 * Checks numbers and value texts before they reach engine data and says in words why one is
 * refused. Property text is first held against strict number rules, then read by the engine's
 * importer into scratch memory, then the resulting value is walked for bad numbers and enumeration
 * ends; only after that is it copied to its target. Defaults of pin types are sorted into
 * container, structure or single value, each with its own checks. JSON numbers go from double
 * through a range test to the narrower type. Problems travel as strings, empty meaning none, and
 * outer levels put an element index or member name in front.
 */
#include "Common/OrvaneAIRequestValues.h"

#include "Common/OrvaneAIT3DText.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "UObject/Class.h"
#include "UObject/EnumProperty.h"
#include "UObject/UnrealType.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

namespace
{
	using OrvaneAIRequestValues::IsFloatValue;

	/** The text as ASCII without blanks at its ends; false when it holds anything else a number cannot. */
	bool ToAsciiNumberText(const FString& Text, std::string& Out)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		Out.clear();
		Out.reserve(Trimmed.Len());
		for (const TCHAR Character : Trimmed)
		{
			// Tested before the cast to char, which would cut a wide character down to an
			// unrelated byte: U+0131 would turn into '1'.
			if (Character <= 0 || Character >= 128) { return false; }
			Out.push_back(static_cast<char>(Character));
		}
		return !Out.empty();
	}

	// Keeps a text that is no integer apart from an integer too big for int64, because callers
	// treat and word the two differently.
	enum class EWholeText : uint8 { NotWhole, Whole, TooLarge };

	/** An optional sign and decimal digits, nothing else; TooLarge when it is beyond 64 bits. */
	EWholeText ParseWholeText(const FString& Text, int64& Out)
	{
		std::string Ascii;
		if (!ToAsciiNumberText(Text, Ascii)) { return EWholeText::NotWhole; }
		const char* Begin = Ascii.data();
		const char* const End = Begin + Ascii.size();
		// std::from_chars takes a leading minus but no leading plus, so the plus is stepped over
		// by hand.
		if (*Begin == '+') { ++Begin; }
		if (Begin == End || (*Begin == '-' && Begin + 1 == End)) { return EWholeText::NotWhole; }
		// Every character is checked first because from_chars stops at the first foreign one and
		// still reports success: "12abc" would come back as 12.
		for (const char* Digit = *Begin == '-' ? Begin + 1 : Begin; Digit != End; ++Digit)
		{
			if (*Digit < '0' || *Digit > '9') { return EWholeText::NotWhole; }
		}
		// With only digits left, range is the one thing that can fail. 9223372036854775808, one
		// past the int64 maximum, gives TooLarge, and Out then holds no parsed number.
		const std::from_chars_result Parsed = std::from_chars(Begin, End, Out);
		return Parsed.ec == std::errc::result_out_of_range ? EWholeText::TooLarge : EWholeText::Whole;
	}

	/** A decimal number and nothing after it. */
	bool ParseNumberText(const FString& Text, double& Out)
	{
		std::string Ascii;
		if (!ToAsciiNumberText(Text, Ascii)) { return false; }
		const char* Begin = Ascii.data() + (Ascii[0] == '+' ? 1 : 0);
		const char* const End = Ascii.data() + Ascii.size();
		const std::from_chars_result Parsed = std::from_chars(Begin, End, Out);
		// A number beyond double range, such as 1e999, is handed on as infinity and counts as
		// parsed, so that the caller's finite test refuses it instead of calling it no number.
		if (Parsed.ec == std::errc::result_out_of_range) { Out = std::numeric_limits<double>::infinity(); return Parsed.ptr == End; }
		return Parsed.ec == std::errc() && Parsed.ptr == End;
	}

	// Callers come here only after a number has failed its check, so a finite one, 1e39 for
	// instance, can only have been too large for float.
	FString NotFloatReason(double Number)
	{
		return std::isfinite(Number) ? FString::Printf(TEXT("%g is outside float range"), Number) : FString(TEXT("it is not a finite number"));
	}

	// The end is known by its name, not its position: an entry counts when its name ends in "_MAX"
	// in upper or lower case. A null enumeration has no end.
	bool IsEnumEnd(const UEnum* Enum, int64 Value)
	{
		return Enum && Enum->GetNameStringByValue(Value).EndsWith(TEXT("_MAX"), ESearchCase::IgnoreCase);
	}

	// Declared ahead because the two walks call each other: a structure's field may itself be a
	// structure, or an array of them.
	FString FindValueProblem(const FProperty* Property, const void* Value);

	// Stops at the first bad field, inherited fields included. Names add up on the way out: a NaN
	// in the double X of a field Location reads "Location: X: it is not a finite number".
	FString FindStructProblem(const UStruct* Struct, const void* Value)
	{
		for (TFieldIterator<FProperty> It(Struct); It; ++It)
		{
			const FString Problem = FindValueProblem(*It, It->ContainerPtrToValuePtr<void>(Value));
			if (!Problem.IsEmpty()) { return FString::Printf(TEXT("%s: %s"), *It->GetName(), *Problem); }
		}
		return FString();
	}

	/** Why a value breaks the number rule: a float or double that is not finite (or a float outside range), an enumeration at its end. */
	FString FindValueProblem(const FProperty* Property, const void* Value)
	{
		if (const FFloatProperty* Float = CastField<FFloatProperty>(Property))
		{
			// The number is already narrowed to float here, so one that was beyond float range
			// shows as infinity and a single finite test covers both cases.
			const float Number = Float->GetFloatingPointPropertyValue(Value);
			return std::isfinite(Number) ? FString() : FString(TEXT("it is not a finite number within float range"));
		}
		if (const FDoubleProperty* Double = CastField<FDoubleProperty>(Property))
		{
			return std::isfinite(Double->GetFloatingPointPropertyValue(Value)) ? FString() : FString(TEXT("it is not a finite number"));
		}
		// Only a byte with an enumeration attached has an end to test; a plain byte falls through
		// to the empty answer.
		if (const FByteProperty* Byte = CastField<FByteProperty>(Property); Byte && Byte->Enum)
		{
			return IsEnumEnd(Byte->Enum, Byte->GetSignedIntPropertyValue(Value)) ? FString(TEXT("the enumeration's _MAX end is no value")) : FString();
		}
		if (const FEnumProperty* Enum = CastField<FEnumProperty>(Property))
		{
			// An enum property keeps its number in an underlying numeric property at the same
			// address, so the value is read through that one with the same pointer.
			const FNumericProperty* Underlying = Enum->GetUnderlyingProperty();
			return Underlying && IsEnumEnd(Enum->GetEnum(), Underlying->GetSignedIntPropertyValue(Value)) ? FString(TEXT("the enumeration's _MAX end is no value")) : FString();
		}
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
		{
			return Struct->Struct ? FindStructProblem(Struct->Struct, Value) : FString();
		}
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				const FString Problem = FindValueProblem(Array->Inner, Helper.GetRawPtr(Index));
				if (!Problem.IsEmpty()) { return FString::Printf(TEXT("element %d: %s"), Index, *Problem); }
			}
		}
		return FString();
	}

	/** Why a number text cannot go into the numeric property: not a number, an integer beyond its range, a float
	 *  that is not finite or outside its range; empty when it can (and for properties that are no numbers). */
	FString FindNumberTextProblem(const FProperty* Property, const FString& Text)
	{
		const FNumericProperty* Numeric = CastField<FNumericProperty>(Property);
		const FByteProperty* Byte = CastField<FByteProperty>(Property);
		// Enumerations can be numeric properties too, but their text may be an entry's name, so it
		// is not held to the number rule here.
		if (!Numeric || Numeric->IsEnum() || (Byte && Byte->Enum)) { return FString(); }
		if (Numeric->IsInteger())
		{
			int64 Parsed = 0;
			const EWholeText Whole = ParseWholeText(Text, Parsed);
			if (Whole == EWholeText::NotWhole) { return FString::Printf(TEXT("'%s' is not a whole number"), *Text); }
			// TooLarge is tested first because Parsed holds nothing useful then. CanHoldValue
			// applies the property's own width and sign: 300 fits int64 but not a byte property,
			// so it is refused instead of saturated.
			if (Whole == EWholeText::TooLarge || !Numeric->CanHoldValue(Parsed)) { return FString::Printf(TEXT("%s is out of range for %s"), *Text.TrimStartAndEnd(), *Property->GetCPPType()); }
			return FString();
		}
		double Number = 0.0;
		if (!ParseNumberText(Text, Number)) { return FString::Printf(TEXT("'%s' is not a number"), *Text); }
		const bool bDouble = CastField<FDoubleProperty>(Property) != nullptr;
		// A double only has to be finite, while a float must also lie within float range: 1e300
		// passes for the first and fails for the second.
		if (bDouble ? !std::isfinite(Number) : !IsFloatValue(Number)) { return FString::Printf(TEXT("'%s': %s"), *Text.TrimStartAndEnd(), *NotFloatReason(Number)); }
		return FString();
	}

	/**
	 * Why a value of property text breaks the number rule, read as the importer reads it: every number it holds, at
	 * any depth of arrays, sets, maps and structures, must be a whole value of its property (never saturated,
	 * finite, within range, nothing after it). Empty when it keeps the rule; other kinds are left to the importer.
	 */
	FString FindValueTextProblem(const FProperty* Property, const OrvaneAIT3DText::FValue& Value, int32 Depth = 0)
	{
		using OrvaneAIT3DText::EValueKind;
		// A null property comes from a member name the structure does not have. It gives no
		// finding, and neither does nesting deeper than 64, the limit that bounds the recursion.
		if (!Property || Depth > 64) { return FString(); }
		const bool bList = Value.Kind == EValueKind::List;
		if (CastField<FNumericProperty>(Property))
		{
			const bool bText = Value.Kind == EValueKind::Bare || Value.Kind == EValueKind::Quoted;
			// A list where a number belongs is passed on as the text "(...)", which no number
			// parser accepts, so it gets the usual refusal. Enumerations return before that text
			// is parsed.
			return bText ? FindNumberTextProblem(Property, Value.Text) : FindNumberTextProblem(Property, TEXT("(...)"));
		}
		const FProperty* Inner = nullptr;
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { Inner = Array->Inner; }
		else if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { Inner = Set->ElementProp; }
		// Arrays, sets and maps share one loop because each is written as a list. Inner stays null
		// for a map, whose entries have a key property and a value property instead.
		if (Inner || CastField<FMapProperty>(Property))
		{
			if (!bList) { return FString(); } // the importer refuses it
			const FMapProperty* Map = CastField<FMapProperty>(Property);
			for (int32 Index = 0; Index < Value.Members.Num(); ++Index)
			{
				const OrvaneAIT3DText::FValue& Element = Value.Members[Index].Value;
				FString Problem;
				if (!Map) { Problem = FindValueTextProblem(Inner, Element, Depth + 1); }
				else if (Element.Kind != EValueKind::List || Element.Members.Num() != 2) { Problem = TEXT("a map entry is (key, value)"); }
				else
				{
					// The value is looked at only when the key is fine, so with both at fault the
					// key is reported.
					Problem = FindValueTextProblem(Map->KeyProp, Element.Members[0].Value, Depth + 1);
					if (Problem.IsEmpty()) { Problem = FindValueTextProblem(Map->ValueProp, Element.Members[1].Value, Depth + 1); }
				}
				if (!Problem.IsEmpty()) { return FString::Printf(TEXT("element %d: %s"), Index, *Problem); }
			}
			return FString();
		}
		// Structure text that is not a list gives no finding and is left to the importer, since
		// some structures have a text form of their own.
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property); Struct && Struct->Struct && bList)
		{
			for (const OrvaneAIT3DText::FMember& Member : Value.Members)
			{
				// An FName cannot be built from NAME_SIZE characters or more, so a longer key has
				// to be skipped before the lookup; no property could bear it anyway. A member
				// without a key names no field.
				if (Member.Key.IsEmpty() || Member.Key.Len() >= NAME_SIZE) { continue; }
				const FProperty* Field = Struct->Struct->FindPropertyByName(FName(*Member.Key));
				const FString Problem = FindValueTextProblem(Field, Member.Value, Depth + 1);
				if (!Problem.IsEmpty()) { return FString::Printf(TEXT("%s: %s"), *Member.Key, *Problem); }
			}
		}
		return FString();
	}

	/**
	 * The same for a whole text. A single number is read by the importer itself, which refuses what it leaves unread
	 * and the values no float holds: only an integer beyond its range, which it would saturate, is refused here.
	 */
	FString FindTextProblem(const FProperty* Property, const FString& Text)
	{
		if (CastField<FNumericProperty>(Property))
		{
			int64 Parsed = 0;
			// For an int32 property, "99999999999" is whole and goes on to the range check that
			// refuses it, while "abc" is NotWhole and passes to the importer.
			return ParseWholeText(Text, Parsed) == EWholeText::NotWhole ? FString() : FindNumberTextProblem(Property, Text);
		}
		return FindValueTextProblem(Property, OrvaneAIT3DText::ReadValue(Text));
	}
}

bool OrvaneAIRequestValues::ToInt32(double Number, int32 Min, int32 Max, int32& Out)
{
	// Converting a NaN or an out-of-range double to an integer is undefined in C++, so both tests
	// must come before the cast.
	if (!std::isfinite(Number)) { return false; }
	// Truncating before the range test lets the fraction decide nothing: with a range of 0 to 10,
	// -0.5 gives 0 and 10.9 gives 10, while 11 is refused. Doubles hold every int32 exactly, so
	// the bounds compare without rounding.
	const double Whole = std::trunc(Number);
	if (Whole < static_cast<double>(Min) || Whole > static_cast<double>(Max)) { return false; }
	Out = static_cast<int32>(Whole);
	return true;
}

OrvaneAIRequestValues::EWholeNumber OrvaneAIRequestValues::ReadInt32Field(const FJsonObject& Object, const TCHAR* Field, int32 Min, int32 Max, int32& Out, FString& OutError)
{
	const TSharedPtr<FJsonValue> Value = Object.TryGetField(Field);
	// A JSON null counts as a field left out, and Out keeps what the caller put there.
	if (!Value.IsValid() || Value->IsNull()) { return EWholeNumber::Absent; }
	double Number = 0.0;
	if (Value->TryGetNumber(Number) && ToInt32(Number, Min, Max, Out)) { return EWholeNumber::Read; }
	OutError = FString::Printf(TEXT("'%s' must be a whole number from %d to %d"), Field, Min, Max);
	return EWholeNumber::Refused;
}

bool OrvaneAIRequestValues::IsFloatValue(double Number)
{
	// Compared as a double, before any narrowing could lose the number. The largest float itself
	// still passes.
	return std::isfinite(Number) && std::fabs(Number) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool OrvaneAIRequestValues::ReadFloatValue(const FJsonValue& Value, const FString& Field, float& Out, FString& OutError)
{
	double Number = 0.0;
	// TryGetNumber can also convert other JSON types, such as a string of digits, so the type is
	// tested first and a quoted "1.5" is refused.
	if (Value.Type != EJson::Number || !Value.TryGetNumber(Number))
	{
		OutError = FString::Printf(TEXT("'%s' must be a number"), *Field);
		return false;
	}
	if (!IsFloatValue(Number))
	{
		OutError = FString::Printf(TEXT("'%s' must be a finite number within float range: %s"), *Field, *NotFloatReason(Number));
		return false;
	}
	Out = static_cast<float>(Number);
	return true;
}

OrvaneAIRequestValues::EFieldValue OrvaneAIRequestValues::ReadFloatField(const FJsonObject& Object, const TCHAR* Field, float& Out, FString& OutError)
{
	const TSharedPtr<FJsonValue> Value = Object.TryGetField(Field);
	if (!Value.IsValid() || Value->IsNull()) { return EFieldValue::Absent; }
	return ReadFloatValue(*Value, Field, Out, OutError) ? EFieldValue::Read : EFieldValue::Refused;
}

OrvaneAIRequestValues::EFieldValue OrvaneAIRequestValues::ReadFloatFieldInRange(const FJsonObject& Object, const TCHAR* Field, float Min, float Max, float& Out, FString& OutError)
{
	// Read into a local, so that a number refused for its range never reaches Out.
	float Number = Out;
	const EFieldValue Read = ReadFloatField(Object, Field, Number, OutError);
	if (Read != EFieldValue::Read) { return Read; }
	// NaN would slip through both comparisons, but ReadFloatField reports Read only for finite
	// numbers.
	if (Number < Min || Number > Max)
	{
		OutError = FString::Printf(TEXT("'%s' must be from %g to %g (got %g)"), Field, Min, Max, Number);
		return EFieldValue::Refused;
	}
	Out = Number;
	return EFieldValue::Read;
}

int64 OrvaneAIRequestValues::FindEnumValue(const UEnum* Enum, const FString& Name, const FString& Prefix)
{
	if (!Enum || Name.IsEmpty()) { return INDEX_NONE; }
	// The name is tried as given first, and with the prefix only when that finds nothing, so a
	// name that already carries its prefix does not get it twice.
	int64 Value = Enum->GetValueByNameString(Name);
	if (Value == INDEX_NONE && !Prefix.IsEmpty()) { Value = Enum->GetValueByNameString(Prefix + Name); }
	return Value == INDEX_NONE || IsEnumEnd(Enum, Value) ? int64(INDEX_NONE) : Value;
}

namespace
{
	/** Reads the text into a scratch value (starting from Address's value when given) and writes it back only when whole. */
	bool ReadWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutProblem)
	{
		// Must run before the import: once the importer has saturated an integer, the value in
		// memory looks like any other.
		OutProblem = FindTextProblem(Property, Text);
		if (!OutProblem.IsEmpty()) { return false; }
		// Parsed into a scratch copy, so that a refused text never leaves a partly read value behind.
		const int32 Size = FMath::Max(Property->GetSize(), 1);
		// Built from max_align_t units so that the start is aligned for ordinary types, with the
		// size rounded up: at 16 bytes a unit, 20 bytes take (20 + 15) / 16 = 2 units.
		std::unique_ptr<std::max_align_t[]> Scratch(new std::max_align_t[(Size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
		Property->InitializeValue(Scratch.get());
		// Starting from the present value keeps the members the text does not name: "(X=1)"
		// changes X and leaves the rest. Without an address the property's initial value is the
		// start.
		if (Address) { Property->CopyCompleteValue(Scratch.get(), Address); }
		const TCHAR* End = Property->ImportText_Direct(*Text, Scratch.get(), Owner, PPF_None, GWarn);
		// The importer returns the place where it stopped, or null when it refused the text.
		// Blanks are skipped so that only real leftovers count against it.
		while (End && *End && FChar::IsWhitespace(*End)) { ++End; }
		if (End && *End) { OutProblem = FString::Printf(TEXT("'%s' is left after the value"), End); }
		else if (End) { OutProblem = FindValueProblem(Property, Scratch.get()); }
		const bool bWhole = End && OutProblem.IsEmpty();
		if (bWhole && Address) { Property->CopyCompleteValue(Address, Scratch.get()); }
		// Runs on success and refusal alike: strings and arrays inside the value own memory that
		// freeing the scratch buffer would not release.
		Property->DestroyValue(Scratch.get());
		return bWhole;
	}
}

bool OrvaneAIRequestValues::ImportWholeText(const FProperty* Property, const FString& Text, void* Address, UObject* Owner, FString& OutProblem)
{
	return ReadWholeText(Property, Text, Address, Owner, OutProblem);
}

bool OrvaneAIRequestValues::IsWholeText(const FProperty* Property, const FString& Text, UObject* Owner, FString& OutProblem)
{
	// The null address turns off both copies, so the text is read over an initial value and the
	// result is dropped.
	return ReadWholeText(Property, Text, nullptr, Owner, OutProblem);
}

namespace
{
	/** Why the text of one value (no container) cannot be a default of the pin type. */
	FString FindElementDefaultProblem(const FEdGraphPinType& Type, const FString& Text)
	{
		const FName Category = Type.PinCategory;
		if (Category == UEdGraphSchema_K2::PC_Boolean)
		{
			// Just the two words count, in any case and with blanks around them; "1" and "yes" are
			// refused.
			const FString Trimmed = Text.TrimStartAndEnd();
			return Trimmed.Equals(TEXT("true"), ESearchCase::IgnoreCase) || Trimmed.Equals(TEXT("false"), ESearchCase::IgnoreCase) ? FString() : FString(TEXT("a boolean is true or false"));
		}
		// Must come before the whole number check, because a byte pin may carry an enumeration.
		// With one, the text has to be an entry's name, with or without the enumeration's own name
		// and "::" in front; without one, a byte is a number from 0 to 255.
		const UEnum* Enum = Cast<UEnum>(Type.PinSubCategoryObject.Get());
		if (Enum && (Category == UEdGraphSchema_K2::PC_Byte || Category == UEdGraphSchema_K2::PC_Enum))
		{
			return OrvaneAIRequestValues::FindEnumValue(Enum, Text.TrimStartAndEnd(), Enum->GetName() + TEXT("::")) != INDEX_NONE ? FString()
				: FString::Printf(TEXT("'%s' is not an entry of %s"), *Text, *Enum->GetName());
		}
		if (Category == UEdGraphSchema_K2::PC_Int || Category == UEdGraphSchema_K2::PC_Int64 || Category == UEdGraphSchema_K2::PC_Byte)
		{
			int64 Parsed = 0;
			const EWholeText Whole = ParseWholeText(Text, Parsed);
			if (Whole == EWholeText::NotWhole) { return FString::Printf(TEXT("'%s' is not a whole number"), *Text); }
			// Parsed is looked at only when the text was Whole. Int64 needs no further bounds, as
			// the parse itself was limited to 64 bits.
			const bool bFits = Whole == EWholeText::Whole && (Category == UEdGraphSchema_K2::PC_Int64
				|| (Category == UEdGraphSchema_K2::PC_Int && Parsed >= MIN_int32 && Parsed <= MAX_int32)
				|| (Category == UEdGraphSchema_K2::PC_Byte && Parsed >= 0 && Parsed <= 255));
			return bFits ? FString() : FString::Printf(TEXT("%s is out of range for %s"), *Text.TrimStartAndEnd(), *Category.ToString());
		}
		if (Category == UEdGraphSchema_K2::PC_Real)
		{
			double Number = 0.0;
			if (!ParseNumberText(Text, Number)) { return FString::Printf(TEXT("'%s' is not a number"), *Text); }
			// A real pin that is not marked as double is held to float range.
			const bool bDouble = Type.PinSubCategory == UEdGraphSchema_K2::PC_Double;
			if (bDouble ? !std::isfinite(Number) : !IsFloatValue(Number)) { return FString::Printf(TEXT("'%s': %s"), *Text.TrimStartAndEnd(), *NotFloatReason(Number)); }
		}
		// Categories without a rule above, such as strings and names, accept any text here.
		return FString();
	}

	/** Whether the pin type's values are numbers, booleans or enumeration entries: written as one bare or quoted token. */
	bool IsTokenType(const FEdGraphPinType& Type)
	{
		const FName Category = Type.PinCategory;
		return Category == UEdGraphSchema_K2::PC_Boolean || Category == UEdGraphSchema_K2::PC_Byte || Category == UEdGraphSchema_K2::PC_Enum
			|| Category == UEdGraphSchema_K2::PC_Int || Category == UEdGraphSchema_K2::PC_Int64 || Category == UEdGraphSchema_K2::PC_Real;
	}

	/** Why the members of a structure's text break the number rule (the importer saturates an integer beyond its
	 *  member's range instead of refusing it). */
	FString FindStructMembersProblem(const UScriptStruct* Struct, const OrvaneAIT3DText::FValue& Value)
	{
		for (const OrvaneAIT3DText::FMember& Member : Value.Members)
		{
			if (Member.Key.IsEmpty() || Member.Key.Len() >= NAME_SIZE) { continue; }
			// A name the structure does not have gives a null property, which FindValueTextProblem
			// passes without a finding.
			const FString Problem = FindValueTextProblem(Struct->FindPropertyByName(FName(*Member.Key)), Member.Value);
			if (!Problem.IsEmpty()) { return FString::Printf(TEXT("%s: %s"), *Member.Key, *Problem); }
		}
		return FString();
	}

	/** Why a structure's text is no whole value of the structure, or a number of it breaks the number rule. */
	FString FindStructDefaultProblem(const UScriptStruct* Struct, const FString& Text)
	{
		TArray<uint8> Value;
		// The structure is constructed in place in these bytes, so it must also be destroyed in
		// place before the array goes. At least one byte is kept, so there is an address even for
		// size zero.
		Value.SetNumZeroed(FMath::Max(1, Struct->GetStructureSize()));
		Struct->InitializeStruct(Value.GetData());
		const TCHAR* End = Struct->ImportText(*Text, Value.GetData(), nullptr, PPF_None, GWarn, Struct->GetName());
		while (End && *End && FChar::IsWhitespace(*End)) { ++End; }
		FString Problem;
		if (!End) { Problem = FString::Printf(TEXT("it is not a value of %s"), *Struct->GetName()); }
		else if (*End) { Problem = FString::Printf(TEXT("'%s' is left after the value"), End); }
		else { Problem = FindStructProblem(Struct, Value.GetData()); }
		Struct->DestroyStruct(Value.GetData());
		// An integer saturated by the import looks ordinary in the value, so the text is read a
		// second time to hold the written number against its member's range. This waits until the
		// import has passed, so a malformed text is reported as such first.
		return Problem.IsEmpty() ? FindStructMembersProblem(Struct, OrvaneAIT3DText::ReadValue(Text)) : Problem;
	}

	const UScriptStruct* StructOf(const FEdGraphPinType& Type)
	{
		// Null also when the sub-category object is gone or is no structure; callers then handle
		// the type as one that is no structure.
		return Type.PinCategory == UEdGraphSchema_K2::PC_Struct ? Cast<UScriptStruct>(Type.PinSubCategoryObject.Get()) : nullptr;
	}

	/** The rule for one element of a container's text: a token, or a structure's members. */
	FString FindElementValueProblem(const FEdGraphPinType& Type, const OrvaneAIT3DText::FValue& Value)
	{
		using OrvaneAIT3DText::EValueKind;
		if (const UScriptStruct* Struct = StructOf(Type))
		{
			// A structure inside a container is not imported: only its list shape and the numbers
			// of its members are tested.
			return Value.Kind == EValueKind::List ? FindStructMembersProblem(Struct, Value) : FString::Printf(TEXT("'%s' is not a value of %s"), *Value.Text, *Struct->GetName());
		}
		// Elements of other types pass in whatever shape they were read.
		if (!IsTokenType(Type)) { return FString(); }
		if (Value.Kind != EValueKind::Bare && Value.Kind != EValueKind::Quoted) { return TEXT("a list stands where one value is expected"); }
		return FindElementDefaultProblem(Type, Value.Text);
	}

	/** The rule for a container's text: "(a,b)" for arrays and sets, "((k, v),...)" for maps, every element by its type. */
	FString FindContainerDefaultProblem(const FEdGraphPinType& Type, const FString& Text)
	{
		using OrvaneAIT3DText::EValueKind;
		int32 End = 0;
		// End receives the place where the reader stopped. For "(1,2) x" the rest is " x", which
		// is refused below as "x"; trailing blanks alone are accepted.
		const OrvaneAIT3DText::FValue List = OrvaneAIT3DText::ReadValue(Text, End);
		if (List.Kind != EValueKind::List) { return FString::Printf(TEXT("'%s' is not a list: write (a,b,...)"), *Text); }
		if (!Text.Mid(End).TrimStartAndEnd().IsEmpty()) { return FString::Printf(TEXT("'%s' is left after the value"), *Text.Mid(End).TrimStartAndEnd()); }
		// For a map this is the key's type, and the value's type is kept apart in PinValueType.
		// For arrays and sets it is the element's type, and ValueType goes unused.
		const FEdGraphPinType ElementType = FEdGraphPinType::GetTerminalTypeForContainer(Type);
		const FEdGraphPinType ValueType = FEdGraphPinType::GetPinTypeForTerminalType(Type.PinValueType);
		for (int32 Index = 0; Index < List.Members.Num(); ++Index)
		{
			const OrvaneAIT3DText::FValue& Element = List.Members[Index].Value;
			FString Problem;
			if (!Type.IsMap()) { Problem = FindElementValueProblem(ElementType, Element); }
			else if (Element.Kind != EValueKind::List || Element.Members.Num() != 2) { Problem = TEXT("a map entry is (key, value)"); }
			else
			{
				Problem = FindElementValueProblem(ElementType, Element.Members[0].Value);
				if (Problem.IsEmpty()) { Problem = FindElementValueProblem(ValueType, Element.Members[1].Value); }
			}
			// Indexes count from 0: "(1,abc)" for an array of integers reads "element 1: 'abc' is
			// not a whole number".
			if (!Problem.IsEmpty()) { return FString::Printf(TEXT("element %d: %s"), Index, *Problem); }
		}
		return FString();
	}
}

FString OrvaneAIRequestValues::FindDefaultValueProblem(const FEdGraphPinType& Type, const FString& Text)
{
	if (Text.IsEmpty()) { return FString(); }
	// Must come before the structure test: a container of structures has the structure category as
	// well and would otherwise be read as a single structure.
	if (Type.IsContainer()) { return FindContainerDefaultProblem(Type, Text); }
	if (const UScriptStruct* Struct = StructOf(Type)) { return FindStructDefaultProblem(Struct, Text); }
	return FindElementDefaultProblem(Type, Text);
}
