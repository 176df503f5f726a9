/*
 * Routes source code access to one chosen accessor, or to a built-in one that refuses each
 * request. SetAccessor searches the registered modular features by name and keeps a pointer to the
 * match; GetAccessor resolves that pointer or the built-in object, so callers always get a usable
 * reference.
 */
#include "ISourceCodeAccessModule.h"
#include "ISourceCodeAccessor.h"
#include "Features/IModularFeatures.h"
#include "Modules/ModuleManager.h"

namespace
{
	/** The accessor in use when none is chosen: it opens nothing. */
	class FNullSourceCodeAccessor : public ISourceCodeAccessor
	{
	public:
		bool CanAccessSourceCode() const override { return false; }
		FName GetFName() const override { return FName(TEXT("None")); }
		FText GetNameText() const override { return FText::FromString(TEXT("None")); }
		FText GetDescriptionText() const override { return FText::FromString(TEXT("Source code access is not available")); }
		bool OpenSolution() override { return false; }
		bool OpenSolutionAtPath(const FString&) override { return false; }
		bool DoesSolutionExist() const override { return false; }
		bool OpenFileAtLine(const FString&, int32, int32) override { return false; }
		bool OpenSourceFiles(const TArray<FString>&) override { return false; }
		bool AddSourceFiles(const TArray<FString>&, const TArray<FString>&) override { return false; }
		bool SaveAllOpenDocuments() const override { return false; }
		void Tick(const float) override {}
	};
}

class FSourceCodeAccessModule : public ISourceCodeAccessModule
{
public:
	bool CanAccessSourceCode() const override { return GetAccessor().CanAccessSourceCode(); }

	// The cast is needed because this const method returns a mutable reference; the null accessor
	// has no fields to change.
	ISourceCodeAccessor& GetAccessor() const override { return Current ? *Current : const_cast<FNullSourceCodeAccessor&>(NullAccessor); }

	void SetAccessor(const FName& InName) override
	{
		// Cleared first so that an unknown name drops the previous choice. With duplicate names,
		// the first match wins.
		Current = nullptr;
		for (ISourceCodeAccessor* Accessor : IModularFeatures::Get().GetModularFeatureImplementations<ISourceCodeAccessor>(TEXT("SourceCodeAccessor")))
		{
			if (Accessor->GetFName() == InName) { Current = Accessor; return; }
		}
	}

	void ShutdownModule() override { Current = nullptr; }

private:
	FNullSourceCodeAccessor NullAccessor;
	// Not owned: a chosen accessor must stay alive until another choice or shutdown clears this.
	ISourceCodeAccessor* Current = nullptr;
};

IMPLEMENT_MODULE(FSourceCodeAccessModule, SourceCodeAccess)
