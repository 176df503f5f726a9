// Contexts passed to PreSave / PostSaveRoot and to the package-saved event.
#pragma once

#include "CoreMinimal.h"

class FObjectSaveContextData
{
public:
	FString TargetFilename;
	uint32 SaveFlags = 0;
	bool bSaveSucceeded = false;
};

class FObjectPreSaveContext
{
public:
	explicit FObjectPreSaveContext(FObjectSaveContextData& InData) : Data(&InData) {}
	const FString& GetTargetFilename() const { return Data->TargetFilename; }
	uint32 GetSaveFlags() const { return Data->SaveFlags; }
	bool IsCooking() const { return false; }
	bool IsProceduralSave() const { return false; }
private:
	FObjectSaveContextData* Data;
};

class FObjectPostSaveContext
{
public:
	explicit FObjectPostSaveContext(FObjectSaveContextData& InData) : Data(&InData) {}
	const FString& GetTargetFilename() const { return Data->TargetFilename; }
	uint32 GetSaveFlags() const { return Data->SaveFlags; }
	bool SaveSucceeded() const { return Data->bSaveSucceeded; }
	bool IsCooking() const { return false; }
	bool IsProceduralSave() const { return false; }
private:
	FObjectSaveContextData* Data;
};
