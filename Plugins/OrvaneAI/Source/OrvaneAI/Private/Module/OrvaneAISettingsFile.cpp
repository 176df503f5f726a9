#include "Module/OrvaneAISettingsFile.h"

#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cerrno>

namespace
{
	/** What the page may tell the user after the fact (game thread only, like every write). */
	FString GLastSetAsidePath;
	FString GLastWriteError;

	/** A value another writer left that the key's reader cannot take as the type written now (null holds nothing). */
	bool IsUnreadableAs(const FJsonValue& Old, EJson Type)
	{
		if (Old.IsNull()) { return false; }
		FString Text;
		double Number = 0.0;
		bool bFlag = false;
		switch (Type)
		{
		case EJson::String: return !Old.TryGetString(Text);
		case EJson::Number: return !Old.TryGetNumber(Number);
		case EJson::Boolean: return !Old.TryGetBool(bFlag);
		default: return Old.Type != Type;
		}
	}

	/** The problem of a write that would replace a value no reader could take, so that the value is kept aside first. */
	FString ReplacedUnreadableValue(const TMap<FString, TSharedPtr<FJsonValue>>& Before, const FJsonObject& After)
	{
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Pair : After.Values)
		{
			const TSharedPtr<FJsonValue>* Old = Before.Find(Pair.Key);
			if (Old && Old->IsValid() && Pair.Value.IsValid() && *Old != Pair.Value && IsUnreadableAs(**Old, Pair.Value->Type))
			{
				return FString::Printf(TEXT("holds a value of the wrong type under \"%s\""), *Pair.Key);
			}
		}
		return FString();
	}

	OrvaneAISettingsFile::FWriteResult Fail(OrvaneAISettingsFile::FWriteResult Result, const FString& Cause)
	{
		Result.bWritten = false;
		Result.Error = Cause;
		GLastWriteError = Cause;
		return Result;
	}
}

OrvaneAISettingsFile::FContent OrvaneAISettingsFile::Read(const FString& Path)
{
	TSharedPtr<FJsonObject> Object;
	const OrvaneAIStoredFiles::FStoredFile Found = OrvaneAIStoredFiles::ReadJsonObject(Path, MaxBytes, Object);
	return FContent{ Object.IsValid() ? Object.ToSharedRef() : MakeShared<FJsonObject>(), Found.Problem };
}

OrvaneAISettingsFile::FWriteResult OrvaneAISettingsFile::Write(const FString& Path, TFunctionRef<void(FJsonObject&)> SetKeys)
{
	FWriteResult Result;
	const FContent Existing = Read(Path);
	const TMap<FString, TSharedPtr<FJsonValue>> Before = Existing.Object->Values;
	SetKeys(*Existing.Object);
	const FString Problem = Existing.Problem.IsEmpty() ? ReplacedUnreadableValue(Before, *Existing.Object) : Existing.Problem;

	FString Text;
	FJsonSerializer::Serialize(Existing.Object, TJsonWriterFactory<>::Create(&Text));
	const std::string Bytes = OrvaneAIPrivateFiles::ToEngineTextFileBytes(Text);
	// What could not be read back is not written: the file stays as it was.
	if ((int64)Bytes.size() > MaxBytes) { return Fail(Result, FString::Printf(TEXT("it would be larger than %s"), *OrvaneAIStoredFiles::DescribeSize(MaxBytes))); }
	int32 FolderError = 0;
	if (!OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(Path), &FolderError))
	{
		return Fail(Result, FString::Printf(TEXT("its folder cannot be created (%s)"), *OrvaneAIStoredFiles::DescribeError(FolderError)));
	}
	if (!Problem.IsEmpty())
	{
		FString Cause;
		Result.SetAsidePath = OrvaneAIStoredFiles::SetAside(Path, Problem, &Cause);
		if (Result.SetAsidePath.IsEmpty()) { return Fail(Result, FString::Printf(TEXT("it %s and could not be set aside (%s)"), *Problem, *Cause)); }
		GLastSetAsidePath = Result.SetAsidePath;
	}
	// Written whole beside the old file, then renamed over it: a full disk or a crash never leaves it cut or empty.
	if (!OrvaneAIPrivateFiles::ReplaceFileInPlace(Path, Bytes.data(), Bytes.size()))
	{
		return Fail(Result, OrvaneAIStoredFiles::DescribeError(errno));
	}
	Result.bWritten = true;
	GLastWriteError.Reset();
	return Result;
}

bool OrvaneAISettingsFile::HoldsWrongType(const FJsonObject& Object, const FString& Key, EJson Type)
{
	const TSharedPtr<FJsonValue>* Value = Object.Values.Find(Key);
	return Value && Value->IsValid() && IsUnreadableAs(**Value, Type);
}

FString OrvaneAISettingsFile::LastSetAsidePath() { return GLastSetAsidePath; }
FString OrvaneAISettingsFile::LastWriteError() { return GLastWriteError; }
