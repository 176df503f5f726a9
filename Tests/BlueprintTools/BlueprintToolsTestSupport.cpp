#include "BlueprintToolsTestSupport.h"

// The shared Blueprint fixtures are compiled into this binary as well (they live with the model's own tests).
#include "../Blueprint/BlueprintTestSupport.cpp"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "K2Node_CallFunction.h"
#include "Misc/Paths.h"
#include "StandIn/Project.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace BlueprintToolsTest
{
	TSharedRef<FJsonObject> Body(std::initializer_list<std::pair<const TCHAR*, FString>> Fields)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		for (const auto& Field : Fields) { Object->SetStringField(Field.first, Field.second); }
		return Object;
	}

	void FBlueprintToolsTest::SetUp()
	{
		FBlueprintTest::SetUp();
		ScratchProject = std::make_unique<UE::StandIn::Test::FTempDir>();
		UE::StandIn::SetProjectFile(FPaths::Combine(ScratchProject->Path(), TEXT("Scratch.uproject")));
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FBlueprintToolsTest::TearDown()
	{
		Module.reset();
		FBlueprintTest::TearDown();
		UE::StandIn::SetProjectFile(FString());
		ScratchProject.reset();
	}

	FToolAnswer FBlueprintToolsTest::CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text)
	{
		FHttpServerRequest Request;
		const FTCHARToUTF8 Utf8Body(*Text);
		Request.Body.Append(reinterpret_cast<const uint8*>(Utf8Body.Get()), Utf8Body.Length());
		FString Answer;
		int32 Answers = 0;
		const bool bHandled = (Module.get()->*Handler)(Request, [&Answer, &Answers](TUniquePtr<FHttpServerResponse>&& Response)
		{
			++Answers;
			Answer = FString(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num()).c_str()));
		});
		EXPECT_TRUE(bHandled);
		EXPECT_EQ(Answers, 1) << "a handler answers exactly once";
		return ParseEnvelope(Answer);
	}

	FToolAnswer FBlueprintToolsTest::Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody)
	{
		return ParseEnvelope(Module->ExecuteHandlerDirect(Handler, RequestBody));
	}

	FToolAnswer FBlueprintToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		FToolAnswer Answer;
		FString Text = EnvelopeText;
		const FString Open = TEXT("<tool_use_error>");
		const FString Close = TEXT("</tool_use_error>");
		if (Text.StartsWith(Open, ESearchCase::CaseSensitive) && Text.EndsWith(Close, ESearchCase::CaseSensitive))
		{
			Text = Text.Mid(Open.Len(), Text.Len() - Open.Len() - Close.Len());
		}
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

	UK2Node_CallFunction* FBlueprintToolsTest::AddCall(UEdGraph* Graph, const TCHAR* ClassPath, const TCHAR* FunctionName, int32 X, int32 Y)
	{
		FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
		UK2Node_CallFunction* Node = Creator.CreateNode();
		Node->SetFromFunction(FindClass(ClassPath)->FindFunctionByName(FName(FunctionName)));
		Creator.Finalize();
		Node->NodePosX = X;
		Node->NodePosY = Y;
		return Node;
	}

	UEdGraphPin* FBlueprintToolsTest::Pin(UEdGraphNode* Node, const TCHAR* Name)
	{
		UEdGraphPin* Found = Node->FindPin(Name);
		EXPECT_NE(Found, nullptr) << Utf8(Node->GetName()) << " has no pin " << Utf8(Name);
		return Found;
	}

	void FBlueprintToolsTest::Link(UEdGraphNode* From, const TCHAR* FromPin, UEdGraphNode* To, const TCHAR* ToPin)
	{
		Pin(From, FromPin)->MakeLinkTo(Pin(To, ToPin));
	}
}
