// TJsonWriter: writes JSON text token by token into an FString, laid out by a print policy.
//
// Pretty layout (TPrettyJsonPrintPolicy; the condensed policy writes the same tokens without any
// whitespace):
// - One TAB per nesting level, LF line ends, no line end after the last bracket.
// - Each object member starts a new line. A scalar member is `"key": value` (one space after the
//   colon), an array member opens on its line (`"key": [`), an object member puts its brace on the next
//   line at the member's indent (`"key":` LF TABs `{`).
// - In an array, a number, boolean or null directly after `[` or after another such short value
//   follows on the same line after one space (`[ 1, true, null ]`); every other element (string,
//   object, array, raw text, or a short value after one of those) starts a new line at the element
//   indent.
// - A closing `}` stands on its own line at the parent's indent, also for an empty object (`{` LF `}`).
//   A closing `]` follows a short last element after one space, stands on its own line after any other
//   element, and directly follows `[` for an empty array (`[]`).
// - A root value starts without a line end; only one root value may be written.
//
// The text goes into the target string when Close() runs (replacing what it held); a writer that is
// never closed leaves the target untouched. Close() is true when every object and array was closed.
// Writing out of place (a member without a name, a name outside an object, an unmatched end) checks.
#pragma once

#include <type_traits>
#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"
#include "Policies/PrettyJsonPrintPolicy.h"

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	static TSharedRef<TJsonWriter> Create(FString* const InTarget, int32 InitialIndentLevel = 0)
	{
		return MakeShareable(new TJsonWriter(InTarget, InitialIndentLevel));
	}

	virtual ~TJsonWriter() = default;

	int32 GetIndentLevel() const { return IndentLevel; }

	bool CanWriteValueWithoutIdentifier() const
	{
		if (Stack.IsEmpty())
		{
			return PreviousToken == EJsonToken::None;
		}
		return Stack.Last() == EJson::Array || PreviousToken == EJsonToken::Identifier;
	}

	void WriteObjectStart()
	{
		BeginValue(EJsonToken::CurlyOpen);
		PrintPolicy::WriteChar(Text, TEXT('{'));
		Open(EJson::Object, EJsonToken::CurlyOpen);
	}
	void WriteObjectStart(const FString& Identifier)
	{
		WriteIdentifierPrefix(Identifier);
		WriteObjectStart();
	}
	void WriteObjectEnd()
	{
		check(!Stack.IsEmpty() && Stack.Last() == EJson::Object && PreviousToken != EJsonToken::Identifier);
		--IndentLevel;
		NewLine();
		PrintPolicy::WriteChar(Text, TEXT('}'));
		Stack.Pop();
		PreviousToken = EJsonToken::CurlyClose;
	}

	void WriteArrayStart()
	{
		BeginValue(EJsonToken::SquareOpen);
		PrintPolicy::WriteChar(Text, TEXT('['));
		Open(EJson::Array, EJsonToken::SquareOpen);
	}
	void WriteArrayStart(const FString& Identifier)
	{
		WriteIdentifierPrefix(Identifier);
		WriteArrayStart();
	}
	void WriteArrayEnd()
	{
		check(!Stack.IsEmpty() && Stack.Last() == EJson::Array);
		--IndentLevel;
		if (EJsonToken_IsShortValue(PreviousToken))
		{
			PrintPolicy::WriteSpace(Text);
		}
		else if (PreviousToken != EJsonToken::SquareOpen)
		{
			NewLine();
		}
		PrintPolicy::WriteChar(Text, TEXT(']'));
		Stack.Pop();
		PreviousToken = EJsonToken::SquareClose;
	}

	/** Writes `"Identifier":`; the next value written becomes that member's value. */
	void WriteIdentifierPrefix(const FString& Identifier)
	{
		check(!Stack.IsEmpty() && Stack.Last() == EJson::Object && PreviousToken != EJsonToken::Identifier);
		if (PreviousToken != EJsonToken::CurlyOpen)
		{
			PrintPolicy::WriteChar(Text, TEXT(','));
		}
		NewLine();
		PrintPolicy::WriteQuotedString(Text, Identifier);
		PrintPolicy::WriteChar(Text, TEXT(':'));
		PreviousToken = EJsonToken::Identifier;
	}

	template <typename ValueType, typename = std::enable_if_t<std::is_arithmetic_v<ValueType>>>
	void WriteValue(ValueType Value)
	{
		if constexpr (std::is_same_v<ValueType, bool>)
		{
			const EJsonToken Token = Value ? EJsonToken::True : EJsonToken::False;
			BeginValue(Token);
			PrintPolicy::WriteString(Text, Value ? TEXT("true") : TEXT("false"));
			PreviousToken = Token;
		}
		else
		{
			BeginValue(EJsonToken::Number);
			if constexpr (std::is_same_v<ValueType, float>) { PrintPolicy::WriteFloat(Text, Value); }
			else if constexpr (std::is_floating_point_v<ValueType>) { PrintPolicy::WriteDouble(Text, (double)Value); }
			else if constexpr (std::is_signed_v<ValueType>) { UE::Json::Private::AppendInteger(Text, (int64)Value); }
			else { UE::Json::Private::AppendUnsignedInteger(Text, (uint64)Value); }
			PreviousToken = EJsonToken::Number;
		}
	}
	void WriteValue(const FString& Value)
	{
		BeginValue(EJsonToken::String);
		PrintPolicy::WriteQuotedString(Text, Value);
		PreviousToken = EJsonToken::String;
	}
	void WriteValue(const TCHAR* Value) { WriteValue(FString(Value)); }
	void WriteNull()
	{
		BeginValue(EJsonToken::Null);
		PrintPolicy::WriteString(Text, TEXT("null"));
		PreviousToken = EJsonToken::Null;
	}
	/** Writes already formed JSON text as it is; it is laid out like a string element. */
	void WriteRawJSONValue(const FString& Value)
	{
		BeginValue(EJsonToken::String);
		PrintPolicy::WriteString(Text, Value);
		PreviousToken = EJsonToken::String;
	}

	template <typename ValueType, typename = std::enable_if_t<std::is_arithmetic_v<ValueType>>>
	void WriteValue(const FString& Identifier, ValueType Value)
	{
		WriteIdentifierPrefix(Identifier);
		WriteValue(Value);
	}
	void WriteValue(const FString& Identifier, const FString& Value)
	{
		WriteIdentifierPrefix(Identifier);
		WriteValue(Value);
	}
	void WriteValue(const FString& Identifier, const TCHAR* Value)
	{
		WriteIdentifierPrefix(Identifier);
		WriteValue(FString(Value));
	}
	/** Writes an array member of strings. */
	void WriteValue(const FString& Identifier, const TArray<FString>& Array)
	{
		WriteArrayStart(Identifier);
		for (const FString& Element : Array)
		{
			WriteValue(Element);
		}
		WriteArrayEnd();
	}
	void WriteNull(const FString& Identifier)
	{
		WriteIdentifierPrefix(Identifier);
		WriteNull();
	}
	void WriteRawJSONValue(const FString& Identifier, const FString& Value)
	{
		WriteIdentifierPrefix(Identifier);
		WriteRawJSONValue(Value);
	}

	/** Hands the text to the target string. True when every object and array was closed. */
	virtual bool Close()
	{
		if (!bClosed)
		{
			*Target = MoveTemp(Text);
			bClosed = true;
		}
		return Stack.IsEmpty() && PreviousToken != EJsonToken::Identifier;
	}

protected:
	TJsonWriter(FString* const InTarget, int32 InitialIndentLevel)
		: Target(InTarget)
		, IndentLevel(InitialIndentLevel)
	{
		check(Target);
	}

private:
	FString* Target;
	FString Text;
	TArray<EJson> Stack;
	EJsonToken PreviousToken = EJsonToken::None;
	int32 IndentLevel;
	bool bClosed = false;

	void NewLine()
	{
		PrintPolicy::WriteLineTerminator(Text);
		PrintPolicy::WriteTabs(Text, IndentLevel);
	}

	void Open(EJson Kind, EJsonToken Token)
	{
		Stack.Push(Kind);
		++IndentLevel;
		PreviousToken = Token;
	}

	// Places the value that starts with Token: after a member name one space (a line end for an
	// object), at the root nothing, in an array a comma and then a space or a line end (see above).
	void BeginValue(EJsonToken Token)
	{
		check(!bClosed && CanWriteValueWithoutIdentifier());
		if (PreviousToken == EJsonToken::Identifier)
		{
			if (Token == EJsonToken::CurlyOpen) { NewLine(); }
			else { PrintPolicy::WriteSpace(Text); }
			return;
		}
		if (PreviousToken == EJsonToken::None)
		{
			return;
		}
		if (PreviousToken != EJsonToken::SquareOpen)
		{
			PrintPolicy::WriteChar(Text, TEXT(','));
		}
		const bool bStaysOnLine = EJsonToken_IsShortValue(Token)
			&& (PreviousToken == EJsonToken::SquareOpen || EJsonToken_IsShortValue(PreviousToken));
		if (bStaysOnLine) { PrintPolicy::WriteSpace(Text); }
		else { NewLine(); }
	}
};

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* const Target, int32 InitialIndentLevel = 0)
	{
		return TJsonWriter<CharType, PrintPolicy>::Create(Target, InitialIndentLevel);
	}
};
