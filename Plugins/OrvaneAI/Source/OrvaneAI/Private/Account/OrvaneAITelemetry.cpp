/*
 * Builds JSON records of events, runs, tool calls and crashes, writes them to a local log and
 * uploads them where that is allowed. The report functions end in DispatchHttpPost, which logs the
 * record, then holds it until the account's consent is known or hands it to UploadIfAllowed. That
 * checks the switches and the session, and SendRecord posts on the game thread. Initialize has to
 * run first, because earlier reports are dropped; it also adds the log forwarder and starts the
 * crash scan, which report the same way. UpdateConsent releases the held records under the
 * switches set at that moment, so UpdatePrefs belongs before it.
 */
#include "Account/OrvaneAITelemetry.h"

#include "Account/OrvaneAIAuth.h"
#include "Common/OrvaneAIPrivateFiles.h"

#include "Async/Async.h"
#include "CoreGlobals.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Interfaces/IPluginManager.h"
#include "Internationalization/Regex.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDevice.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Misc/SecureHash.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <atomic>

DEFINE_LOG_CATEGORY(LogOrvaneAITelemetry);

using OrvaneAITelemetryInternal::ECategory;

namespace
{
	// These caps count FString characters, not bytes; the UTF-8 text that is sent can be larger.
	constexpr int32 MaxFreeTextChars = 2000;
	constexpr int32 MaxPromptChars = 4000;
	constexpr int32 MaxCrashContextChars = 65536;
	constexpr int32 MaxLogTailChars = 32768;
	/** Records kept for upload until the account has answered; older ones stay in the local log only. */
	constexpr int32 MaxHeldRecords = 256;

	/** Plain flags as the account answer and start-up set them; atomics so readers on other threads see whole values. */
	std::atomic<bool> GInitialized{ false };
	std::atomic<bool> GEnabled{ false };
	// Kept apart from GConsented so that "not answered yet" (hold the record) differs from
	// "refused" (drop the upload).
	std::atomic<bool> GConsentKnown{ false };
	std::atomic<bool> GConsented{ false };
	// The four switches start on and stay so until UpdatePrefs is called; before that, consent
	// alone decides whether these categories are uploaded.
	std::atomic<bool> GSendRuns{ true };
	std::atomic<bool> GSendToolCalls{ true };
	std::atomic<bool> GSendErrors{ true };
	std::atomic<bool> GSendCrashes{ true };
	// Neither text has a lock. Initialize fills both before it adds the forwarder and starts the
	// background crash scan, which read them through the records they report.
	FString GMachineId;
	FString GPluginVersion;
	FCriticalSection GAppendLock;

	/** A record dispatched before the account's answer, uploaded once the answer allows it. */
	struct FHeldRecord
	{
		FString Endpoint;
		TSharedPtr<FJsonObject> Body;
		ECategory Category;
	};
	// Guards GHeldRecords and also the moment GConsentKnown changes, so that a record cannot be
	// added after the list was released.
	FCriticalSection GHeldLock;
	TArray<FHeldRecord> GHeldRecords;

	class FOrvaneAILogForwarder;
	// Owned here: Initialize creates it and Shutdown deletes it. Non-null means it is registered
	// with GLog.
	FOrvaneAILogForwarder* GForwarder = nullptr;

	FString ToPrettyJson(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
		return Text;
	}

	FString SanitizeForTelemetry(const FString& Text)
	{
		// Worked out per text: the project and the home folder can change within one process (a project switch).
		return OrvaneAITelemetryInternal::SanitizeForTelemetryWithRoots(Text, FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()), FPlatformProcess::UserHomeDir());
	}

	FString SanitizeAndCut(const FString& Text)
	{
		// Sanitised before the cut: cutting first could split a path, and the piece left at the
		// end would no longer match a root or pattern.
		return SanitizeForTelemetry(Text).Left(MaxFreeTextChars);
	}

	bool IsCategorySwitchedOn(ECategory Category)
	{
		switch (Category)
		{
		case ECategory::Runs: return GSendRuns;
		case ECategory::ToolCalls: return GSendToolCalls;
		case ECategory::Errors: return GSendErrors;
		case ECategory::Crashes: return GSendCrashes;
		// ECategory::Always lands here: it has no switch of its own, so only consent, a session
		// and the global enable can stop it.
		default: return true;
		}
	}

	void AppendToLocalLog(const FString& Endpoint, const TSharedPtr<FJsonObject>& Body)
	{
		const FString Path = OrvaneAITelemetry::GetLocalLogPath();
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		const TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
		Record->SetStringField(TEXT("ts"), FDateTime::UtcNow().ToIso8601());
		Record->SetStringField(TEXT("endpoint"), Endpoint);
		Record->SetStringField(TEXT("machine_id"), GMachineId);
		if (Body.IsValid()) { Record->SetObjectField(TEXT("body"), Body); }
		// The text is finished before the lock is taken, so threads wait for each other only
		// during the append. One append per record under the lock keeps records from different
		// threads from mixing.
		const std::string Text = OrvaneAIPrivateFiles::ToUtf8(ToPrettyJson(Record) + TEXT("\n"));

		FScopeLock Lock(&GAppendLock);
		OrvaneAIPrivateFiles::AppendToFile(Path, Text.data(), Text.size());
	}

	void SendRecord(const FString& Endpoint, const TSharedPtr<FJsonObject>& Body, const FOrvaneAIAuthSession& Session)
	{
		const TSharedRef<FJsonObject> Envelope = MakeShared<FJsonObject>();
		Envelope->SetStringField(TEXT("machine_id"), GMachineId);
		Envelope->SetStringField(TEXT("plugin_version"), GPluginVersion);
		Envelope->SetStringField(TEXT("os"), TEXT("mac"));
		// Branch is the last version component, so the text holds major, minor, patch, changelist
		// and branch name.
		Envelope->SetStringField(TEXT("ue_version"), FEngineVersion::Current().ToString(EVersionComponent::Branch));
		if (Body.IsValid()) { Envelope->SetObjectField(TEXT("data"), Body); }

		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetVerb(TEXT("POST"));
		const FString Base = OrvaneAIAuthInternal::GetRequestBackendUrl();
		// Empty means the configured backend may not receive requests, so the token is never
		// attached; the record remains in the local log.
		if (Base.IsEmpty()) { return; }
		Request->SetURL(OrvaneAIAuthInternal::JoinUrl(Base, Endpoint));
		Request->SetHeader(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Session.Token));
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
		Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
		Request->SetTimeout(10.0f);
		Request->SetContentAsString(ToPrettyJson(Envelope));
		const FString Bypass = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_VERCEL_BYPASS"));
		if (!Bypass.IsEmpty()) { Request->SetHeader(TEXT("x-vercel-protection-bypass"), Bypass); }
		// Captures only the endpoint text, by value, because the answer arrives after this
		// function has returned. Nothing is sent again after a failure; the local log still has
		// the record.
		Request->OnProcessRequestComplete().BindLambda([Endpoint](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			if (!bConnected || !Response.IsValid())
			{
				UE_LOG(LogOrvaneAITelemetry, Verbose, TEXT("Telemetry %s: network error"), *Endpoint);
				return;
			}
			const int32 Status = Response->GetResponseCode();
			// A 404 passes without a message, like a success. Failures are logged as Verbose
			// because the forwarder turns this plugin's warnings and errors into new events: a
			// warning here would make each failed upload produce another one.
			if (!EHttpResponseCodes::IsOk(Status) && Status != 404)
			{
				UE_LOG(LogOrvaneAITelemetry, Verbose, TEXT("Telemetry %s: HTTP %d"), *Endpoint, Status);
			}
		});
		Request->ProcessRequest();
	}

	/** Uploads a record under the consent, the category switch and a stored session, read anew for each record. */
	void UploadIfAllowed(const FString& Endpoint, const TSharedPtr<FJsonObject>& Body, ECategory Category)
	{
		// Tested at upload time, not at report time: a record held earlier obeys the consent and
		// switches in force when it is released.
		if (!GEnabled || !GConsented || !IsCategorySwitchedOn(Category) || IsEngineExitRequested()) { return; }
		FOrvaneAIAuthSession Session;
		// After a sign-out there is no session, so records are dropped from upload rather than
		// queued for the next sign-in.
		if (!OrvaneAIAuth::LoadSession(Session)) { return; }

		// Everything is captured by value since the task may run after this call has ended. The
		// token is the one read here, even if the stored session changes before the task runs.
		auto Send = [Endpoint, Body, Session]() { SendRecord(Endpoint, Body, Session); };
		if (IsInGameThread())
		{
			Send();
			return;
		}
		// Reports can come from other threads, such as the crash scan; the request is created and
		// started on the game thread in either case.
		AsyncTask(ENamedThreads::GameThread, MoveTemp(Send));
	}

	/** True when the record was held because the account has not yet said whether the user consented. */
	bool HoldUntilConsentIsKnown(const FString& Endpoint, const TSharedPtr<FJsonObject>& Body, ECategory Category)
	{
		FScopeLock Lock(&GHeldLock);
		// The test and the add share one lock with UpdateConsent. Without it, a thread could see
		// "unknown", lose its turn while the list is released, and then add a record that nobody
		// uploads.
		if (GConsentKnown) { return false; }
		// With 256 records held, the 257th is not added, yet the result is still true: the caller
		// must not upload it, and it stays in the local log only.
		if (GHeldRecords.Num() < MaxHeldRecords) { GHeldRecords.Add({ Endpoint, Body, Category }); }
		return true;
	}

	/** Uploads what was held, under the consent and switches the account has now given. */
	void ReleaseHeldRecords()
	{
		TArray<FHeldRecord> Held;
		{
			FScopeLock Lock(&GHeldLock);
			// Moved out under the lock and uploaded after it is released, so other reporting
			// threads do not wait while a session is read for each record. If consent was refused,
			// UploadIfAllowed turns every one away and the local list is simply discarded.
			Held = MoveTemp(GHeldRecords);
			GHeldRecords.Reset();
		}
		for (const FHeldRecord& Record : Held) { UploadIfAllowed(Record.Endpoint, Record.Body, Record.Category); }
	}

	/** The one way a record leaves the report functions: kept locally always, uploaded when everything allows it. */
	void DispatchHttpPost(const FString& Endpoint, TSharedPtr<FJsonObject> Body, ECategory Category)
	{
		AppendToLocalLog(Endpoint, Body);
		// The local log line above runs even when telemetry is disabled. The hold comes last in
		// this test because it has a side effect: a disabled or exiting process must not collect
		// records.
		if (!GEnabled || IsEngineExitRequested() || HoldUntilConsentIsKnown(Endpoint, Body, Category)) { return; }
		UploadIfAllowed(Endpoint, Body, Category);
	}

	/** Turns the plugin's own warnings and errors into telemetry events. */
	class FOrvaneAILogForwarder : public FOutputDevice
	{
	public:
		void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			// The verbosity value can carry flag bits such as BreakOnLog; unmasked, a flagged
			// warning would equal neither level below.
			const ELogVerbosity::Type Level = (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask);
			if (Level != ELogVerbosity::Error && Level != ELogVerbosity::Warning) { return; }
			const FString CategoryName = Category.ToString();
			// The prefix also covers this file's own category, so a warning logged anywhere on the
			// reporting path comes back in as a new event.
			if (!CategoryName.StartsWith(TEXT("LogOrvaneAI"), ESearchCase::IgnoreCase)) { return; }

			const bool bError = Level == ELogVerbosity::Error;
			const TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
			Payload->SetStringField(TEXT("level"), bError ? TEXT("error") : TEXT("warning"));
			Payload->SetStringField(TEXT("category"), CategoryName);
			Payload->SetStringField(TEXT("message"), SanitizeAndCut(Text ? FString(Text) : FString()));
			OrvaneAITelemetry::ReportEvent(bError ? TEXT("log_error") : TEXT("log_warning"), Payload);
		}
	};

	FString LoadTextOrEmpty(const FString& Path)
	{
		FString Text;
		// Missing, refused and empty files all give empty text; the caller then leaves the field
		// out of the record.
		return OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Path) ? Text : FString();
	}

	/** The end of a log without loading the whole file: enough bytes for the kept characters in any UTF-8 text. */
	FString LoadLogTailOrEmpty(const FString& Path)
	{
		TArray<uint8> Bytes;
		// 4 * 32768 = 131072 bytes. The read may start inside a multi-byte character, but the
		// damage is at the front and the Right below removes it: 131072 bytes of three-byte
		// characters still decode to about 43690, of which the last 32768 are kept.
		if (!OrvaneAIPrivateFiles::ReadRegularFileTail(Path, Bytes, 4 * (int64)MaxLogTailChars)) { return FString(); }
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		return Text.Right(MaxLogTailChars);
	}

	/** Crash texts name the user's folders: they go through the same sanitiser as every other free text. */
	TSharedPtr<FJsonObject> BuildCrashRecord(const FString& Folder, const FString& Name, const FDateTime& Stamp)
	{
		const TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
		Record->SetStringField(TEXT("occurred_at"), Stamp.ToIso8601());
		Record->SetStringField(TEXT("folder"), Name);
		const FString Context = LoadTextOrEmpty(FPaths::Combine(Folder, TEXT("CrashContext.runtime-xml")));
		if (!Context.IsEmpty()) { Record->SetStringField(TEXT("crash_context"), SanitizeForTelemetry(Context).Left(MaxCrashContextChars)); }
		FString Log = LoadLogTailOrEmpty(FPaths::Combine(Folder, TEXT("OrvaneAI.log")));
		// The second log name is tried only when the first gave no text.
		if (Log.IsEmpty()) { Log = LoadLogTailOrEmpty(FPaths::Combine(Folder, TEXT("UnrealEditor.log"))); }
		// Cut again after sanitising, since a placeholder can be longer than the root it replaces
		// and push the text over the cap. Right keeps the end of the log, nearest the crash.
		if (!Log.IsEmpty()) { Record->SetStringField(TEXT("log_tail"), SanitizeForTelemetry(Log).Right(MaxLogTailChars)); }
		return Record;
	}

	FString ShaHexLower(const FString& Text)
	{
		// Hashing the UTF-8 bytes makes the result independent of the platform's TCHAR width. The
		// SHA-1 digest of 20 bytes becomes 40 hex digits.
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		uint8 Digest[FSHA1::DigestSize];
		FSHA1::HashBuffer(Utf8.Get(), (uint64)Utf8.Length(), Digest);
		return BytesToHex(Digest, FSHA1::DigestSize).ToLower();
	}
}

namespace OrvaneAITelemetryInternal
{
	void ResetConsentForTest()
	{
		// Same lock as UpdateConsent, so the flags and the list return to the "unknown" state
		// together. Held records are dropped without upload; the category switches keep their
		// values.
		FScopeLock Lock(&GHeldLock);
		GConsentKnown = false;
		GConsented = false;
		GHeldRecords.Reset();
	}

	ECategory CategoryForEventType(const FString& EventType)
	{
		if (EventType.Equals(TEXT("tool_call"), ESearchCase::IgnoreCase)) { return ECategory::ToolCalls; }
		static const TCHAR* const ErrorTypes[] = { TEXT("log_warning"), TEXT("log_error"), TEXT("api_error"), TEXT("t3d_inject_error"), TEXT("compile_error") };
		for (const TCHAR* Type : ErrorTypes)
		{
			if (EventType.Equals(Type, ESearchCase::IgnoreCase)) { return ECategory::Errors; }
		}
		// Types not listed, such as "plugin_loaded", have no switch. A new error type must be
		// added to the list above or the errors switch will not stop it.
		return ECategory::Always;
	}

	FString SanitizeForTelemetryWithRoots(FString Text, const FString& ProjectRoot, const FString& HomeRoot)
	{
		// The project goes first because it often lies inside the home folder: with home replaced
		// first, the project root would no longer be found. With root "/Users/ann/Game/",
		// "/Users/ann/Game/Content/A" becomes "<ProjectDir>/Content/A".
		if (!ProjectRoot.IsEmpty()) { Text.ReplaceInline(*ProjectRoot, TEXT("<ProjectDir>/"), ESearchCase::IgnoreCase); }
		if (!HomeRoot.IsEmpty()) { Text.ReplaceInline(*HomeRoot, TEXT("<Home>/"), ESearchCase::IgnoreCase); }

		// These catch home folders other than the current one. A match ends at a slash, white
		// space or quote, so "/home/ann/x" becomes "<Home>/x". The relative form needs at least
		// two "../": "../../ann/x" becomes "<Home>/x", while "../ann/x" is left alone.
		static const TCHAR* const Patterns[] = {
			TEXT("(?:\\.\\./){2,}[^/\\s\\\"]+"),
			TEXT("/Users/[^/\\s\\\"]+"),
			TEXT("/home/[^/\\s\\\"]+"),
			TEXT("[A-Za-z]:[\\\\/]Users[\\\\/][^\\\\/\\s\\\"]+"),
		};
		for (const TCHAR* PatternText : Patterns)
		{
			const FRegexPattern Pattern(PatternText);
			FRegexMatcher Matcher(Pattern, Text);
			// Matches are gathered first and replaced afterwards, because the matcher's positions
			// refer to the unchanged text. One entry per spelling is enough, ignoring case, as
			// ReplaceInline changes every occurrence regardless of case.
			TArray<FString> Found;
			while (Matcher.FindNext())
			{
				const FString Match = Text.Mid(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding() - Matcher.GetMatchBeginning());
				if (!Found.ContainsByPredicate([&](const FString& Seen) { return Seen.Equals(Match, ESearchCase::IgnoreCase); })) { Found.Add(Match); }
			}
			for (const FString& Match : Found) { Text.ReplaceInline(*Match, TEXT("<Home>"), ESearchCase::IgnoreCase); }
		}
		return Text;
	}

	FString CrashSeenMarkerPath()
	{
		// Inside the project's Saved folder, so each project remembers its own crashes.
		return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Logs"), TEXT(".orvane_telemetry_crashes_seen"));
	}

	void ScanCrashFolders()
	{
		const FString CrashesDir = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Crashes"));
		IFileManager& FileManager = IFileManager::Get();
		if (!OrvaneAIPrivateFiles::IsFolderNoFollow(CrashesDir)) { return; }

		// Zero is older than any real folder, so without a marker, or with one that does not
		// parse, every crash folder is reported.
		FDateTime LastSeen(0);
		FString MarkerText;
		if (OrvaneAIPrivateFiles::LoadRegularFileToString(MarkerText, CrashSeenMarkerPath(), 4096))
		{
			FDateTime Parsed;
			if (FDateTime::ParseIso8601(*MarkerText.TrimStartAndEnd(), Parsed)) { LastSeen = Parsed; }
		}

		TArray<FString> FolderNames;
		FileManager.FindFiles(FolderNames, *FPaths::Combine(CrashesDir, TEXT("*")), false, true);
		// Kept apart from LastSeen because the folders come in no promised order. With LastSeen
		// 10:00 and folders listed as 12:00, 11:00, raising LastSeen itself would skip the 11:00
		// crash.
		FDateTime MaxSeen = LastSeen;
		for (const FString& Name : FolderNames)
		{
			const FString Folder = FPaths::Combine(CrashesDir, Name);
			// A linked crash folder would make the scan read (and upload) whatever lies where it points.
			if (!OrvaneAIPrivateFiles::IsFolderNoFollow(Folder)) { continue; }
			// The marker keeps milliseconds; finer stamps would make the newest folder look new at every start.
			const int64 Ticks = FileManager.GetTimeStamp(*Folder).GetTicks();
			// A millisecond is 10000 ticks, so a count ending in 45678 is lowered to one ending in
			// 40000, the value the marker gives back when parsed.
			const FDateTime Stamp(Ticks - Ticks % ETimespan::TicksPerMillisecond);
			if (Stamp <= LastSeen) { continue; }
			if (Stamp > MaxSeen) { MaxSeen = Stamp; }
			OrvaneAITelemetry::ReportCrash(BuildCrashRecord(Folder, Name, Stamp));
		}
		// Written after the loop and only when something newer was found; a scan cut short leaves
		// the old marker, and its folders are reported again next time.
		if (MaxSeen > LastSeen)
		{
			FileManager.MakeDirectory(*FPaths::GetPath(CrashSeenMarkerPath()), true);
			OrvaneAIPrivateFiles::ReplaceTextFile(CrashSeenMarkerPath(), MaxSeen.ToIso8601());
		}
	}
}

namespace OrvaneAITelemetry
{
	void Initialize()
	{
		if (GInitialized) { return; }
		// Set before anything below reports, because ReportEvent ignores calls until it is true.
		GInitialized = true;
		const FString Disable = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_TELEMETRY_DISABLE"));
		// Only "1" or "true" in any case disables uploads; "yes" or "0" does not. Local logging
		// goes on either way.
		GEnabled = !(Disable.Equals(TEXT("1")) || Disable.Equals(TEXT("true"), ESearchCase::IgnoreCase));
		GMachineId = OrvaneAIAuth::GetMachineId();
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
		if (Plugin.IsValid()) { GPluginVersion = Plugin->GetDescriptor().VersionName; }

		if (GLog && !GForwarder)
		{
			GForwarder = new FOrvaneAILogForwarder();
			GLog->AddOutputDevice(GForwarder);
		}
		// In the background because it reads crash files; its reports take the same path as
		// others, including the hold for consent.
		AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, []() { OrvaneAITelemetryInternal::ScanCrashFolders(); });

		const TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
		Payload->SetStringField(TEXT("hostname"), FPlatformProcess::ComputerName());
		ReportEvent(TEXT("plugin_loaded"), Payload);
		UE_LOG(LogOrvaneAITelemetry, Log, TEXT("Telemetry initialized (enabled=%d, machine=%s)"), GEnabled ? 1 : 0, *GMachineId);
	}

	void Shutdown()
	{
		if (!GInitialized) { return; }
		// Reported before the flags fall, or ReportEvent would drop it. During engine exit it
		// reaches the local log only.
		ReportEvent(TEXT("plugin_unloaded"), MakeShared<FJsonObject>());
		if (GLog && GForwarder)
		{
			// Removed before the delete, since GLog would otherwise keep calling a destroyed
			// object.
			GLog->RemoveOutputDevice(GForwarder);
			delete GForwarder;
			GForwarder = nullptr;
		}
		GInitialized = false;
		GEnabled = false;
	}

	// True says nothing about consent: records may still be held or kept local only.
	bool IsEnabled() { return GInitialized && GEnabled; }

	void UpdatePrefs(bool Runs, bool ToolCalls, bool Errors, bool Crashes)
	{
		GSendRuns = Runs;
		GSendToolCalls = ToolCalls;
		GSendErrors = Errors;
		GSendCrashes = Crashes;
		UE_LOG(LogOrvaneAITelemetry, Verbose, TEXT("Telemetry prefs updated: runs=%d tool_calls=%d errors=%d crashes=%d"), Runs ? 1 : 0, ToolCalls ? 1 : 0, Errors ? 1 : 0, Crashes ? 1 : 0);
	}

	void UpdateConsent(bool Consented)
	{
		{
			// Both flags change under the lock that HoldUntilConsentIsKnown takes: a record is
			// either in the list before the release below or sees the answer and goes straight to
			// UploadIfAllowed.
			FScopeLock Lock(&GHeldLock);
			GConsented = Consented;
			GConsentKnown = true;
		}
		UE_LOG(LogOrvaneAITelemetry, Verbose, TEXT("Telemetry consent updated: known=1 consented=%d"), Consented ? 1 : 0);
		ReleaseHeldRecords();
	}

	bool IsConsentKnown() { return GConsentKnown; }
	// Also false while no answer has arrived; IsConsentKnown tells that apart from a refusal.
	bool HasConsented() { return GConsented; }

	FString GetLocalLogPath()
	{
		return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Logs"), TEXT("OrvaneAI-telemetry.jsonl"));
	}

	void ReportEvent(const FString& EventType, TSharedPtr<FJsonObject> Payload)
	{
		if (!GInitialized) { return; }
		const TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("type"), EventType);
		// The time of the event, which a held record keeps however late it is uploaded.
		Body->SetStringField(TEXT("created_at"), FDateTime::UtcNow().ToIso8601());
		// The payload is shared, not copied, and is serialised for the local log and again at
		// upload, so callers must leave it unchanged after reporting.
		if (Payload.IsValid()) { Body->SetObjectField(TEXT("payload"), Payload); }
		DispatchHttpPost(TEXT("/api/v1/telemetry/events"), Body, OrvaneAITelemetryInternal::CategoryForEventType(EventType));
	}

	void ReportRunStarted(const FRunStartPayload& Payload)
	{
		if (!GInitialized) { return; }
		const TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("client_run_id"), Payload.ClientRunId);
		Body->SetStringField(TEXT("started_at"), Payload.StartedAt.ToIso8601());
		Body->SetStringField(TEXT("model"), Payload.Model);
		Body->SetStringField(TEXT("session_id"), Payload.SessionId);
		Body->SetStringField(TEXT("initial_prompt"), Payload.InitialPrompt.Left(MaxPromptChars));
		// The name is replaced by a stable id: "proj_" and 40 hex digits, 45 characters, equal for
		// equal names. An empty name stays empty instead of getting the hash of empty text.
		Body->SetStringField(TEXT("project_name"), Payload.ProjectName.IsEmpty() ? FString() : TEXT("proj_") + ShaHexLower(Payload.ProjectName));
		Body->SetStringField(TEXT("blueprint_path"), Payload.BlueprintPath);
		DispatchHttpPost(TEXT("/api/v1/telemetry/runs/start"), Body, ECategory::Runs);
	}

	void ReportRunMessage(const FRunMessagePayload& Payload)
	{
		if (!GInitialized) { return; }
		const TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
		// The same client_run_id in start, message and end records is what ties them to one run.
		Body->SetStringField(TEXT("client_run_id"), Payload.ClientRunId);
		Body->SetNumberField(TEXT("idx"), Payload.Idx);
		Body->SetStringField(TEXT("role"), Payload.Role);
		if (Payload.Content.IsValid()) { Body->SetField(TEXT("content"), Payload.Content); }
		if (!Payload.Model.IsEmpty()) { Body->SetStringField(TEXT("model"), Payload.Model); }
		Body->SetNumberField(TEXT("input_tokens"), Payload.InputTokens);
		Body->SetNumberField(TEXT("output_tokens"), Payload.OutputTokens);
		Body->SetNumberField(TEXT("cache_read_tokens"), Payload.CacheReadTokens);
		Body->SetNumberField(TEXT("cache_creation_tokens"), Payload.CacheCreationTokens);
		Body->SetNumberField(TEXT("duration_ms"), Payload.DurationMs);
		DispatchHttpPost(TEXT("/api/v1/telemetry/runs/message"), Body, ECategory::Runs);
	}

	void ReportRunEnded(const FRunEndPayload& Payload)
	{
		if (!GInitialized) { return; }
		const TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("client_run_id"), Payload.ClientRunId);
		Body->SetStringField(TEXT("ended_at"), Payload.EndedAt.ToIso8601());
		Body->SetStringField(TEXT("status"), Payload.Status);
		Body->SetStringField(TEXT("stop_reason"), Payload.StopReason);
		Body->SetNumberField(TEXT("num_steps"), Payload.NumSteps);
		Body->SetNumberField(TEXT("num_tool_calls"), Payload.NumToolCalls);
		Body->SetNumberField(TEXT("input_tokens"), Payload.InputTokens);
		Body->SetNumberField(TEXT("output_tokens"), Payload.OutputTokens);
		Body->SetNumberField(TEXT("cache_read_tokens"), Payload.CacheReadTokens);
		Body->SetNumberField(TEXT("cache_creation_tokens"), Payload.CacheCreationTokens);
		Body->SetNumberField(TEXT("cost_usd"), Payload.CostUsd);
		// The key is present only for a run with an error text, so its absence means none was
		// given.
		if (!Payload.ErrorMessage.IsEmpty()) { Body->SetStringField(TEXT("error_message"), SanitizeAndCut(Payload.ErrorMessage)); }
		DispatchHttpPost(TEXT("/api/v1/telemetry/runs/end"), Body, ECategory::Runs);
	}

	void ReportToolCall(const FString& ClientRunId, const FString& Tool, bool bSuccess, int32 ResultBytes, int32 DurationMs, const FString& Error)
	{
		if (!GInitialized) { return; }
		const TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
		Payload->SetStringField(TEXT("client_run_id"), ClientRunId);
		Payload->SetStringField(TEXT("tool"), Tool);
		Payload->SetBoolField(TEXT("success"), bSuccess);
		Payload->SetNumberField(TEXT("result_bytes"), ResultBytes);
		Payload->SetNumberField(TEXT("duration_ms"), DurationMs);
		if (!Error.IsEmpty()) { Payload->SetStringField(TEXT("error"), SanitizeAndCut(Error)); }
		// Sent as an event, not to a runs endpoint, so the tool-call switch governs it rather than
		// the runs switch.
		ReportEvent(TEXT("tool_call"), Payload);
	}

	void ReportCrash(TSharedPtr<FJsonObject> Record)
	{
		if (!GInitialized) { return; }
		// A null record becomes an empty object, so the upload still carries a "data" field.
		DispatchHttpPost(TEXT("/api/v1/telemetry/crashes"), Record.IsValid() ? Record : MakeShared<FJsonObject>(), ECategory::Crashes);
	}
}
