/*
 * Prepares the object system before each test and resets the animation seams and objects after it,
 * so pointers made in one test must not be kept for the next. The builders place skeletons and
 * Animation Blueprints in packages of their own, and the graph helpers find the animation graph
 * and add state machines to it. The compile helpers run a real compile on each call and return the
 * messages of one severity as plain text.
 */
#include "AnimationTestSupport.h"

#include "AnimGraphNode_StateMachine.h"
#include "Animation/Skeleton.h"
#include "EdGraphSchema_K2.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/AnimationSeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

namespace UE::StandIn::Test
{
	void FAnimationTest::SetUp()
	{
		InitializeObjectSystem();
	}

	void FAnimationTest::TearDown()
	{
		ResetAnimationSeams();
		ResetObjectsForTest();
	}

	USkeleton* FAnimationTest::MakeSkeleton(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
		return NewObject<USkeleton>(Package, USkeleton::StaticClass(), FName(Name), RF_Public | RF_Standalone);
	}

	UAnimBlueprint* FAnimationTest::MakeAnimBlueprint(const TCHAR* Name, USkeleton* Skeleton)
	{
		UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
		Factory->TargetSkeleton = Skeleton;
		// Without a skeleton the blueprint is made as a template, because the factory otherwise
		// refuses a null skeleton.
		Factory->bTemplate = Skeleton == nullptr;
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
		UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
		EXPECT_NE(Blueprint, nullptr);
		return Blueprint;
	}

	UEdGraph* FAnimationTest::AnimGraphOf(const UBlueprint* Blueprint) const
	{
		for (UEdGraph* Graph : Blueprint->FunctionGraphs)
		{
			// The graph is matched by name, and null entries in the list are skipped.
			if (Graph && Graph->GetFName() == UEdGraphSchema_K2::GN_AnimGraph) { return Graph; }
		}
		return nullptr;
	}

	UAnimGraphNode_StateMachine* FAnimationTest::PlaceStateMachine(UEdGraph* Graph)
	{
		FGraphNodeCreator<UAnimGraphNode_StateMachine> Creator(*Graph);
		UAnimGraphNode_StateMachine* Node = Creator.CreateNode(false);
		// A node from the creator must be finalized before the creator goes out of scope; this
		// step completes its placement.
		Creator.Finalize();
		return Node;
	}

	TArray<std::string> FAnimationTest::CompileErrors(UBlueprint* Blueprint)
	{
		return CompileMessages(Blueprint, EMessageSeverity::Error);
	}

	TArray<std::string> FAnimationTest::CompileMessages(UBlueprint* Blueprint, EMessageSeverity::Type Severity)
	{
		FCompilerResultsLog Log;
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
		TArray<std::string> Texts;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			if (Message->GetSeverity() == Severity) { Texts.Add(Utf8(Message->ToText().ToString())); }
		}
		return Texts;
	}
}
