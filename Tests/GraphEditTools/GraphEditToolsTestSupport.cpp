/*
 * Builds the world the graph editing tests run in: a scratch project, a module instance, and
 * Blueprints with real nodes. SetUp runs from the base fixture outward, so the project is in place
 * before the module exists, and the module before the Blueprint and its nodes. Requests then go to
 * the module's handlers as raw text or as a JSON object, and both ways return a parsed
 * FToolAnswer. The node helpers change graphs directly, without going through the tools under
 * test.
 */
#include "GraphEditToolsTestSupport.h"

// The shared Blueprint fixtures are compiled into this binary as well (they live with the model's own tests).
#include "../Blueprint/BlueprintTestSupport.cpp"

#include "AnimGraphNode_TwoWayBlend.h"
#include "Animation/Skeleton.h"
#include "Factories/AnimBlueprintFactory.h"
#include "HttpServerRequest.h"
#include "UObject/Package.h"
#include "HttpServerResponse.h"
#include "K2Node_CallFunction.h"
#include "Misc/Paths.h"
#include "StandIn/Project.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace GraphEditTest
{
	// Values are stored as JSON strings. If a key is given twice, the later value replaces the
	// earlier one.
	TSharedRef<FJsonObject> Body(std::initializer_list<std::pair<const TCHAR*, FString>> Fields)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		for (const auto& Field : Fields) { Object->SetStringField(Field.first, Field.second); }
		return Object;
	}

	void FGraphEditToolsTest::SetUp()
	{
		// The base comes first, then the project file, then the module, so the module is created
		// with the scratch project already in place.
		FBlueprintTest::SetUp();
		ScratchProject = std::make_unique<UE::StandIn::Test::FTempDir>();
		UE::StandIn::SetProjectFile(FPaths::Combine(ScratchProject->Path(), TEXT("Scratch.uproject")));
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FGraphEditToolsTest::TearDown()
	{
		// The module goes first, while what the base fixture set up still exists. The project path
		// is cleared before its folder is released, so it does not point at a removed directory.
		Module.reset();
		FBlueprintTest::TearDown();
		UE::StandIn::SetProjectFile(FString());
		ScratchProject.reset();
	}

	void FEventAndPrintTest::SetUp()
	{
		FGraphEditToolsTest::SetUp();
		Blueprint = MakeActorBlueprint();
		Graph = EventGraph(Blueprint);
		// The name is set in the setup step, before AddNode finalizes the node, so the event is
		// complete when its pins are made.
		Event = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Go")); });
		Print = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 400, 0);
	}

	FToolAnswer FGraphEditToolsTest::CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text)
	{
		// Takes text rather than an object, so a test can also send a body that is malformed or is
		// not an object.
		return OrvaneAITest::CallHandlerWithText(*Module, Handler, Text);
	}

	FToolAnswer FGraphEditToolsTest::Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody)
	{
		return ParseEnvelope(Module->ExecuteHandlerDirect(Handler, RequestBody));
	}

	FToolAnswer FGraphEditToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		return OrvaneAITest::ParseToolEnvelope(EnvelopeText);
	}

	UK2Node_CallFunction* FGraphEditToolsTest::AddCall(UEdGraph* Graph, const TCHAR* ClassPath, const TCHAR* FunctionName, int32 X, int32 Y)
	{
		FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
		UK2Node_CallFunction* Node = Creator.CreateNode();
		// Must come before Finalize, which creates the pins from the function's parameters. Both
		// the class and the function have to exist, as the lookups are dereferenced without a
		// check.
		Node->SetFromFunction(FindClass(ClassPath)->FindFunctionByName(FName(FunctionName)));
		Creator.Finalize();
		Node->NodePosX = X;
		Node->NodePosY = Y;
		return Node;
	}

	UAnimBlueprint* FGraphEditToolsTest::MakeAnimBlueprint(const TCHAR* Name, const TCHAR* SkeletonName)
	{
		UAnimGraphNode_TwoWayBlend::StaticClass(); // the animation node classes are registered once the module is used
		UPackage* SkeletonPackage = CreatePackage(*(FString(TEXT("/Game/Anim/")) + SkeletonName));
		USkeleton* Skeleton = NewObject<USkeleton>(SkeletonPackage, USkeleton::StaticClass(), FName(SkeletonName), RF_Public | RF_Standalone);
		UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
		// The factory builds the Animation Blueprint for this skeleton, so it has to be set before
		// FactoryCreateNew.
		Factory->TargetSkeleton = Skeleton;
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
		// RF_Transactional lets changes to the asset be recorded for undo, and RF_Standalone keeps
		// it alive without another reference.
		UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
		EXPECT_NE(Blueprint, nullptr);
		return Blueprint;
	}

	UEdGraphPin* FGraphEditToolsTest::Pin(UEdGraphNode* Node, const TCHAR* Name)
	{
		UEdGraphPin* Found = Node->FindPin(Name);
		// A missing pin is recorded as a failure but null is still returned, so the name must be
		// right wherever the result is dereferenced. The message names both node and pin.
		EXPECT_NE(Found, nullptr) << Utf8(Node->GetName()) << " has no pin " << Utf8(Name);
		return Found;
	}

	void FGraphEditToolsTest::Link(UEdGraphNode* From, const TCHAR* FromPin, UEdGraphNode* To, const TCHAR* ToPin)
	{
		// Links the pins on both sides without asking the schema, so a test can set up a graph
		// without relying on the connect operation.
		Pin(From, FromPin)->MakeLinkTo(Pin(To, ToPin));
	}
}
