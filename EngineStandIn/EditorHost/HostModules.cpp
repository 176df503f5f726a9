#include "HostModules.h"

const TArray<FName>& GetHostEngineModuleNames()
{
	static const TArray<FName> Names = {
		TEXT("Json"), TEXT("HTTPServer"), TEXT("HTTP"), TEXT("CoreUObject"), TEXT("AssetRegistry"),
		TEXT("Projects"), TEXT("DeveloperSettings"), TEXT("FileUtilities"), TEXT("RHI"), TEXT("SourceCodeAccess"), TEXT("ApplicationCore"),
		TEXT("InputCore"), TEXT("SlateCore"), TEXT("Slate"), TEXT("ToolMenus"), TEXT("WebBrowser"),
		TEXT("Engine"), TEXT("AnimGraphRuntime"), TEXT("UnrealEd"), TEXT("BlueprintGraph"), TEXT("Kismet"), TEXT("GraphEditor"),
		TEXT("AssetTools"), TEXT("AnimGraph"), TEXT("MaterialEditor"), TEXT("UMG"), TEXT("UMGEditor"), TEXT("GameplayTags"), TEXT("GameplayTagsEditor"),
	};
	return Names;
}
