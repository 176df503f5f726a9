// Fixtures of the animation tests: object system, skeletons, Animation Blueprints and their graphs.
#pragma once

#include "CoreMinimal.h"
#include "Logging/TokenizedMessage.h"
#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include <gtest/gtest.h>

#include <string>

class USkeleton;
class UAnimationGraph;
class UAnimGraphNode_StateMachine;
class UAnimationStateMachineGraph;

namespace UE::StandIn::Test
{
	inline std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }

	class FAnimationTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		USkeleton* MakeSkeleton(const TCHAR* Name);
		/** An Animation Blueprint made by its factory, in its own package under /Game/Anim. */
		UAnimBlueprint* MakeAnimBlueprint(const TCHAR* Name, USkeleton* Skeleton);
		UEdGraph* AnimGraphOf(const UBlueprint* Blueprint) const;
		/** A state machine placed in the graph as a user would (GUID, post-placement, pins). */
		UAnimGraphNode_StateMachine* PlaceStateMachine(UEdGraph* Graph);
		/** Compiles and returns the error texts. */
		TArray<std::string> CompileErrors(UBlueprint* Blueprint);
		/** Compiles and returns the texts of the messages of that severity. */
		TArray<std::string> CompileMessages(UBlueprint* Blueprint, EMessageSeverity::Type Severity);
	};
}
