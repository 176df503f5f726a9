// Plan files of plan mode: slug, file name, the Markdown document and the plan_ready event object.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;
class FJsonValue;

class FOrvaneAIPlanFile
{
public:
	/** Lower-case ASCII words joined by single "_"; "plan" when the title has no word character. */
	static FString Slugify(const FString& Title);
	static FString MakeFileName(const FString& Slug, const FString& Hash);
	static FString BuildMarkdown(const FString& Title, const FString& Description, const FString& PlanBody,
		const TArray<TSharedPtr<FJsonValue>>& Todos, const FString& Slug, const FString& Created);
	static TSharedPtr<FJsonObject> BuildPlanReadyEvent(const FString& Title, const FString& Description, const FString& PlanBody,
		const TArray<TSharedPtr<FJsonValue>>& Todos, const FString& FilePath, const FString& Slug);

private:
	FOrvaneAIPlanFile() = delete;
};
