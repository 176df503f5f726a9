// Fixtures of the asset, source and log tool tests: a temporary project and engine folder, and the module's
// handlers called the way the agent calls them (in-process) or the way the HTTP route does (raw body text).
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Module/OrvaneAIModule.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace AssetLogToolsTest
{
	std::string Utf8(const FString& Text);

	struct FToolAnswer
	{
		bool bSuccess = false;
		TSharedPtr<FJsonObject> Data;
		FString ErrorCode;
		FString Message;
		TArray<FString> Suggestions;
		FString Raw;
	};

	TSharedRef<FJsonObject> Json(const FString& Text);

	class FToolTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const FString& BodyJson) { return Call(Handler, Json(BodyJson)); }
		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& Body);
		FToolAnswer CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text);
		static FToolAnswer ParseEnvelope(const FString& Text);

		/** Writes Bytes to the file below the project folder (parents created); returns its full path. */
		FString WriteProjectFile(const FString& Relative, const std::string& Bytes);
		FString WriteEngineFile(const FString& Relative, const std::string& Bytes);

		std::unique_ptr<FOrvaneAIModule> Module;
		UE::StandIn::Test::FTempDir Root;
		FString ProjectDir;
		FString EngineDir;
	};
}
