// What the animation tools share: state names and graph addresses, and the result and field rules of their operations.
#include "Animation/OrvaneAIAnimationToolsShared.h"

#include "AnimStateNodeBase.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include "Common/OrvaneAINames.h"
#include "Common/OrvaneAIUtils.h"

namespace AnimToolHelpers
{
	FString StateNameOr(const UAnimStateNodeBase* Node, const TCHAR* Missing)
	{
		return Node ? Node->GetStateName() : FString(Missing);
	}

	/** The address of a graph below the Blueprint's anim graph, or Fallback when it is not in that tree. */
	FString AddressBelowAnimGraph(UBlueprint* Blueprint, UEdGraph* Graph, const FString& Fallback)
	{
		UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Blueprint);
		if (!AnimGraph) { return Fallback; }
		TMap<UEdGraph*, FString> Paths;
		OrvaneAIUtils::CollectGraphsRecursive(AnimGraph, FString(), Paths);
		const FString* Path = Paths.Find(Graph);
		return Path ? *Path : Fallback;
	}

	/** Marks the operation's result as failed; returns false so callers can answer in one statement. */
	bool FailOperation(FJsonObject& Result, const FString& Code, const FString& Message, const TArray<FString>& Suggestions)
	{
		Result.SetBoolField(TEXT("success"), false);
		Result.SetStringField(TEXT("error_code"), Code);
		Result.SetStringField(TEXT("error"), Message);
		if (Suggestions.Num() > 0)
		{
			TArray<TSharedPtr<FJsonValue>> Values;
			for (const FString& Suggestion : Suggestions) { Values.Add(MakeShared<FJsonValueString>(Suggestion)); }
			Result.SetArrayField(TEXT("suggestions"), Values);
		}
		return false;
	}

	/** The name rule of its kind; an empty text passes when the action allows none (AllowEmpty). Fails the result otherwise. */
	bool AcceptName(const FString& Name, const TCHAR* Field, OrvaneAINames::ENameKind Kind, FJsonObject& Result, bool bAllowEmpty)
	{
		if (bAllowEmpty && Name.IsEmpty()) { return true; }
		const OrvaneAINames::FCheck Check = OrvaneAINames::CheckName(Name, Field, Kind);
		return Check.IsAccepted() || FailOperation(Result, Check.ErrorCode, Check.Message, { Check.Suggestion });
	}

	FString TextField(const FJsonObject& Object, const TCHAR* Field)
	{
		FString Text;
		Object.TryGetStringField(Field, Text);
		return Text;
	}
}
