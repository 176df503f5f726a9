#include "HAL/PlatformApplicationMisc.h"
#include "Modules/ModuleManager.h"

#include <mutex>

IMPLEMENT_MODULE(FDefaultModuleImpl, ApplicationCore)

namespace
{
	struct FClipboard
	{
		std::mutex Mutex;
		FString Text;
	};

	FClipboard& Clipboard()
	{
		static FClipboard* Instance = new FClipboard();
		return *Instance;
	}
}

void FGenericPlatformApplicationMisc::ClipboardCopy(const TCHAR* Str)
{
	FClipboard& C = Clipboard();
	std::lock_guard<std::mutex> Lock(C.Mutex);
	C.Text = Str ? FString(Str) : FString();
}

void FGenericPlatformApplicationMisc::ClipboardPaste(FString& Dest)
{
	FClipboard& C = Clipboard();
	std::lock_guard<std::mutex> Lock(C.Mutex);
	Dest = C.Text;
}
