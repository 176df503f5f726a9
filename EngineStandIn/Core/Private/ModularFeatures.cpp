#include "Features/IModularFeatures.h"
#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"

#include <utility>
#include <vector>

namespace
{
	struct FFeatureRegistry
	{
		FCriticalSection Lock;
		std::vector<std::pair<FName, IModularFeature*>> Entries; // registration order across all names
	};

	FFeatureRegistry& Registry()
	{
		static FFeatureRegistry* Instance = new FFeatureRegistry();
		return *Instance;
	}
}

IModularFeatures& IModularFeatures::Get()
{
	static IModularFeatures* Instance = new IModularFeatures();
	return *Instance;
}

void IModularFeatures::RegisterModularFeature(const FName Type, IModularFeature* ModularFeature)
{
	{
		FScopeLock Lock(&Registry().Lock);
		Registry().Entries.emplace_back(Type, ModularFeature);
	}
	Registered.Broadcast(Type, ModularFeature);
}

void IModularFeatures::UnregisterModularFeature(const FName Type, IModularFeature* ModularFeature)
{
	bool bRemoved = false;
	{
		FScopeLock Lock(&Registry().Lock);
		auto& Entries = Registry().Entries;
		for (auto It = Entries.begin(); It != Entries.end(); ++It)
		{
			if (It->first == Type && It->second == ModularFeature) { Entries.erase(It); bRemoved = true; break; }
		}
	}
	if (bRemoved) { Unregistered.Broadcast(Type, ModularFeature); }
}

TArray<IModularFeature*> IModularFeatures::GetImplementations(const FName Type)
{
	FScopeLock Lock(&Registry().Lock);
	TArray<IModularFeature*> Result;
	for (const auto& Entry : Registry().Entries)
	{
		if (Entry.first == Type) { Result.Add(Entry.second); }
	}
	return Result;
}

int32 IModularFeatures::GetModularFeatureImplementationCount(const FName Type) { return GetImplementations(Type).Num(); }

IModularFeature* IModularFeatures::GetModularFeatureImplementation(const FName Type, const int32 Index)
{
	const TArray<IModularFeature*> All = GetImplementations(Type);
	return All.IsValidIndex(Index) ? All[Index] : nullptr;
}

void IModularFeatures::LockModularFeatureList() { Registry().Lock.Lock(); }
void IModularFeatures::UnlockModularFeatureList() { Registry().Lock.Unlock(); }
