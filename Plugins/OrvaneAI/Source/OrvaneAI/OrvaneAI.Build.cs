using UnrealBuildTool;

public class OrvaneAI : ModuleRules
{
	public OrvaneAI(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(new string[]
		{
			"Core",
		});

		PrivateDependencyModuleNames.AddRange(new string[]
		{
			"Json",
			"HTTPServer",
			"HTTP",
			"Projects",
			"ApplicationCore",
			"CoreUObject",
			"AssetRegistry",
			"Engine",
			"UnrealEd",
			"BlueprintGraph",
			"GraphEditor",
			"Kismet",
			"AssetTools",
			"AnimGraph",
			"MaterialEditor",
			"UMG",
			"UMGEditor",
			"DeveloperSettings",
			"FileUtilities",
			"InputCore",
			"SlateCore",
			"Slate",
			"ToolMenus",
			"WebBrowser",
			"SourceCodeAccess",
			"OrvaneLayoutCore",
		});
	}
}
