// Fixtures of the Blueprint text tool tests: real Blueprints of the stand-in, and the module's handlers called the
// way the agent calls them (in-process, on the game thread).
#pragma once

#include "../Blueprint/BlueprintTestSupport.h"

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "Engine/Blueprint.h"
#include "K2Node_CallFunction.h"
#include "Module/OrvaneAIModule.h"
#include "StandIn/Environment.h"
#include "ToolCallSupport.h"
#include "TestSupport.h"

#include <memory>
#include <string>

namespace BlueprintToolsTest
{
	using UE::StandIn::Test::Utf8;

	using FToolAnswer = OrvaneAITest::FToolAnswer;


	TSharedRef<FJsonObject> Body(std::initializer_list<std::pair<const TCHAR*, FString>> Fields);

	class FBlueprintToolsTest : public UE::StandIn::Test::FBlueprintTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody);
		/** The handler called with a request whose body is exactly Text (as the HTTP route hands it over). */
		FToolAnswer CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text);
		static FToolAnswer ParseEnvelope(const FString& Text);

		/** A node of the class in the graph with its default pins, at a position. */
		template <typename NodeType, typename SetupType>
		NodeType* AddNode(UEdGraph* Graph, SetupType&& Setup, int32 X = 0, int32 Y = 0)
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode();
			Setup(Node);
			Creator.Finalize();
			Node->NodePosX = X;
			Node->NodePosY = Y;
			return Node;
		}

		/** A call of a native function (e.g. "/Script/Engine.KismetSystemLibrary", "PrintString"). */
		UK2Node_CallFunction* AddCall(UEdGraph* Graph, const TCHAR* ClassPath, const TCHAR* FunctionName, int32 X = 0, int32 Y = 0);
		static UEdGraphPin* Pin(UEdGraphNode* Node, const TCHAR* Name);
		static void Link(UEdGraphNode* From, const TCHAR* FromPin, UEdGraphNode* To, const TCHAR* ToPin);

		std::unique_ptr<FOrvaneAIModule> Module;
		/** Every test runs in a project of its own, so a write tool's auto-save never lands in the source tree. */
		std::unique_ptr<UE::StandIn::Test::FTempDir> ScratchProject;
	};

	/** The module started with its tool server on a free loopback port; requests go through the real curl. */
	class FToolRouteTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		/** The answer text of a POST of RequestBody to Route. */
		std::string Post(const std::string& Route, const FString& RequestBody);

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir ProjectRoot;
		uint16 Port = 0;
	};
}
