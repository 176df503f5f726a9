// SHA-1 and SHA-256 digests.
//
// FSHA1 is fed with Update and closed with Final; GetHash then copies the 20-byte digest out. Update after
// Final starts a new message (as after Reset); a second Final with nothing fed in between keeps the digest.
// GetHash before any Final gives 20 zero bytes.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** A 20-byte SHA-1 digest. */
class CORE_API FSHAHash
{
public:
	uint8 Hash[20];

	FSHAHash() { for (uint8& Byte : Hash) { Byte = 0; } }

	/** The digest as 40 upper-case hexadecimal digits. */
	FString ToString() const;

	/** Reads 40 hexadecimal digits (either case; any other character reads as 0); another length `check`s. */
	void FromString(const FString& Source);

	friend bool operator==(const FSHAHash& A, const FSHAHash& B)
	{
		for (int32 Index = 0; Index < 20; ++Index) { if (A.Hash[Index] != B.Hash[Index]) { return false; } }
		return true;
	}
	friend bool operator!=(const FSHAHash& A, const FSHAHash& B) { return !(A == B); }
	friend uint32 GetTypeHash(const FSHAHash& Key)
	{
		// The digest is already uniformly spread; its first four bytes make a good bucket hash.
		return (uint32)Key.Hash[0] | (uint32)Key.Hash[1] << 8 | (uint32)Key.Hash[2] << 16 | (uint32)Key.Hash[3] << 24;
	}
};

class CORE_API FSHA1
{
public:
	static constexpr int32 DigestSize = 20;

	FSHA1();
	FSHA1(const FSHA1& Other);
	FSHA1& operator=(const FSHA1& Other);
	~FSHA1();

	/** Forgets everything fed so far and the last digest. */
	void Reset();

	void Update(const uint8* Data, uint64 NumBytes);

	/** Closes the message; the digest is then available from GetHash. */
	void Final();

	/** Copies the digest of the last Final into OutHash (20 bytes). */
	void GetHash(uint8* OutHash) const;

	/** Final, then the digest as an FSHAHash. */
	FSHAHash Finalize();

	/** The digest of one buffer, written to OutHash (20 bytes). */
	static void HashBuffer(const void* Data, uint64 NumBytes, uint8* OutHash);
	static FSHAHash HashBuffer(const void* Data, uint64 NumBytes);

private:
	struct evp_md_ctx_st* Context = nullptr; // OpenSSL's EVP_MD_CTX
	uint8 Digest[DigestSize] = {};
	bool bFinalized = false;

	void StartMessage();
};

/** SHA-256 of one buffer (FIPS 180-4), for integrity checks of downloaded packages. */
class CORE_API FSHA256
{
public:
	static constexpr int32 DigestSize = 32;

	/** The digest of one buffer, written to OutHash (32 bytes). */
	static void HashBuffer(const void* Data, uint64 NumBytes, uint8* OutHash);
};
