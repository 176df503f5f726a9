#include "HAL/PlatformOutputDevices.h"
#include "Misc/App.h"
#include "Misc/OutputDeviceFile.h"
#include "Misc/OutputDeviceStdOutput.h"
#include "Misc/Paths.h"

namespace
{
	FOutputDeviceFile& LogFile()
	{
		static FOutputDeviceFile* Instance = new FOutputDeviceFile(); // lines may arrive during static destruction
		return *Instance;
	}

	FOutputDeviceStdOutput& StdOut()
	{
		static FOutputDeviceStdOutput* Instance = new FOutputDeviceStdOutput();
		return *Instance;
	}
}

void FGenericPlatformOutputDevices::SetupOutputDevices(bool bIncludeStdOut)
{
	// Re-pointed at every set-up: the project (and so the file name) may have changed since the last one.
	LogFile().SetFilename(*GetAbsoluteLogFilename());
	GLog->AddOutputDevice(&LogFile());
	if (bIncludeStdOut) { GLog->AddOutputDevice(&StdOut()); }
}

FString FGenericPlatformOutputDevices::GetAbsoluteLogFilename()
{
	const FString Name = FApp::HasProjectName() ? FApp::GetProjectName() : FApp::GetName();
	return FPaths::ConvertRelativePathToFull(FPaths::ProjectLogDir() / (Name + TEXT(".log")));
}

FOutputDevice* FGenericPlatformOutputDevices::GetLog() { return &LogFile(); }
