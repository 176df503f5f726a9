#include "Interfaces/IPluginManager.h"
#include "StandIn/PluginManagerSeams.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/CriticalSection.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

IMPLEMENT_MODULE(FDefaultModuleImpl, Projects)

DEFINE_LOG_CATEGORY_STATIC(LogPluginManager, Log, All);

namespace
{
	std::atomic<bool> GFindPluginReturnsNull{ false };

	class FPlugin final : public IPlugin
	{
	public:
		FPlugin(const FString& InFileName, const FPluginDescriptor& InDescriptor, bool bInEnabled)
			: Name(FPaths::GetBaseFilename(InFileName)), FileName(InFileName), Descriptor(InDescriptor), bEnabled(bInEnabled) {}

		const FString& GetName() const override { return Name; }
		FString GetFriendlyName() const override { return Descriptor.FriendlyName.IsEmpty() ? Name : Descriptor.FriendlyName; }
		const FString& GetDescriptorFileName() const override { return FileName; }
		FString GetBaseDir() const override { return FPaths::GetPath(FileName); }
		FString GetContentDir() const override { return GetBaseDir() / TEXT("Content"); }
		FString GetMountedAssetPath() const override { return FString::Printf(TEXT("/%s/"), *Name); }
		bool IsEnabled() const override { return bEnabled; }
		bool IsEnabledByDefault(bool) const override { return Descriptor.EnabledByDefault != EPluginEnabledByDefault::Disabled; }
		bool IsMounted() const override { return bEnabled; }
		bool CanContainContent() const override { return Descriptor.bCanContainContent; }
		EPluginType GetType() const override { return EPluginType::Project; }
		EPluginLoadedFrom GetLoadedFrom() const override { return EPluginLoadedFrom::Project; }
		const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }

	private:
		FString Name;
		FString FileName;
		FPluginDescriptor Descriptor;
		bool bEnabled;
	};

	/** Sub-folders (or the files with Extension) of Dir, sorted by name so discovery is repeatable. */
	std::vector<std::filesystem::path> ListSorted(const std::filesystem::path& Dir, const char* Extension)
	{
		std::vector<std::filesystem::path> Found;
		std::error_code Error;
		for (std::filesystem::directory_iterator It(Dir, Error), End; !Error && It != End; It.increment(Error))
		{
			const bool bWanted = Extension ? (It->is_regular_file(Error) && It->path().extension() == Extension) : It->is_directory(Error);
			if (bWanted) { Found.push_back(It->path()); }
		}
		std::sort(Found.begin(), Found.end());
		return Found;
	}

	/** The "Plugins" entries of the project file: plugin name -> Enabled. */
	TMap<FString, bool> ReadProjectPluginSwitches(const FString& ProjectFile)
	{
		TMap<FString, bool> Switches;
		FString Text;
		TSharedPtr<FJsonObject> Project;
		if (ProjectFile.IsEmpty() || !FFileHelper::LoadFileToString(Text, *ProjectFile)) { return Switches; }
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Project) || !Project.IsValid()) { return Switches; }
		const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
		if (!Project->TryGetArrayField(TEXT("Plugins"), Entries)) { return Switches; }
		for (const TSharedPtr<FJsonValue>& Entry : *Entries)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			FString PluginName;
			bool bEnabled = false;
			if (Entry.IsValid() && Entry->TryGetObject(Object) && (*Object)->TryGetStringField(TEXT("Name"), PluginName)
				&& (*Object)->TryGetBoolField(TEXT("Enabled"), bEnabled))
			{
				Switches.Add(PluginName, bEnabled);
			}
		}
		return Switches;
	}

	class FPluginManager final : public IPluginManager
	{
	public:
		void RefreshPluginsList() override
		{
			FScopeLock Lock(&Mutex);
			Discover(FPaths::ProjectDir());
		}

		TSharedPtr<IPlugin> FindPlugin(const FString& Name) override
		{
			if (GFindPluginReturnsNull) { return nullptr; }
			FScopeLock Lock(&Mutex);
			DiscoverIfProjectChanged();
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				if (Plugin->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Plugin.ToSharedPtr(); }
			}
			return nullptr;
		}

		TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override { return Collect(true); }
		TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override { return Collect(false); }

		bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) override
		{
			bool bAllLoaded = true;
			for (const TSharedRef<IPlugin>& Plugin : GetEnabledPlugins())
			{
				for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
				{
					if (Module.LoadingPhase != LoadingPhase || !Module.IsLoadedInCurrentConfiguration()) { continue; }
					bAllLoaded &= LoadPluginModule(*Plugin, Module.Name);
				}
			}
			return bAllLoaded;
		}

	private:
		FCriticalSection Mutex;
		bool bDiscovered = false;
		FString DiscoveredFor;
		TArray<TSharedRef<FPlugin>> Plugins;

		void DiscoverIfProjectChanged()
		{
			const FString ProjectDir = FPaths::ProjectDir();
			if (!bDiscovered || ProjectDir != DiscoveredFor) { Discover(ProjectDir); }
		}

		void Discover(const FString& ProjectDir)
		{
			bDiscovered = true;
			DiscoveredFor = ProjectDir;
			Plugins.Reset();
			if (ProjectDir.IsEmpty()) { return; }
			const TMap<FString, bool> Switches = ReadProjectPluginSwitches(FPaths::GetProjectFilePath());
			const std::filesystem::path PluginsDir(TCHAR_TO_UTF8(*(ProjectDir / TEXT("Plugins"))));
			for (const std::filesystem::path& Folder : ListSorted(PluginsDir, nullptr))
			{
				for (const std::filesystem::path& File : ListSorted(Folder, ".uplugin")) { AddPlugin(UTF8_TO_TCHAR(File.c_str()), Switches); }
			}
		}

		void AddPlugin(const FString& FileName, const TMap<FString, bool>& Switches)
		{
			FPluginDescriptor Descriptor;
			FText Reason;
			if (!Descriptor.Load(FileName, &Reason))
			{
				UE_LOG(LogPluginManager, Warning, TEXT("Unable to read plugin descriptor '%s': %s"), *FileName, *Reason.ToString());
				return;
			}
			const FString Name = FPaths::GetBaseFilename(FileName);
			for (const TSharedRef<FPlugin>& Existing : Plugins)
			{
				if (Existing->GetName().Equals(Name, ESearchCase::IgnoreCase))
				{
					UE_LOG(LogPluginManager, Warning, TEXT("Plugin '%s' found twice; '%s' is ignored"), *Name, *FileName);
					return;
				}
			}
			const bool* Switch = Switches.Find(Name);
			const bool bEnabled = Switch ? *Switch : Descriptor.EnabledByDefault != EPluginEnabledByDefault::Disabled;
			Plugins.Add(MakeShared<FPlugin>(FileName, Descriptor, bEnabled));
			if (bEnabled) { UE_LOG(LogPluginManager, Log, TEXT("Mounting Project plugin %s"), *Name); }
		}

		TArray<TSharedRef<IPlugin>> Collect(bool bEnabledOnly)
		{
			FScopeLock Lock(&Mutex);
			DiscoverIfProjectChanged();
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				if (!bEnabledOnly || Plugin->IsEnabled()) { Result.Add(Plugin); }
			}
			return Result;
		}

		static bool LoadPluginModule(const IPlugin& Plugin, const FName& ModuleName)
		{
			FModuleManager& Modules = FModuleManager::Get();
			Modules.AddBinariesDirectory(*(Plugin.GetBaseDir() / TEXT("Binaries/Linux")), true);
			if (!Modules.LoadModule(ModuleName))
			{
				UE_LOG(LogPluginManager, Error, TEXT("Plugin '%s' failed to load because module '%s' could not be loaded."), *Plugin.GetName(), *ModuleName.ToString());
				return false;
			}
			UE_LOG(LogPluginManager, Log, TEXT("Loaded module '%s' of plugin '%s' (%s)"), *ModuleName.ToString(), *Plugin.GetName(), *Modules.GetModuleFilename(ModuleName));
			return true;
		}
	};
}

IPluginManager& IPluginManager::Get()
{
	static FPluginManager* Instance = new FPluginManager();
	return *Instance;
}

void UE::StandIn::SetFindPluginReturnsNull(bool bReturnsNull) { GFindPluginReturnsNull = bReturnsNull; }
