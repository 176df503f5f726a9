#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

/** Owns the chain of file layers; the stand-in has only the physical one unless a test puts another on top. */
class CORE_API FPlatformFileManager
{
public:
	static FPlatformFileManager& Get();
	/** The top layer. */
	IPlatformFile& GetPlatformFile();
	/** Puts a layer on top. */
	void SetPlatformFile(IPlatformFile& NewTopmostPlatformFile);
	/** The layer of that name in the chain, or null. */
	IPlatformFile* FindPlatformFile(const TCHAR* Name);

private:
	FPlatformFileManager() = default;
	IPlatformFile* TopmostPlatformFile = nullptr;
};
