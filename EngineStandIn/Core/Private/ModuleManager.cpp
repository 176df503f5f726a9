#include "Modules/ModuleManager.h"

#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	struct FModuleRecord
	{
		FName Name;
		std::unique_ptr<IModuleInterface> Module;
		FString Filename;
	};

	struct FManagerState
	{
		std::recursive_mutex Mutex;
		TMap<FName, FInitializeModuleFunctionPtr> Factories;
		std::vector<FModuleRecord> Loaded; // load order
		TArray<FString> BinariesDirectories;
		TSet<FName> Unavailable;
	};

	FManagerState& State()
	{
		static FManagerState* Instance = new FManagerState();
		return *Instance;
	}

	FString LibraryPathOf(const void* Address)
	{
		Dl_info Info{};
		if (Address && dladdr(Address, &Info) && Info.dli_fname)
		{
			char Resolved[4096];
			if (realpath(Info.dli_fname, Resolved)) { return FString(UTF8_TO_TCHAR(Resolved)); }
			return FString(UTF8_TO_TCHAR(Info.dli_fname));
		}
		return FString();
	}

	FString EngineBinariesDirectory()
	{
		FString Path = LibraryPathOf((const void*)&FModuleManager::Get);
		int32 Slash;
		return Path.FindLastChar('/', Slash) ? Path.Left(Slash) : FString();
	}
}

FModuleManager& FModuleManager::Get()
{
	static FModuleManager Instance;
	return Instance;
}

void FModuleManager::RegisterStaticModule(const TCHAR* ModuleName, FInitializeModuleFunctionPtr Factory)
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	S.Factories.Add(FName(ModuleName), Factory);
}

void FModuleManager::AddBinariesDirectory(const TCHAR* Directory, bool)
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	S.BinariesDirectories.AddUnique(FString(Directory));
}

IModuleInterface* FModuleManager::LoadModule(const FName& ModuleName, ELoadModuleFlags Flags)
{
	check(IsInGameThread());
	FManagerState& S = State();
	std::unique_lock<std::recursive_mutex> Lock(S.Mutex);
	if (S.Unavailable.Contains(ModuleName)) { return nullptr; }
	if (IModuleInterface* Existing = GetModule(ModuleName)) { return Existing; }

	FInitializeModuleFunctionPtr* Factory = S.Factories.Find(ModuleName);
	if (!Factory)
	{
		TArray<FString> Directories = S.BinariesDirectories;
		Directories.Insert(EngineBinariesDirectory(), 0);
		for (const FString& Directory : Directories)
		{
			const FString Path = Directory / FString::Printf(TEXT("libUnrealEditor-%s.so"), *ModuleName.ToString());
			if (dlopen(TCHAR_TO_UTF8(*Path), RTLD_NOW | RTLD_GLOBAL))
			{
				Factory = S.Factories.Find(ModuleName);
				if (Factory) { break; }
			}
			else if (access(TCHAR_TO_UTF8(*Path), F_OK) == 0)
			{
				UE_LOG(LogModuleManager, Warning, TEXT("Unable to load module '%s': %s"), *Path, UTF8_TO_TCHAR(dlerror()));
			}
		}
	}
	if (!Factory)
	{
		if (EnumHasAnyFlags(Flags, ELoadModuleFlags::LogFailures))
		{
			UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because the file couldn't be loaded."), *ModuleName.ToString());
		}
		return nullptr;
	}

	FModuleRecord Record;
	Record.Name = ModuleName;
	Record.Filename = LibraryPathOf((const void*)*Factory);
	Record.Module.reset((*Factory)());
	IModuleInterface* Module = Record.Module.get();
	S.Loaded.push_back(std::move(Record));
	// Start-up runs without the manager's lock: a module may wait on a worker that looks modules up.
	Lock.unlock();
	// The library's classes exist before the module starts, so packages and pasted text naming them load.
	ProcessLoadedObjectsCallback.Broadcast(ModuleName, true);
	Module->StartupModule();
	return Module;
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName& ModuleName)
{
	IModuleInterface* Module = LoadModule(ModuleName, ELoadModuleFlags::LogFailures);
	checkf(Module, TEXT("Module '%s' could not be loaded"), *ModuleName.ToString());
	return *Module;
}

bool FModuleManager::UnloadModule(const FName& ModuleName, bool)
{
	check(IsInGameThread());
	FManagerState& S = State();
	std::unique_ptr<IModuleInterface> Module;
	{
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		for (auto It = S.Loaded.begin(); It != S.Loaded.end(); ++It)
		{
			if (It->Name == ModuleName) { Module = std::move(It->Module); S.Loaded.erase(It); break; }
		}
	}
	if (!Module) { return false; }
	Module->ShutdownModule();
	return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	for (;;)
	{
		FName Last;
		{
			FManagerState& S = State();
			std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
			if (S.Loaded.empty()) { return; }
			Last = S.Loaded.back().Name;
		}
		UnloadModule(Last, true);
	}
}

bool FModuleManager::IsModuleLoaded(const FName& ModuleName) const { return GetModule(ModuleName) != nullptr; }

IModuleInterface* FModuleManager::GetModule(const FName& ModuleName) const
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	if (S.Unavailable.Contains(ModuleName)) { return nullptr; }
	for (const FModuleRecord& Record : S.Loaded)
	{
		if (Record.Name == ModuleName) { return Record.Module.get(); }
	}
	return nullptr;
}

FString FModuleManager::GetModuleFilename(const FName& ModuleName) const
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	for (const FModuleRecord& Record : S.Loaded)
	{
		if (Record.Name == ModuleName) { return Record.Filename; }
	}
	const FInitializeModuleFunctionPtr* Factory = S.Factories.Find(ModuleName);
	return Factory ? LibraryPathOf((const void*)*Factory) : FString();
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	return S.Factories.Contains(FName(ModuleName));
}

TArray<FName> FModuleManager::GetLoadedModuleNames() const
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	TArray<FName> Names;
	for (const FModuleRecord& Record : S.Loaded) { Names.Add(Record.Name); }
	return Names;
}

void UE::StandIn::SetModuleUnavailable(const FName& ModuleName, bool bUnavailable)
{
	FManagerState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	if (bUnavailable) { S.Unavailable.Add(ModuleName); } else { S.Unavailable.Remove(ModuleName); }
}
