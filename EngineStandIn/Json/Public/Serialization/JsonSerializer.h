// FJsonSerializer: JSON text to value trees (through TJsonReader, rules in Serialization/JsonReader.h)
// and value trees to text (through TJsonWriter, layout in Serialization/JsonWriter.h).
// Deserialize leaves its output untouched on failure; the reader's GetErrorMessage() says why.
// Serialize writes members in the object's order; a null value pointer and an object value without
// an object are written as null.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"

class FJsonSerializer
{
public:
	/** Any root value. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonValue>& OutValue)
	{
		return Reader->ReadRootValue(OutValue);
	}

	/** The root must be an object. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonObject>& OutObject)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadRootValue(Root))
		{
			return false;
		}
		if (Root->Type != EJson::Object)
		{
			Reader->SetErrorMessage(FString(TEXT("The JSON root is not an object.")));
			return false;
		}
		OutObject = static_cast<const FJsonValueObject&>(*Root).Value;
		return true;
	}

	/** The root must be an array. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadRootValue(Root))
		{
			return false;
		}
		if (Root->Type != EJson::Array)
		{
			Reader->SetErrorMessage(FString(TEXT("The JSON root is not an array.")));
			return false;
		}
		OutArray = MoveTemp(static_cast<FJsonValueArray&>(*Root).Value);
		return true;
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		WriteObject(*Writer, Object.Get());
		return Finish(*Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		WriteArray(*Writer, Array);
		return Finish(*Writer, bCloseWriter);
	}

	/** Writes the value as a member named Identifier of the object being written, or on its own when Identifier is empty. */
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		if (!Identifier.IsEmpty())
		{
			Writer->WriteIdentifierPrefix(Identifier);
		}
		WriteValue(*Writer, Value.Get());
		return Finish(*Writer, bCloseWriter);
	}

private:
	template <class WriterType>
	static bool Finish(WriterType& Writer, bool bCloseWriter)
	{
		return bCloseWriter ? Writer.Close() : true;
	}

	template <class WriterType>
	static void WriteObject(WriterType& Writer, const FJsonObject& Object)
	{
		Writer.WriteObjectStart();
		for (const auto& Member : Object.Values)
		{
			Writer.WriteIdentifierPrefix(Member.Key);
			WriteValue(Writer, Member.Value.Get());
		}
		Writer.WriteObjectEnd();
	}

	template <class WriterType>
	static void WriteArray(WriterType& Writer, const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		Writer.WriteArrayStart();
		for (const TSharedPtr<FJsonValue>& Element : Array)
		{
			WriteValue(Writer, Element.Get());
		}
		Writer.WriteArrayEnd();
	}

	template <class WriterType>
	static void WriteValue(WriterType& Writer, const FJsonValue* Value)
	{
		switch (Value ? Value->Type : EJson::Null)
		{
		case EJson::String:
			Writer.WriteValue(static_cast<const FJsonValueString*>(Value)->Value);
			break;
		case EJson::Number:
			Writer.WriteValue(static_cast<const FJsonValueNumber*>(Value)->Value);
			break;
		case EJson::Boolean:
			Writer.WriteValue(static_cast<const FJsonValueBoolean*>(Value)->Value);
			break;
		case EJson::Array:
			WriteArray(Writer, static_cast<const FJsonValueArray*>(Value)->Value);
			break;
		case EJson::Object:
			if (const FJsonObject* Object = static_cast<const FJsonValueObject*>(Value)->Value.Get())
			{
				WriteObject(Writer, *Object);
			}
			else
			{
				Writer.WriteNull();
			}
			break;
		default:
			Writer.WriteNull();
			break;
		}
	}
};
