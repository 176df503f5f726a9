// The plugin's data files (prompt texts, tool schemas, the chat page): the copies built into the module
// first, then the plugin's Config folder.
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIEmbeddedConfig
{
	/** Whether this build carries embedded copies of the data files. */
	bool IsEmbedded();
	/** The embedded copy of the named file; false (OutText untouched) when the build has none for it. */
	bool TryLoadEmbedded(const FString& FileName, FString& OutText);
	/** The embedded copy when there is one, else the file at DiskPath; false when neither exists. */
	bool LoadConfigFile(const FString& FileName, const FString& DiskPath, FString& OutText);
	/** 32-bit FNV-1a of the name's UTF-8 bytes: the key of an embedded entry. */
	uint32 HashFileName(const FString& FileName);
}

namespace OrvaneAIEmbeddedConfigInternal
{
	/** Tests that ship their own files in a plugin folder read every file from disk. */
	void SetEmbeddedCopiesIgnoredForTest(bool bIgnored);
}
