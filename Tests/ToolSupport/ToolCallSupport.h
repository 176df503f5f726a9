// Calling the module's tool handlers from tests: the way the HTTP route calls them (a request whose body is the
// given text) or the way the agent does (ExecuteHandlerDirect), and the answer split into the envelope's parts.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Module/OrvaneAIModule.h"

#include <string>

namespace OrvaneAITest
{
	/** One handler answer, split into the envelope's parts. */
	struct FToolAnswer
	{
		bool bSuccess = false;
		/** The agent's path wrapped the envelope in <tool_use_error> tags. */
		bool bWrappedAsToolError = false;
		TSharedPtr<FJsonObject> Data;
		FString ErrorCode;
		FString Message;
		TArray<FString> Suggestions;
		/** The envelope text without the tool-error tags. */
		FString Raw;

		FString Str(const TCHAR* Field) const { return Data.IsValid() ? Data->GetStringField(Field) : FString(); }
		double Num(const TCHAR* Field) const { return Data.IsValid() ? Data->GetNumberField(Field) : -1.0; }
		bool Bool(const TCHAR* Field) const { return Data.IsValid() && Data->GetBoolField(Field); }
		/** The array field of the data (an empty array and a test failure when there is none). */
		const TArray<TSharedPtr<FJsonValue>>& Array(const TCHAR* Field) const;
		/** The object at Index of the array field. */
		TSharedPtr<FJsonObject> Item(const TCHAR* Field, int32 Index) const;
	};

	/** Splits an envelope (optionally wrapped as a tool error); text that is no envelope fails the test. */
	FToolAnswer ParseToolEnvelope(const FString& EnvelopeText);

	/** Calls the handler as its route does, with Text as the request body; fails the test unless it answers exactly once. */
	FToolAnswer CallHandlerWithText(FOrvaneAIModule& Module, FOrvaneAIModule::FToolHandler Handler, const FString& Text);

	/** Calls the handler as the agent does (ExecuteHandlerDirect). */
	FToolAnswer CallHandlerDirect(FOrvaneAIModule& Module, FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& Body);

	/** A loopback port that was free a moment ago (the kernel's pick). */
	uint16 FreeLoopbackPort();

	/** POSTs the body file to the route on 127.0.0.1:Port with the token through /usr/bin/curl; what the server answered. */
	std::string PostFileWithCurl(uint16 Port, const std::string& Route, const std::string& BodyFile, const std::string& Token);
}
