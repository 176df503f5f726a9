#pragma once

#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

/** A log category: lines more verbose than its runtime verbosity are suppressed. */
struct CORE_API FLogCategoryBase
{
	FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity);
	~FLogCategoryBase();

	bool IsSuppressed(ELogVerbosity::Type V) const { return (V & ELogVerbosity::VerbosityMask) > Verbosity; }
	const FName& GetCategoryName() const { return CategoryName; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	ELogVerbosity::Type GetDefaultVerbosity() const { return DefaultVerbosity; }
	void SetVerbosity(ELogVerbosity::Type V) { Verbosity = (ELogVerbosity::Type)(V & ELogVerbosity::VerbosityMask); }
	void ResetToDefault() { Verbosity = DefaultVerbosity; }

private:
	ELogVerbosity::Type Verbosity;
	ELogVerbosity::Type DefaultVerbosity;
	FName CategoryName;
};

template <ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity>
struct FLogCategory : public FLogCategoryBase
{
	static constexpr ELogVerbosity::Type CompileTimeVerbosity = InCompileTimeVerbosity;
	explicit FLogCategory(const TCHAR* InName) : FLogCategoryBase(InName, InDefaultVerbosity, InCompileTimeVerbosity) {}
};

namespace UE::StandIn
{
	/** Finds a registered category by name (any case), for tests that change verbosity. */
	CORE_API FLogCategoryBase* FindLogCategory(const FName& Name);
}
