// FJsonValue and its kinds. Values are shared: arrays hold TSharedPtr<FJsonValue> and object values
// TSharedPtr<FJsonObject>, so a change through one holder is seen by all. A parsed null is a non-null
// pointer to FJsonValueNull.
//
// Conversions between kinds (one table, used by every typed read of FJsonValue and FJsonObject):
//
//   read as        | "abc"    | "12.5"  | 5      | 2.5    | true     | null     | array | object
//   ---------------+----------+---------+--------+--------+----------+----------+-------+-------
//   string         | abc      | 12.5    | 5      | 2.5    | true     | fails "" | fails | fails
//   number (double)| fails 0  | 12.5    | 5      | 2.5    | 1        | fails    | fails | fails
//   integer        | fails    | 13      | 5      | 3      | 1        | fails    | fails | fails
//   bool           | false    | true    | true   | true   | true     | fails    | fails | fails
//   array / object | fails    | fails   | fails  | fails  | fails    | fails    | array only | object only
//
//   - number -> string is FString::SanitizeFloat(V, 0): 5 -> "5", 1e-7 -> "0".
//   - string -> number succeeds only for FString::IsNumeric text (so "-" reads as 0 and "1e3" fails),
//     then FCString::Atod.
//   - integer reads (int8 .. uint64) round half away from zero and fail outside the target's range
//     or for a non-finite number. float reads narrow the double.
//   - string -> bool is FString::ToBool ("abc" -> false, "12.5" -> true); number -> bool is != 0;
//     bool -> number is 1 or 0.
//   - A missing object field fails every read (FJsonObject::HasField is true for any stored value,
//     null included).
//
// TryGet* return false and leave the output untouched when a read fails. As* (and FJsonObject's
// Get*Field) return the default shown ("" / 0 / false / empty array / null object) and log an Error
// in LogJson.
#pragma once

#include "CoreMinimal.h"
#include "JsonGlobals.h"
#include "Serialization/JsonTypes.h"

class FJsonObject;

class JSON_API FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	EJson Type = EJson::None;

	double AsNumber() const;
	FString AsString() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	const TSharedPtr<FJsonObject>& AsObject() const;

	bool TryGetNumber(double& OutNumber) const;
	bool TryGetNumber(float& OutNumber) const;
	bool TryGetNumber(int8& OutNumber) const;
	bool TryGetNumber(int16& OutNumber) const;
	bool TryGetNumber(int32& OutNumber) const;
	bool TryGetNumber(int64& OutNumber) const;
	bool TryGetNumber(uint8& OutNumber) const;
	bool TryGetNumber(uint16& OutNumber) const;
	bool TryGetNumber(uint32& OutNumber) const;
	bool TryGetNumber(uint64& OutNumber) const;
	bool TryGetString(FString& OutString) const;
	bool TryGetBool(bool& OutBool) const;
	/** The output points at the array stored in this value. */
	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
	bool TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray);
	/** The output points at the object pointer stored in this value. */
	bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const;
	bool TryGetObject(TSharedPtr<FJsonObject>*& OutObject);

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	/** The kind's name for messages: "Null", "String", "Number", "Boolean", "Array", "Object" or "None". */
	static const TCHAR* GetTypeName(EJson Kind);

protected:
	FJsonValue() = default;
	explicit FJsonValue(EJson InType) : Type(InType) {}

private:
	template <typename IntegerType>
	bool TryGetInteger(IntegerType& OutNumber) const;
	void LogFailedRead(const TCHAR* Wanted) const;
};

class JSON_API FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InValue) : FJsonValue(EJson::String), Value(InValue) {}
	explicit FJsonValueString(FString&& InValue) : FJsonValue(EJson::String), Value(MoveTemp(InValue)) {}
protected:
	friend class FJsonValue;
	friend class FJsonSerializer;
	FString Value;
};

class JSON_API FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : FJsonValue(EJson::Number), Value(InValue) {}
protected:
	friend class FJsonValue;
	friend class FJsonSerializer;
	double Value;
};

class JSON_API FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : FJsonValue(EJson::Boolean), Value(InValue) {}
protected:
	friend class FJsonValue;
	friend class FJsonSerializer;
	bool Value;
};

class JSON_API FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InValue) : FJsonValue(EJson::Array), Value(InValue) {}
	explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>>&& InValue) : FJsonValue(EJson::Array), Value(MoveTemp(InValue)) {}
protected:
	friend class FJsonValue;
	friend class FJsonSerializer;
	TArray<TSharedPtr<FJsonValue>> Value;
};

class JSON_API FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : FJsonValue(EJson::Object), Value(MoveTemp(InValue)) {}
protected:
	friend class FJsonValue;
	friend class FJsonSerializer;
	TSharedPtr<FJsonObject> Value;
};

class JSON_API FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() : FJsonValue(EJson::Null) {}
};
