// FPlatformMisc: environment (with the test overlay), login and machine ids, platform facts.
#include "HAL/PlatformMisc.h"
#include "StandIn/Environment.h"
#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "PlatformInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

namespace
{
	// One lock for the overlay and for every touch of the real environment: getenv and setenv race otherwise.
	struct FEnvironmentState
	{
		std::mutex Mutex;
		std::map<std::string, std::optional<std::string>> Overlay; // nullopt: reads as unset
		std::string LoginIdOverride;
		FGuid MachineIdOverride;
	};

	FEnvironmentState& Environment()
	{
		static FEnvironmentState State;
		return State;
	}

	std::string ToUtf8(const TCHAR* Text) { return Text ? std::string(TCHAR_TO_UTF8(Text)) : std::string(); }
	std::string ToUtf8(const FString& Text) { return ToUtf8(*Text); }

	std::string ReadFirstLine(const char* Path)
	{
		std::ifstream In(Path);
		std::string Line;
		std::getline(In, Line);
		while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t')) { Line.pop_back(); }
		return Line;
	}

	// The machine's identity: systemd's machine id, the D-Bus copy of it, or the host name as a last resort.
	std::string MachineIdentity()
	{
		for (const char* Path : { "/etc/machine-id", "/var/lib/dbus/machine-id" })
		{
			const std::string Id = ReadFirstLine(Path);
			if (!Id.empty()) { return Id; }
		}
		char Host[256] = {};
		gethostname(Host, sizeof(Host) - 1);
		return std::string("host:") + Host;
	}

	void Sha1(const std::string& Input, unsigned char (&Out)[20])
	{
		unsigned int Length = 0;
		EVP_Digest(Input.data(), Input.size(), Out, &Length, EVP_sha1(), nullptr);
	}
}

namespace UE::StandIn
{
	void SetEnvironmentOverlay(const FString& Name, const FString& Value)
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.Overlay[ToUtf8(Name)] = ToUtf8(Value);
	}

	void UnsetEnvironmentOverlay(const FString& Name)
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.Overlay[ToUtf8(Name)] = std::nullopt;
	}

	void ClearEnvironmentOverlay()
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.Overlay.clear();
	}

	void SetLoginIdOverride(const FString& Id)
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.LoginIdOverride = ToUtf8(Id);
	}

	void SetMachineIdOverride(const FGuid& Id)
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.MachineIdOverride = Id;
	}
}

namespace UE::Core::Private
{
	std::vector<std::string> BuildChildEnvironment()
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		std::vector<std::string> Entries;
		for (char** Entry = environ; Entry && *Entry; ++Entry)
		{
			const std::string Text(*Entry);
			const std::string Name = Text.substr(0, Text.find('='));
			if (State.Overlay.find(Name) == State.Overlay.end()) { Entries.push_back(Text); }
		}
		for (const auto& [Name, Value] : State.Overlay)
		{
			if (Value) { Entries.push_back(Name + "=" + *Value); }
		}
		return Entries;
	}

	FString UserHomeFolder()
	{
		FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
		if (Home.IsEmpty())
		{
			// No usable HOME (daemons, sanitized environments): the password database knows the folder.
			long BufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
			std::vector<char> Buffer((size_t)(BufferSize > 0 ? BufferSize : 16384));
			passwd Entry;
			passwd* Found = nullptr;
			if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_dir)
			{
				Home = FromNativePath(Found->pw_dir);
			}
		}
		return WithTrailingSlash(Home.IsEmpty() ? FString(TEXT("/")) : Home);
	}
}

FString FGenericPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	if (!VariableName || !*VariableName)
	{
		return FString();
	}
	const std::string Name = ToUtf8(VariableName);
	FEnvironmentState& State = Environment();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	const auto Overlaid = State.Overlay.find(Name);
	if (Overlaid != State.Overlay.end())
	{
		return Overlaid->second ? FString(UTF8_TO_TCHAR(Overlaid->second->c_str())) : FString();
	}
	const char* Value = std::getenv(Name.c_str());
	return Value ? FString(UTF8_TO_TCHAR(Value)) : FString();
}

void FGenericPlatformMisc::SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value)
{
	if (!VariableName || !*VariableName)
	{
		return;
	}
	const std::string Name = ToUtf8(VariableName);
	FEnvironmentState& State = Environment();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (Value && *Value) { setenv(Name.c_str(), ToUtf8(Value).c_str(), 1); }
	else { unsetenv(Name.c_str()); }
}

FString FGenericPlatformMisc::GetLoginId()
{
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (!State.LoginIdOverride.empty()) { return FString(UTF8_TO_TCHAR(State.LoginIdOverride.c_str())); }
	}
	unsigned char Digest[20];
	Sha1(MachineIdentity() + "/uid:" + std::to_string((unsigned long)getuid()), Digest);
	FString Result;
	for (int32 i = 0; i < 16; ++i) { Result += FString::Printf(TEXT("%02x"), (uint32)Digest[i]); }
	return Result;
}

FGuid FGenericPlatformMisc::GetMachineId()
{
	{
		FEnvironmentState& State = Environment();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (State.MachineIdOverride.IsValid()) { return State.MachineIdOverride; }
	}
	unsigned char Digest[20];
	Sha1(MachineIdentity(), Digest);
	uint32 Words[4] = {};
	for (int32 i = 0; i < 16; ++i) { Words[i / 4] = (Words[i / 4] << 8) | Digest[i]; }
	return FGuid(Words[0], Words[1], Words[2], Words[3]);
}

int32 FGenericPlatformMisc::NumberOfCores()
{
	const long Count = sysconf(_SC_NPROCESSORS_ONLN);
	return Count > 0 ? (int32)Count : 1;
}

int32 FGenericPlatformMisc::NumberOfCoresIncludingHyperthreads() { return NumberOfCores(); }

int32 FGenericPlatformMisc::NumberOfWorkerThreadsToSpawn()
{
	const int32 Cores = NumberOfCores();
	return Cores > 3 ? Cores - 2 : 2;
}

void FGenericPlatformMisc::RequestExit(bool bForce, const TCHAR* CallSite)
{
	RequestEngineExit(CallSite ? CallSite : TEXT("FPlatformMisc::RequestExit"));
}

FString FGenericPlatformMisc::GetOSVersion()
{
	utsname Name;
	if (uname(&Name) != 0) { return TEXT("Linux"); }
	return FString(UTF8_TO_TCHAR(Name.sysname)) + TEXT(" ") + FString(UTF8_TO_TCHAR(Name.release));
}

uint32 FGenericPlatformMisc::GetLastError() { return (uint32)errno; }

const TCHAR* FGenericPlatformMisc::GetSystemErrorMessage(TCHAR* OutBuffer, int32 BufferCount, int32 Error)
{
	if (!OutBuffer || BufferCount <= 0) { return OutBuffer; }
	char Text[256] = {};
	const char* Message = strerror_r(Error != 0 ? Error : errno, Text, sizeof(Text));
	const FString Converted(UTF8_TO_TCHAR(Message ? Message : ""));
	const int32 Count = Converted.Len() < BufferCount - 1 ? Converted.Len() : BufferCount - 1;
	for (int32 i = 0; i < Count; ++i) { OutBuffer[i] = Converted[i]; }
	OutBuffer[Count] = 0;
	return OutBuffer;
}

void FGenericPlatformMisc::LowLevelOutputDebugString(const TCHAR* Message)
{
	if (Message)
	{
		std::fputs(TCHAR_TO_UTF8(Message), stderr);
		std::fflush(stderr);
	}
}
