#include "AssetLogToolsTestSupport.h"

#include "HAL/FileManager.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Project.h"

namespace AssetLogToolsTest
{
	std::string Utf8(const FString& Text)
	{
		// The converter owns the UTF-8 buffer, so the bytes are copied out by length before it
		// goes out of scope.
		const FTCHARToUTF8 Converted(*Text);
		return std::string(Converted.Get(), Converted.Length());
	}

	TSharedRef<FJsonObject> Json(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
		{
			ADD_FAILURE() << "not a JSON object: " << Utf8(Text);
			return MakeShared<FJsonObject>();
		}
		return Object.ToSharedRef();
	}

	void FToolTest::SetUp()
	{
		// The trailing slash lets tests append a relative path directly, as in ProjectDir +
		// "Content".
		ProjectDir = FPaths::Combine(Root.Path(), TEXT("Demo")) + TEXT("/");
		EngineDir = FPaths::Combine(Root.Path(), TEXT("Engine")) + TEXT("/");
		IFileManager::Get().MakeDirectory(*ProjectDir, true);
		IFileManager::Get().MakeDirectory(*EngineDir, true);
		UE::StandIn::SetProjectFile(ProjectDir + TEXT("Demo.uproject"));
		UE::StandIn::SetEngineDir(EngineDir);
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FToolTest::TearDown()
	{
		// The module goes first, while the paths it was built under are still set.
		Module.reset();
		UE::StandIn::SetProjectFile(FString());
		UE::StandIn::SetEngineDir(FString());
	}

	FString FToolTest::WriteProjectFile(const FString& Relative, const std::string& Bytes)
	{
		const FString Path = FPaths::Combine(ProjectDir, Relative);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		UE::StandIn::Test::WriteFileBytes(Utf8(Path), Bytes);
		return Path;
	}

	FString FToolTest::WriteEngineFile(const FString& Relative, const std::string& Bytes)
	{
		const FString Path = FPaths::Combine(EngineDir, Relative);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		UE::StandIn::Test::WriteFileBytes(Utf8(Path), Bytes);
		return Path;
	}

	FToolAnswer FToolTest::Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& Body)
	{
		return ParseEnvelope(Module->ExecuteHandlerDirect(Handler, Body));
	}

	// Unlike Call, this can send text that is not JSON, since the body is not parsed here.
	FToolAnswer FToolTest::CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text)
	{
		FHttpServerRequest Request;
		const FTCHARToUTF8 Utf8Body(*Text);
		Request.Body.Append(reinterpret_cast<const uint8*>(Utf8Body.Get()), Utf8Body.Length());
		FString Answer;
		int32 Answers = 0;
		// The callback writes to locals by reference, so the handler has to answer before it
		// returns; with no answer by then the count stays 0 and the check below fails.
		const bool bHandled = (Module.get()->*Handler)(Request, [&Answer, &Answers](TUniquePtr<FHttpServerResponse>&& Response)
		{
			++Answers;
			// The body is a byte array without a terminator, so it passes through a std::string to
			// get one before conversion.
			Answer = FString(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num()).c_str()));
		});
		EXPECT_TRUE(bHandled);
		EXPECT_EQ(Answers, 1) << "a handler answers exactly once";
		return ParseEnvelope(Answer);
	}

	FToolAnswer FToolTest::ParseEnvelope(const FString& EnvelopeText)
	{
		FToolAnswer Answer;
		FString Text = EnvelopeText;
		// Both removals do nothing when the tags are absent, so wrapped and bare envelopes parse
		// alike.
		Text.RemoveFromStart(TEXT("<tool_use_error>"));
		Text.RemoveFromEnd(TEXT("</tool_use_error>"));
		Answer.Raw = Text;
		TSharedPtr<FJsonObject> Envelope;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Envelope) || !Envelope.IsValid())
		{
			ADD_FAILURE() << "not an envelope: " << Utf8(Text);
			return Answer;
		}
		Answer.bSuccess = Envelope->GetBoolField(TEXT("success"));
		const TSharedPtr<FJsonObject>* Data = nullptr;
		// Data stays null when the envelope has no such object, so a test should check bSuccess
		// before it reads a field.
		if (Envelope->TryGetObjectField(TEXT("data"), Data)) { Answer.Data = *Data; }
		const TSharedPtr<FJsonObject>* Error = nullptr;
		if (Envelope->TryGetObjectField(TEXT("error"), Error))
		{
			Answer.ErrorCode = (*Error)->GetStringField(TEXT("error_code"));
			Answer.Message = (*Error)->GetStringField(TEXT("message"));
			const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
			if ((*Error)->TryGetArrayField(TEXT("suggestions"), List))
			{
				for (const TSharedPtr<FJsonValue>& Value : *List) { Answer.Suggestions.Add(Value->AsString()); }
			}
		}
		return Answer;
	}
}
