#include "OrvaneAIServerAuth.h"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "OrvaneAIModule.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY(LogOrvaneAIServerAuth);

namespace
{
	// Process-wide: a second start-up of the module in the same process keeps the first token.
	bool bInitialized = false;
	FString Token;

	const FString OriginHeader = TEXT("Origin");
	const FString TokenHeader = TEXT("X-Orvane-Token");

	FString TokenPath()
	{
		return FPaths::Combine(FOrvaneAIModule::GetConfigDir(), TEXT("server_token"));
	}

	/** 64 lower-case hex digits from the 32 random bytes of two GUIDs, each word least significant byte first. */
	FString GenerateToken()
	{
		FString Result;
		for (int32 GuidIndex = 0; GuidIndex < 2; ++GuidIndex)
		{
			const FGuid Guid = FGuid::NewGuid();
			for (const uint32 Word : { Guid.A, Guid.B, Guid.C, Guid.D })
			{
				for (int32 Byte = 0; Byte < 4; ++Byte) { Result += FString::Printf(TEXT("%02x"), (Word >> (8 * Byte)) & 0xFF); }
			}
		}
		return Result;
	}

	bool WriteAll(int FileDescriptor, const char* Bytes, size_t Count)
	{
		while (Count > 0)
		{
			const ssize_t Written = ::write(FileDescriptor, Bytes, Count);
			if (Written < 0 && errno == EINTR) { continue; }
			if (Written <= 0) { return false; }
			Bytes += Written;
			Count -= (size_t)Written;
		}
		return true;
	}

	/**
	 * Writes the token into a new file that is private from its creation (mkostemp makes it 0600 whatever the
	 * umask) and renames it over the old one, so the token is never readable by others, not even for a moment.
	 */
	bool WriteTokenFile(const FString& Path)
	{
		if (!FOrvaneAIModule::EnsureConfigDir()) { return false; }
		const std::string Target = TCHAR_TO_UTF8(*Path);
		std::string Temporary = Target + ".XXXXXX";
		const int FileDescriptor = ::mkostemp(Temporary.data(), O_CLOEXEC);
		if (FileDescriptor < 0) { return false; }

		if (::fchmod(FileDescriptor, S_IRUSR | S_IWUSR) != 0)
		{
			UE_LOG(LogOrvaneAIServerAuth, Warning, TEXT("ServerAuth: chmod 0600 failed on %s (errno=%d) — token may be world-readable"), *Path, errno);
		}
		const FTCHARToUTF8 Utf8(*Token, Token.Len());
		bool bWritten = WriteAll(FileDescriptor, Utf8.Get(), (size_t)Utf8.Length());
		bWritten = (::close(FileDescriptor) == 0) && bWritten;
		if (!bWritten || ::rename(Temporary.c_str(), Target.c_str()) != 0)
		{
			::unlink(Temporary.c_str());
			return false;
		}
		return true;
	}

	/** Same length and same UTF-16 units, in a time that does not depend on where the first difference lies. */
	bool TokenMatches(const FString& Candidate)
	{
		if (Candidate.Len() != Token.Len()) { return false; }
		uint32 Difference = 0;
		for (int32 Index = 0; Index < Token.Len(); ++Index) { Difference |= (uint32)(Candidate[Index] ^ Token[Index]); }
		return Difference == 0;
	}

	bool HasBrowserOrigin(const FHttpServerRequest& Request)
	{
		const TArray<FString>* Origins = Request.Headers.Find(OriginHeader);
		return Origins && Origins->ContainsByPredicate([](const FString& Value) { return !Value.IsEmpty(); });
	}

	bool Refuse(const FHttpResultCallback& OnComplete, EHttpServerResponseCodes Code, const TCHAR* ErrorCode, const TCHAR* Message)
	{
		OnComplete(FHttpServerResponse::Error(Code, ErrorCode, Message));
		return false;
	}
}

void OrvaneAIServerAuth::Initialize()
{
	if (bInitialized) { return; }

	const FString FromEnvironment = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANEAI_SERVER_TOKEN"));
	if (!FromEnvironment.IsEmpty())
	{
		Token = FromEnvironment;
		bInitialized = true;
		UE_LOG(LogOrvaneAIServerAuth, Log, TEXT("Using ORVANEAI_SERVER_TOKEN from environment"));
		return;
	}

	Token = GenerateToken();
	const FString Path = TokenPath();
	if (WriteTokenFile(Path)) { UE_LOG(LogOrvaneAIServerAuth, Log, TEXT("Wrote per-launch token to %s"), *Path); }
	else { UE_LOG(LogOrvaneAIServerAuth, Warning, TEXT("Failed to persist server token to %s (auth will still work for in-process callers)"), *Path); }
	bInitialized = true;
}

bool OrvaneAIServerAuth::CheckRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	if (HasBrowserOrigin(Request))
	{
		return Refuse(OnComplete, EHttpServerResponseCodes::Forbidden, TEXT("origin_forbidden"), TEXT("Browser-originated requests are not allowed"));
	}
	if (!bInitialized || Token.IsEmpty())
	{
		return Refuse(OnComplete, EHttpServerResponseCodes::ServerError, TEXT("auth_not_initialized"), TEXT("Server token not initialized"));
	}
	const TArray<FString>* Presented = Request.Headers.Find(TokenHeader);
	if (!Presented || Presented->Num() == 0 || !TokenMatches((*Presented)[0]))
	{
		return Refuse(OnComplete, EHttpServerResponseCodes::Denied, TEXT("unauthorized"), TEXT("Missing or invalid X-Orvane-Token header"));
	}
	return true;
}
