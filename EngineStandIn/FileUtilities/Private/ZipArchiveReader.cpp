#include "FileUtilities/ZipArchiveReader.h"

#include <zip.h>
#include <zlib.h>

namespace
{
	constexpr int64 MaxArchiveBytes = int64(MAX_int32);

	bool ReadWholeHandle(IFileHandle& Handle, TArray<uint8>& OutBytes)
	{
		const int64 Size = Handle.Size();
		if (Size <= 0 || Size > MaxArchiveBytes || !Handle.Seek(0)) { return false; }
		OutBytes.SetNumUninitialized((int32)Size);
		return Handle.Read(OutBytes.GetData(), Size);
	}
}

FZipArchiveReader::FZipArchiveReader(IFileHandle* InFileHandle)
	: FileHandle(InFileHandle)
{
	if (!FileHandle || !ReadWholeHandle(*FileHandle, ArchiveBytes)) { return; }
	zip_error_t Error;
	zip_error_init(&Error);
	zip_source_t* Source = zip_source_buffer_create(ArchiveBytes.GetData(), (zip_uint64_t)ArchiveBytes.Num(), 0, &Error);
	if (!Source) { zip_error_fini(&Error); return; }
	zip_t* Opened = zip_open_from_source(Source, ZIP_RDONLY | ZIP_CHECKCONS, &Error);
	zip_error_fini(&Error);
	if (!Opened) { zip_source_free(Source); return; }

	const zip_int64_t Count = zip_get_num_entries(Opened, 0);
	for (zip_int64_t Index = 0; Index < Count; ++Index)
	{
		zip_stat_t Stat;
		const char* Name = zip_get_name(Opened, (zip_uint64_t)Index, ZIP_FL_ENC_GUESS);
		// An encrypted entry cannot be read without a password the caller has no way to give.
		if (!Name || zip_stat_index(Opened, (zip_uint64_t)Index, 0, &Stat) != 0 ||
			((Stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && Stat.encryption_method != ZIP_EM_NONE))
		{
			zip_discard(Opened);
			EntryNames.Reset();
			return;
		}
		EntryNames.Add(FString(UTF8_TO_TCHAR(Name)));
	}
	Archive = Opened;
}

FZipArchiveReader::~FZipArchiveReader()
{
	if (Archive) { zip_discard(Archive); }
}

TArray<FString> FZipArchiveReader::GetFileNames() const
{
	return EntryNames;
}

bool FZipArchiveReader::TryReadFile(const FString& FileName, TArray<uint8>& OutData) const
{
	OutData.Reset();
	if (!Archive) { return false; }
	const int32 Index = EntryNames.IndexOfByPredicate([&](const FString& Name) { return Name.Equals(FileName, ESearchCase::CaseSensitive); });
	if (Index == INDEX_NONE) { return false; }
	zip_stat_t Stat;
	if (zip_stat_index(Archive, (zip_uint64_t)Index, 0, &Stat) != 0 || !(Stat.valid & ZIP_STAT_SIZE)) { return false; }
	zip_file_t* Entry = zip_fopen_index(Archive, (zip_uint64_t)Index, 0);
	if (!Entry) { return false; }
	if (Stat.size > (zip_uint64_t)MAX_int32) { zip_fclose(Entry); return false; }
	OutData.SetNumUninitialized((int32)Stat.size);
	zip_int64_t Total = 0;
	while (Total < (zip_int64_t)Stat.size)
	{
		const zip_int64_t Read = zip_fread(Entry, OutData.GetData() + Total, Stat.size - (zip_uint64_t)Total);
		if (Read <= 0) { break; }
		Total += Read;
	}
	// Reading on to the entry's end shows data beyond its recorded size and makes libzip check the checksum; the
	// checksum is compared here as well, so an entry is never taken cut short or altered.
	uint8 Beyond = 0;
	const bool bEndsAsRecorded = Total == (zip_int64_t)Stat.size && zip_fread(Entry, &Beyond, 1) == 0;
	const bool bChecksumMatches = (Stat.valid & ZIP_STAT_CRC)
		&& crc32(crc32(0L, Z_NULL, 0), OutData.GetData(), (uInt)OutData.Num()) == Stat.crc;
	const bool bClosed = zip_fclose(Entry) == 0;
	if (!bClosed || !bEndsAsRecorded || !bChecksumMatches)
	{
		OutData.Reset();
		return false;
	}
	return true;
}
