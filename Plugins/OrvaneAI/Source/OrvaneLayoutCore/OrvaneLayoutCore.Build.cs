using UnrealBuildTool;

public class OrvaneLayoutCore : ModuleRules
{
	public OrvaneLayoutCore(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;
		PublicDependencyModuleNames.AddRange(new string[] { "Core" });
	}
}
