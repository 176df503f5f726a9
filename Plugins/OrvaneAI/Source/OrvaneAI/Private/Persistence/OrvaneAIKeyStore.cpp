#include "Persistence/OrvaneAIKeyStore.h"

#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "Misc/AES.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

DEFINE_LOG_CATEGORY(LogOrvaneAIKeyStore);

namespace
{
	using OrvaneAIPrivateFiles::ToUtf8;

	constexpr int32 MarkerSize = 4;
	constexpr int32 SaltSize = 16;
	constexpr int32 BlockSize = 16;
	constexpr int32 HeaderSize = 4 + SaltSize;
	constexpr int32 MinFileSize = HeaderSize + BlockSize;
	/** The largest file a valid key gives; anything longer is refused before it is read. */
	constexpr int32 MaxFileSize = HeaderSize + ((MarkerSize + OrvaneAIKeyStore::MaxKeyBytes) / BlockSize + 1) * BlockSize;
	constexpr uint8 Magic[4] = { 'Z', 'R', 'Q', '1' };

	/** What tells one provider's files from another's. These never change once files exist. */
	struct FProviderSecrets
	{
		const TCHAR* FileName;
		const char* DerivationLabel;
		uint8 Marker[MarkerSize];
	};

	constexpr FProviderSecrets Anthropic = { TEXT("anthropic_key.enc"), "OrvaneAI.KeyStore.Anthropic.v1", { 'A', 'N', 'T', 'K' } };
	constexpr FProviderSecrets OpenAI = { TEXT("openai_key.enc"), "OrvaneAI.KeyStore.OpenAI.v1", { 'O', 'A', 'I', 'K' } };
	constexpr FProviderSecrets Minimax = { TEXT("minimax_key.enc"), "OrvaneAI.KeyStore.MiniMax.v1", { 'M', 'M', 'X', 'K' } };

	/** Zeroes memory in a way the optimiser may not drop, for buffers that held a key. */
	void SecureZero(void* Data, size_t Count)
	{
		volatile uint8* Byte = static_cast<volatile uint8*>(Data);
		while (Count-- > 0) { *Byte++ = 0; }
	}

	template <typename ElementType>
	void SecureZero(TArray<ElementType>& Buffer)
	{
		SecureZero(Buffer.GetData(), (size_t)Buffer.Num() * sizeof(ElementType));
	}

	FString GetKeyPath(const FProviderSecrets& Provider)
	{
		return FPaths::Combine(FOrvaneAIModule::GetConfigDir(), Provider.FileName);
	}

	void HashChunk(uint8 Counter, const char* Label, const std::string& LoginId, const uint8* Salt, uint8 OutDigest[FSHA1::DigestSize])
	{
		FSHA1 Sha;
		Sha.Update(&Counter, 1);
		Sha.Update(reinterpret_cast<const uint8*>(Label), std::char_traits<char>::length(Label));
		Sha.Update(reinterpret_cast<const uint8*>(LoginId.data()), LoginId.size());
		Sha.Update(Salt, SaltSize);
		Sha.Final();
		Sha.GetHash(OutDigest);
	}

	FAES::FAESKey DeriveKey(const uint8* Salt, const char* Label)
	{
		const std::string LoginId = ToUtf8(FPlatformMisc::GetLoginId());
		uint8 First[FSHA1::DigestSize];
		uint8 Second[FSHA1::DigestSize];
		HashChunk(1, Label, LoginId, Salt, First);
		HashChunk(2, Label, LoginId, Salt, Second);
		FAES::FAESKey Key;
		std::memcpy(Key.Key, First, 16);
		std::memcpy(Key.Key + 16, Second, 16);
		SecureZero(First, sizeof(First));
		SecureZero(Second, sizeof(Second));
		return Key;
	}

	void WriteSalt(const FGuid& Guid, uint8* OutSalt)
	{
		const uint32 Words[4] = { Guid.A, Guid.B, Guid.C, Guid.D };
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte) { OutSalt[Word * 4 + Byte] = (uint8)(Words[Word] >> (8 * Byte)); }
		}
	}

	/** Strips and checks the padding and the marker; the length of the key bytes after the marker, or -1. */
	int32 CheckPlaintext(const TArray<uint8>& Plain, const uint8* Marker)
	{
		const int32 Padding = Plain.Last();
		if (Padding < 1 || Padding > BlockSize || Padding > Plain.Num()) { return -1; }
		for (int32 Index = Plain.Num() - Padding; Index < Plain.Num(); ++Index)
		{
			if (Plain[Index] != Padding) { return -1; }
		}
		const int32 Remaining = Plain.Num() - Padding;
		if (Remaining < MarkerSize || std::memcmp(Plain.GetData(), Marker, MarkerSize) != 0) { return -1; }
		const int32 KeyLength = Remaining - MarkerSize;
		return (KeyLength >= 1 && KeyLength <= OrvaneAIKeyStore::MaxKeyBytes) ? KeyLength : -1;
	}

	/** A key file that a load found unreadable, by its path; game thread only, like the whole store. */
	TMap<FString, OrvaneAIKeyStore::FUnreadableKeyFile>& UnreadableKeyFiles()
	{
		static TMap<FString, OrvaneAIKeyStore::FUnreadableKeyFile> Files;
		return Files;
	}

	/**
	 * The stored key, or why the file at Path holds none that this user can read (empty when there is no file).
	 * OutKey is empty unless a key came back.
	 */
	FString ReadKeyFile(FString& OutKey, const FString& Path, const char* Label, const uint8* Marker)
	{
		OutKey.Empty();
		OrvaneAIStoredFiles::FStoredFile Found = OrvaneAIStoredFiles::Read(Path, MaxFileSize);
		if (!Found.IsReadable()) { return Found.Problem; }
		const TArray<uint8>& Bytes = Found.Bytes;
		if (Bytes.Num() < MinFileSize || std::memcmp(Bytes.GetData(), Magic, 4) != 0 || (Bytes.Num() - HeaderSize) % BlockSize != 0)
		{
			return TEXT("is cut short or is not a key file");
		}

		TArray<uint8> Plain(Bytes.GetData() + HeaderSize, Bytes.Num() - HeaderSize);
		FAES::FAESKey CipherKey = DeriveKey(Bytes.GetData() + 4, Label);
		FAES::DecryptData(Plain.GetData(), (uint64)Plain.Num(), CipherKey);
		SecureZero(CipherKey.Key, sizeof(CipherKey.Key));

		const int32 KeyLength = CheckPlaintext(Plain, Marker);
		if (KeyLength < 0)
		{
			SecureZero(Plain);
			return TEXT("does not open for this user and provider (it was saved by another user, for another provider, or it is damaged)");
		}
		TArray<ANSICHAR> KeyBytes;
		KeyBytes.SetNumZeroed(KeyLength + 1);
		std::memcpy(KeyBytes.GetData(), Plain.GetData() + MarkerSize, KeyLength);
		OutKey = FString(FUTF8ToTCHAR(KeyBytes.GetData()).Get());
		SecureZero(Plain);
		SecureZero(KeyBytes);
		return OutKey.IsEmpty() ? FString(TEXT("holds an empty key")) : FString();
	}

	bool LoadKeyInternal(FString& OutKey, const FString& Path, const char* Label, const uint8* Marker)
	{
		const FString Problem = ReadKeyFile(OutKey, Path, Label, Marker);
		if (Problem.IsEmpty()) { return !OutKey.IsEmpty(); }
		// Kept beside itself, so the user can save the key again without losing the file, and is told why it is gone.
		OrvaneAIKeyStore::FUnreadableKeyFile Unreadable;
		Unreadable.Path = Path;
		Unreadable.Problem = Problem;
		Unreadable.SetAsidePath = OrvaneAIStoredFiles::SetAside(Path, Problem);
		UnreadableKeyFiles().Add(Path, Unreadable);
		return false;
	}

	/** A save never replaces a file it cannot read without keeping it; false when it could not be kept. */
	bool KeepUnreadableBeforeSave(const FString& Path, const char* Label, const uint8* Marker)
	{
		FString Key;
		const FString Problem = ReadKeyFile(Key, Path, Label, Marker);
		for (TCHAR& Character : Key) { Character = 0; }
		return Problem.IsEmpty() || !OrvaneAIStoredFiles::SetAside(Path, Problem).IsEmpty();
	}

	bool SaveKeyInternal(const FString& Key, const FString& Path, const char* Label, const uint8* Marker)
	{
		if (Key.IsEmpty()) { return false; }
		const FTCHARToUTF8 KeyUtf8(*Key, Key.Len());
		const int32 KeyLength = KeyUtf8.Length();
		if (KeyLength < 1 || KeyLength > OrvaneAIKeyStore::MaxKeyBytes) { return false; }

		uint8 Salt[SaltSize];
		WriteSalt(FGuid::NewGuid(), Salt);

		const int32 Padding = BlockSize - ((KeyLength + MarkerSize) % BlockSize);
		TArray<uint8> Plain;
		Plain.SetNumUninitialized(MarkerSize + KeyLength + Padding);
		std::memcpy(Plain.GetData(), Marker, MarkerSize);
		std::memcpy(Plain.GetData() + MarkerSize, KeyUtf8.Get(), KeyLength);
		std::memset(Plain.GetData() + MarkerSize + KeyLength, (uint8)Padding, Padding);

		FAES::FAESKey CipherKey = DeriveKey(Salt, Label);
		FAES::EncryptData(Plain.GetData(), (uint64)Plain.Num(), CipherKey);
		SecureZero(CipherKey.Key, sizeof(CipherKey.Key));

		TArray<uint8> Image;
		Image.Reserve(HeaderSize + Plain.Num());
		Image.Append(Magic, 4);
		Image.Append(Salt, SaltSize);
		Image.Append(Plain);

		// The folder's outcome is not checked: a missing folder makes the write below fail and say so. The new
		// file replaces the old one only once it is whole, so a crash never loses the stored key.
		OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(Path));
		const bool bWritten = KeepUnreadableBeforeSave(Path, Label, Marker)
			&& OrvaneAIPrivateFiles::ReplaceFile(ToUtf8(Path), Image.GetData(), (size_t)Image.Num(), OrvaneAIPrivateFiles::OwnerOnlyMode);
		SecureZero(Plain);
		SecureZero(Image);
		if (!bWritten)
		{
			UE_LOG(LogOrvaneAIKeyStore, Warning, TEXT("KeyStore: failed to write %s"), *Path);
			return false;
		}
		UnreadableKeyFiles().Remove(Path);
		if (::chmod(ToUtf8(Path).c_str(), 0600) != 0)
		{
			const int32 ErrorNumber = errno;
			UE_LOG(LogOrvaneAIKeyStore, Warning, TEXT("KeyStore: chmod 0600 failed on %s (errno=%d) — file may be world-readable"), *Path, ErrorNumber);
		}
		return true;
	}

	bool ClearKeyFile(const FString& Path)
	{
		UnreadableKeyFiles().Remove(Path);
		IFileManager& FileManager = IFileManager::Get();
		return !FileManager.FileExists(*Path) || FileManager.Delete(*Path, false, true, true);
	}
}

namespace OrvaneAIKeyStore
{
	const FUnreadableKeyFile* FindUnreadableKeyFile(const FString& KeyPath) { return UnreadableKeyFiles().Find(KeyPath); }

	FString GetAnthropicKeyPath() { return GetKeyPath(Anthropic); }
	bool HasAnthropicKey() { return IFileManager::Get().FileExists(*GetAnthropicKeyPath()); }
	bool SaveAnthropicKey(const FString& Key) { return SaveKeyInternal(Key, GetAnthropicKeyPath(), Anthropic.DerivationLabel, Anthropic.Marker); }
	bool LoadAnthropicKey(FString& OutKey) { return LoadKeyInternal(OutKey, GetAnthropicKeyPath(), Anthropic.DerivationLabel, Anthropic.Marker); }
	bool ClearAnthropicKey() { return ClearKeyFile(GetAnthropicKeyPath()); }

	FString GetOpenAIKeyPath() { return GetKeyPath(OpenAI); }
	bool HasOpenAIKey() { return IFileManager::Get().FileExists(*GetOpenAIKeyPath()); }
	bool SaveOpenAIKey(const FString& Key) { return SaveKeyInternal(Key, GetOpenAIKeyPath(), OpenAI.DerivationLabel, OpenAI.Marker); }
	bool LoadOpenAIKey(FString& OutKey) { return LoadKeyInternal(OutKey, GetOpenAIKeyPath(), OpenAI.DerivationLabel, OpenAI.Marker); }
	bool ClearOpenAIKey() { return ClearKeyFile(GetOpenAIKeyPath()); }

	FString GetMinimaxKeyPath() { return GetKeyPath(Minimax); }
	bool HasMinimaxKey() { return IFileManager::Get().FileExists(*GetMinimaxKeyPath()); }
	bool SaveMinimaxKey(const FString& Key) { return SaveKeyInternal(Key, GetMinimaxKeyPath(), Minimax.DerivationLabel, Minimax.Marker); }
	bool LoadMinimaxKey(FString& OutKey) { return LoadKeyInternal(OutKey, GetMinimaxKeyPath(), Minimax.DerivationLabel, Minimax.Marker); }
	bool ClearMinimaxKey() { return ClearKeyFile(GetMinimaxKeyPath()); }
}
