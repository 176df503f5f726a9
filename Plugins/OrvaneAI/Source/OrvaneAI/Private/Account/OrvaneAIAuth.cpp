/*
 * Signs a user in through a device code, keeps the resulting session on disk and checks it against
 * the backend. BeginDeviceLogin obtains a code, PollOnce asks once whether it was claimed, and the
 * caller hands the claimed session to SaveSession, from where LoadSession supplies the token to
 * later requests. The token lies enciphered in its own file beside a JSON file with the other
 * session fields. Both file names derive from the backend in force at the moment of the call, so
 * changing the backend also changes which session is seen. The last check's outcome sits in three
 * unlocked globals that EnsureFreshValidSession reads to skip a request.
 */
#include "Account/OrvaneAIAuth.h"

#include "Common/OrvaneAIEndpointUrl.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "OrvaneAISettings.h"
#include "Account/OrvaneAITelemetry.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/AES.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Misc/SecureHash.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

DEFINE_LOG_CATEGORY(LogOrvaneAIAuth);

namespace OrvaneAIAuth
{
	const TCHAR* const ProductionBackendUrl = TEXT("https://api.orvane.ai");
	const TCHAR* const DevelopmentBackendUrl = TEXT("https://dev-api.orvane.ai");
}

namespace
{
	using OrvaneAIAuth::EValidateResult;
	using OrvaneAIPrivateFiles::ToUtf8;

	/** The last session check's result, when it was delivered (FPlatformTime::Seconds; 0 = never) and for which backend. Game thread. */
	EValidateResult GCachedResult = EValidateResult::Unauthorized;
	double GCachedTime = 0.0;
	FString GCachedBackend;

	// Sets the three values together, because EnsureFreshValidSession judges them as one record: a
	// fresh time with another backend's name would not count. There is no lock, so callers belong
	// on the game thread.
	void RecordValidation(EValidateResult Result, double Time, const FString& Backend)
	{
		GCachedResult = Result;
		GCachedTime = Time;
		GCachedBackend = Backend;
	}

	// Gives the bare host that CredentialsFileNameForUrl compares against, since that function has
	// stripped the scheme by then.
	FString GetProductionHost()
	{
		FString Host = OrvaneAIAuth::ProductionBackendUrl;
		Host.RemoveFromStart(TEXT("https://"));
		return Host;
	}

	struct FBackendChoice
	{
		FString Url;
		/** Where the URL came from, for a refusal. */
		FString SettingName;
	};

	/** ORVANE_BACKEND_URL when set, else the developer settings; worked out anew on every call. */
	FBackendChoice ChooseBackend()
	{
		// The environment variable wins over the settings and is returned as it stands. Whether
		// the address may be used is decided later, in GetRequestBackendUrl.
		const FString Override = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_BACKEND_URL"));
		if (!Override.IsEmpty()) { return { Override, TEXT("ORVANE_BACKEND_URL") }; }
		const UOrvaneAISettings* Settings = GetDefault<UOrvaneAISettings>();
		const FString SettingName = TEXT("The Custom URL setting (Project Settings > Plugins > OrvaneAI)");
		if (!Settings) { return { OrvaneAIAuth::ProductionBackendUrl, SettingName }; }
		switch (Settings->Backend)
		{
		case EOrvaneAIBackend::Development: return { OrvaneAIAuth::DevelopmentBackendUrl, SettingName };
		// Choosing Custom without entering a URL falls back to production, so the result is not an
		// empty address.
		case EOrvaneAIBackend::Custom: return { Settings->CustomUrl.IsEmpty() ? FString(OrvaneAIAuth::ProductionBackendUrl) : Settings->CustomUrl, SettingName };
		default: return { OrvaneAIAuth::ProductionBackendUrl, SettingName };
		}
	}

	FString CredentialsPath()
	{
		// Worked out on each call, so a caller that needs the credentials file and the token file
		// to match must derive both from one returned path, as LoadSession, SaveSession and
		// ClearSession do.
		return FPaths::Combine(FOrvaneAIModule::GetConfigDir(), OrvaneAIAuthInternal::CredentialsFileNameForUrl(OrvaneAIAuth::GetBackendUrl()));
	}

	/** The enciphered token that belongs to a credentials file. */
	FString TokenPathFor(const FString& CredentialsFile)
	{
		// Swaps just the last extension: credentials-test-8080.json pairs with
		// credentials-test-8080.token. The name also enters the token's key through TokenLabel.
		return FPaths::ChangeExtension(CredentialsFile, TEXT("token"));
	}

	void RestrictAuthPerms(const FString& Path)
	{
		if (::chmod(ToUtf8(Path).c_str(), 0600) != 0)
		{
			// errno is copied before logging, because the log call may itself change it. A failed
			// chmod is reported and otherwise ignored.
			const int32 ErrorNumber = errno;
			UE_LOG(LogOrvaneAIAuth, Warning, TEXT("Auth: chmod 0600 failed on %s (errno=%d) — credentials may be world-readable"), *Path, ErrorNumber);
		}
	}

	/** The engine's automatic text encoding: one byte per unit when all are ASCII, else UTF-16 LE with a BOM. */
	TArray<uint8> EncodeAutoDetect(const FString& Text)
	{
		// "A" becomes the single byte 41, while "Aé" becomes FF FE 41 00 E9 00. One non-ASCII unit
		// therefore switches the whole text to two bytes per unit.
		TArray<uint8> Bytes;
		bool bAscii = true;
		for (int32 Index = 0; Index < Text.Len(); ++Index) { bAscii &= (uint32)Text[Index] <= 0x7F; }
		if (bAscii)
		{
			for (int32 Index = 0; Index < Text.Len(); ++Index) { Bytes.Add((uint8)Text[Index]); }
			return Bytes;
		}
		// FF FE is the little-endian byte order mark; without it a reader could not tell the two
		// encodings apart.
		Bytes.Add(0xFF);
		Bytes.Add(0xFE);
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const uint16 Unit = (uint16)Text[Index];
			Bytes.Add((uint8)(Unit & 0xFF));
			Bytes.Add((uint8)(Unit >> 8));
		}
		return Bytes;
	}

	/** Replaces the file whole, owner-only from the first byte, so a session never lies readable or torn. */
	bool WritePrivateText(const FString& Path, const FString& Text)
	{
		// The directory has to exist before the file can be put into it. The answer returned is
		// that of ReplaceFile alone.
		OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(Path));
		const TArray<uint8> Bytes = EncodeAutoDetect(Text);
		return OrvaneAIPrivateFiles::ReplaceFile(ToUtf8(Path), Bytes.GetData(), (size_t)Bytes.Num(), OrvaneAIPrivateFiles::OwnerOnlyMode);
	}

	FString ToPrettyJson(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
		return Text;
	}

	TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		// Text that does not parse as a JSON object gives null, so callers test IsValid before
		// reading fields.
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object)) { return nullptr; }
		return Object;
	}

	// --- The token store: the token enciphered for this user and backend -------------------------------------
	//
	// "ZRT1", a 16-byte salt, then AES-256 over the marker "OTOK", the token as UTF-8 and PKCS#7 padding. The key
	// is SHA-1 over a label naming the backend's file, the user's login id and the salt, so a copied file does
	// not open for another user or another backend.

	constexpr uint8 TokenMagic[4] = { 'Z', 'R', 'T', '1' };
	// The marker is enciphered along with the token. After deciphering with a wrong key these four
	// bytes will practically not match, which is how LoadToken notices a file from another user or
	// backend.
	constexpr uint8 TokenMarker[4] = { 'O', 'T', 'O', 'K' };
	constexpr int32 SaltSize = 16;
	constexpr int32 BlockSize = 16;
	constexpr int32 HeaderSize = 4 + SaltSize;
	// Counted in UTF-8 bytes, not characters. SaveToken refuses longer tokens and LoadToken
	// derives its file size limit from the same number, so the two must change together.
	constexpr int32 MaxTokenBytes = 16 * 1024;
	/** The credentials file and the machine id are a few hundred bytes; anything far larger is not ours. */
	constexpr int64 MaxSmallFileBytes = 1024 * 1024;

	void SecureZero(void* Data, size_t Count)
	{
		// Writing through a volatile pointer keeps the compiler from dropping the loop as a store
		// to memory that is not read again.
		volatile uint8* Byte = static_cast<volatile uint8*>(Data);
		while (Count-- > 0) { *Byte++ = 0; }
	}

	FAES::FAESKey DeriveTokenKey(const uint8* Salt, const FString& Label)
	{
		const std::string LabelUtf8 = ToUtf8(Label);
		const std::string LoginId = ToUtf8(FPlatformMisc::GetLoginId());
		FAES::FAESKey Key;
		// AES-256 needs 32 key bytes and one SHA-1 digest has 20, so two digests are made. Counter
		// 1 fills key bytes 0 to 15 and counter 2 fills 16 to 31; the last four bytes of each
		// digest are unused.
		for (uint8 Counter = 1; Counter <= 2; ++Counter)
		{
			uint8 Digest[FSHA1::DigestSize];
			FSHA1 Sha;
			// The counter makes the two digests differ. The order of these updates is part of the
			// file format: changing it would leave existing token files undecipherable.
			Sha.Update(&Counter, 1);
			Sha.Update(reinterpret_cast<const uint8*>(LabelUtf8.data()), LabelUtf8.size());
			Sha.Update(reinterpret_cast<const uint8*>(LoginId.data()), LoginId.size());
			Sha.Update(Salt, SaltSize);
			Sha.Final();
			Sha.GetHash(Digest);
			std::memcpy(Key.Key + (Counter - 1) * 16, Digest, 16);
			SecureZero(Digest, sizeof(Digest));
		}
		return Key;
	}

	FString TokenLabel(const FString& TokenPath)
	{
		// Only the file's name goes into the label, not its directory. The configuration directory
		// can move without losing the token, but a renamed token file no longer opens.
		return FString(TEXT("OrvaneAI.Auth.Token.v1:")) + FPaths::GetCleanFilename(TokenPath);
	}

	bool SaveToken(const FString& TokenPath, const FString& Token)
	{
		const FTCHARToUTF8 TokenUtf8(*Token, Token.Len());
		const int32 Length = TokenUtf8.Length();
		// Refuses an empty or oversized token before anything is written, so an existing token
		// file stays untouched.
		if (Length < 1 || Length > MaxTokenBytes) { return false; }

		// A new salt for every save means that the same token gives a different key and different
		// file contents each time.
		const FGuid SaltGuid = FGuid::NewGuid();
		uint8 Salt[SaltSize];
		const uint32 Words[4] = { SaltGuid.A, SaltGuid.B, SaltGuid.C, SaltGuid.D };
		// Spreads the four 32-bit words over 16 bytes, low byte first: index 5 takes word 1
		// shifted right by 8 bits.
		for (int32 Index = 0; Index < SaltSize; ++Index) { Salt[Index] = (uint8)(Words[Index / 4] >> (8 * (Index % 4))); }

		// Gives 1 to 16. A 30-byte token makes 34 bytes with the marker, 34 % 16 is 2, so 14 bytes
		// are added to reach 48. A 28-byte token makes exactly 32 and gets a full block of 16, so
		// that the last byte is a padding count in either case.
		const int32 Padding = BlockSize - ((4 + Length) % BlockSize);
		TArray<uint8> Image;
		// Magic and salt stay in the clear at the front, because LoadToken needs the salt before
		// it can derive the key.
		Image.Append(TokenMagic, 4);
		Image.Append(Salt, SaltSize);
		Image.Append(TokenMarker, 4);
		Image.Append(reinterpret_cast<const uint8*>(TokenUtf8.Get()), Length);
		for (int32 Index = 0; Index < Padding; ++Index) { Image.Add((uint8)Padding); }

		FAES::FAESKey Key = DeriveTokenKey(Salt, TokenLabel(TokenPath));
		// Enciphers in place, from behind the 20-byte header to the end. The padding has made this
		// length a multiple of 16, which the block cipher requires.
		FAES::EncryptData(Image.GetData() + HeaderSize, (uint64)(Image.Num() - HeaderSize), Key);
		SecureZero(Key.Key, sizeof(Key.Key));

		OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(TokenPath));
		const bool bWritten = OrvaneAIPrivateFiles::ReplaceFile(ToUtf8(TokenPath), Image.GetData(), (size_t)Image.Num(), OrvaneAIPrivateFiles::OwnerOnlyMode);
		SecureZero(Image.GetData(), (size_t)Image.Num());
		return bWritten;
	}

	bool LoadToken(const FString& TokenPath, FString& OutToken)
	{
		// Emptied first, so every failing path leaves no token behind and the final return can
		// judge by OutToken alone.
		OutToken.Empty();
		TArray<uint8> Bytes;
		// The smallest acceptable file is 36 bytes, header plus one block. The largest that
		// SaveToken writes is 16420 bytes (20 + 4 + 16384 + 12 of padding), which fits under the
		// limit of 16436.
		if (!OrvaneAIPrivateFiles::ReadRegularFile(TokenPath, Bytes, HeaderSize + MaxTokenBytes + 2 * BlockSize) || Bytes.Num() < HeaderSize + BlockSize) { return false; }
		if (std::memcmp(Bytes.GetData(), TokenMagic, 4) != 0 || (Bytes.Num() - HeaderSize) % BlockSize != 0) { return false; }

		// The salt starts right after the four magic bytes. A renamed file or a different login id
		// yields another key here and fails the checks below.
		FAES::FAESKey Key = DeriveTokenKey(Bytes.GetData() + 4, TokenLabel(TokenPath));
		FAES::DecryptData(Bytes.GetData() + HeaderSize, (uint64)(Bytes.Num() - HeaderSize), Key);
		SecureZero(Key.Key, sizeof(Key.Key));

		const int32 Padding = Bytes.Last();
		const int32 PlainEnd = Bytes.Num() - Padding;
		// The order of the tests matters: the padding count comes from the file and may be
		// anything from 0 to 255, so it is bounded before anything relies on PlainEnd.
		bool bValid = Padding >= 1 && Padding <= BlockSize && PlainEnd >= HeaderSize + 4 &&
			std::memcmp(Bytes.GetData() + HeaderSize, TokenMarker, 4) == 0;
		// All padding bytes must repeat the count. With bValid already false the loop does not
		// start, which matters because PlainEnd can then be negative.
		for (int32 Index = PlainEnd; bValid && Index < Bytes.Num(); ++Index) { bValid = Bytes[Index] == Padding; }
		if (bValid)
		{
			const int32 Start = HeaderSize + 4;
			TArray<ANSICHAR> TokenBytes;
			// The extra zeroed byte terminates the text, since UTF8_TO_TCHAR is given a pointer
			// without a length.
			TokenBytes.SetNumZeroed(PlainEnd - Start + 1);
			std::memcpy(TokenBytes.GetData(), Bytes.GetData() + Start, PlainEnd - Start);
			OutToken = FString(UTF8_TO_TCHAR(TokenBytes.GetData()));
			SecureZero(TokenBytes.GetData(), (size_t)TokenBytes.Num());
		}
		// Deciphering was done in place, so this buffer holds the token in the clear; it is wiped
		// whether or not the checks passed.
		SecureZero(Bytes.GetData(), (size_t)Bytes.Num());
		return !OutToken.IsEmpty();
	}

	/**
	 * Puts a token found in the clear into the protected store, then rewrites the credentials file without it,
	 * owner-only, keeping every other key. When the store cannot take the token the file stays as it is.
	 */
	void MoveClearTokenToStore(const FString& CredentialsFile, const FJsonObject& Plain, const FString& Token)
	{
		// The store is written before the clear copy is removed. In the opposite order, a failure
		// between the two steps would lose the token.
		if (!SaveToken(TokenPathFor(CredentialsFile), Token))
		{
			UE_LOG(LogOrvaneAIAuth, Warning, TEXT("Could not move the session token of %s into the protected store; the file keeps it."), *FPaths::GetCleanFilename(CredentialsFile));
			return;
		}
		const TSharedRef<FJsonObject> Rest = MakeShared<FJsonObject>();
		// The field map is copied, so removing the token below does not alter the object the
		// caller parsed.
		Rest->Values = Plain.Values;
		Rest->RemoveField(TEXT("token"));
		// If this write fails, the old file still holds the token, and the next LoadSession finds
		// it there and tries the move again.
		if (!WritePrivateText(CredentialsFile, ToPrettyJson(Rest)))
		{
			UE_LOG(LogOrvaneAIAuth, Warning, TEXT("Failed to write %s"), *CredentialsFile);
			return;
		}
		RestrictAuthPerms(CredentialsFile);
		UE_LOG(LogOrvaneAIAuth, Log, TEXT("Moved the session token of %s into the protected store."), *FPaths::GetCleanFilename(CredentialsFile));
	}

	// --- Requests ------------------------------------------------------------------------------------------

	void ApplyVercelBypass(const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request)
	{
		const FString Bypass = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_VERCEL_BYPASS"));
		if (!Bypass.IsEmpty()) { Request->SetHeader(TEXT("x-vercel-protection-bypass"), Bypass); }
	}

	void RunOnGameThread(TFunction<void()> Function)
	{
		// On the game thread the function runs at once, so a callback can finish before the call
		// that led to it returns. From other threads it is queued and runs later, so what it
		// captures must outlive the caller's locals.
		if (IsInGameThread())
		{
			Function();
			return;
		}
		AsyncTask(ENamedThreads::GameThread, [Function = MoveTemp(Function)]() { Function(); });
	}

	// Selects which headers MakeAccountRequest sets. The device login has no token yet and uses
	// the form without Authorization; the session check and the consent request send the stored
	// one.
	enum class EAccountHeaders : uint8 { ContentTypeAccept, AuthorizationAccept, AuthorizationAcceptContentType };

	/** The account request form shared by the device login, the session check and the consent request. */
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> MakeAccountRequest(const TCHAR* Verb, const TCHAR* Path, EAccountHeaders Headers,
		const FString& Token, const TSharedPtr<FJsonObject>& Body)
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetVerb(Verb);
		const FString Base = OrvaneAIAuthInternal::GetRequestBackendUrl();
		// A refused backend gets no address: the request fails to start and is answered as a network error.
		Request->SetURL(Base.IsEmpty() ? FString() : OrvaneAIAuthInternal::JoinUrl(Base, Path));
		// Built for every form but sent just by the two Authorization cases; for the device login
		// it is made from an empty token and dropped.
		const FString Bearer = FString::Printf(TEXT("Bearer %s"), *Token);
		switch (Headers)
		{
		case EAccountHeaders::ContentTypeAccept:
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
			Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
			break;
		case EAccountHeaders::AuthorizationAccept:
			Request->SetHeader(TEXT("Authorization"), Bearer);
			Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
			break;
		case EAccountHeaders::AuthorizationAcceptContentType:
			Request->SetHeader(TEXT("Authorization"), Bearer);
			Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
			break;
		}
		if (Body.IsValid()) { Request->SetContentAsString(ToPrettyJson(Body.ToSharedRef())); }
		ApplyVercelBypass(Request);
		return Request;
	}

	/** Binds the completion and starts the request; a request that cannot start completes as a network failure. */
	void StartRequest(const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request, TFunction<void(FHttpResponsePtr, bool)> OnComplete)
	{
		// Bound before the request starts, so that a completion cannot arrive while nobody
		// listens. If the start fails, OnComplete runs inside this call, before StartRequest
		// returns.
		Request->OnProcessRequestComplete().BindLambda(
			[OnComplete](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) { OnComplete(Response, bConnected); });
		if (!Request->ProcessRequest())
		{
			// No completion follows a request that did not start; the caller still gets its one answer.
			Request->OnProcessRequestComplete().Unbind();
			OnComplete(nullptr, false);
		}
	}

	FString GetPluginVersion()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString();
	}

	FString ReadStringOrEmpty(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
	{
		// A null object, a missing key and a value that cannot be read as text all give an empty
		// string, so callers need a single emptiness test.
		FString Value;
		if (Object.IsValid()) { Object->TryGetStringField(Key, Value); }
		return Value;
	}
	/** The poll answer as a result: HTTP 410 and 404 are the expired and unknown codes, whatever the body says. */
	OrvaneAIAuth::FPollResult ReadPollAnswer(FHttpResponsePtr Response, bool bConnected)
	{
		// Status is 0 for pending, 1 for claimed, 2 for unknown and 3 for expired. The other
		// outcomes leave Status at its initial value and put the reason into Error.
		OrvaneAIAuth::FPollResult Result;
		if (!bConnected || !Response.IsValid())
		{
			Result.Error = TEXT("Network error.");
			return Result;
		}
		const int32 Status = Response->GetResponseCode();
		// These two codes are tested before the general HTTP check, which would otherwise turn
		// them into a plain backend error.
		if (Status == 410) { Result.Status = 3; return Result; }
		if (Status == 404) { Result.Status = 2; return Result; }
		if (!EHttpResponseCodes::IsOk(Status))
		{
			Result.Error = FString::Printf(TEXT("Backend HTTP %d."), Status);
			return Result;
		}
		const TSharedPtr<FJsonObject> Answer = ParseObject(Response->GetContentAsString());
		if (!Answer.IsValid())
		{
			Result.Error = TEXT("Malformed response.");
			return Result;
		}
		const FString StatusWord = ReadStringOrEmpty(Answer, TEXT("status"));
		if (StatusWord.Equals(TEXT("pending"), ESearchCase::IgnoreCase))
		{
			Result.Status = 0;
			return Result;
		}
		if (!StatusWord.Equals(TEXT("claimed"), ESearchCase::IgnoreCase))
		{
			Result.Error = FString::Printf(TEXT("Unexpected status: %s"), *StatusWord);
			return Result;
		}
		const FString Token = ReadStringOrEmpty(Answer, TEXT("token"));
		if (Token.IsEmpty())
		{
			Result.Error = TEXT("Claimed response missing token.");
			return Result;
		}
		// Set once a token is known to be present, so a claimed result carries a usable session.
		Result.Status = 1;
		Result.Session.Token = Token;
		// The machine id comes from this computer and not from the answer. The user object below
		// is optional: without it the result is still claimed, with empty user fields.
		Result.Session.MachineId = OrvaneAIAuth::GetMachineId();
		const TSharedPtr<FJsonObject>* User = nullptr;
		if (Answer->TryGetObjectField(TEXT("user"), User) && User && User->IsValid())
		{
			Result.Session.UserId = ReadStringOrEmpty(*User, TEXT("id"));
			Result.Session.Email = ReadStringOrEmpty(*User, TEXT("email"));
			Result.Session.DisplayName = ReadStringOrEmpty(*User, TEXT("display_name"));
		}
		return Result;
	}
}

namespace OrvaneAIAuthInternal
{
	FString GetRequestBackendUrl()
	{
		// Unlike GetBackendUrl, which returns the chosen address unchecked for file names and
		// cache comparison, this answers an empty string for an address that may not be contacted.
		const FBackendChoice Choice = ChooseBackend();
		if (OrvaneAIEndpointUrl::IsAllowed(Choice.Url)) { return Choice.Url; }
		// Once per URL: telemetry asks for every record, and its own warnings would come back as records.
		static FCriticalSection WarnedLock;
		static FString WarnedUrl;
		bool bFirstTime = false;
		{
			FScopeLock Lock(&WarnedLock);
			// Just the latest refused URL is remembered: refusing A, then B, then A again warns
			// three times, while repeated refusals of A warn once.
			bFirstTime = WarnedUrl != Choice.Url;
			WarnedUrl = Choice.Url;
		}
		// Logged after the lock is released and WarnedUrl is updated. A log record that leads back
		// into this function then finds the URL already known and does not warn again.
		if (bFirstTime) { UE_LOG(LogOrvaneAIAuth, Warning, TEXT("%s"), *OrvaneAIEndpointUrl::DescribeRefusal(Choice.SettingName)); }
		return FString();
	}

	// Puts exactly one slash at the joint: "base/" with "/auth", "base" with "/auth" and "base"
	// with "auth" all give "base/auth".
	FString JoinUrl(const FString& Base, const FString& Path)
	{
		const bool bBaseSlash = Base.EndsWith(TEXT("/"), ESearchCase::CaseSensitive);
		const bool bPathSlash = Path.StartsWith(TEXT("/"), ESearchCase::CaseSensitive);
		if (bBaseSlash && bPathSlash) { return Base + Path.RightChop(1); }
		if (bBaseSlash || bPathSlash) { return Base + Path; }
		return Base + TEXT("/") + Path;
	}

	FString CredentialsFileNameForUrl(const FString& BackendUrl)
	{
		FString Host = BackendUrl;
		// The scheme must go before the search for a slash, or the cut would fall inside the
		// scheme's own "//" and lose the host.
		Host.RemoveFromStart(TEXT("https://"), ESearchCase::IgnoreCase);
		Host.RemoveFromStart(TEXT("http://"), ESearchCase::IgnoreCase);
		int32 Slash = INDEX_NONE;
		if (Host.FindChar(TEXT('/'), Slash)) { Host.LeftInline(Slash); }
		Host = Host.TrimStartAndEnd().ToLower();
		// An empty host and the production host share the plain name. Other hosts get their own
		// file, so sessions of different backends can exist side by side.
		if (Host.IsEmpty() || Host.Equals(GetProductionHost(), ESearchCase::IgnoreCase)) { return TEXT("credentials.json"); }
		for (int32 Index = 0; Index < Host.Len(); ++Index)
		{
			const TCHAR Char = Host[Index];
			// Characters such as the colon before a port become hyphens: host "Test:8080" followed
			// by a path gives credentials-test-8080.json.
			if (!FChar::IsAlnum(Char) && Char != TEXT('-') && Char != TEXT('.')) { Host[Index] = TEXT('-'); }
		}
		return FString::Printf(TEXT("credentials-%s.json"), *Host);
	}
}

namespace OrvaneAIAuth
{
	FString GetBackendUrl()
	{
		return ChooseBackend().Url;
	}

	FString GetMachineId()
	{
		// The id does not depend on the backend, so its file name is fixed and signing out leaves
		// it in place.
		const FString Path = FPaths::Combine(FOrvaneAIModule::GetConfigDir(), TEXT("machine_id"));
		FString Existing;
		if (OrvaneAIPrivateFiles::LoadRegularFileToString(Existing, Path, MaxSmallFileBytes))
		{
			// Trimming keeps a trailing line break in the file from becoming part of the id; a
			// file of blanks counts as having none.
			Existing.TrimStartAndEndInline();
			if (!Existing.IsEmpty()) { return Existing; }
		}
		const FString NewId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
		if (WritePrivateText(Path, NewId))
		{
			RestrictAuthPerms(Path);
		}
		else
		{
			UE_LOG(LogOrvaneAIAuth, Warning, TEXT("Failed to persist machine_id at %s"), *Path);
		}
		// Returned even when saving failed. The caller can go on, but the next call will then
		// create a different id.
		return NewId;
	}

	bool HasSession()
	{
		// Looks just for the credentials file. LoadSession can still fail when this is true, for
		// example when the token does not decipher.
		return IFileManager::Get().FileExists(*CredentialsPath());
	}

	bool LoadSession(FOrvaneAIAuthSession& Out)
	{
		// Clears what the caller passed in. On a false return Out may still hold the user's
		// fields, because they are read before the token is known to be missing.
		Out = FOrvaneAIAuthSession();
		const FString Path = CredentialsPath();
		FString Text;
		if (!OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Path, MaxSmallFileBytes)) { return false; }
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		if (!Object.IsValid()) { return false; }
		Object->TryGetStringField(TEXT("machine_id"), Out.MachineId);
		Object->TryGetStringField(TEXT("user_id"), Out.UserId);
		Object->TryGetStringField(TEXT("email"), Out.Email);
		Object->TryGetStringField(TEXT("display_name"), Out.DisplayName);
		// Files written before the token store existed hold the token in the clear: it is honoured, and moved.
		if (Object->TryGetStringField(TEXT("token"), Out.Token) && !Out.Token.IsEmpty())
		{
			// Out already has the token, so a failed move does not prevent this session from being
			// used.
			MoveClearTokenToStore(Path, *Object, Out.Token);
		}
		else
		{
			// The result needs no test here: a failed load leaves the token empty, and the return
			// below checks exactly that.
			LoadToken(TokenPathFor(Path), Out.Token);
		}
		return !Out.Token.IsEmpty();
	}

	bool SaveSession(const FOrvaneAIAuthSession& Session)
	{
		if (Session.Token.IsEmpty()) { return false; }
		const FString Path = CredentialsPath();
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("machine_id"), Session.MachineId);
		Object->SetStringField(TEXT("user_id"), Session.UserId);
		Object->SetStringField(TEXT("email"), Session.Email);
		Object->SetStringField(TEXT("display_name"), Session.DisplayName);

		// The token goes first and a failure skips the second write, so no new credentials file
		// appears for a token that was not stored. The JSON object deliberately has no token
		// field.
		if (!SaveToken(TokenPathFor(Path), Session.Token) || !WritePrivateText(Path, ToPrettyJson(Object)))
		{
			UE_LOG(LogOrvaneAIAuth, Warning, TEXT("Failed to write %s"), *Path);
			return false;
		}
		RestrictAuthPerms(Path);
		// Saving counts as a successful check, so EnsureFreshValidSession can answer right after a
		// login without asking the backend.
		RecordValidation(EValidateResult::Valid, FPlatformTime::Seconds(), GetBackendUrl());
		return true;
	}

	bool ClearSession()
	{
		const FString Path = CredentialsPath();
		IFileManager& FileManager = IFileManager::Get();
		const FString TokenPath = TokenPathFor(Path);
		if (FileManager.FileExists(*TokenPath)) { FileManager.Delete(*TokenPath, false, true, true); }
		// An absent file counts as cleared, so calling this twice is harmless. The return value
		// speaks for the credentials file.
		if (!FileManager.FileExists(*Path)) { return true; }
		return FileManager.Delete(*Path, false, true, true);
	}

	void BeginDeviceLogin(TFunction<void(const FStartResult&)> OnDone)
	{
		const TSharedRef<FJsonObject> Hint = MakeShared<FJsonObject>();
		Hint->SetStringField(TEXT("machine_id"), GetMachineId());
		Hint->SetStringField(TEXT("os"), TEXT("mac"));
		Hint->SetStringField(TEXT("hostname"), FPlatformProcess::ComputerName());
		Hint->SetStringField(TEXT("plugin_version"), GetPluginVersion());
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetObjectField(TEXT("machine_hint"), Hint);

		StartRequest(MakeAccountRequest(TEXT("POST"), TEXT("/auth/plugin/start"), EAccountHeaders::ContentTypeAccept, FString(), Body),
			[OnDone](FHttpResponsePtr Response, bool bConnected)
			{
				FStartResult Result;
				if (!bConnected || !Response.IsValid())
				{
					Result.Error = TEXT("Network error contacting Orvane backend.");
				}
				else if (!EHttpResponseCodes::IsOk(Response->GetResponseCode()))
				{
					Result.Error = FString::Printf(TEXT("Backend HTTP %d."), Response->GetResponseCode());
				}
				else if (const TSharedPtr<FJsonObject> Answer = ParseObject(Response->GetContentAsString()); !Answer.IsValid())
				{
					Result.Error = TEXT("Malformed response from backend.");
				}
				else
				{
					Answer->TryGetStringField(TEXT("code"), Result.Code);
					Answer->TryGetStringField(TEXT("confirm_number"), Result.ConfirmNumber);
					Answer->TryGetStringField(TEXT("verification_url"), Result.VerificationUrl);
					Answer->TryGetNumberField(TEXT("expires_in_seconds"), Result.ExpiresInSeconds);
					Answer->TryGetNumberField(TEXT("poll_interval_seconds"), Result.PollIntervalSeconds);
					// Keeps the interval at one second or more: an answer of 0 would otherwise
					// have a caller poll without pause.
					Result.PollIntervalSeconds = FMath::Max(1, Result.PollIntervalSeconds);
					// The user cannot complete the login without these three values. A missing
					// expiry does not make the result fail.
					if (Result.Code.IsEmpty() || Result.ConfirmNumber.IsEmpty() || Result.VerificationUrl.IsEmpty())
					{
						Result.Error = TEXT("Backend response missing code, confirm_number, or verification_url.");
					}
					else
					{
						Result.bOk = true;
					}
				}
				RunOnGameThread([OnDone, Result]() { OnDone(Result); });
			});
	}

	void PollOnce(const FString& Code, TFunction<void(const FPollResult&)> OnDone)
	{
		// Sends a single request and does not repeat it; the caller polls again while the status
		// is 0.
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("code"), Code);

		StartRequest(MakeAccountRequest(TEXT("POST"), TEXT("/auth/plugin/poll"), EAccountHeaders::ContentTypeAccept, FString(), Body),
			[OnDone](FHttpResponsePtr Response, bool bConnected)
			{
				const FPollResult Result = ReadPollAnswer(Response, bConnected);
				RunOnGameThread([OnDone, Result]() { OnDone(Result); });
			});
	}

	void ValidateSession(TFunction<void(EValidateResult, const FOrvaneAIAuthSession&)> OnDone)
	{
		// The result belongs to the backend asked, even when the setting changes while the check runs.
		auto Deliver = [OnDone, Backend = GetBackendUrl()](EValidateResult Result, const FOrvaneAIAuthSession& Session)
		{
			// Recorded before the callback runs, so a callback that calls EnsureFreshValidSession
			// already sees this outcome.
			RecordValidation(Result, FPlatformTime::Seconds(), Backend);
			OnDone(Result, Session);
		};

		FOrvaneAIAuthSession Stored;
		if (!LoadSession(Stored))
		{
			// Without a stored session no request is made, and the callback runs before
			// ValidateSession returns.
			Deliver(EValidateResult::Unauthorized, FOrvaneAIAuthSession());
			return;
		}

		StartRequest(MakeAccountRequest(TEXT("GET"), TEXT("/auth/plugin/me"), EAccountHeaders::AuthorizationAccept, Stored.Token, nullptr),
			[Deliver, Stored](FHttpResponsePtr Response, bool bConnected)
			{
				// The whole evaluation moves to the game thread, since it deletes files, updates
				// telemetry and writes the unlocked cache.
				RunOnGameThread([Deliver, Stored, Response, bConnected]()
				{
					if (!bConnected || !Response.IsValid())
					{
						UE_LOG(LogOrvaneAIAuth, Warning, TEXT("ValidateSession: network error."));
						Deliver(EValidateResult::TransientFailure, Stored);
						return;
					}
					const int32 Status = Response->GetResponseCode();
					// A 401 is the one answer that removes the stored session. Network errors,
					// other codes and unreadable answers keep it and report a transient failure,
					// so an outage does not sign the user out.
					if (Status == 401)
					{
						UE_LOG(LogOrvaneAIAuth, Log, TEXT("ValidateSession: 401 — clearing session."));
						ClearSession();
						Deliver(EValidateResult::Unauthorized, FOrvaneAIAuthSession());
						return;
					}
					if (!EHttpResponseCodes::IsOk(Status))
					{
						UE_LOG(LogOrvaneAIAuth, Warning, TEXT("ValidateSession: HTTP %d — transient failure."), Status);
						Deliver(EValidateResult::TransientFailure, Stored);
						return;
					}
					const TSharedPtr<FJsonObject> Answer = ParseObject(Response->GetContentAsString());
					if (!Answer.IsValid())
					{
						UE_LOG(LogOrvaneAIAuth, Warning, TEXT("ValidateSession: malformed JSON response — transient failure."));
						Deliver(EValidateResult::TransientFailure, Stored);
						return;
					}
					const TSharedPtr<FJsonObject>* User = nullptr;
					if (!Answer->TryGetObjectField(TEXT("user"), User) || !User || !User->IsValid())
					{
						UE_LOG(LogOrvaneAIAuth, Warning, TEXT("ValidateSession: response missing 'user' object — transient failure."));
						Deliver(EValidateResult::TransientFailure, Stored);
						return;
					}
					FString UserId;
					if (!(*User)->TryGetStringField(TEXT("id"), UserId) || UserId.IsEmpty())
					{
						UE_LOG(LogOrvaneAIAuth, Warning, TEXT("ValidateSession: response missing user.id — transient failure."));
						Deliver(EValidateResult::TransientFailure, Stored);
						return;
					}

					// Token and machine id come from the stored session, the user fields from the
					// answer. The result goes to the callback and is not written back to disk.
					FOrvaneAIAuthSession Confirmed;
					Confirmed.Token = Stored.Token;
					Confirmed.MachineId = Stored.MachineId;
					Confirmed.UserId = UserId;
					Confirmed.Email = ReadStringOrEmpty(*User, TEXT("email"));
					Confirmed.DisplayName = ReadStringOrEmpty(*User, TEXT("display_name"));

					// A switch that the answer leaves out stays on, because a failed
					// TryGetBoolField does not change its variable.
					bool bRuns = true, bToolCalls = true, bErrors = true, bCrashes = true;
					const TSharedPtr<FJsonObject>* Telemetry = nullptr;
					if (Answer->TryGetObjectField(TEXT("telemetry"), Telemetry) && Telemetry && Telemetry->IsValid())
					{
						(*Telemetry)->TryGetBoolField(TEXT("runs"), bRuns);
						(*Telemetry)->TryGetBoolField(TEXT("tool_calls"), bToolCalls);
						(*Telemetry)->TryGetBoolField(TEXT("errors"), bErrors);
						(*Telemetry)->TryGetBoolField(TEXT("crashes"), bCrashes);
					}
					// Switches first: the consent releases records held since start-up under them.
					OrvaneAITelemetry::UpdatePrefs(bRuns, bToolCalls, bErrors, bCrashes);
					// Without a telemetry object the consent stays as it was. With one, a
					// non-empty consented_at means consent and a missing or null one withdraws it.
					if (Telemetry && Telemetry->IsValid())
					{
						OrvaneAITelemetry::UpdateConsent(!ReadStringOrEmpty(*Telemetry, TEXT("consented_at")).IsEmpty());
					}
					Deliver(EValidateResult::Valid, Confirmed);
				});
			});
	}

	void EnsureFreshValidSession(double MaxAgeSeconds, TFunction<void(EValidateResult, const FOrvaneAIAuthSession&)> OnDone)
	{
		const double Now = FPlatformTime::Seconds();
		// With a maximum age of 300, a check made at second 1000 still serves at 1200 but no
		// longer at 1300. The test for a time above zero rejects the state before the first check,
		// and the backend comparison rejects a result from before a switch.
		if (GCachedResult == EValidateResult::Valid && GCachedTime > 0.0 && Now - GCachedTime < MaxAgeSeconds && GCachedBackend == GetBackendUrl())
		{
			FOrvaneAIAuthSession Session;
			LoadSession(Session);
			RunOnGameThread([OnDone, Session]() { OnDone(EValidateResult::Valid, Session); });
			return;
		}
		ValidateSession(MoveTemp(OnDone));
	}

	void AcceptTelemetryConsent(TFunction<void(bool)> OnDone)
	{
		FOrvaneAIAuthSession Session;
		if (!LoadSession(Session))
		{
			// Answers directly on the calling thread, without a request.
			OnDone(false);
			return;
		}
		StartRequest(MakeAccountRequest(TEXT("POST"), TEXT("/auth/plugin/telemetry/consent"), EAccountHeaders::AuthorizationAcceptContentType, Session.Token, nullptr),
			[OnDone](FHttpResponsePtr Response, bool bConnected)
			{
				RunOnGameThread([OnDone, Response, bConnected]()
				{
					// Stays 0 when there was no response, which the log line below shows as
					// http=0.
					const int32 Status = Response.IsValid() ? Response->GetResponseCode() : 0;
					if (bConnected && Response.IsValid() && EHttpResponseCodes::IsOk(Status))
					{
						// Local consent is switched on after the backend has accepted it, so a
						// failed request leaves it unchanged.
						OrvaneAITelemetry::UpdateConsent(true);
						OnDone(true);
						return;
					}
					UE_LOG(LogOrvaneAIAuth, Warning, TEXT("AcceptTelemetryConsent: failed (net_ok=%d http=%d)"), bConnected ? 1 : 0, Status);
					OnDone(false);
				});
			});
	}

	void Logout()
	{
		// Time 0 makes the next EnsureFreshValidSession go to ValidateSession instead of the
		// cache. Signing out is local: no request is sent to the backend.
		RecordValidation(EValidateResult::Unauthorized, 0.0, FString());
		ClearSession();
	}
}
