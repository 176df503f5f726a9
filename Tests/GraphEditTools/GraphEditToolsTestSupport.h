// Fixtures of the graph editing tool tests: real Blueprints of the stand-in, a scratch project, and the module's
// handlers called the way the agent calls them (in-process, on the game thread).
#pragma once

#include "../Blueprint/BlueprintTestSupport.h"

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "Engine/Blueprint.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "Module/OrvaneAIModule.h"
#include "ToolCallSupport.h"
#include "TestSupport.h"

#include <memory>
#include <string>

namespace GraphEditTest
{
	using UE::StandIn::Test::Utf8;

	using FToolAnswer = OrvaneAITest::FToolAnswer;


	TSharedRef<FJsonObject> Body(std::initializer_list<std::pair<const TCHAR*, FString>> Fields);

	class FGraphEditToolsTest : public UE::StandIn::Test::FBlueprintTest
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
		/** An Animation Blueprint for a new skeleton, made by its factory under /Game/Anim. */
		UAnimBlueprint* MakeAnimBlueprint(const TCHAR* Name = TEXT("ABP_Test"), const TCHAR* SkeletonName = TEXT("SK_Test"));
		static UEdGraphPin* Pin(UEdGraphNode* Node, const TCHAR* Name);
		static void Link(UEdGraphNode* From, const TCHAR* FromPin, UEdGraphNode* To, const TCHAR* ToPin);

		std::unique_ptr<FOrvaneAIModule> Module;
		/** Every test runs in a project of its own, so a write tool's auto-save never lands in the source tree. */
		std::unique_ptr<UE::StandIn::Test::FTempDir> ScratchProject;
	};

	/** /Game/Tests/BP_Test with a custom event "Go" and an unwired Print String at (400, 0) in its event graph. */
	class FEventAndPrintTest : public FGraphEditToolsTest
	{
	protected:
		void SetUp() override;

		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
		UK2Node_CustomEvent* Event = nullptr;
		UK2Node_CallFunction* Print = nullptr;
	};
}
