#pragma once

#include "Logging/LogMacros.h"

/** A receiver of log lines. */
class CORE_API FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category, double Time) { Serialize(Text, Verbosity, Category); }
	/** Devices that return false get lines from other threads on the game thread, at the next pump or Flush. */
	virtual bool CanBeUsedOnAnyThread() const { return false; }
	virtual bool CanBeUsedOnMultipleThreads() const { return CanBeUsedOnAnyThread(); }
	virtual void Flush() {}
	virtual void TearDown() {}
	virtual bool IsMemoryOnly() const { return false; }

	void Log(const TCHAR* Text) { Serialize(Text, ELogVerbosity::Log, FName(TEXT("None"))); }
	void Log(const FString& Text) { Log(*Text); }
	void Log(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Text) { Serialize(*Text, Verbosity, Category); }
	template <typename FormatType, typename... Types>
	void Logf(const FormatType& Format, Types... Args) { Log(FString::Printf(Format, Args...)); }
	template <typename FormatType, typename... Types>
	void Logf(ELogVerbosity::Type Verbosity, const FormatType& Format, Types... Args) { Serialize(*FString::Printf(Format, Args...), Verbosity, FName()); }
};

/** Collects everything written to it into one string. */
class CORE_API FStringOutputDevice : public FString, public FOutputDevice
{
public:
	FStringOutputDevice() = default;
	void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override { FString::operator+=(Text); if (bAutoEmitLineTerminator) { FString::operator+=(LINE_TERMINATOR); } }
	bool CanBeUsedOnAnyThread() const override { return true; }
	void SetAutoEmitLineTerminator(bool b) { bAutoEmitLineTerminator = b; }
	using FOutputDevice::Log;
private:
	bool bAutoEmitLineTerminator = false;
};

class CORE_API FOutputDeviceNull : public FOutputDevice
{
public:
	void Serialize(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
	bool CanBeUsedOnAnyThread() const override { return true; }
};
