#pragma once

#include "Misc/OutputDevice.h"

/**
 * GLog: hands every line to its devices in the order they were added. Lines logged on another thread
 * reach devices that cannot be used on any thread later, on the game thread (next pump or Flush).
 * A device may remove itself while it receives a line.
 */
class CORE_API FOutputDeviceRedirector : public FOutputDevice
{
public:
	static FOutputDeviceRedirector* Get();

	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);
	bool IsRedirectingTo(FOutputDevice* Device) const;
	void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }
	/** Delivers queued lines (game thread only) and flushes every device. */
	void Flush() override;
	void FlushThreadedLogs();
	void TearDown() override;
};

#define GLog (FOutputDeviceRedirector::Get())
