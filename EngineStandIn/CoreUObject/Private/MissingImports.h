// While a package's values are read, a reference whose object cannot be found (its package is gone, or holds
// nothing by that name) reads as null and is noted here instead of failing the whole value: the package loads
// without that reference, as the engine's loader loads a package with a missing import.
#pragma once

#include "CoreMinimal.h"

namespace UE::CoreUObject::Private
{
	class FMissingImports
	{
	public:
		/** Collects the misses of this thread until it goes (scopes nest: a package loaded while another one's
		 *  values are read collects its own). A scope that does not collect restores the strict reading inside
		 *  it (what a loaded object's PostLoad reads is none of the package's imports). */
		explicit FMissingImports(bool bInCollect = true);
		~FMissingImports();
		FMissingImports(const FMissingImports&) = delete;
		FMissingImports& operator=(const FMissingImports&) = delete;

		/** The innermost scope of this thread when it collects, else null. */
		static FMissingImports* Current();

		void Note(const FString& Path) { Paths.AddUnique(Path); }
		/** The references missed since the last call. */
		TArray<FString> Take() { return MoveTemp(Paths); }

	private:
		FMissingImports* Outer;
		bool bCollect;
		TArray<FString> Paths;
	};
}
