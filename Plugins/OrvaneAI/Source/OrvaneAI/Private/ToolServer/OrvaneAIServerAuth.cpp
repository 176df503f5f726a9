#include "ToolServer/OrvaneAIServerAuth.h"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

DEFINE_LOG_CATEGORY(LogOrvaneAIServerAuth);

namespace
{
	// Process-wide: a second start-up of the module in the same process keeps the first token.
	bool bInitialized = false;
	bool bPublished = false;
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

	/**
	 * Writes the token into a new owner-only file and renames it over the old one, so the token is never
	 * readable by others, not even for a moment; then sets 0600 on the final file once more and warns when
	 * that fails, because local tools trust that only the user can read it.
	 */
	bool WriteTokenFile(const FString& Path)
	{
		if (!FOrvaneAIModule::EnsureConfigDir()) { return false; }
		const std::string Target = OrvaneAIPrivateFiles::ToUtf8(Path);
		const std::string Content = OrvaneAIPrivateFiles::ToUtf8(Token);
		if (!OrvaneAIPrivateFiles::ReplaceFile(Target, Content.data(), Content.size(), OrvaneAIPrivateFiles::OwnerOnlyMode)) { return false; }
		if (::chmod(Target.c_str(), S_IRUSR | S_IWUSR) != 0)
		{
			const int32 ErrorNumber = errno;
			UE_LOG(LogOrvaneAIServerAuth, Warning, TEXT("ServerAuth: chmod 0600 failed on %s (errno=%d) — token may be world-readable"), *Path, ErrorNumber);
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
		bPublished = true; // the user's own token: no file is written
		UE_LOG(LogOrvaneAIServerAuth, Log, TEXT("Using ORVANEAI_SERVER_TOKEN from environment"));
		return;
	}

	Token = GenerateToken();
	bInitialized = true;
}

void OrvaneAIServerAuth::PublishToken()
{
	// Nothing to publish for a token from the environment (bPublished stays set) or before Initialize.
	if (!bInitialized || bPublished) { return; }
	bPublished = true;
	const FString Path = TokenPath();
	if (WriteTokenFile(Path)) { UE_LOG(LogOrvaneAIServerAuth, Log, TEXT("Wrote per-launch token to %s"), *Path); }
	else { UE_LOG(LogOrvaneAIServerAuth, Warning, TEXT("Failed to persist server token to %s (auth will still work for in-process callers)"), *Path); }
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
