// Fixtures of the Blueprint structure tool tests: the module's handlers called in-process on real Blueprints of
// the stand-in, and small readers of their batch answers.
#pragma once

#include "../BlueprintTools/BlueprintToolsTestSupport.h"

#include "Dom/JsonValue.h"
#include "StandIn/EditorSeams.h"

namespace StructureTest
{
	using BlueprintToolsTest::FToolAnswer;
	using UE::StandIn::Test::Utf8;

	class FStructureTest : public BlueprintToolsTest::FBlueprintToolsTest
	{
	protected:
		/** An editor with a fresh undo buffer: every batch is one transaction. */
		void SetUp() override
		{
			BlueprintToolsTest::FBlueprintToolsTest::SetUp();
			UE::StandIn::CreateEditorEngine();
		}

		void TearDown() override
		{
			UE::StandIn::DestroyEditorEngine();
			BlueprintToolsTest::FBlueprintToolsTest::TearDown();
		}

		/** The member tool on one Blueprint with the operations written as a JSON array. */
		FToolAnswer ManageBlueprint(const FString& Blueprint, const FString& OperationsJson)
		{
			return CallWithText(&FOrvaneAIModule::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":%s}"), *Blueprint, *OperationsJson));
		}

		FToolAnswer ManageComponents(const FString& Blueprint, const FString& OperationsJson)
		{
			return CallWithText(&FOrvaneAIModule::HandleManageComponents, FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":%s}"), *Blueprint, *OperationsJson));
		}

		/** The per-operation result at Index of a batch answer (an empty object when missing). */
		static TSharedPtr<FJsonObject> Result(const FToolAnswer& Answer, int32 Index)
		{
			if (!Answer.Data.IsValid()) { return MakeShared<FJsonObject>(); }
			const TArray<TSharedPtr<FJsonValue>>& Results = Answer.Data->GetArrayField(TEXT("results"));
			return Results.IsValidIndex(Index) ? Results[Index]->AsObject() : MakeShared<FJsonObject>();
		}

		static std::string Str(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field)
		{
			FString Value;
			Object->TryGetStringField(Field, Value);
			return Utf8(Value);
		}

		static bool Ok(const TSharedPtr<FJsonObject>& Object)
		{
			bool bValue = false;
			return Object->TryGetBoolField(TEXT("success"), bValue) && bValue;
		}
	};
}
