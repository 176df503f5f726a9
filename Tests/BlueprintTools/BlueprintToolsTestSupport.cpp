/*
 * Gives the tool tests a module to call, a throwaway project to write into and helpers that draw
 * graphs. Requests go to the module's handlers in-process, and the envelope text that comes back
 * is parsed into an answer. The route fixture builds on this: it starts the module's server and
 * posts with curl from a worker thread while the test thread pumps the game thread. Setup order
 * matters, since project path and environment must be in place before the module starts, and
 * teardown undoes it in reverse.
 */
#include "BlueprintToolsTestSupport.h"

// The shared Blueprint fixtures are compiled into this binary as well (they live with the model's own tests).
#include "../Blueprint/BlueprintTestSupport.cpp"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "K2Node_CallFunction.h"
#include "Misc/Paths.h"
#include "StandIn/GameThread.h"
#include "StandIn/Project.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "TestSupport.h"

#include <future>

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
		// Just the path is set; no project file is written into the folder.
		UE::StandIn::SetProjectFile(FPaths::Combine(ScratchProject->Path(), TEXT("Scratch.uproject")));
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FBlueprintToolsTest::TearDown()
	{
		Module.reset();
		FBlueprintTest::TearDown();
		UE::StandIn::SetProjectFile(FString());
		// Removed last, when the module is gone and the project path no longer names this folder.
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
		// The function must be set before Finalize, which creates the default pins from its
		// signature.
		Node->SetFromFunction(FindClass(ClassPath)->FindFunctionByName(FName(FunctionName)));
		Creator.Finalize();
		Node->NodePosX = X;
		Node->NodePosY = Y;
		return Node;
	}

	UEdGraphPin* FBlueprintToolsTest::Pin(UEdGraphNode* Node, const TCHAR* Name)
	{
		UEdGraphPin* Found = Node->FindPin(Name);
		// The expectation is not fatal, so a missing pin is reported with its node and null is
		// returned.
		EXPECT_NE(Found, nullptr) << Utf8(Node->GetName()) << " has no pin " << Utf8(Name);
		return Found;
	}

	void FBlueprintToolsTest::Link(UEdGraphNode* From, const TCHAR* FromPin, UEdGraphNode* To, const TCHAR* ToPin)
	{
		Pin(From, FromPin)->MakeLinkTo(Pin(To, ToPin));
	}

	namespace
	{
		// Shared by the server's environment and the curl call; the two must match for a request
		// to be accepted.
		const char* const RouteToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
	}

	void FToolRouteTest::SetUp()
	{
		FBlueprintToolsTest::SetUp();
		Environment.Set(TEXT("HOME"), Home.Path());
		Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), UTF8_TO_TCHAR(RouteToken));
		Port = OrvaneAITest::FreeLoopbackPort();
		Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
		UE::StandIn::SetProjectFile(FPaths::Combine(ProjectRoot.Path(), TEXT("Demo.uproject")));
		// Started last, after the token, port and project path have been set.
		Module->StartupModule();
	}

	void FToolRouteTest::TearDown()
	{
		Module->ShutdownModule();
		// Work queued for the game thread is drained while the module object still exists, because
		// the base TearDown destroys it.
		UE::StandIn::PumpGameThreadUntilIdle();
		UE::StandIn::SetProjectFile(FString());
		FBlueprintToolsTest::TearDown();
	}

	std::string FToolRouteTest::Post(const std::string& Route, const FString& RequestBody)
	{
		const std::string BodyFile = Utf8(FPaths::Combine(Home.Path(), TEXT("body.json")));
		UE::StandIn::Test::WriteFileBytes(BodyFile, Utf8(RequestBody));
		const uint16 UsedPort = Port;
		// Run on another thread because the handler needs the game thread, which is this one.
		// Waiting for curl here directly would leave the request unanswered.
		std::future<std::string> Answer = std::async(std::launch::async, [UsedPort, Route, BodyFile] { return OrvaneAITest::PostFileWithCurl(UsedPort, Route, BodyFile, RouteToken); });
		// A wait of zero seconds merely polls the future, so pumping goes on until curl ends or 60
		// seconds pass.
		EXPECT_TRUE(UE::StandIn::PumpUntil([&Answer] { return Answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0));
		return Answer.get();
	}
}
