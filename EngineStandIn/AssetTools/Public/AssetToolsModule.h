// The AssetTools module.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "IAssetTools.h"

class ASSETTOOLS_API FAssetToolsModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
	virtual IAssetTools& Get() const;
	static FAssetToolsModule& GetModule() { return FModuleManager::LoadModuleChecked<FAssetToolsModule>(TEXT("AssetTools")); }
	static bool IsModuleLoaded() { return FModuleManager::Get().IsModuleLoaded(FName(TEXT("AssetTools"))); }
};
