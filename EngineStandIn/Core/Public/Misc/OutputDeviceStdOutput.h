// FOutputDeviceStdOutput: every line to the process's standard output (FOutputDeviceHelper format),
// flushed per line so a reader on a pipe sees it at once. Any thread. Header location chosen here.
#pragma once

#include "CoreMinimal.h"

class CORE_API FOutputDeviceStdOutput : public FOutputDevice
{
public:
	void Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category) override;
	void Flush() override;
	bool CanBeUsedOnAnyThread() const override { return true; }
	bool CanBeUsedOnMultipleThreads() const override { return true; }
};
