// FModuleManager: loads modules by name. A module is found among the modules already linked into the
// process (registered by IMPLEMENT_MODULE when their library was loaded), else its library
// "libUnrealEditor-<Name>.so" is loaded from the engine's or a plugin's binaries folder.
// StartupModule and ShutdownModule run on the game thread.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class FDefaultModuleImpl : public IModuleInterface {};
class FDefaultGameModuleImpl : public FDefaultModuleImpl { public: bool IsGameModule() const override { return true; } };

enum class ELoadModuleFlags { None = 0, LogFailures = 1 << 0 };
ENUM_CLASS_FLAGS(ELoadModuleFlags)

typedef IModuleInterface* (*FInitializeModuleFunctionPtr)();

class CORE_API FModuleManager
{
public:
	static FModuleManager& Get();

	IModuleInterface* LoadModule(const FName& ModuleName, ELoadModuleFlags Flags = ELoadModuleFlags::None);
	IModuleInterface& LoadModuleChecked(const FName& ModuleName);
	bool UnloadModule(const FName& ModuleName, bool bIsShutdown = false);
	bool IsModuleLoaded(const FName& ModuleName) const;
	IModuleInterface* GetModule(const FName& ModuleName) const;
	/** Absolute path of the library that holds the module ("" when unknown). */
	FString GetModuleFilename(const FName& ModuleName) const;
	bool ModuleExists(const TCHAR* ModuleName) const;
	/** Shuts every loaded module down in reverse load order. */
	void UnloadModulesAtShutdown();
	/** Folders searched for module libraries (the engine's binaries folder is always searched). */
	void AddBinariesDirectory(const TCHAR* Directory, bool bIsGameDirectory);
	TArray<FName> GetLoadedModuleNames() const;

	/** Broadcast when a module's library has been loaded, before the module starts: the object system turns
	 *  the library's native type registrations into types here (module name, whether objects may be made). */
	DECLARE_EVENT_TwoParams(FModuleManager, ProcessLoadedObjectsEvent, FName, bool);
	ProcessLoadedObjectsEvent& OnProcessLoadedObjectsCallback() { return ProcessLoadedObjectsCallback; }

	template <typename T> static T& LoadModuleChecked(const FName& ModuleName) { return static_cast<T&>(Get().LoadModuleChecked(ModuleName)); }
	template <typename T> static T* LoadModulePtr(const FName& ModuleName) { return static_cast<T*>(Get().LoadModule(ModuleName)); }
	template <typename T> static T* GetModulePtr(const FName& ModuleName) { return static_cast<T*>(Get().GetModule(ModuleName)); }
	template <typename T> static T& GetModuleChecked(const FName& ModuleName) { IModuleInterface* M = Get().GetModule(ModuleName); check(M); return static_cast<T&>(*M); }

	/** Called by IMPLEMENT_MODULE when a module's library is loaded. */
	static void RegisterStaticModule(const TCHAR* ModuleName, FInitializeModuleFunctionPtr Factory);

private:
	ProcessLoadedObjectsEvent ProcessLoadedObjectsCallback;
};

namespace UE::StandIn
{
	/** Makes an engine module look unavailable (never loaded, GetModulePtr null), for tests. */
	CORE_API void SetModuleUnavailable(const FName& ModuleName, bool bUnavailable);
}

// Each library exports its factory as Initialize<Name>Module and registers it by name when loaded.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	extern "C" DLLEXPORT IModuleInterface* Initialize##ModuleName##Module() { return new ModuleImplClass(); } \
	namespace { struct FModuleRegistrant_##ModuleName { FModuleRegistrant_##ModuleName() { FModuleManager::RegisterStaticModule(TEXT(#ModuleName), &Initialize##ModuleName##Module); } } GModuleRegistrant_##ModuleName; }

#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, GameName, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, GameName)
