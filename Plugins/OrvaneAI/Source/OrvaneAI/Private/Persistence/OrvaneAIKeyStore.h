// The model providers' API keys, each enciphered in a file of its own in the user configuration folder.
//
// A key file is "ZRQ1", a 16-byte salt and the AES-256 (block by block) cipher text of a four-byte provider
// marker, the key as UTF-8 and PKCS#7 padding. The cipher key comes from SHA-1 over a provider label, the
// login id of the user on this machine and the salt, so a file opens only for the same user and provider.
// Files are replaced through a private temporary file and a rename: a crash never loses the stored key and
// the file is never readable by others. A file that cannot be read is set aside, never overwritten. Game thread
// only; nothing is cached.
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIKeyStore, Log, All);

namespace OrvaneAIKeyStore
{
	/** Longest key accepted, in UTF-8 bytes. */
	constexpr int32 MaxKeyBytes = 4096;

	/**
	 * A key file that a load of this editor run could not read (cut, not a key file, over its size, a folder, or
	 * written for another user or provider). It was set aside beside itself so that a new key can be saved, and the
	 * key screen says why the key is gone. Forgotten once a key is saved or cleared for that file.
	 */
	struct FUnreadableKeyFile
	{
		FString Path;
		/** Worded to follow the path ("is cut short or is not a key file"). */
		FString Problem;
		/** Where it was kept; empty when it could not be moved (then it stays, and a save does not replace it). */
		FString SetAsidePath;
	};

	/** The record for the key file at KeyPath, or null. */
	const FUnreadableKeyFile* FindUnreadableKeyFile(const FString& KeyPath);

	FString GetAnthropicKeyPath();
	bool HasAnthropicKey();
	bool SaveAnthropicKey(const FString& Key);
	bool LoadAnthropicKey(FString& OutKey);
	bool ClearAnthropicKey();

	FString GetOpenAIKeyPath();
	bool HasOpenAIKey();
	bool SaveOpenAIKey(const FString& Key);
	bool LoadOpenAIKey(FString& OutKey);
	bool ClearOpenAIKey();

	FString GetMinimaxKeyPath();
	bool HasMinimaxKey();
	bool SaveMinimaxKey(const FString& Key);
	bool LoadMinimaxKey(FString& OutKey);
	bool ClearMinimaxKey();
}
