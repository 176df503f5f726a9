// Fixtures of the Blueprint model tests: the object system, Actor Blueprints, the real T3D samples.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace UE::StandIn::Test
{
	std::string Utf8(const FString& Text);
	/** The text of a file under shared/fixtures/t3d (e.g. "blueprint/nodeBranch-3d21bbdd8e.t3d"). */
	FString LoadT3DFixture(const FString& RelativePath);
	/** The sample files of one folder of shared/fixtures/t3d, sorted. */
	std::vector<std::string> T3DFixtureFiles(const char* Folder);

	/** Every Blueprint test: object system ready; objects, import mode and compile seams reset after each test. */
	class FBlueprintTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** A new Actor Blueprint in its own package under /Game/Tests. */
		UBlueprint* MakeActorBlueprint(const TCHAR* Name = TEXT("BP_Test"));
		UEdGraph* EventGraph(UBlueprint* Blueprint) const;
		UClass* FindClass(const TCHAR* Path) const;
	};

	/** A Blueprint test with the editor engine (GEditor and its undo buffer) made for it. */
	class FBlueprintEditorTest : public FBlueprintTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;
	};
}
