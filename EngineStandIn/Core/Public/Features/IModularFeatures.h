// IModularFeatures: named extension points. Implementations are listed in registration order; the same
// implementation registered twice under one name is listed twice (each registration needs its unregister).
// Safe to call from any thread.
#pragma once

#include "CoreMinimal.h"
#include "Features/IModularFeature.h"

class CORE_API IModularFeatures
{
public:
	static IModularFeatures& Get();

	DECLARE_EVENT_TwoParams(IModularFeatures, FOnModularFeatureRegistered, const FName&, IModularFeature*);
	DECLARE_EVENT_TwoParams(IModularFeatures, FOnModularFeatureUnregistered, const FName&, IModularFeature*);

	void RegisterModularFeature(const FName Type, IModularFeature* ModularFeature);
	/** Removes the first registration of ModularFeature under Type; nothing when there is none. */
	void UnregisterModularFeature(const FName Type, IModularFeature* ModularFeature);

	int32 GetModularFeatureImplementationCount(const FName Type);
	/** Null when Index is out of range. */
	IModularFeature* GetModularFeatureImplementation(const FName Type, const int32 Index);
	bool IsModularFeatureAvailable(const FName Type) { return GetModularFeatureImplementationCount(Type) > 0; }

	/** The first implementation; checks that there is one. */
	template <typename TModularFeature>
	TModularFeature& GetModularFeature(const FName Type)
	{
		IModularFeature* Feature = GetModularFeatureImplementation(Type, 0);
		check(Feature);
		return *static_cast<TModularFeature*>(Feature);
	}

	template <typename TModularFeature>
	TArray<TModularFeature*> GetModularFeatureImplementations(const FName Type)
	{
		TArray<TModularFeature*> Result;
		for (IModularFeature* Feature : GetImplementations(Type)) { Result.Add(static_cast<TModularFeature*>(Feature)); }
		return Result;
	}

	/** Holds the list still while a caller walks it (recursive with registration on the same thread). */
	void LockModularFeatureList();
	void UnlockModularFeatureList();

	FOnModularFeatureRegistered& OnModularFeatureRegistered() { return Registered; }
	FOnModularFeatureUnregistered& OnModularFeatureUnregistered() { return Unregistered; }

private:
	IModularFeatures() = default;
	TArray<IModularFeature*> GetImplementations(const FName Type);

	FOnModularFeatureRegistered Registered;
	FOnModularFeatureUnregistered Unregistered;
};
