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

		// The updater reads a package's central directory (entry count and unpacked sizes) before unpacking it.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "libzip");
		// read_logs bounds user patterns with ICU's matcher limits, which the engine's regex wrapper does not expose.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "ICU");
		// Every address from outside is read by libcurl's URL parser, the one the transfers use.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "libcurl");
	}
}
