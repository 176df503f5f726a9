#include "Dom/JsonObject.h"
#include "StandIn/JsonReadLog.h"

namespace
{
	thread_local UE::StandIn::FScopedJsonReadLog* GCurrentReadLog = nullptr;
}

UE::StandIn::FScopedJsonReadLog::FScopedJsonReadLog() : Outer(GCurrentReadLog) { GCurrentReadLog = this; }
UE::StandIn::FScopedJsonReadLog::~FScopedJsonReadLog() { GCurrentReadLog = Outer; }

void UE::StandIn::RecordJsonFieldRead(const FJsonObject* Object, const FString& Field, EJson Kind)
{
	if (GCurrentReadLog) { GCurrentReadLog->Reads.Add({ Object, Field, Kind }); }
}

namespace
{
	using UE::StandIn::RecordJsonFieldRead;

	void LogWrongKind(const FString& FieldName, const FJsonValue& Value, const TCHAR* Wanted)
	{
		UE_LOG(LogJson, Error, TEXT("JSON field '%s' of type %s cannot be read as %s."), *FieldName, FJsonValue::GetTypeName(Value.Type), Wanted);
	}

	template <typename NumberType>
	NumberType ReadNumberOrDefault(const FString& FieldName, const FJsonValue* Value)
	{
		NumberType Number = 0;
		if (Value && !Value->TryGetNumber(Number))
		{
			LogWrongKind(FieldName, *Value, TEXT("Number"));
		}
		return Number;
	}
}

TSharedPtr<FJsonValue> FJsonObject::TryGetField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::None);
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field ? *Field : TSharedPtr<FJsonValue>();
}

bool FJsonObject::HasField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::None);
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid();
}

bool FJsonObject::HasFieldOfKind(const FString& FieldName, EJson Kind) const
{
	RecordJsonFieldRead(this, FieldName, Kind);
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->Type == Kind;
}

TSharedPtr<FJsonValue> FJsonObject::GetFieldOfKind(const FString& FieldName, EJson Kind) const
{
	RecordJsonFieldRead(this, FieldName, Kind);
	if (const FJsonValue* Value = FindForRead(FieldName))
	{
		if (Kind == EJson::None || Value->Type == Kind)
		{
			return Values.FindChecked(FieldName);
		}
		LogWrongKind(FieldName, *Value, FJsonValue::GetTypeName(Kind));
	}
	return MakeShared<FJsonValueNull>();
}

const FJsonValue* FJsonObject::FindValid(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field ? Field->Get() : nullptr;
}

const FJsonValue* FJsonObject::FindForRead(const FString& FieldName) const
{
	const FJsonValue* Value = FindValid(FieldName);
	if (!Value)
	{
		UE_LOG(LogJson, Error, TEXT("JSON field '%s' is missing."), *FieldName);
	}
	return Value;
}

void FJsonObject::SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value)
{
	Values.Add(FieldName, Value);
}

void FJsonObject::RemoveField(const FString& FieldName)
{
	Values.Remove(FieldName);
}

// Numbers

template <typename NumberType>
bool FJsonObject::TryGetNumberFieldAs(const FString& FieldName, NumberType& OutNumber) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Number);
	const FJsonValue* Value = FindValid(FieldName);
	return Value && Value->TryGetNumber(OutNumber);
}

double FJsonObject::GetNumberField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Number);
	return ReadNumberOrDefault<double>(FieldName, FindForRead(FieldName));
}

int32 FJsonObject::GetIntegerField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Number);
	return ReadNumberOrDefault<int32>(FieldName, FindForRead(FieldName));
}
bool FJsonObject::TryGetNumberField(const FString& FieldName, double& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, float& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int8& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int16& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int32& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int64& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint8& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint16& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint32& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint64& OutNumber) const { return TryGetNumberFieldAs(FieldName, OutNumber); }

void FJsonObject::SetNumberField(const FString& FieldName, double Number)
{
	SetField(FieldName, MakeShared<FJsonValueNumber>(Number));
}

// Strings

FString FJsonObject::GetStringField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::String);
	FString Text;
	const FJsonValue* Value = FindForRead(FieldName);
	if (Value && !Value->TryGetString(Text))
	{
		LogWrongKind(FieldName, *Value, TEXT("String"));
	}
	return Text;
}

bool FJsonObject::TryGetStringField(const FString& FieldName, FString& OutString) const
{
	RecordJsonFieldRead(this, FieldName, EJson::String);
	const FJsonValue* Value = FindValid(FieldName);
	return Value && Value->TryGetString(OutString);
}

bool FJsonObject::TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArrayField(FieldName, Array))
	{
		return false;
	}
	TArray<FString> Strings;
	Strings.Reserve(Array->Num());
	for (const TSharedPtr<FJsonValue>& Element : *Array)
	{
		FString Text;
		if (!Element.IsValid() || !Element->TryGetString(Text))
		{
			return false;
		}
		Strings.Add(MoveTemp(Text));
	}
	OutArray = MoveTemp(Strings);
	return true;
}

void FJsonObject::SetStringField(const FString& FieldName, const FString& StringValue)
{
	SetField(FieldName, MakeShared<FJsonValueString>(StringValue));
}

// Booleans

bool FJsonObject::GetBoolField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Boolean);
	bool bValue = false;
	const FJsonValue* Value = FindForRead(FieldName);
	if (Value && !Value->TryGetBool(bValue))
	{
		LogWrongKind(FieldName, *Value, TEXT("Boolean"));
	}
	return bValue;
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& OutBool) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Boolean);
	const FJsonValue* Value = FindValid(FieldName);
	return Value && Value->TryGetBool(OutBool);
}

void FJsonObject::SetBoolField(const FString& FieldName, bool InValue)
{
	SetField(FieldName, MakeShared<FJsonValueBoolean>(InValue));
}

// Arrays

const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Array);
	static const TArray<TSharedPtr<FJsonValue>> EmptyArray;
	const TArray<TSharedPtr<FJsonValue>>* Array = &EmptyArray;
	const FJsonValue* Value = FindForRead(FieldName);
	if (Value && !Value->TryGetArray(Array))
	{
		LogWrongKind(FieldName, *Value, TEXT("Array"));
	}
	return *Array;
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Array);
	const FJsonValue* Value = FindValid(FieldName);
	return Value && Value->TryGetArray(OutArray);
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, TArray<TSharedPtr<FJsonValue>>*& OutArray)
{
	RecordJsonFieldRead(this, FieldName, EJson::Array);
	TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->TryGetArray(OutArray);
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	SetField(FieldName, MakeShared<FJsonValueArray>(Array));
}

// Objects

const TSharedPtr<FJsonObject>& FJsonObject::GetObjectField(const FString& FieldName) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Object);
	static const TSharedPtr<FJsonObject> NullObject;
	const TSharedPtr<FJsonObject>* Object = &NullObject;
	const FJsonValue* Value = FindForRead(FieldName);
	if (Value && !Value->TryGetObject(Object))
	{
		LogWrongKind(FieldName, *Value, TEXT("Object"));
	}
	return *Object;
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const
{
	RecordJsonFieldRead(this, FieldName, EJson::Object);
	const FJsonValue* Value = FindValid(FieldName);
	return Value && Value->TryGetObject(OutObject);
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, TSharedPtr<FJsonObject>*& OutObject)
{
	RecordJsonFieldRead(this, FieldName, EJson::Object);
	TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->TryGetObject(OutObject);
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject)
{
	if (JsonObject.IsValid())
	{
		SetField(FieldName, MakeShared<FJsonValueObject>(JsonObject));
	}
	else
	{
		SetField(FieldName, MakeShared<FJsonValueNull>());
	}
}
