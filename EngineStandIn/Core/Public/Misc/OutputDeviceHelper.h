// The text of one log line as the log file and the console show it:
//   [YYYY.MM.DD-HH.MM.SS:mmm][fff]Category: Verbosity: Message
// The time is UTC (the stand-in clock, so tests can fix it); fff is GFrameCounter % 1000, right-aligned in
// three columns. "Verbosity: " is left out for Log, "Category: " for NAME_None. The message is kept as it
// is (a message with line breaks spans several lines of the file). No line terminator.
#pragma once

#include "CoreMinimal.h"

namespace ELogTimes
{
	enum Type
	{
		None,
		UTC,
		SinceGStartTime,
		Local,
		Timecode,
	};
}

struct CORE_API FOutputDeviceHelper
{
	static FString FormatLogLine(ELogVerbosity::Type Verbosity, const FName& Category, const TCHAR* Message = nullptr,
		ELogTimes::Type LogTime = ELogTimes::UTC, const double Time = -1.0, int32* OutCategoryIndex = nullptr);
};
