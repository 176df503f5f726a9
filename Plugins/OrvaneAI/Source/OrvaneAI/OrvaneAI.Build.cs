using UnrealBuildTool;

public class OrvaneAI : ModuleRules
{
	public OrvaneAI(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(new string[]
		{
			"Core",
			"CoreUObject",
			"Engine",
		});

		PrivateDependencyModuleNames.AddRange(new string[]
		{
			"Json",
			"HTTP",
			"HTTPServer",
			"Projects",
			"OrvaneLayoutCore",
		});
	}
}
