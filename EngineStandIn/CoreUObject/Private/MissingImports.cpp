#include "MissingImports.h"

namespace UE::CoreUObject::Private
{
	namespace
	{
		thread_local FMissingImports* GCurrentMissingImports = nullptr;
	}

	FMissingImports::FMissingImports(bool bInCollect) : Outer(GCurrentMissingImports), bCollect(bInCollect) { GCurrentMissingImports = this; }
	FMissingImports::~FMissingImports() { GCurrentMissingImports = Outer; }
	FMissingImports* FMissingImports::Current() { return GCurrentMissingImports && GCurrentMissingImports->bCollect ? GCurrentMissingImports : nullptr; }
}
