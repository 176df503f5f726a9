// The project-wide choice of vendor backend, on the Plugins section of the Project Settings. The values live in
// the project's default configuration file, so everyone who works on the project talks to the same backend.
// ORVANE_BACKEND_URL, when set, wins over these settings (OrvaneAIAuth::GetBackendUrl).
#pragma once

#include "CoreMinimal.h"
#include "Engine/DeveloperSettings.h"
#include "OrvaneAISettings.generated.h"

UENUM()
enum class EOrvaneAIBackend : uint8
{
	Production = 0 UMETA(DisplayName = "Production (api.orvane.ai)"),
	Development = 1 UMETA(DisplayName = "Development (dev-api.orvane.ai)"),
	Custom = 2 UMETA(DisplayName = "Custom"),
};

UCLASS(config = OrvaneAI, defaultconfig, meta = (DisplayName = "OrvaneAI"))
class ORVANEAI_API UOrvaneAISettings : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	virtual FName GetCategoryName() const override { return FName(TEXT("Plugins")); }

	UPROPERTY(config, EditAnywhere, Category = "Backend")
	EOrvaneAIBackend Backend = EOrvaneAIBackend::Production;

	UPROPERTY(config, EditAnywhere, Category = "Backend", meta = (EditCondition = "Backend == EOrvaneAIBackend::Custom"))
	FString CustomUrl;
};
