// FArchive: a byte stream that reads (IsLoading) or writes (IsSaving). The file reader and writer of
// IFileManager are archives; callers delete them (or use TUniquePtr).
#pragma once

#include <type_traits>
#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class CORE_API FArchive
{
public:
	FArchive() = default;
	virtual ~FArchive() = default;
	FArchive(const FArchive&) = delete;
	FArchive& operator=(const FArchive&) = delete;

	/** Reads Length bytes into V when loading, writes them from V when saving. A failure sets the error flag. */
	virtual void Serialize(void* V, int64 Length) {}
	virtual int64 Tell() { return INDEX_NONE; }
	virtual int64 TotalSize() { return INDEX_NONE; }
	virtual void Seek(int64 InPos) {}
	virtual bool AtEnd() { const int64 Pos = Tell(); return Pos != INDEX_NONE && Pos >= TotalSize(); }
	virtual void Flush() {}
	/** Finishes the stream (a writer writes what it holds); true when nothing failed. */
	virtual bool Close() { return !IsError(); }
	virtual FString GetArchiveName() const { return TEXT("FArchive"); }

	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return bIsSaving; }
	bool IsError() const { return bIsError; }
	void SetError() { bIsError = true; }
	void ClearError() { bIsError = false; }
	void SetIsLoading(bool bLoading) { bIsLoading = bLoading; }
	void SetIsSaving(bool bSaving) { bIsSaving = bSaving; }

	/** Plain numbers and enums travel as their little-endian bytes. */
	template <typename T>
	friend std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, FArchive&> operator<<(FArchive& Ar, T& Value)
	{
		Ar.Serialize(&Value, (int64)sizeof(T));
		return Ar;
	}

protected:
	bool bIsLoading = false;
	bool bIsSaving = false;
	bool bIsError = false;
};
