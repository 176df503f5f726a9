// The conversion table of Dom/JsonValue.h lives here and only here: every typed read of a value or
// an object field goes through these functions.
#include "Dom/JsonValue.h"
#include "Dom/JsonObject.h"

#include <cmath>
#include <limits>

namespace
{
	bool StringToNumber(const FString& Text, double& OutNumber)
	{
		if (!Text.IsNumeric())
		{
			return false;
		}
		OutNumber = FCString::Atod(*Text);
		return true;
	}

	// Rounds half away from zero; fails outside the target's range and for non-finite numbers.
	template <typename IntegerType>
	bool NumberToInteger(double Number, IntegerType& OutNumber)
	{
		if (!std::isfinite(Number))
		{
			return false;
		}
		const double Rounded = std::round(Number);
		const double UpperExclusive = std::ldexp(1.0, std::numeric_limits<IntegerType>::digits);
		const double LowerInclusive = std::numeric_limits<IntegerType>::is_signed ? -UpperExclusive : 0.0;
		if (Rounded < LowerInclusive || Rounded >= UpperExclusive)
		{
			return false;
		}
		OutNumber = static_cast<IntegerType>(Rounded);
		return true;
	}
}

const TCHAR* FJsonValue::GetTypeName(EJson Kind)
{
	switch (Kind)
	{
	case EJson::Null: return TEXT("Null");
	case EJson::String: return TEXT("String");
	case EJson::Number: return TEXT("Number");
	case EJson::Boolean: return TEXT("Boolean");
	case EJson::Array: return TEXT("Array");
	case EJson::Object: return TEXT("Object");
	default: return TEXT("None");
	}
}

bool FJsonValue::TryGetNumber(double& OutNumber) const
{
	switch (Type)
	{
	case EJson::Number:
		OutNumber = static_cast<const FJsonValueNumber*>(this)->Value;
		return true;
	case EJson::String:
		return StringToNumber(static_cast<const FJsonValueString*>(this)->Value, OutNumber);
	case EJson::Boolean:
		OutNumber = static_cast<const FJsonValueBoolean*>(this)->Value ? 1.0 : 0.0;
		return true;
	default:
		return false;
	}
}

bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double Number;
	if (!TryGetNumber(Number))
	{
		return false;
	}
	OutNumber = static_cast<float>(Number);
	return true;
}

template <typename IntegerType>
bool FJsonValue::TryGetInteger(IntegerType& OutNumber) const
{
	double Number;
	return TryGetNumber(Number) && NumberToInteger(Number, OutNumber);
}

bool FJsonValue::TryGetNumber(int8& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(int16& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(int32& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(int64& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(uint8& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(uint16& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(uint32& OutNumber) const { return TryGetInteger(OutNumber); }
bool FJsonValue::TryGetNumber(uint64& OutNumber) const { return TryGetInteger(OutNumber); }

bool FJsonValue::TryGetString(FString& OutString) const
{
	switch (Type)
	{
	case EJson::String:
		OutString = static_cast<const FJsonValueString*>(this)->Value;
		return true;
	case EJson::Number:
		OutString = FString::SanitizeFloat(static_cast<const FJsonValueNumber*>(this)->Value, 0);
		return true;
	case EJson::Boolean:
		OutString = static_cast<const FJsonValueBoolean*>(this)->Value ? TEXT("true") : TEXT("false");
		return true;
	default:
		return false;
	}
}

bool FJsonValue::TryGetBool(bool& OutBool) const
{
	switch (Type)
	{
	case EJson::Boolean:
		OutBool = static_cast<const FJsonValueBoolean*>(this)->Value;
		return true;
	case EJson::Number:
		OutBool = static_cast<const FJsonValueNumber*>(this)->Value != 0.0;
		return true;
	case EJson::String:
		OutBool = static_cast<const FJsonValueString*>(this)->Value.ToBool();
		return true;
	default:
		return false;
	}
}

bool FJsonValue::TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	if (Type != EJson::Array)
	{
		return false;
	}
	OutArray = &static_cast<const FJsonValueArray*>(this)->Value;
	return true;
}

bool FJsonValue::TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray)
{
	if (Type != EJson::Array)
	{
		return false;
	}
	OutArray = &static_cast<FJsonValueArray*>(this)->Value;
	return true;
}

bool FJsonValue::TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const
{
	if (Type != EJson::Object)
	{
		return false;
	}
	OutObject = &static_cast<const FJsonValueObject*>(this)->Value;
	return true;
}

bool FJsonValue::TryGetObject(TSharedPtr<FJsonObject>*& OutObject)
{
	if (Type != EJson::Object)
	{
		return false;
	}
	OutObject = &static_cast<FJsonValueObject*>(this)->Value;
	return true;
}

void FJsonValue::LogFailedRead(const TCHAR* Wanted) const
{
	UE_LOG(LogJson, Error, TEXT("JSON value of type %s cannot be read as %s."), GetTypeName(Type), Wanted);
}

double FJsonValue::AsNumber() const
{
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		LogFailedRead(TEXT("Number"));
	}
	return Number;
}

FString FJsonValue::AsString() const
{
	FString Text;
	if (!TryGetString(Text))
	{
		LogFailedRead(TEXT("String"));
	}
	return Text;
}

bool FJsonValue::AsBool() const
{
	bool bValue = false;
	if (!TryGetBool(bValue))
	{
		LogFailedRead(TEXT("Boolean"));
	}
	return bValue;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	static const TArray<TSharedPtr<FJsonValue>> EmptyArray;
	const TArray<TSharedPtr<FJsonValue>>* Array = &EmptyArray;
	if (!TryGetArray(Array))
	{
		LogFailedRead(TEXT("Array"));
	}
	return *Array;
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	static const TSharedPtr<FJsonObject> NullObject;
	const TSharedPtr<FJsonObject>* Object = &NullObject;
	if (!TryGetObject(Object))
	{
		LogFailedRead(TEXT("Object"));
	}
	return *Object;
}
