/*
 * Carries the calls of the web page in the Orvane panel to the editor, and the editor's answers
 * back to the page. Quick requests return a value, often JSON text; slower ones return at once and
 * answer later by running a "window.on..." statement in the panel, which is held weakly because it
 * may have closed by then. Messages and plan builds pass one send gate, where the account check
 * races a time limit and a ticket decides whether a page message still counts. Setters copy the
 * module's configuration, change the copy and have the module save it, so a failed save leaves the
 * old value in force. Plans, tab state and pasted images live under the project's Saved/OrvaneAI
 * folder, and a path or name from the page is checked before a file is opened.
 */
#include "EditorUI/OrvaneAIBridge.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Features/IModularFeatures.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "ISourceCodeAccessModule.h"
#include "ISourceCodeAccessor.h"
#include "Misc/Paths.h"
#include "Assets/OrvaneAIAssetTools.h"
#include "Account/OrvaneAIAuth.h"
#include "Common/OrvaneAIEndpointUrl.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "Account/OrvaneAIEula.h"
#include "Module/OrvaneAIModule.h"
#include "Module/OrvaneAISettingsFile.h"
#include "Misc/FileHelper.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAIProjectContext.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Account/OrvaneAITelemetry.h"
#include "Account/OrvaneAIUpdater.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "EditorUI/SOrvaneAISettingsDialog.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Subsystems/AssetEditorSubsystem.h"

#include <filesystem>
#include <system_error>

namespace
{
	/** Number of the next pasted image; game thread only. */
	int32 ClipCounter = 0;
	/** The automatic update check ran in this editor process. */
	bool bAlreadyChecked = false;

	FOrvaneAIModule& Module() { return FOrvaneAIModule::Get(); }

	/** Runs one statement in the panel when it is still open. */
	void RunInPanel(const TWeakPtr<SOrvaneAIPanel>& Panel, const FString& Script)
	{
		// Answers from the network or a pool worker can arrive after the panel closed, so callers
		// hold a weak pointer. The pinned copy keeps the panel alive until the statement has been
		// handed over.
		if (const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin()) { Pinned->ExecuteJavascriptSafe(Script); }
	}

	void PushInitialStateTo(const TWeakPtr<SOrvaneAIPanel>& Panel)
	{
		if (const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin()) { Pinned->PushInitialState(); }
	}

	FString JsonObjectToCompactString(const TSharedRef<FJsonObject>& Object) { return UOrvaneAIBridge::ToCompactJson(Object); }

	/**
	 * Assigns the changed copy and saves it. A save that fails changes nothing (after a restart the old value would
	 * be back) and the page hears the cause; false then, and the setter answers the old value.
	 */
	bool ApplyConfig(const TWeakPtr<SOrvaneAIPanel>& Panel, const TCHAR* SettingsKey, const FOrvaneAIAgentConfig& Config)
	{
		FString Cause;
		// The key goes along with the whole changed configuration, so callers must pass the key
		// that belongs to the field they changed; nothing here ties the two together.
		if (Module().ApplyUserSetting(SettingsKey, Config, &Cause)) { return true; }
		const FString Message = FString::Printf(TEXT("Your settings could not be saved to %s: %s. The setting keeps its old value."), *FOrvaneAIModule::GetSettingsPath(), *Cause);
		// The "window.x && window.x(...)" form, used for the other callbacks too, makes the
		// statement do nothing on a page that has not defined the function, instead of raising a
		// script error. ToJsString adds the quotes itself, so the format has none around %s.
		RunInPanel(Panel, FString::Printf(TEXT("window.onSettingsNotSaved && window.onSettingsNotSaved(%s)"), *UOrvaneAIBridge::ToJsString(Message)));
		return false;
	}

	/** Copy, change one field, assign back and save: a run under way keeps the configuration it started with. */
	template <typename T>
	bool ApplySetting(const TWeakPtr<SOrvaneAIPanel>& Panel, const TCHAR* SettingsKey, T FOrvaneAIAgentConfig::*Field, const T& Value)
	{
		FOrvaneAIAgentConfig Config(Module().GetConfig());
		// T is deduced from the member pointer and from the value, and both must agree, so a value
		// of another type does not compile rather than being converted.
		Config.*Field = Value;
		return ApplyConfig(Panel, SettingsKey, Config);
	}

	/** One send in the gate, decided once: by the account check's answer or by its time limit, whichever comes first. */
	struct FGatedSend
	{
		// Both references are weak: the time limit's ticker holds this object until it fires, and
		// that must not keep a closed panel or its bridge alive.
		TWeakPtr<SOrvaneAIPanel> Panel;
		TWeakObjectPtr<UOrvaneAIBridge> Bridge;
		/** The page's message it is (0 for a plan build): it goes only while it is the one waiting. */
		uint64 Ticket = 0;
		// Runs at most once, and only after the checks in Decide; it gets the pinned panel, so it
		// need not capture one.
		TFunction<void(SOrvaneAIPanel&)> Launch;
		// Tells the second of the two answers that the first has already settled this send.
		bool bDecided = false;

		// Called twice for a normal send, once by the account check and once by the ticker; the
		// first call settles the matter and the other returns at once.
		void Decide(OrvaneAIAuth::EValidateResult Result, bool bTimedOut)
		{
			if (bDecided) { return; }
			// Set before anything else happens, so even a send that is then dropped or refused
			// cannot be taken up again by the later answer.
			bDecided = true;
			// EndGatedMessage uses the ticket up. If ticket 4 waits and the page calls CancelSend,
			// the waiting number becomes 0, 4 no longer matches and the send ends here. Ticket 0
			// skips the test, so a plan build does not depend on the bridge.
			if (Ticket != 0 && (!Bridge.IsValid() || !Bridge->EndGatedMessage(Ticket))) { return; } // cancelled, or a newer message came
			const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin();
			if (!Pinned.IsValid()) { return; }
			if (bTimedOut)
			{
				UE_LOG(LogTemp, Warning, TEXT("Send: the account check did not answer within %.0f s; the message goes ahead"), UOrvaneAIBridge::AccountCheckTimeLimitSeconds);
			}
			// The one result that stops a send at this point. The page gets its initial state
			// again and the message is not launched; each other result, a timeout included, falls
			// through to Launch.
			if (Result == OrvaneAIAuth::EValidateResult::Unauthorized)
			{
				Pinned->PushInitialState();
				return;
			}
			Launch(*Pinned);
		}
	};

	// The send gate: agreement, stored session, then a fresh backend check. Only a rejected session blocks; a
	// backend that cannot be reached, or does not answer within the time limit, never does. A page message that a
	// newer one replaced, or that the page cancelled, is dropped: a message never runs twice.
	void RunSendGate(UOrvaneAIBridge& Bridge, bool bPageMessage, TFunction<void(SOrvaneAIPanel&)> Launch)
	{
		// Tested before a ticket is drawn, so a send refused here leaves an earlier message that
		// is still waiting in the gate untouched.
		if (!OrvaneAIEula::IsAccepted() || !OrvaneAIAuth::HasSession())
		{
			PushInitialStateTo(Bridge.Panel);
			return;
		}
		// Shared by the ticker and the account check's callback, whichever lasts longer; bDecided
		// has to be one flag that both of them see.
		const TSharedRef<FGatedSend> Send = MakeShared<FGatedSend>();
		Send->Panel = Bridge.Panel;
		Send->Bridge = &Bridge;
		// Ticket 0 marks a send that the page can neither cancel nor replace with a newer message.
		Send->Ticket = bPageMessage ? Bridge.BeginGatedMessage() : 0;
		Send->Launch = MoveTemp(Launch);
		// Started before the account check, so the limit covers the whole wait. If the check
		// answers first, the ticker still fires later and finds the send decided.
		FTSTicker::GetCoreTicker().AddTicker(TEXT("OrvaneAISendGate"), UOrvaneAIBridge::AccountCheckTimeLimitSeconds, [Send](float)
		{
			// TransientFailure stands in for the missing answer: it is not Unauthorized, so Decide
			// lets the message go ahead. Returning false afterwards removes the ticker, which
			// makes it fire once.
			Send->Decide(OrvaneAIAuth::EValidateResult::TransientFailure, true);
			return false;
		});
		OrvaneAIAuth::EnsureFreshValidSession(60.0, [Send](OrvaneAIAuth::EValidateResult Result, const FOrvaneAIAuthSession&) { Send->Decide(Result, false); });
	}

	void GateAndLaunch(UOrvaneAIBridge& Bridge, FString Text, bool bIncludeBlueprint, FString ImagesJson)
	{
		// The texts are captured by value because the launch can come long after the page's call
		// has returned and its arguments are gone.
		RunSendGate(Bridge, true, [Text, bIncludeBlueprint, ImagesJson](SOrvaneAIPanel& Pinned) { Pinned.LaunchAgentFromWeb(Text, bIncludeBlueprint, ImagesJson); });
	}

	void GateAndLaunchWithRefs(UOrvaneAIBridge& Bridge, bool bPageMessage, FString Text, FString RefsJson, FString ImagesJson)
	{
		// Same path as GateAndLaunch, with references in place of the Blueprint switch;
		// bPageMessage is false for BuildPlan, which then takes no ticket.
		RunSendGate(Bridge, bPageMessage, [Text, RefsJson, ImagesJson](SOrvaneAIPanel& Pinned) { Pinned.LaunchAgentWithRefs(Text, RefsJson, ImagesJson); });
	}

	// Lies in the project's Saved folder, so each project has tabs of its own. SaveTabState and
	// LoadTabState both take the path from here and must keep doing so.
	FString GetTabStatePath() { return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("tabs.json"))); }
	/** Largest tab-state file read or written. */
	constexpr int64 MaxTabStateBytes = OrvaneAIPrivateFiles::DefaultMaxReadBytes;

	/** The key file of a provider row (0 Anthropic, 1 OpenAI, 2 MiniMax). */
	FString KeyPathOfProvider(int32 Provider)
	{
		// Any number other than 1 or 2 gives the Anthropic path, matching the fallback of
		// ProviderIndexForModel. The same numbers index GetKeyProviders(), so a new provider has
		// to be added in all three places at the same position.
		return Provider == 1 ? OrvaneAIKeyStore::GetOpenAIKeyPath() : Provider == 2 ? OrvaneAIKeyStore::GetMinimaxKeyPath() : OrvaneAIKeyStore::GetAnthropicKeyPath();
	}
	FString GetCredentialsPath() { return FPaths::Combine(FOrvaneAIModule::GetConfigDir(), TEXT("credentials")); }
	FString GetLegacyCredentialsPath() { return FPaths::Combine(FOrvaneAIModule::GetHomeDir(), TEXT(".orvaneai"), TEXT("credentials")); }
	FString GetProjectFolder() { return FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()); }

	void DeleteLegacyKeyFiles()
	{
		// The flags after the path mean: a missing file is no error, a read-only file is deleted
		// too, and nothing is logged. Most callers will find neither file, so a failure here is
		// not reported.
		IFileManager::Get().Delete(*GetCredentialsPath(), false, true, true);
		IFileManager::Get().Delete(*GetLegacyCredentialsPath(), false, true, true);
	}

	/** The key-window row of the configured model's provider: 0 Anthropic, 1 OpenAI, 2 MiniMax. */
	int32 ProviderIndexForModel(const FString& ModelId)
	{
		// A model that neither test recognises counts as Anthropic, so there is a valid row for
		// any configured text, an empty one included.
		if (IsOpenAIModel(ModelId)) { return 1; }
		if (IsMinimaxModel(ModelId)) { return 2; }
		return 0;
	}

	/**
	 * The real path of a plan file when it lies inside the real plans folder; false for anything else (other
	 * folders, "..", links leading out, files that do not exist).
	 */
	bool ResolvePlanFile(const FString& FilePath, FString& OutPath)
	{
		std::error_code Error;
		// canonical resolves links and ".." and needs the path to exist, so without a plans folder
		// no file is accepted. The error-code overload reports this through Error instead of
		// throwing.
		const std::filesystem::path Plans = std::filesystem::canonical(TCHAR_TO_UTF8(*UOrvaneAIBridge::GetPlansDir()), Error);
		if (Error) { return false; }
		const std::filesystem::path File = std::filesystem::canonical(TCHAR_TO_UTF8(*FilePath), Error);
		if (Error || !std::filesystem::is_regular_file(File, Error)) { return false; }
		// Both sides are real paths here, so comparing them as text is enough. With plans in
		// /P/plans, /P/plans/a/b.md gives "a/b.md" and passes, while /P/tabs.json gives
		// "../tabs.json" and is refused. Only the first component is compared with "..", so a file
		// named "..notes.md" is still accepted.
		const std::filesystem::path Relative = File.lexically_relative(Plans);
		if (Relative.empty() || *Relative.begin() == "..") { return false; }
		// Resolving links above proved the file lies in the plans folder; none may lie on the way from Saved/ to it.
		if (!OrvaneAIPrivateFiles::IsRegularFileNoFollow(FPaths::Combine(UOrvaneAIBridge::GetPlansDir(), UTF8_TO_TCHAR(Relative.string().c_str())))) { return false; }
		// Callers get the resolved path, not the page's text, so what they open is the file that
		// was checked.
		OutPath = UTF8_TO_TCHAR(File.string().c_str());
		return true;
	}

	TArray<ISourceCodeAccessor*> SourceCodeAccessors()
	{
		// Editor integrations register themselves under this feature name, so the list depends on
		// the plugins loaded at the moment of the call and is fetched afresh each time.
		return IModularFeatures::Get().GetModularFeatureImplementations<ISourceCodeAccessor>(TEXT("SourceCodeAccessor"));
	}

	void OpenWithSystem(const FString& Path)
	{
		const FString Url = TEXT("file://") + Path;
		FPlatformProcess::LaunchURL(*Url, nullptr, nullptr);
	}

	TSharedRef<FJsonObject> SessionRow(const FOrvaneAISessionInfo& Info)
	{
		const TSharedRef<FJsonObject> Row = MakeShared<FJsonObject>();
		Row->SetStringField(TEXT("id"), Info.SessionId);
		Row->SetStringField(TEXT("title"), Info.Title);
		Row->SetStringField(TEXT("blueprint"), Info.Blueprint);
		Row->SetStringField(TEXT("model"), Info.Model);
		Row->SetStringField(TEXT("created"), Info.Created.ToIso8601());
		Row->SetStringField(TEXT("modified"), Info.Modified.ToIso8601());
		// Rounds to six decimals so that sums of small amounts do not show floating-point tails:
		// 0.12345678 becomes 123456.78, then 123457, then 0.123457.
		Row->SetNumberField(TEXT("cost_usd"), FMath::RoundToDouble(Info.CostUsd * 1e6) / 1e6);
		Row->SetNumberField(TEXT("turn_count"), Info.TurnCount);
		Row->SetNumberField(TEXT("input_tokens"), Info.TotalInputTokens);
		Row->SetNumberField(TEXT("output_tokens"), Info.TotalOutputTokens);
		return Row;
	}

	/** The clipboard-image program: reads the pasteboard, scales to 1568 pixels at most, writes the PNG to the
	 *  path given as its first argument and prints its Base64 text. */
	const TCHAR* ClipboardImageScript = TEXT(R"SWIFT(import AppKit
import Foundation

let arguments = CommandLine.arguments
guard arguments.count > 1 else { exit(0) }
let outputPath = arguments[1]
let board = NSPasteboard.general
guard let data = board.data(forType: .png) ?? board.data(forType: .tiff) else { exit(0) }
guard var bitmap = NSBitmapImageRep(data: data) else { exit(0) }
let limit = 1568
let width = bitmap.pixelsWide
let height = bitmap.pixelsHigh
if width > limit || height > limit {
    let factor = Double(limit) / Double(max(width, height))
    let newWidth = Int(Double(width) * factor)
    let newHeight = Int(Double(height) * factor)
    guard let scaled = NSBitmapImageRep(bitmapDataPlanes: nil, pixelsWide: newWidth, pixelsHigh: newHeight, bitsPerSample: 8,
        samplesPerPixel: 4, hasAlpha: true, isPlanar: false, colorSpaceName: .deviceRGB, bytesPerRow: 0, bitsPerPixel: 0) else { exit(0) }
    NSGraphicsContext.saveGraphicsState()
    NSGraphicsContext.current = NSGraphicsContext(bitmapImageRep: scaled)
    bitmap.draw(in: NSRect(x: 0, y: 0, width: newWidth, height: newHeight))
    NSGraphicsContext.restoreGraphicsState()
    bitmap = scaled
}
guard let png = bitmap.representation(using: .png, properties: [:]) else { exit(0) }
try png.write(to: URL(fileURLWithPath: outputPath))
print(png.base64EncodedString())
)SWIFT");

	/** One program argument: quoted, so blanks stay inside it; no shell ever reads it. */
	FString QuoteArgument(const FString& Value) { return TEXT("\"") + Value + TEXT("\""); }

	/** Runs on a pool worker: the pasted image's files and the page's callback, posted to the game thread. */
	void ReadClipboardImage(TWeakPtr<SOrvaneAIPanel> Panel, FString Folder, FString PngPath, int32 Number)
	{
		IFileManager::Get().MakeDirectory(*Folder, true);
		// One script per paste, so two quick pastes never run each other's program.
		const FString ScriptPath = FPaths::Combine(Folder, FString::Printf(TEXT("clipboard_image_%d.swift"), Number));
		// Stays -1 when the program is not started at all, so a refused path, a failed file write
		// and a failed start share the failure branch below.
		int32 ExitCode = -1;
		FString StdOut;
		FString StdErr;
		// The arguments are wrapped in double quotes without escaping, so a quote inside a path
		// would end its argument early. With such a project path nothing is run and the page hears
		// that there is no image.
		const bool bQuotable = !ScriptPath.Contains(TEXT("\"")) && !PngPath.Contains(TEXT("\""));
		// The program writes the PNG itself: whatever lay under its name (a link too) goes first, so it makes a new file.
		if (bQuotable && OrvaneAIPrivateFiles::RemoveFile(PngPath) && OrvaneAIPrivateFiles::ReplaceTextFile(ScriptPath, ClipboardImageScript))
		{
			const FString Params = QuoteArgument(ScriptPath) + TEXT(" ") + QuoteArgument(PngPath);
			// Blocks until the program ends, which is why this runs on a pool worker and not on
			// the game thread. A picture of 3136 by 1000 pixels is scaled by 1568 / 3136 = 0.5 and
			// comes back as 1568 by 500.
			if (!FPlatformProcess::ExecProcess(TEXT("/usr/bin/swift"), *Params, &ExitCode, &StdOut, &StdErr)) { ExitCode = -1; }
		}
		// Removed whether or not the program ran, since the number in its name makes a new script
		// for the next paste.
		OrvaneAIPrivateFiles::RemoveFile(ScriptPath);
		UE_LOG(LogTemp, Log, TEXT("[OrvaneAI] GetClipboardImage: exit=%d, stdout=%d chars"), ExitCode, StdOut.Len());

		// The program also exits with 0 when the pasteboard holds no picture, but then prints
		// nothing. Empty output therefore has to count as "no image" along with a bad exit code.
		if (ExitCode != 0 || StdOut.TrimStartAndEnd().IsEmpty())
		{
			// The panel may only be used on the game thread, so the answer is posted there and the
			// weak pointer is pinned when the task runs, not here on the worker.
			AsyncTask(ENamedThreads::GameThread, [Panel]() { RunInPanel(Panel, TEXT("window.onClipboardImageEmpty && window.onClipboardImageEmpty()")); });
			return;
		}
		// ReadImageBase64 looks for exactly this name: "clipboard_0.png" from the page becomes
		// "clipboard_0.png.b64". It is written before the callback is posted, so the page can ask
		// for the text as soon as it hears of the image.
		OrvaneAIPrivateFiles::ReplaceTextFile(PngPath + TEXT(".b64"), StdOut.TrimStartAndEnd());
		const TSharedRef<FJsonObject> Image = MakeShared<FJsonObject>();
		Image->SetStringField(TEXT("filename"), FPaths::GetCleanFilename(PngPath));
		Image->SetStringField(TEXT("path"), TEXT("file://") + FPaths::ConvertRelativePathToFull(PngPath));
		const FString Script = FString::Printf(TEXT("window.onClipboardImage && window.onClipboardImage(%s)"), *UOrvaneAIBridge::ToCompactJson(Image));
		UE_LOG(LogTemp, Verbose, TEXT("[OrvaneAI] Dispatching JS callback: %s"), *Script.Left(200));
		AsyncTask(ENamedThreads::GameThread, [Panel, Script]()
		{
			if (const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin())
			{
				UE_LOG(LogTemp, Log, TEXT("[OrvaneAI] Executing JS callback on game thread"));
				Pinned->ExecuteJavascriptSafe(Script);
				return;
			}
			UE_LOG(LogTemp, Warning, TEXT("[OrvaneAI] Panel expired, can't deliver clipboard image"));
		});
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Shared helpers

FString UOrvaneAIBridge::ToCompactJson(const TArray<TSharedPtr<FJsonValue>>& Values)
{
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Values, Writer);
	// Serialize has closed the writer by now, so Text is complete and can be moved on. The escapes
	// are added to the finished JSON text, after the writer's own.
	return ToPageJson(MoveTemp(Text));
}

FString UOrvaneAIBridge::ToCompactJson(const TSharedRef<FJsonObject>& Object)
{
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Object, Writer);
	// Same steps as for an array; both forms end in ToPageJson, so their result can be placed in a
	// script statement as it stands.
	return ToPageJson(MoveTemp(Text));
}

FString UOrvaneAIBridge::ToPageJson(FString JsonText)
{
	JsonText.ReplaceInline(TEXT("<"), TEXT("\\u003c"));
	JsonText.ReplaceInline(TEXT(">"), TEXT("\\u003e"));
	JsonText.ReplaceInline(TEXT("&"), TEXT("\\u0026"));
	JsonText.ReplaceInline(TEXT("'"), TEXT("\\u0027"));
	// JSON allows these two separators unescaped in a string, but older JavaScript treats them as
	// line ends, which would break a statement in the middle of its literal.
	JsonText.ReplaceInline(TEXT("\u2028"), TEXT("\\u2028"));
	JsonText.ReplaceInline(TEXT("\u2029"), TEXT("\\u2029"));
	return JsonText;
}

FString UOrvaneAIBridge::ToJsString(const FString& Text)
{
	// A single string goes through the array writer to get its quotes and escapes. The text say
	// "hi" becomes ["say \"hi\""], and without the first and last character the quoted literal is
	// left. This relies on the condensed policy, which puts no blanks or line breaks around the
	// brackets.
	const FString Literal = ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Text) });
	return Literal.Mid(1, Literal.Len() - 2); // the writer's array brackets
}

bool UOrvaneAIBridge::IsWebUrl(const FString& Url)
{
	// The address also lands in a script string and on a command line: characters that could leave either are refused.
	for (const TCHAR C : Url)
	{
		// The first test covers the blank as well as the control characters, so an address with a
		// space in it is refused, not encoded. The scheme is judged after the loop.
		if (C <= 0x20 || C == 0x7F || C == TEXT('"') || C == TEXT('\\') || C == TEXT('<') || C == TEXT('>')) { return false; }
	}
	return OrvaneAIEndpointUrl::IsAllowed(Url, OrvaneAIEndpointUrl::EReach::Web);
}

FString UOrvaneAIBridge::GetClipboardDir()
{
	// GetClipboardImage writes here and ReadImageBase64 reads here; the page only passes a bare
	// file name between the two, so both must use this folder.
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("clipboard")));
}

FString UOrvaneAIBridge::GetPlansDir()
{
	// This is the boundary ResolvePlanFile measures against. The path is made absolute because
	// std::filesystem would otherwise resolve it from the process's working directory.
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("plans")));
}

// ---------------------------------------------------------------------------------------------------------------
// Send, queue, steering, abort and answer

void UOrvaneAIBridge::SendMessage(const FString& Text, bool bIncludeBlueprint) { GateAndLaunch(*this, Text, bIncludeBlueprint, FString()); }
void UOrvaneAIBridge::SendMessageWithImages(const FString& Text, bool bIncludeBlueprint, const FString& ImagesJson) { GateAndLaunch(*this, Text, bIncludeBlueprint, ImagesJson); }
// Passes true, so the message gets a ticket and can be cancelled or replaced while the account
// check runs.
void UOrvaneAIBridge::SendMessageWithRefs(const FString& Text, const FString& RefsJson, const FString& ImagesJson) { GateAndLaunchWithRefs(*this, true, Text, RefsJson, ImagesJson); }
// This call and the steering and queue calls after it go straight to the module and draw no
// ticket, so CancelSend has no effect on them.
void UOrvaneAIBridge::EnqueueMessage(const FString& Text, const FString& RefsJson, const FString& ImagesJson) { Module().EnqueueUserMessage(Text, RefsJson, ImagesJson); }
void UOrvaneAIBridge::SteerNow(const FString& Text, const FString& RefsJson, const FString& ImagesJson) { Module().SteerNow(Text, RefsJson, ImagesJson); }
void UOrvaneAIBridge::SteerQueued(const FString& Id) { Module().SteerQueued(Id); }
void UOrvaneAIBridge::RemoveQueued(const FString& Id) { Module().RemoveQueued(Id); }
void UOrvaneAIBridge::MoveQueued(const FString& Id, int32 NewIndex) { Module().MoveQueued(Id, NewIndex); }
void UOrvaneAIBridge::EditQueued(const FString& Id, const FString& NewText) { Module().EditQueued(Id, NewText); }
FString UOrvaneAIBridge::GetQueueJson() { return Module().GetQueueJson(); }

void UOrvaneAIBridge::Abort()
{
	// Reaches the agent through the panel. A message still waiting in the gate has not been
	// launched yet and is withdrawn with CancelSend instead.
	if (const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin()) { Pinned->AbortAgent(); }
}

bool UOrvaneAIBridge::CancelSend()
{
	// The answer tells the page whether there was something to withdraw; false means that nothing
	// waited, for instance because the message had already been launched.
	const bool bWaiting = WaitingMessage != 0;
	WaitingMessage = 0;
	return bWaiting;
}

bool UOrvaneAIBridge::EndGatedMessage(uint64 Ticket)
{
	// Zero means "none waiting" in WaitingMessage, so a ticket of 0 has to be refused first or it
	// would match an empty gate. Clearing the number on success makes a ticket good for one use: a
	// second call with it returns false.
	if (Ticket == 0 || Ticket != WaitingMessage) { return false; }
	WaitingMessage = 0;
	return true;
}

void UOrvaneAIBridge::AnswerQuestion(const FString& QuestionId, const FString& AnswersJson) { Module().SubmitAgentAnswer(QuestionId, AnswersJson); }

// ---------------------------------------------------------------------------------------------------------------
// Sessions, tab state, plans and project context

FString UOrvaneAIBridge::ListSessions()
{
	TArray<TSharedPtr<FJsonValue>> Rows;
	for (const FOrvaneAISessionInfo& Info : FOrvaneAISessionStorage::ListSessions(50)) { Rows.Add(MakeShared<FJsonValueObject>(SessionRow(Info))); }
	return ToCompactJson(Rows);
}

FString UOrvaneAIBridge::LoadSession(const FString& SessionId)
{
	// The stored lines are JSON objects already: the array is made of their text, one line at a time, so that a long
	// conversation is held once, as the answer, and never parsed whole. A return value reaches the page as a value,
	// never as part of a statement, so the text needs none of the escapes that statements get.
	const int64 FileBytes = FOrvaneAISessionStorage::IsValidSessionId(SessionId) ? IFileManager::Get().FileSize(*FOrvaneAISessionStorage::GetSessionFilePath(SessionId)) : 0;
	FString Entries;
	// Saves regrowing the text for a long conversation. The 2 is for the brackets, so 1000 bytes
	// reserve 1002 characters; a missing file reports -1 and is raised to 2. The upper bound keeps
	// the cast within int32.
	Entries.Reserve((int32)FMath::Clamp<int64>(FileBytes + 2, 2, MAX_int32 / 2));
	Entries += TEXT("[");
	FOrvaneAISessionStorage::ForEachEntryLine(SessionId, [&Entries](const FString& Line)
	{
		// A length of 1 means that only the opening bracket is there, so the first line gets no
		// comma: {"a":1} and {"b":2} become [{"a":1},{"b":2}].
		if (Entries.Len() > 1) { Entries += TEXT(","); }
		Entries += Line;
	});
	Entries += TEXT("]");
	// Loading also makes this the current session, even when no lines were found and the answer is
	// "[]". LoadSessionSlice leaves the current session as it is.
	Module().SetCurrentSessionId(SessionId);
	return Entries;
}

FString UOrvaneAIBridge::LoadSessionSlice(const FString& SessionId, int64 Before, int32 MaxEntries)
{
	constexpr int32 MostEntries = 1000;
	FString Entries;
	int64 From = 0;
	// The page's count is limited to 1 through 1000: 0 or a negative number asks for one entry,
	// 5000 for a thousand. From is filled by this call and goes back to the page along with the
	// entries.
	FOrvaneAISessionStorage::ForEachEntryLineBefore(SessionId, Before, FMath::Clamp(MaxEntries, 1, MostEntries), [&Entries](const FString& Line)
	{
		// Unlike in LoadSession the text has no opening bracket yet, so being empty is the sign
		// for the first line.
		Entries += Entries.IsEmpty() ? TEXT("") : TEXT(",");
		Entries += Line;
	}, From);
	// The entries are an argument and not part of the format, so percent signs in a conversation
	// stay as they are. The cast makes the type match %lld.
	return FString::Printf(TEXT("{\"from\":%lld,\"entries\":[%s]}"), (long long)From, *Entries);
}

bool UOrvaneAIBridge::DeleteSession(const FString& SessionId) { return FOrvaneAISessionStorage::DeleteSession(SessionId); }
// Clears the current id and deletes nothing; the stored conversation can still be loaded by its
// id.
void UOrvaneAIBridge::NewSession() { Module().SetCurrentSessionId(FString()); }
void UOrvaneAIBridge::SetSessionId(const FString& SessionId) { Module().SetCurrentSessionId(SessionId); }

void UOrvaneAIBridge::SaveTabState(const FString& Json)
{
	const FString Path = GetTabStatePath();
	// The size limit is checked on the UTF-8 bytes that go to disk, not on characters, because
	// LoadTabState applies the same limit to the file when it reads it back.
	const std::string Bytes = OrvaneAIPrivateFiles::ToUtf8(Json);
	TSharedPtr<FJsonObject> Old;
	// The order matters, since each step runs only if the one before succeeded. Text that is too
	// large, or an unreadable old file that could not be set aside, stops the chain before the
	// replacement, and the existing file stays.
	const bool bSaved = (int64)Bytes.size() <= MaxTabStateBytes && OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(Path))
		&& OrvaneAIStoredFiles::SetAsideIfUnreadable(Path, OrvaneAIStoredFiles::ReadJsonObject(Path, MaxTabStateBytes, Old))
		&& OrvaneAIPrivateFiles::ReplaceFile(OrvaneAIPrivateFiles::ToUtf8(Path), Bytes.data(), Bytes.size(), OrvaneAIPrivateFiles::UserDefaultMode);
	if (!bSaved) { UE_LOG(LogTemp, Warning, TEXT("Could not save the tab state to %s"), *Path); }
}

FString UOrvaneAIBridge::LoadTabState()
{
	const FString Path = GetTabStatePath();
	TSharedPtr<FJsonObject> Object;
	const OrvaneAIStoredFiles::FStoredFile Found = OrvaneAIStoredFiles::ReadJsonObject(Path, MaxTabStateBytes, Object);
	if (Found.IsUnreadable())
	{
		// The page starts from no tabs; the next save would replace the file, so it goes aside now.
		OrvaneAIStoredFiles::SetAside(Path, Found.Problem);
		return FString();
	}
	FString Text;
	// When the file is neither unreadable nor readable the text stays empty, the same answer as
	// after setting a file aside. Otherwise the page gets the stored text itself, not a rewritten
	// form of the parsed object.
	if (Found.IsReadable()) { FFileHelper::BufferToString(Text, Found.Bytes.GetData(), Found.Bytes.Num()); }
	return Text;
}

void UOrvaneAIBridge::BuildPlan(const FString& FilePath)
{
	FString PlanPath;
	FString PlanText;
	// The file is read before the gate, so the agent gets the plan as it was when the page asked,
	// even if the file changes while the account check runs.
	if (!ResolvePlanFile(FilePath, PlanPath) || !OrvaneAIPrivateFiles::LoadRegularFileToString(PlanText, PlanPath))
	{
		UE_LOG(LogTemp, Warning, TEXT("BuildPlan: could not read plan file %s"), *FilePath);
		return;
	}
	const FString Prompt = TEXT("Implement this approved plan. The plan file is at ") + PlanPath + TEXT(".\n\n") + PlanText;
	// Passing false leaves the plan without a ticket: a message sent meanwhile does not replace
	// it, and CancelSend does not withdraw it. The two "[]" texts stand for no references and no
	// images.
	GateAndLaunchWithRefs(*this, false, Prompt, TEXT("[]"), TEXT("[]"));
}

void UOrvaneAIBridge::OpenPlanInEditor(const FString& FilePath, const FString& EditorName)
{
	FString PlanPath;
	if (!ResolvePlanFile(FilePath, PlanPath))
	{
		UE_LOG(LogTemp, Warning, TEXT("OpenPlanInEditor: %s is not a plan file"), *FilePath);
		return;
	}
	// Every failure of a chosen editor ends in the system's application, so the plan always opens somewhere.
	if (!EditorName.IsEmpty() && !EditorName.Equals(TEXT("system"), ESearchCase::IgnoreCase))
	{
		for (ISourceCodeAccessor* Accessor : SourceCodeAccessors())
		{
			// Compares with the same internal name that GetSourceCodeEditors sends as "name", not
			// with the label shown to the user.
			if (Accessor->GetFName().ToString().Equals(EditorName, ESearchCase::IgnoreCase) && Accessor->CanAccessSourceCode())
			{
				if (Accessor->OpenSourceFiles({ PlanPath })) { return; }
				// The chosen editor was found but did not open the file. Leaving the loop goes on
				// to the system's application instead of trying the other editors.
				break;
			}
		}
	}
	else if (EditorName.IsEmpty() && FModuleManager::Get().IsModuleLoaded(TEXT("SourceCodeAccess")))
	{
		// With no choice stored, the editor's own current source code accessor is tried first. The
		// module is known to be loaded from the condition above, which GetModuleChecked requires.
		// The choice "system" enters neither branch.
		ISourceCodeAccessor& Accessor = FModuleManager::GetModuleChecked<ISourceCodeAccessModule>(TEXT("SourceCodeAccess")).GetAccessor();
		if (Accessor.CanAccessSourceCode() && Accessor.OpenSourceFiles({ PlanPath })) { return; }
	}
	OpenWithSystem(PlanPath);
}

FString UOrvaneAIBridge::GetSourceCodeEditors()
{
	TArray<TSharedPtr<FJsonValue>> Rows;
	for (ISourceCodeAccessor* Accessor : SourceCodeAccessors())
	{
		// Integrations can be registered for programs that are not available on this machine;
		// listing one would offer a choice that OpenPlanInEditor skips.
		if (!Accessor->CanAccessSourceCode()) { continue; }
		const TSharedRef<FJsonObject> Row = MakeShared<FJsonObject>();
		// "name" is the value the page hands back to SetPlanEditor and OpenPlanInEditor; "label"
		// is the readable text.
		Row->SetStringField(TEXT("name"), Accessor->GetFName().ToString());
		Row->SetStringField(TEXT("label"), Accessor->GetNameText().ToString());
		Rows.Add(MakeShared<FJsonValueObject>(Row));
	}
	return ToCompactJson(Rows);
}

FString UOrvaneAIBridge::GetPlanEditor() { return Module().GetConfig().PlanEditor; }
void UOrvaneAIBridge::SetPlanEditor(const FString& EditorName) { ApplySetting(Panel, TEXT("plan_editor"), &FOrvaneAIAgentConfig::PlanEditor, EditorName); }

FString UOrvaneAIBridge::GetProjectContextStatus()
{
	return FOrvaneAIProjectContext::StatusToJson(FOrvaneAIProjectContext::ScanProjectRoot(GetProjectFolder()), Module().GetConfig().bOnboardingDismissed);
}

FString UOrvaneAIBridge::GetImportSources()
{
	const FString Folder = GetProjectFolder();
	return FOrvaneAIProjectContext::SourcesToJson(FOrvaneAIProjectContext::DetectSources(Folder), FOrvaneAIProjectContext::FindExistingTarget(Folder),
		Module().GetConfig().bOnboardingDismissed);
}

FString UOrvaneAIBridge::ImportSources(const FString& SelectedIdsJson)
{
	TArray<FString> Ids;
	TArray<TSharedPtr<FJsonValue>> Values;
	// Text that is not a JSON array leaves the list of ids empty, and the import is still called
	// with it, so the page gets a regular result object in this case too.
	if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(SelectedIdsJson), Values))
	{
		for (const TSharedPtr<FJsonValue>& Value : Values)
		{
			FString Id;
			// The type is tested first because TryGetString also converts numbers and booleans.
			// From ["a", 5, "", "b"] the ids "a" and "b" remain.
			if (Value.IsValid() && Value->Type == EJson::String && Value->TryGetString(Id) && !Id.IsEmpty()) { Ids.Add(Id); }
		}
	}
	const FOrvaneAIProjectContext::FInitResult Result = FOrvaneAIProjectContext::ImportSelected(GetProjectFolder(), Ids);
	// Status 3 opens nothing, even when the target exists; InitProjectContext follows the same
	// rule. The file test covers results that left no file behind.
	if (Result.Status != 3 && FPaths::FileExists(Result.TargetPath)) { OpenWithSystem(FPaths::ConvertRelativePathToFull(Result.TargetPath)); }
	return FOrvaneAIProjectContext::InitResultToJson(Result);
}

FString UOrvaneAIBridge::InitProjectContext()
{
	const FString Folder = GetProjectFolder();
	const FOrvaneAIProjectContext::FInitResult Result = FOrvaneAIProjectContext::InitProjectContext(Folder);
	const FString AgentsFile = FPaths::ConvertRelativePathToFull(FPaths::Combine(Folder, TEXT("AGENTS.md")));
	if (Result.Status != 3 && FPaths::FileExists(AgentsFile)) { OpenWithSystem(AgentsFile); }
	return FOrvaneAIProjectContext::InitResultToJson(Result);
}

// Only ever sets the flag to true; GetProjectContextStatus and GetImportSources pass it on to the
// page with their answers.
void UOrvaneAIBridge::DismissOnboarding() { ApplySetting(Panel, TEXT("onboarding_dismissed"), &FOrvaneAIAgentConfig::bOnboardingDismissed, true); }

// ---------------------------------------------------------------------------------------------------------------
// Models, reasoning settings, notices and API keys

FString UOrvaneAIBridge::GetModel() { return Module().GetConfig().Model; }

FString UOrvaneAIBridge::SetModel(const FString& ModelAlias)
{
	const FString ModelId = FOrvaneAIAgent::ResolveModelAlias(ModelAlias);
	// Three outcomes: an alias that does not resolve returns empty text and changes nothing, a
	// saved change returns the new id, and a failed save goes on to return the model still in
	// force.
	if (ModelId.IsEmpty() || ApplySetting(Panel, TEXT("model"), &FOrvaneAIAgentConfig::Model, ModelId)) { return ModelId; }
	return Module().GetConfig().Model;
}

FString UOrvaneAIBridge::GetAvailableModels()
{
	TArray<TSharedPtr<FJsonValue>> Rows;
	for (const FOrvaneAIAgent::FModelAliasInfo& Info : FOrvaneAIAgent::GetAvailableModels())
	{
		const TSharedRef<FJsonObject> Row = MakeShared<FJsonObject>();
		Row->SetStringField(TEXT("alias"), Info.Alias);
		Row->SetStringField(TEXT("model_id"), Info.ModelId);
		Row->SetStringField(TEXT("display_name"), Info.DisplayName);
		Row->SetNumberField(TEXT("context_window"), Info.ContextWindow);
		Row->SetStringField(TEXT("tier"), Info.Tier);
		Row->SetStringField(TEXT("recommended_effort"), Info.RecommendedEffort);
		Rows.Add(MakeShared<FJsonValueObject>(Row));
	}
	return ToCompactJson(Rows);
}

FString UOrvaneAIBridge::GetThinkingMode() { return FOrvaneAIAgent::ThinkingModeToString(Module().GetConfig().ThinkingMode); }

FString UOrvaneAIBridge::SetThinkingMode(const FString& Mode)
{
	FString ModeText = Mode;
	int32 Budget = 0;
	int32 Comma = INDEX_NONE;
	// The page may append a token budget to the mode after a comma. With ", 8000" after the word,
	// Left keeps the word, Mid skips the comma, TrimStart drops the blank and Atoi gives 8000.
	// Text that is no number gives 0, which counts as no budget.
	if (Mode.FindChar(TEXT(','), Comma))
	{
		ModeText = Mode.Left(Comma);
		Budget = FCString::Atoi(*Mode.Mid(Comma + 1).TrimStart());
	}
	FOrvaneAIAgentConfig Config(Module().GetConfig());
	Config.ThinkingMode = FOrvaneAIAgent::StringToThinkingMode(ModeText);
	// Zero or a negative number keeps the budget already configured, so switching the mode alone
	// does not lose it.
	if (Budget > 0) { Config.ThinkingBudgetTokens = Budget; }
	// Each ApplyConfig call names one key, so a new budget needs a call of its own ahead of the
	// mode's. Without a budget the first call is skipped, and if it fails the second is not made.
	const bool bSaved = (Budget <= 0 || ApplyConfig(Panel, TEXT("thinking_budget_tokens"), Config)) && ApplyConfig(Panel, TEXT("thinking_mode"), Config);
	return FOrvaneAIAgent::ThinkingModeToString(bSaved ? Config.ThinkingMode : Module().GetConfig().ThinkingMode);
}

int32 UOrvaneAIBridge::GetThinkingBudgetTokens() { return Module().GetConfig().ThinkingBudgetTokens; }
FString UOrvaneAIBridge::GetEffortLevel() { return FOrvaneAIAgent::EffortLevelToString(Module().GetConfig().EffortLevel); }

FString UOrvaneAIBridge::SetEffortLevel(const FString& Level)
{
	const TOptional<EEffortLevel> Parsed = FOrvaneAIAgent::StringToEffortLevel(Level.TrimStartAndEnd().ToLower());
	// An unknown level answers with empty text and changes nothing, which the page can tell apart
	// from a failed save, where the old level comes back.
	if (!Parsed.IsSet()) { return FString(); }
	ApplySetting(Panel, TEXT("effort_level"), &FOrvaneAIAgentConfig::EffortLevel, *Parsed);
	// Read back from the module instead of echoing the argument, so the answer is the level in
	// force whether or not the save worked.
	return FOrvaneAIAgent::EffortLevelToString(Module().GetConfig().EffortLevel);
}

FString UOrvaneAIBridge::GetFastMode() { return Module().GetConfig().bFastMode ? TEXT("on") : TEXT("off"); }

FString UOrvaneAIBridge::SetFastMode(const FString& State)
{
	const FString Word = State.TrimStartAndEnd().ToLower();
	bool bOn = false;
	// Case and outer blanks are already gone, so " ON " counts as "on". Words outside the two
	// lists return empty text and leave the setting alone.
	if (Word == TEXT("on") || Word == TEXT("true") || Word == TEXT("1")) { bOn = true; }
	else if (Word != TEXT("off") && Word != TEXT("false") && Word != TEXT("0")) { return FString(); }
	ApplySetting(Panel, TEXT("fast_mode"), &FOrvaneAIAgentConfig::bFastMode, bOn);
	return GetFastMode();
}

bool UOrvaneAIBridge::HasApiKey()
{
	// Asks about the provider of the configured model, so switching the model can change the
	// answer without any key being added or removed.
	return SOrvaneAISettingsDialog::GetKeyProviders()[ProviderIndexForModel(Module().GetConfig().Model)].HasKey();
}

FString UOrvaneAIBridge::GetStoredKeyStatus()
{
	const OrvaneAIKeyStore::FUnreadableKeyFile* Unreadable = OrvaneAIKeyStore::FindUnreadableKeyFile(KeyPathOfProvider(ProviderIndexForModel(Module().GetConfig().Model)));
	const TSharedRef<FJsonObject> Status = MakeShared<FJsonObject>();
	// Without an unreadable key file the object stays empty and the page gets "{}"; the fields are
	// present either all together or not at all.
	if (Unreadable)
	{
		Status->SetStringField(TEXT("path"), Unreadable->Path);
		Status->SetStringField(TEXT("problem"), Unreadable->Problem);
		Status->SetStringField(TEXT("set_aside_as"), Unreadable->SetAsidePath);
	}
	return ToCompactJson(Status);
}

bool UOrvaneAIBridge::SetApiKey(const FString& Key)
{
	const FString Trimmed = Key.TrimStartAndEnd();
	if (Trimmed.IsEmpty()) { return false; }
	const int32 Provider = ProviderIndexForModel(Module().GetConfig().Model);
	const bool bSaved = SOrvaneAISettingsDialog::GetKeyProviders()[Provider].SaveKey(Trimmed);
	// The older credential files go only after the new key is stored. Deleting them first would
	// leave the user without any key if the save failed. They concern the Anthropic row alone.
	if (bSaved && Provider == 0) { DeleteLegacyKeyFiles(); }
	return bSaved;
}

void UOrvaneAIBridge::ClearApiKey()
{
	const int32 Provider = ProviderIndexForModel(Module().GetConfig().Model);
	// Clearing has to remove the older credential files as well, or an Anthropic key would remain
	// on disk after the user asked for it to go.
	if (Provider == 0) { DeleteLegacyKeyFiles(); }
	SOrvaneAISettingsDialog::GetKeyProviders()[Provider].ClearKey();
}

void UOrvaneAIBridge::OpenSettings()
{
	// Windows may only be opened on the game thread. A call from there opens the dialog before
	// returning, while a call from another thread posts it and returns without waiting.
	if (IsInGameThread())
	{
		SOrvaneAISettingsDialog::OpenAsWindow();
		return;
	}
	AsyncTask(ENamedThreads::GameThread, []() { SOrvaneAISettingsDialog::OpenAsWindow(); });
}

bool UOrvaneAIBridge::IsCodexNoticeSeen() { return Module().GetConfig().bCodexNoticeSeen; }
void UOrvaneAIBridge::MarkCodexNoticeSeen() { ApplySetting(Panel, TEXT("codex_notice_seen"), &FOrvaneAIAgentConfig::bCodexNoticeSeen, true); }
FString UOrvaneAIBridge::GetCodexEnvWarning() { return FString(); }

// ---------------------------------------------------------------------------------------------------------------
// Account, agreement, telemetry consent and updates

void UOrvaneAIBridge::BeginOrvaneLogin()
{
	// The weak panel pointer is copied into the callback in place of "this", because the answer
	// may arrive after the bridge has been destroyed. The other asynchronous calls below do the
	// same.
	OrvaneAIAuth::BeginDeviceLogin([Panel = Panel](const OrvaneAIAuth::FStartResult& Result)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		// The page gets either the login fields or "error", so the presence of "error" is enough
		// to tell the two cases apart.
		if (Result.bOk)
		{
			Object->SetStringField(TEXT("code"), Result.Code);
			Object->SetStringField(TEXT("confirm_number"), Result.ConfirmNumber);
			Object->SetStringField(TEXT("verification_url"), Result.VerificationUrl);
			Object->SetNumberField(TEXT("expires_in_seconds"), Result.ExpiresInSeconds);
			Object->SetNumberField(TEXT("poll_interval_seconds"), Result.PollIntervalSeconds);
		}
		else
		{
			Object->SetStringField(TEXT("error"), Result.Error);
		}
		RunInPanel(Panel, FString::Printf(TEXT("window.onOrvaneLoginResult && window.onOrvaneLoginResult(%s)"), *JsonObjectToCompactString(Object)));
	});
}

void UOrvaneAIBridge::PollOrvaneLogin(const FString& Code)
{
	// Answered at once with the same callback and the same status word as a failed poll, so the
	// page needs no separate handling for a missing code.
	if (Code.IsEmpty())
	{
		RunInPanel(Panel, TEXT("window.onOrvaneLoginPollResult && window.onOrvaneLoginPollResult({status:'error',error:'missing code'})"));
		return;
	}
	OrvaneAIAuth::PollOnce(Code, [Panel = Panel](const OrvaneAIAuth::FPollResult& Result)
	{
		// The position in this list is the numeric status, so its order must follow the numbers
		// tested below: 1 is "claimed" and 4 is "error". A number outside 0 to 4 sends an object
		// without a status.
		static const TCHAR* const StatusNames[] = { TEXT("pending"), TEXT("claimed"), TEXT("not_found"), TEXT("expired"), TEXT("error") };
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		if (Result.Status >= 0 && Result.Status <= 4) { Object->SetStringField(TEXT("status"), StatusNames[Result.Status]); }
		if (Result.Status == 1)
		{
			// Stored before ValidateSession is called, because that call is handed no session of
			// its own.
			OrvaneAIAuth::SaveSession(Result.Session);
			Object->SetStringField(TEXT("email"), Result.Session.Email);
			Object->SetStringField(TEXT("display_name"), Result.Session.DisplayName);
			// The check's result is ignored on purpose of the refresh: whatever it says, the page
			// receives its initial state again. The poll result below is sent without waiting for
			// this callback.
			OrvaneAIAuth::ValidateSession([Panel](OrvaneAIAuth::EValidateResult, const FOrvaneAIAuthSession&) { PushInitialStateTo(Panel); });
		}
		else if (Result.Status == 4)
		{
			Object->SetStringField(TEXT("error"), Result.Error);
		}
		RunInPanel(Panel, FString::Printf(TEXT("window.onOrvaneLoginPollResult && window.onOrvaneLoginPollResult(%s)"), *JsonObjectToCompactString(Object)));
	});
}

void UOrvaneAIBridge::OrvaneLogout() { OrvaneAIAuth::Logout(); }

bool UOrvaneAIBridge::HasOrvaneSession()
{
	FOrvaneAIAuthSession Session;
	// Looks at the stored session only and asks no server. A session that loads but has an empty
	// token counts as none.
	return OrvaneAIAuth::LoadSession(Session) && !Session.Token.IsEmpty();
}

FString UOrvaneAIBridge::GetSessionEmail()
{
	FOrvaneAIAuthSession Session;
	return OrvaneAIAuth::LoadSession(Session) ? Session.Email : FString();
}

bool UOrvaneAIBridge::IsEulaAccepted() { return OrvaneAIEula::IsAccepted(); }
FString UOrvaneAIBridge::GetEulaVersion() { return OrvaneAIEula::CurrentVersion(); }
FString UOrvaneAIBridge::GetEulaUrl() { return OrvaneAIEula::PublicUrl(); }

FString UOrvaneAIBridge::GetSettingsFileStatus()
{
	const FString Path = FOrvaneAIModule::GetSettingsPath();
	const TSharedRef<FJsonObject> Status = MakeShared<FJsonObject>();
	Status->SetStringField(TEXT("path"), Path);
	// The file is read afresh for each call, so "problem" describes it as it is now, while the
	// next two fields report what the settings code remembers.
	Status->SetStringField(TEXT("problem"), OrvaneAISettingsFile::Read(Path).Problem);
	Status->SetStringField(TEXT("set_aside_as"), OrvaneAISettingsFile::LastSetAsidePath());
	Status->SetStringField(TEXT("error"), OrvaneAISettingsFile::LastWriteError());
	return ToCompactJson(Status);
}

bool UOrvaneAIBridge::AcceptEula()
{
	const bool bAccepted = OrvaneAIEula::Accept();
	// RunSendGate refuses every send until the agreement is accepted, so the page has to learn of
	// the change; if it could not be recorded, the state is not pushed.
	if (bAccepted) { PushInitialStateTo(Panel); }
	return bAccepted;
}

bool UOrvaneAIBridge::IsTelemetryConsentKnown() { return OrvaneAITelemetry::IsConsentKnown(); }
bool UOrvaneAIBridge::IsTelemetryConsented() { return OrvaneAITelemetry::HasConsented(); }

void UOrvaneAIBridge::AcceptTelemetryConsent()
{
	OrvaneAIAuth::AcceptTelemetryConsent([Panel = Panel](bool bRecorded)
	{
		// The new state goes out ahead of the result, so the page already has it when its result
		// function runs.
		if (bRecorded) { PushInitialStateTo(Panel); }
		RunInPanel(Panel, FString::Printf(TEXT("window.onTelemetryConsentResult && window.onTelemetryConsentResult(%s)"), bRecorded ? TEXT("true") : TEXT("false")));
	});
}

void UOrvaneAIBridge::CheckForUpdate()
{
	FOrvaneAIUpdater::CheckAsync([Panel = Panel](FOrvaneAIUpdateInfo Info)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("current"), Info.CurrentVersion);
		Object->SetStringField(TEXT("latest"), Info.LatestVersion);
		Object->SetBoolField(TEXT("hasUpdate"), Info.bHasUpdate);
		Object->SetBoolField(TEXT("hasMatchingAsset"), Info.bHasMatchingAsset);
		Object->SetStringField(TEXT("url"), Info.Url);
		Object->SetNumberField(TEXT("size"), (double)Info.Size);
		Object->SetStringField(TEXT("notes"), Info.Notes);
		Object->SetStringField(TEXT("error"), Info.Error);
		FString Text;
		const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
		FJsonSerializer::Serialize(Object, Writer);
		// The pretty writer puts line breaks between the tokens, which a script argument may
		// contain. The release notes are free text, so the escapes of ToPageJson are needed here
		// too.
		RunInPanel(Panel, FString::Printf(TEXT("window.onUpdateCheckResult && window.onUpdateCheckResult(%s)"), *ToPageJson(MoveTemp(Text))));
	});
}

void UOrvaneAIBridge::AutoCheckForUpdate()
{
	if (bAlreadyChecked) { return; }
	// Set before the check starts, so a failed check is not repeated by itself. The flag belongs
	// to the process, not to the bridge, so reopening the panel does not check again;
	// CheckForUpdate can still be called directly.
	bAlreadyChecked = true;
	CheckForUpdate();
}

void UOrvaneAIBridge::InstallUpdate(const FString& AssetURL)
{
	FOrvaneAIUpdater::InstallAsync(AssetURL, [Panel = Panel](bool bOk, FString Error)
	{
		// ToJsString brings its own quotes, so the error needs none in the format; an empty error
		// arrives as "".
		RunInPanel(Panel, FString::Printf(TEXT("window.onUpdateInstallResult && window.onUpdateInstallResult({ok:%s,error:%s})"),
			bOk ? TEXT("true") : TEXT("false"), *ToJsString(Error)));
	});
}

void UOrvaneAIBridge::RestartEditor() { FOrvaneAIUpdater::RestartEditor(); }

// ---------------------------------------------------------------------------------------------------------------
// Editor actions, clipboard and review

FString UOrvaneAIBridge::GetActiveBlueprintPath()
{
	const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin();
	return Pinned.IsValid() ? Pinned->GetFocusedBlueprint() : FString();
}

bool UOrvaneAIBridge::OpenAsset(const FString& AssetPath)
{
	if (!GEditor) { return false; }
	FString Path = AssetPath.TrimStartAndEnd();
	if (!Path.StartsWith(TEXT("/"))) { return false; }
	int32 Dot = INDEX_NONE;
	int32 Slash = INDEX_NONE;
	// Turns a package path into an object path by repeating the last name: "/Game/Props/Door"
	// becomes "/Game/Props/Door.Door". Text that already has a dot stays as it is, and so does a
	// path ending in "/", which has no name to repeat.
	if (!Path.FindChar(TEXT('.'), Dot) && Path.FindLastChar(TEXT('/'), Slash) && Slash + 1 < Path.Len())
	{
		Path += TEXT(".") + Path.Mid(Slash + 1);
	}
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	// The false includes assets that exist only in memory, so one that was just created and not
	// yet saved can be opened as well.
	const FAssetData Asset = Registry.GetAssetByObjectPath(FSoftObjectPath(Path), false);
	if (!Asset.IsValid())
	{
		UE_LOG(LogTemp, Verbose, TEXT("OpenAsset: no asset at '%s'"), *Path);
		return false;
	}
	// Loads the asset when it is not in memory yet, which can take a while and can fail; the null
	// test below covers the failure.
	UObject* Object = Asset.GetAsset();
	UAssetEditorSubsystem* AssetEditors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	return Object && AssetEditors && AssetEditors->OpenEditorForAsset(Object);
}

FString UOrvaneAIBridge::SearchAssets(const FString& Query, const FString& TypeFilter)
{
	TArray<FAssetData> Assets;
	OrvaneAIAssetTools::QueryAssets(Query, TypeFilter, 50, Assets);
	TArray<TSharedPtr<FJsonValue>> Rows;
	for (const FAssetData& Asset : Assets)
	{
		const TSharedRef<FJsonObject> Row = MakeShared<FJsonObject>();
		// A full object path with its dot, the form that OpenAsset takes without completing it.
		Row->SetStringField(TEXT("path"), Asset.GetObjectPathString());
		Row->SetStringField(TEXT("name"), Asset.AssetName.ToString());
		Row->SetStringField(TEXT("class"), Asset.AssetClassPath.GetAssetName().ToString());
		Rows.Add(MakeShared<FJsonValueObject>(Row));
	}
	return ToCompactJson(Rows);
}

bool UOrvaneAIBridge::GetServerStatus() { return Module().IsServerRunning(); }

FString UOrvaneAIBridge::GetClipboard()
{
	FString Text;
	FPlatformApplicationMisc::ClipboardPaste(Text);
	return Text;
}

void UOrvaneAIBridge::SetClipboard(const FString& Text) { FPlatformApplicationMisc::ClipboardCopy(*Text); }

FString UOrvaneAIBridge::GetClipboardImage()
{
	// Counts from 0 in each editor process, so names from an earlier run come up again. That is
	// why ReadClipboardImage removes an old file before the program writes the new one.
	const int32 Number = ClipCounter++;
	const FString Folder = GetClipboardDir();
	const FString PngPath = FPaths::Combine(Folder, FString::Printf(TEXT("clipboard_%d.png"), Number));
	Async(EAsyncExecution::ThreadPool, [WeakPanel = Panel, Folder, PngPath, Number]() { ReadClipboardImage(WeakPanel, Folder, PngPath, Number); });
	// The empty text is not the result: the picture follows through window.onClipboardImage, or
	// window.onClipboardImageEmpty when there is none.
	return FString();
}

FString UOrvaneAIBridge::ReadImageBase64(const FString& Filename)
{
	// Limits the argument to a plain name inside the clipboard folder: separators, drive colons
	// and ".." are refused, so "clipboard_0.png" passes and "../tabs.json" does not.
	if (Filename.IsEmpty() || Filename.Contains(TEXT("..")) || Filename.Contains(TEXT("/")) || Filename.Contains(TEXT("\\")) || Filename.Contains(TEXT(":")))
	{
		return FString();
	}
	FString Text;
	return OrvaneAIPrivateFiles::LoadRegularFileToString(Text, FPaths::Combine(GetClipboardDir(), Filename + TEXT(".b64"))) ? Text.TrimStartAndEnd() : FString();
}

void UOrvaneAIBridge::OpenInBrowser(const FString& Url)
{
	if (!IsWebUrl(Url))
	{
		UE_LOG(LogTemp, Warning, TEXT("OpenInBrowser: only http and https addresses are opened"));
		return;
	}
	FPlatformProcess::LaunchURL(*Url, nullptr, nullptr);
}

void UOrvaneAIBridge::RequestDiffState()
{
	// The pinned pointer has to live through the call, because the module receives a raw pointer
	// to the panel.
	if (const TSharedPtr<SOrvaneAIPanel> Pinned = Panel.Pin()) { Module().PushDiffStateToPanel(Pinned.Get()); }
}

void UOrvaneAIBridge::AcceptChanges() { Module().AcceptChanges(); }
void UOrvaneAIBridge::RejectChanges() { Module().RejectChanges(); }
void UOrvaneAIBridge::ReapplyChanges() { Module().ReapplyChanges(); }
