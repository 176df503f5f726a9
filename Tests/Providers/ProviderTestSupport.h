// Shared helpers of the provider tests: exact JSON text, fixture files, and a recorder of what a decoder
// hands back while an answer is framed.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Providers/OpenAIResponsesSSEParser.h"
#include "Agent/OrvaneAIAgent.h"
#include "Providers/OrvaneAIAnthropicProvider.h"
#include "Providers/OrvaneAIMinimaxProvider.h"
#include "Providers/OrvaneAIOpenAIProvider.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ProviderTest
{
	/** FString's == ignores case; texts of this subsystem are compared byte for byte through this. */
	inline std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }
	inline FString Str(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	inline std::string FixturePath(const std::string& Relative)
	{
		return std::string(ORVANE_SOURCE_DIR) + "/Tests/Providers/fixtures/" + Relative;
	}

	inline std::string ReadFile(const std::string& Path)
	{
		std::ifstream Stream(Path, std::ios::binary);
		EXPECT_TRUE(Stream.good()) << "cannot read " << Path;
		std::ostringstream Buffer;
		Buffer << Stream.rdbuf();
		return Buffer.str();
	}

	inline std::string ReadFixture(const std::string& Relative) { return ReadFile(FixturePath(Relative)); }

	inline TArray<uint8> Bytes(const std::string& Text)
	{
		TArray<uint8> Result;
		Result.Append((const uint8*)Text.data(), (int32)Text.size());
		return Result;
	}

	/** Condensed JSON text: the form in which bodies go to the wire and goldens are compared. */
	inline std::string Json(const TSharedPtr<FJsonObject>& Object)
	{
		if (!Object.IsValid())
		{
			return "null";
		}
		FString Text;
		FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Utf8(Text);
	}

	inline std::string Json(const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		FString Text;
		FJsonSerializer::Serialize(Array, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Utf8(Text);
	}

	inline TSharedPtr<FJsonObject> ParseObject(const std::string& Text)
	{
		TSharedPtr<FJsonObject> Object;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Str(Text)), Object)) << "not a JSON object: " << Text;
		return Object;
	}

	inline TArray<TSharedPtr<FJsonValue>> ParseArray(const std::string& Text)
	{
		TArray<TSharedPtr<FJsonValue>> Array;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Str(Text)), Array)) << "not a JSON array: " << Text;
		return Array;
	}

	/** Re-serialises JSON text so that a hand-written expectation compares with condensed output. */
	inline std::string Canonical(const std::string& Text)
	{
		TSharedPtr<FJsonValue> Value;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Str(Text)), Value)) << "not JSON: " << Text;
		if (!Value.IsValid())
		{
			return "<invalid>";
		}
		FString Out;
		FJsonSerializer::Serialize(Value, FString(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out));
		return Utf8(Out);
	}

	/** Everything a decoder handed back through the framing, in order: text, thinking pieces, whole thinking. */
	struct FDecodeTrace
	{
		std::vector<std::string> Callbacks;
		TSharedPtr<FJsonObject> Response;
		bool bStreamError = false;
		std::string ErrorCode;
		std::string ErrorMessage;

		/** The golden form: {"callbacks": [...], "response": {...}, "stream_error": null or {"code","message"}}. */
		std::string ToGoldenJson() const
		{
			TArray<TSharedPtr<FJsonValue>> CallbackValues;
			for (const std::string& Callback : Callbacks)
			{
				CallbackValues.Add(MakeShared<FJsonValueString>(Str(Callback)));
			}
			TSharedPtr<FJsonObject> Golden = MakeShared<FJsonObject>();
			Golden->SetArrayField(TEXT("callbacks"), CallbackValues);
			Golden->SetObjectField(TEXT("response"), Response);
			if (bStreamError)
			{
				TSharedPtr<FJsonObject> Error = MakeShared<FJsonObject>();
				Error->SetStringField(TEXT("code"), Str(ErrorCode));
				Error->SetStringField(TEXT("message"), Str(ErrorMessage));
				Golden->SetObjectField(TEXT("stream_error"), Error);
			}
			else
			{
				Golden->SetField(TEXT("stream_error"), MakeShared<FJsonValueNull>());
			}
			return Json(Golden);
		}
	};

	/** Binds the decoder's callbacks, frames the answer into it as the model call does, and records the result. */
	inline FDecodeTrace Decode(ILLMStreamState& Decoder, const std::string& Answer)
	{
		FDecodeTrace Trace;
		Decoder.OnThinkingDelta = [&Trace](const FString& Text) { Trace.Callbacks.push_back("thinking+" + Utf8(Text)); };
		Decoder.OnThinkingDone = [&Trace](const FString& Text) { Trace.Callbacks.push_back("thinking=" + Utf8(Text)); };
		FAnthropicSSEParser Parser;
		Parser.Parse(Bytes(Answer), Decoder, [&Trace](const FString& Text) { Trace.Callbacks.push_back("text:" + Utf8(Text)); });
		FString Message;
		FString Code;
		Trace.bStreamError = Decoder.HasStreamError(Message, Code);
		Trace.ErrorMessage = Utf8(Message);
		Trace.ErrorCode = Utf8(Code);
		Trace.Response = Decoder.BuildResponseJson();
		return Trace;
	}

	inline FDecodeTrace DecodeWith(const ILLMProvider& Provider, const std::string& Answer)
	{
		const TSharedPtr<ILLMStreamState> Decoder = Provider.CreateStreamState();
		return Decode(*Decoder, Answer);
	}

	/** Text of the lines one category logged at one verbosity, in order. */
	inline std::vector<std::string> LinesOf(const UE::StandIn::FLogCapture& Capture, const TCHAR* Category, ELogVerbosity::Type Verbosity)
	{
		std::vector<std::string> Lines;
		for (const UE::StandIn::FCapturedLogLine& Line : Capture.GetLines())
		{
			if (Line.Category == FName(Category) && Line.Verbosity == Verbosity)
			{
				Lines.push_back(Utf8(Line.Text));
			}
		}
		return Lines;
	}

	/** Lines turn CRLF, for the framing and the fake server. */
	inline std::string WithCrLf(const std::string& Text)
	{
		std::string Out;
		Out.reserve(Text.size() + Text.size() / 16);
		for (const char Char : Text)
		{
			if (Char == '\n')
			{
				Out += '\r';
			}
			Out += Char;
		}
		return Out;
	}

	inline TSharedPtr<FJsonValue> ObjectValue(const std::string& Text) { return MakeShared<FJsonValueObject>(ParseObject(Text)); }
}
