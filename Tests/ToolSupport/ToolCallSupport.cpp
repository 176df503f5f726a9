/*
 * Calls tool handlers and turns their answer text into an FToolAnswer that tests can query. The
 * request route and the direct route differ only in how the handler is reached; both end in
 * ParseToolEnvelope, which strips the optional error tags and then reads the JSON. Malformed
 * answers and missing arrays or items are reported as test failures while a usable value is still
 * returned, so a test runs on to its own checks. The curl helper stands apart and returns the
 * server's bytes unparsed.
 */
#include "ToolCallSupport.h"
#include "TestSupport.h"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace OrvaneAITest
{
	namespace
	{
		// The converted buffer lives only until the end of the statement, so the text is copied
		// into a std::string.
		std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }
	}

	// On success the reference points into Data and is valid only while that JSON object lives.
	// The static empty array gives the failure path something that outlives the call.
	const TArray<TSharedPtr<FJsonValue>>& FToolAnswer::Array(const TCHAR* Field) const
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		const TArray<TSharedPtr<FJsonValue>>* Found = nullptr;
		if (Data.IsValid() && Data->TryGetArrayField(Field, Found)) { return *Found; }
		ADD_FAILURE() << "no array " << Utf8(Field) << " in " << Utf8(Raw);
		return Empty;
	}

	// A bad index gives an empty object rather than null, so callers can query the result without
	// crashing the test run.
	TSharedPtr<FJsonObject> FToolAnswer::Item(const TCHAR* Field, int32 Index) const
	{
		const TArray<TSharedPtr<FJsonValue>>& Items = Array(Field);
		if (!Items.IsValidIndex(Index))
		{
			ADD_FAILURE() << "no item " << Index << " in " << Utf8(Field);
			return MakeShared<FJsonObject>();
		}
		return Items[Index]->AsObject();
	}

	FToolAnswer ParseToolEnvelope(const FString& EnvelopeText)
	{
		FToolAnswer Answer;
		FString Text = EnvelopeText;
		const FString Open = TEXT("<tool_use_error>");
		const FString Close = TEXT("</tool_use_error>");
		// Both tags must be there, in exact case. The opening tag has 16 characters and the
		// closing one 17, so the envelope starts at index 16 and is 33 characters shorter than the
		// text.
		if (Text.StartsWith(Open, ESearchCase::CaseSensitive) && Text.EndsWith(Close, ESearchCase::CaseSensitive))
		{
			Text = Text.Mid(Open.Len(), Text.Len() - Open.Len() - Close.Len());
			Answer.bWrappedAsToolError = true;
		}
		// Set before parsing, so that a failed parse still leaves the text for failure messages.
		Answer.Raw = Text;
		TSharedPtr<FJsonObject> Envelope;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Envelope) || !Envelope.IsValid())
		{
			ADD_FAILURE() << "not an envelope: " << Utf8(Text);
			return Answer;
		}
		Answer.bSuccess = Envelope->GetBoolField(TEXT("success"));
		const TSharedPtr<FJsonObject>* Data = nullptr;
		if (Envelope->TryGetObjectField(TEXT("data"), Data)) { Answer.Data = *Data; }
		const TSharedPtr<FJsonObject>* Error = nullptr;
		if (Envelope->TryGetObjectField(TEXT("error"), Error))
		{
			Answer.ErrorCode = (*Error)->GetStringField(TEXT("error_code"));
			Answer.Message = (*Error)->GetStringField(TEXT("message"));
			for (const TSharedPtr<FJsonValue>& Value : (*Error)->GetArrayField(TEXT("suggestions"))) { Answer.Suggestions.Add(Value->AsString()); }
		}
		return Answer;
	}

	FToolAnswer CallHandlerWithText(FOrvaneAIModule& Module, FOrvaneAIModule::FToolHandler Handler, const FString& Text)
	{
		FHttpServerRequest Request;
		// The named converter keeps the UTF-8 bytes alive until they are appended. The body gets
		// exactly Length() bytes, without a terminating zero.
		const FTCHARToUTF8 Utf8Body(*Text);
		Request.Body.Append(reinterpret_cast<const uint8*>(Utf8Body.Get()), Utf8Body.Length());
		FString Answer;
		int32 Answers = 0;
		// Answer and Answers are captured by reference and read right after the call, so the
		// handler has to respond before it returns.
		const bool bHandled = (Module.*Handler)(Request, [&Answer, &Answers](TUniquePtr<FHttpServerResponse>&& Response)
		{
			++Answers;
			// The response body is a counted byte array; going through std::string adds the
			// terminating zero the conversion needs.
			Answer = FString(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num()).c_str()));
		});
		EXPECT_TRUE(bHandled);
		EXPECT_EQ(Answers, 1) << "a handler answers exactly once";
		return ParseToolEnvelope(Answer);
	}

	FToolAnswer CallHandlerDirect(FOrvaneAIModule& Module, FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& Body)
	{
		return ParseToolEnvelope(Module.ExecuteHandlerDirect(Handler, Body));
	}

	uint16 FreeLoopbackPort() { return (uint16)UE::StandIn::Test::PickFreeLoopbackPort(); }

	std::string PostFileWithCurl(uint16 Port, const std::string& Route, const std::string& BodyFile, const std::string& Token)
	{
		// --data-binary sends the file unchanged, where curl's plain -d would drop line breaks.
		const std::string Command = "/usr/bin/curl -s -X POST -H 'X-Orvane-Token: " + Token + "' -H 'Content-Type: application/json' --data-binary @"
			+ BodyFile + " http://127.0.0.1:" + std::to_string(Port) + Route;
		std::string Output;
		if (FILE* Pipe = ::popen(Command.c_str(), "r"))
		{
			char Buffer[4096];
			size_t Read = 0;
			// Appends by the count read, so zero bytes in the answer are kept. If the pipe cannot
			// be opened, the result is empty.
			while ((Read = ::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0) { Output.append(Buffer, Read); }
			::pclose(Pipe);
		}
		return Output;
	}
}
