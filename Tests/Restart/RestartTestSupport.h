// Changes made through the tools, saved, then read back after a restart: the objects of the session are dropped
// (as when the editor quits), the asset registry rescans the project's files and a fresh module answers.
#pragma once

#include "CoreMinimal.h"
#include "Module/OrvaneAIModule.h"
#include "TestSupport.h"
#include "ToolCallSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace RestartTest
{
	using FToolAnswer = OrvaneAITest::FToolAnswer;

	std::string Utf8(const FString& Text);

	class FRestartTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** The handler called as its route calls it, with this request body. */
		FToolAnswer Tool(FOrvaneAIModule::FToolHandler Handler, const FString& Body);
		/** A successful answer's data as text (a test failure otherwise). */
		FString ReadBack(FOrvaneAIModule::FToolHandler Handler, const FString& Body);
		/** Drops every object of the session and starts over from the files on disk. */
		void Restart();
		/** The package file of a long package name ("/Game/X/Y"). */
		static FString FileOf(const FString& PackageName);
		/** Every saved package of the project that names an object under /Engine/Transient. */
		TArray<FString> FilesNamingTransientObjects() const;

		FToolAnswer ManageAsset(const FString& Fields);
		FToolAnswer ManageBlueprint(const FString& Blueprint, const FString& OperationsJson);
		FToolAnswer ManageComponents(const FString& Blueprint, const FString& OperationsJson);

		std::unique_ptr<FOrvaneAIModule> Module;
		UE::StandIn::Test::FTempDir Root;
		FString ProjectDir;
	};
}
