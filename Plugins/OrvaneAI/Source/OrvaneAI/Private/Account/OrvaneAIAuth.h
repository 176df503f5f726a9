// The sign-in to the vendor backend: which backend is in use, the stored session per backend and the machine
// id, the device login, the session check that gates sends, the telemetry consent request and sign-out.
//
// A session is kept per backend host in the user configuration folder: the user fields in a credentials file,
// the token enciphered in a file of its own beside it, both readable by the user only. Requests are made with
// the engine's HTTP client on the game thread and every completion reaches its caller on the game thread.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIAuth, Log, All);

/** The signed-in backend session; an empty text means absent. A session exists only with a token. */
struct FOrvaneAIAuthSession
{
	FString Token;
	FString MachineId;
	FString UserId;
	FString Email;
	FString DisplayName;
};

namespace OrvaneAIAuth
{
	/** Base URLs of the two vendor backends: scheme and host, without a path or a trailing slash. */
	extern const TCHAR* const ProductionBackendUrl;
	extern const TCHAR* const DevelopmentBackendUrl;

	/** The backend in use: ORVANE_BACKEND_URL when set, else the developer settings. Worked out on every call. */
	FString GetBackendUrl();

	// Stored session and machine id
	FString GetMachineId();
	/** True when the current backend's credentials file exists (its content is not read). */
	bool HasSession();
	/** The stored session of the current backend; true when it has a token. */
	bool LoadSession(FOrvaneAIAuthSession& Out);
	/** Stores the session for the current backend and counts it as confirmed; false (nothing written) without a token. */
	bool SaveSession(const FOrvaneAIAuthSession& Session);
	/** Removes the current backend's stored session; true when none is left. */
	bool ClearSession();

	// Device login
	struct FStartResult
	{
		bool bOk = false;
		FString Error;
		FString Code;
		FString ConfirmNumber;
		FString VerificationUrl;
		int32 ExpiresInSeconds = 0;
		int32 PollIntervalSeconds = 2;
	};

	struct FPollResult
	{
		/** 0 pending, 1 claimed, 2 not found, 3 expired, 4 error. */
		int32 Status = 4;
		FString Error;
		FOrvaneAIAuthSession Session;
	};

	/** Asks the backend for a device code; OnDone runs once, on the game thread. */
	void BeginDeviceLogin(TFunction<void(const FStartResult&)> OnDone);
	/** Asks once whether the code was claimed; OnDone runs once, on the game thread. Stores nothing. */
	void PollOnce(const FString& Code, TFunction<void(const FPollResult&)> OnDone);

	// Session check and consent
	enum class EValidateResult : uint8
	{
		Valid,
		/** No stored session, or the backend answered 401 and the stored session was removed. */
		Unauthorized,
		/** The check did not complete (network, other status, malformed answer); the session stays. */
		TransientFailure,
	};

	/** Confirms the stored session with the backend. OnDone runs once: at once without a session, else on the game thread. */
	void ValidateSession(TFunction<void(EValidateResult, const FOrvaneAIAuthSession&)> OnDone);
	/** Reuses a Valid result younger than MaxAgeSeconds without a request, else validates. */
	void EnsureFreshValidSession(double MaxAgeSeconds, TFunction<void(EValidateResult, const FOrvaneAIAuthSession&)> OnDone);
	/** Records the telemetry consent with the backend; OnDone(true) when it did. False at once without a session. */
	void AcceptTelemetryConsent(TFunction<void(bool)> OnDone);
	/** Forgets the confirmed session and removes the stored one. */
	void Logout();
}

namespace OrvaneAIAuthInternal
{
	/**
	 * The backend URL that requests may go to: GetBackendUrl when it is https or http to a loopback host; else
	 * empty, with one warning per URL naming the variable or setting it came from (no token travels in clear).
	 */
	FString GetRequestBackendUrl();
	/** Base and Path with exactly one slash at the seam (only the two characters at the seam are looked at). */
	FString JoinUrl(const FString& Base, const FString& Path);
	/** The credentials file's name for a backend base URL: "credentials.json" or "credentials-<host>.json". */
	FString CredentialsFileNameForUrl(const FString& BackendUrl);
}
