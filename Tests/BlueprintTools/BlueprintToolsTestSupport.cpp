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
		return OrvaneAITest::CallHandlerWithText(*Module, Handler, Text);
	}

	FToolAnswer FBlueprintToolsTest::Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody)
	{
		return ParseEnvelope(Module->ExecuteHandlerDirect(Handler, RequestBody));
	}

	FToolAnswer FBlueprintToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		return OrvaneAITest::ParseToolEnvelope(EnvelopeText);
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
