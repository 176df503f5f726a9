// FFileHelper: byte-order-mark detection on load, the engine's encodings on save.
#include "Misc/FileHelper.h"
#include "Containers/StringConv.h"
#include "Templates/UniquePtr.h"

#include <string>
#include <vector>

namespace
{
	const uint8 Utf8Bom[] = { 0xEF, 0xBB, 0xBF };
	const uint8 Utf16LeBom[] = { 0xFF, 0xFE };

	std::u16string DecodeUtf16(const uint8* Bytes, int32 Size, bool bBigEndian)
	{
		std::u16string Text;
		Text.resize((size_t)(Size / 2)); // a dangling odd byte is not a code unit
		for (size_t i = 0; i < Text.size(); ++i)
		{
			const uint8 First = Bytes[2 * i];
			const uint8 Second = Bytes[2 * i + 1];
			Text[i] = bBigEndian ? (char16_t)((First << 8) | Second) : (char16_t)((Second << 8) | First);
		}
		return Text;
	}

	bool IsAllAscii(const FString& String)
	{
		for (const TCHAR C : String) { if (C > 0x7F) { return false; } }
		return true;
	}

	void AppendSingleBytes(std::vector<uint8>& Out, const FString& String)
	{
		for (const TCHAR C : String) { Out.push_back(C <= 0x7F ? (uint8)C : (uint8)'?'); }
	}

	void AppendUtf16Le(std::vector<uint8>& Out, const FString& String)
	{
		for (const TCHAR C : String)
		{
			Out.push_back((uint8)(C & 0xFF));
			Out.push_back((uint8)(C >> 8));
		}
	}

	void AppendUtf8(std::vector<uint8>& Out, const FString& String)
	{
		const std::string Encoded = UE::Core::Private::Utf16ToUtf8(*String, String.Len());
		Out.insert(Out.end(), Encoded.begin(), Encoded.end());
	}

	// The encoded text and, separately, the byte-order mark that would precede it.
	void Encode(const FString& String, FFileHelper::EEncodingOptions Encoding, std::vector<uint8>& OutBom, std::vector<uint8>& OutBody)
	{
		using EEncodingOptions = FFileHelper::EEncodingOptions;
		if (Encoding == EEncodingOptions::AutoDetect)
		{
			Encoding = IsAllAscii(String) ? EEncodingOptions::ForceAnsi : EEncodingOptions::ForceUnicode;
		}
		switch (Encoding)
		{
		case EEncodingOptions::ForceUnicode:
			OutBom.assign(std::begin(Utf16LeBom), std::end(Utf16LeBom));
			AppendUtf16Le(OutBody, String);
			break;
		case EEncodingOptions::ForceUTF8:
			OutBom.assign(std::begin(Utf8Bom), std::end(Utf8Bom));
			AppendUtf8(OutBody, String);
			break;
		case EEncodingOptions::ForceUTF8WithoutBOM:
			AppendUtf8(OutBody, String);
			break;
		case EEncodingOptions::ForceAnsi:
		default:
			AppendSingleBytes(OutBody, String);
			break;
		}
	}

	bool WriteBytes(const uint8* Bytes, int64 Count, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
	{
		TUniquePtr<FArchive> Writer(FileManager->CreateFileWriter(Filename, WriteFlags));
		if (!Writer)
		{
			return false;
		}
		Writer->Serialize(const_cast<uint8*>(Bytes), Count);
		return Writer->Close();
	}
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename, Flags));
	if (!Reader)
	{
		return false;
	}
	const int64 Size = Reader->TotalSize();
	if (Size < 0 || Size > (int64)0x7fffffff)
	{
		return false;
	}
	TArray<uint8> Bytes;
	Bytes.SetNumUninitialized((int32)Size);
	Reader->Serialize(Bytes.GetData(), Size);
	if (!Reader->Close())
	{
		return false;
	}
	Result = MoveTemp(Bytes);
	return true;
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	TArray<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Filename, ReadFlags))
	{
		return false;
	}
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	if (!Buffer || Size <= 0)
	{
		Result.Empty();
		return;
	}
	if (Size >= 2 && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		Result = FString(DecodeUtf16(Buffer + 2, Size - 2, false));
	}
	else if (Size >= 2 && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		Result = FString(DecodeUtf16(Buffer + 2, Size - 2, true));
	}
	else
	{
		const bool bUtf8Bom = Size >= 3 && Buffer[0] == Utf8Bom[0] && Buffer[1] == Utf8Bom[1] && Buffer[2] == Utf8Bom[2];
		const int32 Skip = bUtf8Bom ? 3 : 0;
		Result = FString(UE::Core::Private::Utf8ToUtf16((const ANSICHAR*)Buffer + Skip, Size - Skip));
	}
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	FString Text;
	if (!LoadFileToString(Text, Filename))
	{
		return false;
	}
	Result.Reset();
	int32 LineStart = 0;
	for (int32 i = 0; i < Text.Len(); ++i)
	{
		if (Text[i] != '\n') { continue; }
		const int32 LineEnd = (i > LineStart && Text[i - 1] == '\r') ? i - 1 : i;
		Result.Add(Text.Mid(LineStart, LineEnd - LineStart));
		LineStart = i + 1;
	}
	if (LineStart < Text.Len())
	{
		Result.Add(Text.Mid(LineStart));
	}
	return true;
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	if (!FileManager)
	{
		FileManager = &IFileManager::Get();
	}
	std::vector<uint8> Bom;
	std::vector<uint8> Bytes;
	Encode(String, EncodingOptions, Bom, Bytes);
	// A mark belongs at the start of a file only: appending to text already there goes without it.
	const bool bAppendingToText = (WriteFlags & FILEWRITE_Append) && FileManager->FileSize(Filename) > 0;
	if (!bAppendingToText)
	{
		Bytes.insert(Bytes.begin(), Bom.begin(), Bom.end());
	}
	return WriteBytes(Bytes.data(), (int64)Bytes.size(), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	FString Joined;
	for (const FString& Line : Lines)
	{
		Joined += Line;
		Joined += LINE_TERMINATOR;
	}
	return SaveStringToFile(Joined, Filename, EncodingOptions, FileManager, WriteFlags);
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return WriteBytes(Array.GetData(), Array.Num(), Filename, FileManager ? FileManager : &IFileManager::Get(), WriteFlags);
}
