// FJsonObject: named JSON values.
//
// - Members keep insertion order. Keys are looked up without regard to case (ASCII folding, as every
//   FString-keyed TMap). Setting an existing key in any case replaces the value and the key's spelling
//   in place; RemoveField then Set*Field appends at the end. On parse a duplicate key replaces the
//   earlier value at the earlier position.
// - Typed reads follow the one conversion table in Dom/JsonValue.h. Get*Field returns the default and
//   logs an Error in LogJson when the field is missing or cannot be read as asked; TryGet*Field returns
//   false and leaves the output untouched.
// - HasField is true for any stored value, null included. HasTypedField<Kind> compares the stored
//   kind exactly (no conversion). A key stored with a null TSharedPtr (only possible through SetField
//   or Values) counts as missing for every read and is written as null.
// - SetObjectField with a null object pointer stores a JSON null.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"

class JSON_API FJsonObject
{
public:
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	/** The field when it has the given kind (EJson::None: any kind), else a null value and an Error log. */
	template <EJson JsonType>
	TSharedPtr<FJsonValue> GetField(const FString& FieldName) const { return GetFieldOfKind(FieldName, JsonType); }
	/** The field, or a null pointer when it is missing. Logs nothing. */
	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const;
	bool HasField(const FString& FieldName) const;
	template <EJson JsonType>
	bool HasTypedField(const FString& FieldName) const { return HasFieldOfKind(FieldName, JsonType); }
	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value);
	void RemoveField(const FString& FieldName);

	double GetNumberField(const FString& FieldName) const;
	int32 GetIntegerField(const FString& FieldName) const;
	bool TryGetNumberField(const FString& FieldName, double& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, float& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int8& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int16& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int64& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint8& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint16& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint64& OutNumber) const;
	void SetNumberField(const FString& FieldName, double Number);

	FString GetStringField(const FString& FieldName) const;
	bool TryGetStringField(const FString& FieldName, FString& OutString) const;
	/** Every element read as a string; fails (output untouched) when the field is not an array or any element fails. */
	bool TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const;
	void SetStringField(const FString& FieldName, const FString& StringValue);

	bool GetBoolField(const FString& FieldName) const;
	bool TryGetBoolField(const FString& FieldName, bool& OutBool) const;
	void SetBoolField(const FString& FieldName, bool InValue);

	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;
	/** The output points at the stored array. */
	bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
	bool TryGetArrayField(const FString& FieldName, TArray<TSharedPtr<FJsonValue>>*& OutArray);
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);

	const TSharedPtr<FJsonObject>& GetObjectField(const FString& FieldName) const;
	/** The output points at the stored object pointer. */
	bool TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const;
	bool TryGetObjectField(const FString& FieldName, TSharedPtr<FJsonObject>*& OutObject);
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject);

private:
	TSharedPtr<FJsonValue> GetFieldOfKind(const FString& FieldName, EJson Kind) const;
	bool HasFieldOfKind(const FString& FieldName, EJson Kind) const;
	/** The stored value, or null when the field is missing. */
	const FJsonValue* FindValid(const FString& FieldName) const;
	/** The stored value, or null (after an Error log) when the field is missing. */
	const FJsonValue* FindForRead(const FString& FieldName) const;
	template <typename NumberType>
	bool TryGetNumberFieldAs(const FString& FieldName, NumberType& OutNumber) const;
};
