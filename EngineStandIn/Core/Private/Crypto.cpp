// FAES, FSHA1 and FSHA256 on OpenSSL's libcrypto (EVP interface).

#include "Misc/AES.h"
#include "Misc/SecureHash.h"
#include "Misc/AssertionMacros.h"

#include <climits>
#include <cstring>
#include <openssl/evp.h>

// ---------------------------------------------------------------------------------------------
// FAES

namespace
{
	// EVP lengths are int; large buffers go through in whole-block slices below that bound.
	constexpr uint64 MaxCipherSliceBytes = (uint64)1 << 30;

	void RunAes256Ecb(uint8* Contents, uint64 NumBytes, const FAES::FAESKey& Key, bool bEncrypt)
	{
		checkf(NumBytes % FAES::AESBlockSize == 0, TEXT("AES data size %llu is not a multiple of %u bytes"), (unsigned long long)NumBytes, FAES::AESBlockSize);
		if (NumBytes == 0)
		{
			return;
		}
		check(Contents != nullptr);

		EVP_CIPHER_CTX* Context = EVP_CIPHER_CTX_new();
		check(Context != nullptr);
		verify(EVP_CipherInit_ex(Context, EVP_aes_256_ecb(), nullptr, Key.Key, nullptr, bEncrypt ? 1 : 0) == 1);
		verify(EVP_CIPHER_CTX_set_padding(Context, 0) == 1);

		// ECB in place: OpenSSL allows the output to be exactly the input.
		for (uint64 Offset = 0; Offset < NumBytes; Offset += MaxCipherSliceBytes)
		{
			const uint64 SliceBytes = NumBytes - Offset < MaxCipherSliceBytes ? NumBytes - Offset : MaxCipherSliceBytes;
			int OutBytes = 0;
			verify(EVP_CipherUpdate(Context, Contents + Offset, &OutBytes, Contents + Offset, (int)SliceBytes) == 1);
			check((uint64)OutBytes == SliceBytes);
		}
		EVP_CIPHER_CTX_free(Context);
	}
}

void FAES::EncryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key)
{
	RunAes256Ecb(Contents, NumBytes, Key, true);
}

void FAES::DecryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key)
{
	RunAes256Ecb(Contents, NumBytes, Key, false);
}

// ---------------------------------------------------------------------------------------------
// FSHAHash

FString FSHAHash::ToString() const
{
	return BytesToHex(Hash, (int32)sizeof(Hash));
}

void FSHAHash::FromString(const FString& Source)
{
	check(Source.Len() == 2 * (int32)sizeof(Hash));
	HexToBytes(Source, Hash);
}

// ---------------------------------------------------------------------------------------------
// FSHA1

FSHA1::FSHA1()
{
	Context = EVP_MD_CTX_new();
	check(Context != nullptr);
	StartMessage();
}

FSHA1::FSHA1(const FSHA1& Other)
{
	Context = EVP_MD_CTX_new();
	check(Context != nullptr);
	*this = Other;
}

FSHA1& FSHA1::operator=(const FSHA1& Other)
{
	if (this != &Other)
	{
		verify(EVP_MD_CTX_copy_ex(Context, Other.Context) == 1);
		std::memcpy(Digest, Other.Digest, sizeof(Digest));
		bFinalized = Other.bFinalized;
	}
	return *this;
}

FSHA1::~FSHA1()
{
	EVP_MD_CTX_free(Context);
}

void FSHA1::StartMessage()
{
	verify(EVP_DigestInit_ex(Context, EVP_sha1(), nullptr) == 1);
	bFinalized = false;
}

void FSHA1::Reset()
{
	StartMessage();
	std::memset(Digest, 0, sizeof(Digest));
}

void FSHA1::Update(const uint8* Data, uint64 NumBytes)
{
	if (bFinalized)
	{
		StartMessage();
	}
	if (NumBytes > 0)
	{
		verify(EVP_DigestUpdate(Context, Data, (size_t)NumBytes) == 1);
	}
}

void FSHA1::Final()
{
	if (bFinalized)
	{
		return;
	}
	unsigned int DigestBytes = 0;
	verify(EVP_DigestFinal_ex(Context, Digest, &DigestBytes) == 1);
	check(DigestBytes == sizeof(Digest));
	bFinalized = true;
}

void FSHA1::GetHash(uint8* OutHash) const
{
	std::memcpy(OutHash, Digest, sizeof(Digest));
}

FSHAHash FSHA1::Finalize()
{
	Final();
	FSHAHash Result;
	GetHash(Result.Hash);
	return Result;
}

void FSHA1::HashBuffer(const void* Data, uint64 NumBytes, uint8* OutHash)
{
	unsigned int DigestBytes = 0;
	verify(EVP_Digest(NumBytes > 0 ? Data : "", (size_t)NumBytes, OutHash, &DigestBytes, EVP_sha1(), nullptr) == 1);
	check(DigestBytes == DigestSize);
}

void FSHA256::HashBuffer(const void* Data, uint64 NumBytes, uint8* OutHash)
{
	unsigned int DigestBytes = 0;
	verify(EVP_Digest(NumBytes > 0 ? Data : "", (size_t)NumBytes, OutHash, &DigestBytes, EVP_sha256(), nullptr) == 1);
	check(DigestBytes == DigestSize);
}

FSHAHash FSHA1::HashBuffer(const void* Data, uint64 NumBytes)
{
	FSHAHash Result;
	HashBuffer(Data, NumBytes, Result.Hash);
	return Result;
}
