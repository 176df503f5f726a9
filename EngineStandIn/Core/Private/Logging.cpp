#include "Logging/LogMacros.h"
#include "Misc/OutputDeviceRedirector.h"
#include "CoreGlobals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);
DEFINE_LOG_CATEGORY(LogInit);
DEFINE_LOG_CATEGORY(LogExit);
DEFINE_LOG_CATEGORY(LogModuleManager);
DEFINE_LOG_CATEGORY(LogHAL);
DEFINE_LOG_CATEGORY(LogStreaming);

namespace
{
	std::mutex& CategoryMutex()
	{
		static std::mutex M;
		return M;
	}
	std::vector<FLogCategoryBase*>& Categories()
	{
		static std::vector<FLogCategoryBase*> List;
		return List;
	}

	struct FQueuedLine
	{
		FString Text;
		ELogVerbosity::Type Verbosity;
		FName Category;
	};

	struct FRedirectorState
	{
		std::recursive_mutex Mutex;
		std::vector<FOutputDevice*> Devices;
		std::vector<FQueuedLine> Queued;
	};

	FRedirectorState& State()
	{
		static FRedirectorState* Instance = new FRedirectorState(); // lives past static destruction
		return *Instance;
	}

	std::vector<FOutputDevice*> SnapshotDevices()
	{
		FRedirectorState& S = State();
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		return S.Devices;
	}

	bool StillRegistered(FOutputDevice* Device)
	{
		FRedirectorState& S = State();
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		return std::find(S.Devices.begin(), S.Devices.end(), Device) != S.Devices.end();
	}
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
	case ELogVerbosity::NoLogging: return TEXT("NoLogging");
	case ELogVerbosity::Fatal: return TEXT("Fatal");
	case ELogVerbosity::Error: return TEXT("Error");
	case ELogVerbosity::Warning: return TEXT("Warning");
	case ELogVerbosity::Display: return TEXT("Display");
	case ELogVerbosity::Log: return TEXT("Log");
	case ELogVerbosity::Verbose: return TEXT("Verbose");
	case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
	default: return TEXT("Unknown");
	}
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type)
	: Verbosity(InDefaultVerbosity), DefaultVerbosity(InDefaultVerbosity), CategoryName(InName)
{
	std::lock_guard<std::mutex> Lock(CategoryMutex());
	Categories().push_back(this);
}

FLogCategoryBase::~FLogCategoryBase()
{
	std::lock_guard<std::mutex> Lock(CategoryMutex());
	auto& List = Categories();
	List.erase(std::remove(List.begin(), List.end(), this), List.end());
}

FLogCategoryBase* UE::StandIn::FindLogCategory(const FName& Name)
{
	std::lock_guard<std::mutex> Lock(CategoryMutex());
	for (FLogCategoryBase* Category : Categories())
	{
		if (Category->GetCategoryName() == Name) { return Category; }
	}
	return nullptr;
}

void FMsg::Log(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	GLog->Serialize(*Message, Verbosity, Category);
	if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
	{
		GLog->Flush();
		std::fprintf(stderr, "Fatal error at %s:%d\n", File, Line);
		std::abort();
	}
}

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	static FOutputDeviceRedirector* Instance = new FOutputDeviceRedirector();
	return Instance;
}

void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* Device)
{
	if (!Device) { return; }
	FRedirectorState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	if (std::find(S.Devices.begin(), S.Devices.end(), Device) == S.Devices.end()) { S.Devices.push_back(Device); }
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	S.Devices.erase(std::remove(S.Devices.begin(), S.Devices.end(), Device), S.Devices.end());
}

bool FOutputDeviceRedirector::IsRedirectingTo(FOutputDevice* Device) const { return StillRegistered(Device); }

void FOutputDeviceRedirector::Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
	const bool bGameThread = IsInGameThread();
	if (bGameThread) { FlushThreadedLogs(); }
	bool bNeedsQueue = false;
	for (FOutputDevice* Device : SnapshotDevices())
	{
		if (!StillRegistered(Device)) { continue; }
		if (bGameThread || Device->CanBeUsedOnAnyThread()) { Device->Serialize(Text, Verbosity, Category); }
		else { bNeedsQueue = true; }
	}
	if (bNeedsQueue)
	{
		FRedirectorState& S = State();
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		S.Queued.push_back(FQueuedLine{ FString(Text), Verbosity, Category });
	}
}

void FOutputDeviceRedirector::FlushThreadedLogs()
{
	if (!IsInGameThread()) { return; }
	std::vector<FQueuedLine> Lines;
	{
		FRedirectorState& S = State();
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		Lines.swap(S.Queued);
	}
	for (const FQueuedLine& Line : Lines)
	{
		for (FOutputDevice* Device : SnapshotDevices())
		{
			if (!Device->CanBeUsedOnAnyThread() && StillRegistered(Device)) { Device->Serialize(*Line.Text, Line.Verbosity, Line.Category); }
		}
	}
}

void FOutputDeviceRedirector::Flush()
{
	FlushThreadedLogs();
	for (FOutputDevice* Device : SnapshotDevices()) { Device->Flush(); }
}

void FOutputDeviceRedirector::TearDown()
{
	Flush();
	for (FOutputDevice* Device : SnapshotDevices()) { Device->TearDown(); }
	FRedirectorState& S = State();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	S.Devices.clear();
}
