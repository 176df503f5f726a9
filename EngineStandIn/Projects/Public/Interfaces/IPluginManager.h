// IPluginManager: the plugins of the open project. Plugins are found as "<Project>/Plugins/*/*.uplugin"
// (one folder level) when first asked for, and again whenever the project folder has changed since.
// A plugin is enabled when its descriptor says EnabledByDefault, unless the project's ".uproject" lists it
// under "Plugins" with "Enabled": false (or lists it enabled).
#pragma once

#include "CoreMinimal.h"
#include "PluginDescriptor.h"

enum class EPluginType
{
	Engine,
	Enterprise,
	Project,
	External,
	Mod,
};

enum class EPluginLoadedFrom
{
	Engine,
	Project,
};

class PROJECTS_API IPlugin : public TSharedFromThis<IPlugin>
{
public:
	virtual ~IPlugin() = default;

	/** The descriptor's file name without extension ("OrvaneAI"). */
	virtual const FString& GetName() const = 0;
	virtual FString GetFriendlyName() const = 0;
	/** Full path of the ".uplugin" file. */
	virtual const FString& GetDescriptorFileName() const = 0;
	/** The folder holding the descriptor. */
	virtual FString GetBaseDir() const = 0;
	/** GetBaseDir() / "Content". */
	virtual FString GetContentDir() const = 0;
	/** "/<Name>/". */
	virtual FString GetMountedAssetPath() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool IsEnabledByDefault(bool bAllowEnginePluginsEnabledByDefault) const = 0;
	virtual bool IsMounted() const = 0;
	virtual bool CanContainContent() const = 0;
	virtual EPluginType GetType() const = 0;
	virtual EPluginLoadedFrom GetLoadedFrom() const = 0;
	virtual const FPluginDescriptor& GetDescriptor() const = 0;
};

class PROJECTS_API IPluginManager
{
public:
	virtual ~IPluginManager() = default;
	static IPluginManager& Get();

	/** Finds the plugin again from disk. */
	virtual void RefreshPluginsList() = 0;
	/** The plugin of that name (any case), or null. */
	virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;
	/** Loads every module of the enabled plugins that has this loading phase and is loaded in the editor,
	 *  in descriptor order, from "<Plugin>/Binaries/Linux". False when a module could not be loaded. */
	virtual bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) = 0;
};
