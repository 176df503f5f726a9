/*
 * Supplies the text of a data file from a table compiled into the module, or from disk when the
 * table has no such entry. LoadConfigFile asks TryLoadEmbedded first, which hashes the name,
 * searches the table for that hash and XORs the bytes with the key. The hash also sets where in
 * the key the XOR starts, so the table must be generated with the same hash function, key and
 * offset. One module-wide flag switches the table off at run time.
 */
#include "Agent/OrvaneAIEmbeddedConfig.h"

#include "Misc/FileHelper.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Misc/Paths.h"

namespace
{
	/** One data file built into the module: found by the hash of its name, its bytes scrambled with the key. */
	struct FEmbeddedEntry
	{
		uint32 NameHash;
		int32 Length;
		const uint8* Bytes;
	};

	constexpr uint8 ScrambleKey[64] = {
		0x5a, 0x13, 0xc7, 0x2e, 0x91, 0x4f, 0xb8, 0x06, 0x7d, 0xe2, 0x39, 0xa4, 0x18, 0x6b, 0xf0, 0x85,
		0x2c, 0x97, 0x41, 0xde, 0x0b, 0x76, 0xa9, 0x53, 0xe8, 0x1f, 0xc2, 0x64, 0x3a, 0x8d, 0xf5, 0x27,
		0x9e, 0x48, 0x03, 0xbb, 0x6f, 0xd1, 0x15, 0x82, 0x4c, 0xe7, 0x30, 0x99, 0x5e, 0x0a, 0xc4, 0x71,
		0xab, 0x36, 0xfd, 0x69, 0x24, 0x8f, 0xd8, 0x12, 0x7b, 0xe0, 0x47, 0xb3, 0x0e, 0x95, 0x5c, 0xca,
	};

	// The build generates the entries from the Config folder (with this key); a build without the generated
	// table carries none, and every file comes from disk.
#if __has_include("OrvaneAIEmbeddedConfigTable.inl")
#include "OrvaneAIEmbeddedConfigTable.inl"
	const FEmbeddedEntry* const Entries = EmbeddedEntries;
	// The count by sizeof needs EmbeddedEntries to be a real array; with a pointer it would be
	// wrong.
	constexpr int32 NumEntries = (int32)(sizeof(EmbeddedEntries) / sizeof(EmbeddedEntries[0]));
#else
	const FEmbeddedEntry* const Entries = nullptr;
	constexpr int32 NumEntries = 0;
#endif

	bool GEmbeddedCopiesIgnored = false;
}

void OrvaneAIEmbeddedConfigInternal::SetEmbeddedCopiesIgnoredForTest(bool bIgnored)
{
	GEmbeddedCopiesIgnored = bIgnored;
}

uint32 OrvaneAIEmbeddedConfig::HashFileName(const FString& FileName)
{
	const FTCHARToUTF8 Utf8(*FileName, FileName.Len());
	uint32 Hash = 2166136261u;
	for (int32 Index = 0; Index < Utf8.Length(); ++Index)
	{
		// The cast keeps a byte above 0x7F from being sign-extended, which would flip the upper 24
		// bits of the hash.
		Hash ^= (uint8)Utf8.Get()[Index];
		Hash *= 16777619u;
	}
	return Hash;
}

bool OrvaneAIEmbeddedConfig::IsEmbedded()
{
	return NumEntries > 0 && !GEmbeddedCopiesIgnored;
}

bool OrvaneAIEmbeddedConfig::TryLoadEmbedded(const FString& FileName, FString& OutText)
{
	if (!IsEmbedded()) { return false; }
	const uint32 Hash = HashFileName(FileName);
	for (int32 Index = 0; Index < NumEntries; ++Index)
	{
		const FEmbeddedEntry& Entry = Entries[Index];
		if (Entry.NameHash != Hash) { continue; }
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Entry.Length);
		for (int32 Byte = 0; Byte < Entry.Length; ++Byte)
		{
			// If the hash leaves 60 modulo 64, byte 0 uses key byte 60 and byte 4 uses key byte 0.
			Bytes[Byte] = Entry.Bytes[Byte] ^ ScrambleKey[(Hash + (uint32)Byte) % 64u];
		}
		FFileHelper::BufferToString(OutText, Bytes.GetData(), Bytes.Num());
		return true;
	}
	return false;
}

bool OrvaneAIEmbeddedConfig::LoadConfigFile(const FString& FileName, const FString& DiskPath, FString& OutText)
{
	if (TryLoadEmbedded(FileName, OutText)) { return true; }
	return OrvaneAIPrivateFiles::LoadRegularFileToString(OutText, DiskPath);
}
