// Framing of one streamed answer into server-sent events, each handed to the provider's decoder.
#include "Agent/OrvaneAIAgent.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonSerializer.h"

#include <string_view>

namespace
{
	/**
	 * Length of the "name:" prefix plus the one optional blank behind it when the line is that field, else
	 * INDEX_NONE. Field names match without regard to case; the event-stream format makes the blank optional.
	 */
	int32 FieldValueStart(const TCHAR* Line, int32 Length, std::u16string_view Field)
	{
		const int32 FieldLength = (int32)Field.size();
		if (Length <= FieldLength || Line[FieldLength] != TCHAR(':'))
		{
			return INDEX_NONE;
		}
		for (int32 Index = 0; Index < FieldLength; ++Index)
		{
			const TCHAR Char = Line[Index];
			const TCHAR Lower = (Char >= TCHAR('A') && Char <= TCHAR('Z')) ? TCHAR(Char - TCHAR('A') + TCHAR('a')) : Char;
			if (Lower != Field[Index])
			{
				return INDEX_NONE;
			}
		}
		const int32 ValueStart = FieldLength + 1;
		return (ValueStart < Length && Line[ValueStart] == TCHAR(' ')) ? ValueStart + 1 : ValueStart;
	}
}

void FAnthropicSSEParser::Parse(const TArray<uint8>& AnswerBytes, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	if (AnswerBytes.Num() == 0)
	{
		return;
	}

	// One pass over the decoded text: every line is visited once and only data values are copied.
	const FUTF8ToTCHAR Converted((const ANSICHAR*)AnswerBytes.GetData(), AnswerBytes.Num());
	const std::u16string_view Text(Converted.Get(), (size_t)Converted.Length());
	int32 LineCount = 0;
	size_t LineStart = 0;
	while (LineStart < Text.size())
	{
		size_t LineEnd = Text.find(u'\n', LineStart);
		if (LineEnd == std::u16string_view::npos)
		{
			// The answer did not end with a line feed: its last line ends here all the same.
			LineEnd = Text.size();
		}
		ReadLine(Text.data() + LineStart, (int32)(LineEnd - LineStart), Decoder, OnTextDelta);
		++LineCount;
		LineStart = LineEnd + 1;
	}
	// The empty line behind the final line feed ends the last event, blank line or not.
	ReadLine(Text.data(), 0, Decoder, OnTextDelta);
	++LineCount;

	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Parsed %d SSE lines"), LineCount);
}

void FAnthropicSSEParser::ReadLine(const TCHAR* Line, int32 Length, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	while (Length > 0 && FChar::IsWhitespace(Line[Length - 1]))
	{
		--Length;
	}

	if (Length == 0)
	{
		if (!CurrentData.IsEmpty())
		{
			DispatchEvent(Decoder, OnTextDelta);
		}
		CurrentEventName.Reset();
		CurrentData.Reset();
		return;
	}

	int32 ValueStart = FieldValueStart(Line, Length, u"event");
	if (ValueStart != INDEX_NONE)
	{
		CurrentEventName = FString(Length - ValueStart, Line + ValueStart);
		return;
	}

	ValueStart = FieldValueStart(Line, Length, u"data");
	if (ValueStart != INDEX_NONE)
	{
		if (!CurrentData.IsEmpty())
		{
			CurrentData.AppendChar(TCHAR('\n'));
		}
		CurrentData.Append(Line + ValueStart, Length - ValueStart);
	}
	// Comments (":..."), id and retry lines, and anything else carry nothing the decoders read.
}

void FAnthropicSSEParser::DispatchEvent(ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	TSharedPtr<FJsonObject> Data;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ExtractJsonObject(CurrentData)), Data) || !Data.IsValid())
	{
		// An end-of-stream word or any other data that is not an object belongs to no decoder.
		return;
	}
	FString TextDelta;
	if (Decoder.ProcessEvent(CurrentEventName, Data, TextDelta) && OnTextDelta)
	{
		OnTextDelta(TextDelta);
	}
}

FString FAnthropicSSEParser::ExtractJsonObject(const FString& Data)
{
	int32 Depth = 0;
	bool bInString = false;
	bool bSkipNext = false;
	const int32 Length = Data.Len();
	const TCHAR* Chars = *Data;
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const TCHAR Char = Chars[Index];
		if (bSkipNext)
		{
			bSkipNext = false;
		}
		else if (bInString)
		{
			if (Char == TCHAR('\\'))
			{
				bSkipNext = true;
			}
			else if (Char == TCHAR('"'))
			{
				bInString = false;
			}
		}
		else if (Char == TCHAR('"'))
		{
			bInString = true;
		}
		else if (Char == TCHAR('{'))
		{
			++Depth;
		}
		else if (Char == TCHAR('}') && --Depth == 0)
		{
			return Data.Left(Index + 1);
		}
	}
	return Data;
}
