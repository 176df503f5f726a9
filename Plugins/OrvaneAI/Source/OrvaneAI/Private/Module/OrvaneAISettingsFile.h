// "settings.json" in the user configuration folder, read and written by one routine for every key it holds: the
// module's settings and the agreement record. A write keeps every key it does not set, replaces the file whole
// (a link at its name is replaced, never written through), sets aside a file it cannot read (or a value of the
// wrong type that it would overwrite) as "settings.json.bad-<time>" first, and answers its real cause when it
// fails. Game thread only, like both of its writers.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"

class FJsonObject;

namespace OrvaneAISettingsFile
{
	/** The largest settings file read or written: a read cap, and a write that would pass it is refused. */
	constexpr int64 MaxBytes = 16 * 1024 * 1024;

	struct FContent
	{
		/** The file's object; empty when the file is missing or cannot be read. Never null. */
		TSharedRef<FJsonObject> Object;
		/** Worded to follow the path ("is not valid JSON"); empty when the file is missing or readable. */
		FString Problem;
	};

	FContent Read(const FString& Path);

	/** Object holds Key with a value that its reader cannot take as Type (a null holds nothing and passes). */
	bool HoldsWrongType(const FJsonObject& Object, const FString& Key, EJson Type);

	struct FWriteResult
	{
		bool bWritten = false;
		/** Why the write failed, naming the file and the system's cause. */
		FString Error;
		/** Where the file that could not be read (or the value it held) was kept, when this write set it aside. */
		FString SetAsidePath;
	};

	/** Reads the file, lets SetKeys change its object and writes it back pretty-printed in the engine's encoding. */
	FWriteResult Write(const FString& Path, TFunctionRef<void(FJsonObject&)> SetKeys);

	/** The copy the last write of this editor run set aside, and the cause of its last failed write (empty if none). */
	FString LastSetAsidePath();
	FString LastWriteError();
}
