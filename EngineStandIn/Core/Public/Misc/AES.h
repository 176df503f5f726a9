// AES-256 in electronic code book mode: every 16-byte block is enciphered on its own, in place, with no
// initialisation vector, no chaining and no padding. The caller pads; a size that is not a whole number of
// blocks is a programming error and `check`s.
#pragma once

#include "CoreTypes.h"

struct CORE_API FAES
{
	static constexpr uint32 AESBlockSize = 16;

	/** A 256-bit key. A default-constructed key is all zero bytes, which IsValid reports as unset. */
	struct FAESKey
	{
		static constexpr int32 KeySize = 32;

		uint8 Key[KeySize];

		FAESKey() { Reset(); }

		/** True when any byte is set: an all-zero key is taken to be one that was never filled in. */
		bool IsValid() const
		{
			for (uint8 Byte : Key) { if (Byte != 0) { return true; } }
			return false;
		}

		void Reset()
		{
			for (uint8& Byte : Key) { Byte = 0; }
		}

		friend bool operator==(const FAESKey& A, const FAESKey& B)
		{
			for (int32 Index = 0; Index < KeySize; ++Index) { if (A.Key[Index] != B.Key[Index]) { return false; } }
			return true;
		}
		friend bool operator!=(const FAESKey& A, const FAESKey& B) { return !(A == B); }
	};

	/** Enciphers NumBytes (a multiple of AESBlockSize) of Contents in place. */
	static void EncryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key);

	/** Deciphers NumBytes (a multiple of AESBlockSize) of Contents in place. */
	static void DecryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key);
};
