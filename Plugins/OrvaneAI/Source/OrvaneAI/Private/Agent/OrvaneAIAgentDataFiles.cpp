// The data files a run loads from the plugin's Config folder: the system and compact prompts, the project's context
// file and the tool schemas.
#include "Agent/OrvaneAIAgent.h"

#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Agent/OrvaneAIEmbeddedConfig.h"
#include "Persistence/OrvaneAIProjectContext.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

// The override wins when it is set; otherwise the folder is worked out from where the module
// binary lies.
FString FOrvaneAIAgent::ResolvePluginDir() const
{
	if (!PluginDirOverride.IsEmpty()) { return PluginDirOverride; }
	FString Dir = FModuleManager::Get().GetModuleFilename(TEXT("OrvaneAI"));
	// Each pass drops the last path component: Plugins/OrvaneAI/Binaries/Linux/x.so becomes
	// .../Binaries/Linux, then .../Binaries, then Plugins/OrvaneAI. A binary lying deeper or
	// shallower would need another count.
	for (int32 Level = 0; Level < 3; ++Level) { Dir = FPaths::GetPath(Dir); }
	return Dir;
}

// Files are read in prompt order, since each text is appended to SystemPrompt. The flag at the end
// is set even when a file failed, so while it stands a failed file is not tried again.
void FOrvaneAIAgent::LoadConfigFiles()
{
	if (bConfigFilesLoaded) { return; }
	const FString ConfigDir = FPaths::Combine(ResolvePluginDir(), TEXT("Config"));
	auto Load = [&ConfigDir](const TCHAR* Name, FString& OutText, FString& OutPath)
	{
		// Set before the load is tried, so the failure messages below can name the path.
		OutPath = FPaths::Combine(ConfigDir, Name);
		return OrvaneAIEmbeddedConfig::LoadConfigFile(Name, OutPath, OutText);
	};

	FString Path, Text;
	SystemPrompt.Empty();
	if (!Load(TEXT("system_prompt.txt"), SystemPrompt, Path)) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to load system prompt from %s"), *Path); }
	// These additions are optional: one that does not load is passed over without a log line.
	for (const TCHAR* Extra : { TEXT("system_prompt_errors.txt"), TEXT("system_prompt_tips.txt") })
	{
		if (Load(Extra, Text, Path)) { SystemPrompt += TEXT("\n\n") + Text; }
	}
	if (!Load(TEXT("compact_prompt.txt"), CompactPrompt, Path)) { UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Failed to load compact prompt from %s"), *Path); }

	FString ContextFileName, Context;
	if (FOrvaneAIProjectContext::LoadContextFile(FPaths::ProjectDir(), ContextFileName, Context))
	{
		SystemPrompt += TEXT("\n\n## Project Context\n") + Context;
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Loaded project context from %s"), *ContextFileName);
	}

	CoreTools.Empty();
	if (!Load(TEXT("tools_core.json"), Text, Path)) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to load core tools from %s"), *Path); }
	else if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), CoreTools)) { CoreTools.Empty(); }

	struct FToolFile { const TCHAR* Name; const TCHAR* Kind; };
	static const FToolFile ToolFiles[] = { { TEXT("tools_extended.json"), TEXT("extended") }, { TEXT("tools_project.json"), TEXT("project") },
		{ TEXT("tools_material.json"), TEXT("material") }, { TEXT("tools_widget.json"), TEXT("widget") }, { TEXT("tools_discovery.json"), TEXT("discovery") } };
	for (const FToolFile& File : ToolFiles)
	{
		if (!Load(File.Name, Text, Path))
		{
			// Kind serves only the log and this test: a missing file of another kind is skipped
			// silently.
			if (FCString::Strcmp(File.Kind, TEXT("extended")) == 0) { UE_LOG(LogOrvaneAIAgent, Log, TEXT("No extended tools file found at %s (this is OK)"), *Path); }
			continue;
		}
		TArray<TSharedPtr<FJsonValue>> Schemas;
		// Bad JSON costs only its own file; the loop goes on with the next.
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Schemas)) { continue; }
		for (const TSharedPtr<FJsonValue>& Schema : Schemas)
		{
			FString Name;
			// The tests run left to right: the pointer and the type must hold before AsObject is
			// used. An entry without a non-empty name is skipped alone.
			if (!Schema.IsValid() || Schema->Type != EJson::Object || !Schema->AsObject()->TryGetStringField(TEXT("name"), Name) || Name.IsEmpty()) { continue; }
			ExtendedToolSchemas.Add(Name, Schema);
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Registered %s tool: %s"), File.Kind, *Name);
		}
	}
	bConfigFilesLoaded = true;
}
