// FFileHelper: whole-file loads and saves with the engine's text encodings.
//
// Loading detects a byte-order mark: FF FE is UTF-16 LE, FE FF is UTF-16 BE, EF BB BF is UTF-8 (the mark is
// dropped); anything else is read as UTF-8 (invalid sequences become '?'). Saving with AutoDetect writes the
// code units as single bytes when all are ASCII, else UTF-16 LE with a mark. Line ends are never converted.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Containers/Array.h"
#include "HAL/FileManager.h"

class CORE_API FFileHelper
{
public:
	enum class EHashOptions { None = 0, EnableVerify = 1 << 0, ErrorMissingHash = 1 << 1 };

	enum class EEncodingOptions
	{
		AutoDetect,
		/** One byte per code unit; units above 0x7F are written as '?'. */
		ForceAnsi,
		/** UTF-16 LE with a byte-order mark. */
		ForceUnicode,
		/** UTF-8 with a byte-order mark. */
		ForceUTF8,
		ForceUTF8WithoutBOM,
	};

	/** Replaces Result with the file's bytes; false (Result untouched) when the file cannot be read. */
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);
	/** Replaces Result with the file's text (see the encodings above); false when the file cannot be read. */
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None, uint32 ReadFlags = 0);
	/**
	 * One entry per line: split at LF, a CR just before the LF dropped, empty lines kept, nothing after a
	 * final LF; a lone CR is part of the line. An empty file gives no entries.
	 */
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);
	/** The text of a buffer, decoded as LoadFileToString does. */
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	/**
	 * Writes the text in the chosen encoding, creating missing parent folders. With FILEWRITE_Append the
	 * file is opened with O_APPEND and the whole encoded text goes out in one write (a byte-order mark only
	 * when the file is still empty, so appends never plant a mark inside the text).
	 */
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	/** Each line followed by "\n", saved as SaveStringToFile does. */
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	/** Replaces the file with the bytes (or appends them with FILEWRITE_Append). */
	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
};

inline FFileHelper::EHashOptions operator|(FFileHelper::EHashOptions A, FFileHelper::EHashOptions B) { return (FFileHelper::EHashOptions)((int)A | (int)B); }
inline FFileHelper::EHashOptions operator&(FFileHelper::EHashOptions A, FFileHelper::EHashOptions B) { return (FFileHelper::EHashOptions)((int)A & (int)B); }
