/*
 * Lets the user describe a problem, posts it as JSON with optional chat records, and shows the
 * outcome in the same window. Submit checks the text, locks the inputs and passes on to
 * DispatchSubmit, which reads the sign-in session on the game thread, builds the body on a pool
 * thread and returns to the game thread for SendReport. The outcome ends in HandleAnswer, which
 * allows another try after a failure or closes the window after a short delay. The flags
 * bSubmitting and bReported decide together whether a submit may start.
 */
#include "EditorUI/SOrvaneAIBugReportDialog.h"

#include "Async/Async.h"
#include "Async/TaskGraphInterfaces.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformMisc.h"
#include "EditorUI/OrvaneAIDialogWindows.h"
#include "HAL/PlatformProcess.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Account/OrvaneAIAuth.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

DEFINE_LOG_CATEGORY(LogOrvaneAIBugReport);

namespace
{
	const FLinearColor MutedColor(0.6f, 0.6f, 0.6f, 1.0f);
	const FLinearColor ErrorColor(0.95f, 0.4f, 0.4f, 1.0f);
	const FLinearColor InfoColor(0.6f, 0.85f, 0.6f, 1.0f);
	// Records dropped per round. Each round writes the remaining records out again to measure
	// them, so a larger block means fewer passes but may drop more than was needed.
	constexpr int32 TrimBlock = 32;

	FSlateFontInfo Font(const char* Face, int32 Size) { return FCoreStyle::GetDefaultFontStyle(Face, Size); }

	// Used both for the preview and for the report, so both count the same kind of records.
	// Invalid entries are skipped, and the order of the storage is kept, which the trimming in
	// BuildTelemetry relies on.
	TArray<TSharedPtr<FJsonValue>> LoadSessionRecords(const FString& SessionId)
	{
		TArray<TSharedPtr<FJsonValue>> Records;
		for (const TSharedPtr<FJsonObject>& Entry : FOrvaneAISessionStorage::LoadAllEntries(SessionId))
		{
			if (Entry.IsValid()) { Records.Add(MakeShared<FJsonValueObject>(Entry)); }
		}
		return Records;
	}

	// Gives an empty string when the plugin entry is not found, so a report can still be built.
	FString PluginVersion()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString();
	}

	FString PrettyJson(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
		return Text;
	}
}

FString SOrvaneAIBugReportDialog::JsonArrayToString(const TArray<TSharedPtr<FJsonValue>>& Values)
{
	FString Text;
	const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Text);
	FJsonSerializer::Serialize(Values, Writer);
	Writer->Close();
	return Text;
}

// Runs on a pool thread during a submit, so it must not touch any widget; it is static and works
// from the session id alone.
TArray<TSharedPtr<FJsonValue>> SOrvaneAIBugReportDialog::BuildTelemetry(const FString& ForSessionId)
{
	TArray<TSharedPtr<FJsonValue>> Records = LoadSessionRecords(ForSessionId);
	if (JsonArrayToString(Records).Len() <= MaxTelemetryLength) { return Records; }
	int32 Dropped = 0;
	// The check above has already shown that the text is too long, so the first block goes without
	// measuring again. With 100 records that fit after two rounds, 64 are dropped and the result
	// is the last 36 plus a marker with dropped_count 64. With 40 records that never fit, the
	// rounds drop 32 and then 8, and only the marker with 40 remains.
	do
	{
		const int32 Count = FMath::Min(TrimBlock, Records.Num());
		Records.RemoveAt(0, Count);
		Dropped += Count;
	} while (Records.Num() > 0 && JsonArrayToString(Records).Len() > MaxTelemetryLength);
	const TSharedRef<FJsonObject> Marker = MakeShared<FJsonObject>();
	Marker->SetBoolField(TEXT("_truncated"), true);
	Marker->SetNumberField(TEXT("dropped_count"), Dropped);
	Records.Add(MakeShared<FJsonValueObject>(Marker));
	return Records;
}

void SOrvaneAIBugReportDialog::OpenAsWindow(const FString& SessionId)
{
	OrvaneAIDialogWindows::Open(TEXT("Report a Bug"), FVector2D(560.0, 380.0), SNew(SOrvaneAIBugReportDialog).SessionId(SessionId));
}

// The session id is fixed here for the life of the dialog and decides whether the telemetry box
// can be ticked at all. The widgets that change later are kept in members through SAssignNew. The
// preview and status lines start collapsed, so they take no room until they have something to say.
void SOrvaneAIBugReportDialog::Construct(const FArguments& InArgs)
{
	SessionId = InArgs._SessionId;
	const bool bHasSession = !SessionId.IsEmpty();
	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(16.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
			[SNew(STextBlock).Text(FText::FromString(TEXT("Report a Bug"))).Font(Font("Bold", 14))]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)
			[SNew(STextBlock).Text(FText::FromString(TEXT("Description"))).Font(Font("Regular", 9))]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)
			[
				SNew(SBox).MinDesiredWidth(480.0f).MinDesiredHeight(120.0f)
				[
					SAssignNew(DescriptionBox, SMultiLineEditableTextBox)
					.HintText(FText::FromString(TEXT("What went wrong? Steps to reproduce, what you expected, what happened.")))
					.AutoWrapText(true)
					.OnTextChanged(this, &SOrvaneAIBugReportDialog::OnDescriptionChanged)
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 12.0f).HAlign(HAlign_Right)
			[
				SAssignNew(CharCounterText, STextBlock)
				.Text(FText::FromString(FString::Printf(TEXT("0 / %d"), MaxDescriptionLength)))
				.Font(Font("Regular", 8))
				.ColorAndOpacity(FSlateColor(MutedColor))
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 2.0f)
			[
				SAssignNew(TelemetryCheckBox, SCheckBox)
				.IsEnabled(bHasSession)
				.OnCheckStateChanged(this, &SOrvaneAIBugReportDialog::OnIncludeTelemetryChanged)
				[
					SNew(STextBlock)
					.AutoWrapText(true)
					.Text(FText::FromString(bHasSession ? TEXT("Include current session telemetry (will attach prompts, tool calls, and responses)")
						: TEXT("Include current session telemetry (no active session)")))
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(22.0f, 0.0f, 0.0f, 12.0f)
			[SAssignNew(TelemetryPreviewText, STextBlock).Font(Font("Regular", 8)).ColorAndOpacity(FSlateColor(MutedColor)).Visibility(EVisibility::Collapsed)]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
			[SAssignNew(StatusText, STextBlock).AutoWrapText(true).Visibility(EVisibility::Collapsed)]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 0.0f, 8.0f, 0.0f)
				[SAssignNew(CancelButton, SButton).Text(FText::FromString(TEXT("Cancel"))).OnClicked(this, &SOrvaneAIBugReportDialog::OnCancelClicked)]
				+ SHorizontalBox::Slot().AutoWidth()
				[
					SAssignNew(SubmitButton, SButton)
					.Text(FText::FromString(TEXT("Submit")))
					.ButtonStyle(&FAppStyle::Get(), TEXT("PrimaryButton"))
					.OnClicked(this, &SOrvaneAIBugReportDialog::OnSubmitClicked)
				]
			]
		]
	];
}

void SOrvaneAIBugReportDialog::OnDescriptionChanged(const FText&) { UpdateCharCounter(); }
void SOrvaneAIBugReportDialog::OnIncludeTelemetryChanged(ECheckBoxState) { UpdateTelemetryPreview(); }

void SOrvaneAIBugReportDialog::UpdateCharCounter()
{
	if (!CharCounterText.IsValid() || !DescriptionBox.IsValid()) { return; }
	// Counts the raw text, with leading and trailing whitespace, while OnSubmitClicked measures
	// the trimmed text. The counter turns to the error colour from 10001 characters on; exactly
	// 10000 is still allowed.
	const int32 Length = DescriptionBox->GetText().ToString().Len();
	CharCounterText->SetText(FText::FromString(FString::Printf(TEXT("%d / %d"), Length, MaxDescriptionLength)));
	CharCounterText->SetColorAndOpacity(FSlateColor(Length > MaxDescriptionLength ? ErrorColor : MutedColor));
}

void SOrvaneAIBugReportDialog::UpdateTelemetryPreview()
{
	if (!TelemetryPreviewText.IsValid() || !TelemetryCheckBox.IsValid()) { return; }
	if (!TelemetryCheckBox->IsChecked() || SessionId.IsEmpty())
	{
		TelemetryPreviewText->SetVisibility(EVisibility::Collapsed);
		return;
	}
	EnsureTelemetryCached();
	// The lengths are counts of characters, shown as KB by dividing by 1024: 3 entries of 1536
	// characters in all read "3 entries, ~1.5 KB". Above the limit of 1048576 the suffix names
	// 1024 KB.
	const FString Suffix = CachedTelemetryLength > MaxTelemetryLength ? FString::Printf(TEXT(" (will be truncated to ~%d KB)"), MaxTelemetryLength / 1024) : FString();
	TelemetryPreviewText->SetText(FText::FromString(FString::Printf(TEXT("%d entries, ~%.1f KB%s"), CachedEntryCount, CachedTelemetryLength / 1024.0, *Suffix)));
	TelemetryPreviewText->SetVisibility(EVisibility::Visible);
}

// Loads and measures the whole untrimmed session once per dialog, so ticking the box again costs
// nothing. The figures serve the preview only: the report loads the session anew and may hold
// records added since.
void SOrvaneAIBugReportDialog::EnsureTelemetryCached()
{
	if (bTelemetryCached) { return; }
	bTelemetryCached = true;
	if (SessionId.IsEmpty()) { return; }
	const TArray<TSharedPtr<FJsonValue>> Records = LoadSessionRecords(SessionId);
	CachedEntryCount = Records.Num();
	CachedTelemetryLength = JsonArrayToString(Records).Len();
}

FReply SOrvaneAIBugReportDialog::OnSubmitClicked()
{
	// Covers calls that do not depend on the button's state: one report at a time, and none after
	// a success.
	if (bSubmitting || bReported) { return FReply::Handled(); }
	// Trimming comes first, so a text of spaces or line breaks alone is refused as empty, and the
	// trimmed text is what gets sent.
	const FString Text = DescriptionBox.IsValid() ? DescriptionBox->GetText().ToString().TrimStartAndEnd() : FString();
	if (Text.IsEmpty())
	{
		SetStatusMessage(TEXT("Please enter a description."), true);
		return FReply::Handled();
	}
	if (Text.Len() > MaxDescriptionLength)
	{
		SetStatusMessage(FString::Printf(TEXT("Description is too long (%d / %d). Please shorten."), Text.Len(), MaxDescriptionLength), true);
		return FReply::Handled();
	}
	const bool bIncludeTelemetry = TelemetryCheckBox.IsValid() && TelemetryCheckBox->IsChecked() && !SessionId.IsEmpty();
	// The flag, the lock and the status must be set before DispatchSubmit, because without a
	// sign-in it returns at once after undoing the first two and writing its own message, which
	// "Submitting..." would otherwise overwrite.
	bSubmitting = true;
	SetButtonsEnabled(false);
	SetStatusMessage(TEXT("Submitting..."), false);
	DispatchSubmit(Text, bIncludeTelemetry);
	return FReply::Handled();
}

FReply SOrvaneAIBugReportDialog::OnCancelClicked()
{
	CloseHostingWindow();
	return FReply::Handled();
}

void SOrvaneAIBugReportDialog::SetStatusMessage(const FString& Message, bool bIsError)
{
	if (!StatusText.IsValid()) { return; }
	StatusText->SetText(FText::FromString(Message));
	StatusText->SetColorAndOpacity(FSlateColor(bIsError ? ErrorColor : InfoColor));
	StatusText->SetVisibility(Message.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible);
}

// Sets the inputs for both phases of a submit. The telemetry box stays off without a session, and
// Submit stays off after a success, whatever the caller asks for.
void SOrvaneAIBugReportDialog::SetButtonsEnabled(bool bEnabled)
{
	if (SubmitButton.IsValid()) { SubmitButton->SetEnabled(bEnabled && !bReported); }
	// Cancel works even while a request runs, so the user can close the window without waiting for
	// the answer.
	if (CancelButton.IsValid()) { CancelButton->SetEnabled(true); }
	if (DescriptionBox.IsValid()) { DescriptionBox->SetEnabled(bEnabled); }
	if (TelemetryCheckBox.IsValid()) { TelemetryCheckBox->SetEnabled(bEnabled && !SessionId.IsEmpty()); }
}

void SOrvaneAIBugReportDialog::CloseHostingWindow()
{
	OrvaneAIDialogWindows::CloseWindowOf(AsShared());
}

void SOrvaneAIBugReportDialog::DispatchSubmit(const FString& Description, bool bIncludeTelemetry)
{
	FOrvaneAIAuthSession Session;
	// An unreadable session and an empty token are treated alike: the inputs are unlocked again
	// and no worker is started.
	if (!OrvaneAIAuth::LoadSession(Session) || Session.Token.IsEmpty())
	{
		bSubmitting = false;
		SetButtonsEnabled(true);
		SetStatusMessage(TEXT("You must be signed in to submit a bug report."), true);
		return;
	}

	const TSharedRef<FJsonObject> Report = MakeShared<FJsonObject>();
	Report->SetStringField(TEXT("machine_id"), OrvaneAIAuth::GetMachineId());
	Report->SetStringField(TEXT("os"), TEXT("mac"));
	Report->SetStringField(TEXT("plugin_version"), PluginVersion());
	Report->SetStringField(TEXT("ue_version"), FEngineVersion::Current().ToString(EVersionComponent::Branch));
	// Weak, so that neither the worker nor the request keeps a closed dialog alive. Everything the
	// worker needs is copied into the lambda, since it must not read the dialog's members.
	const TWeakPtr<SOrvaneAIBugReportDialog> WeakDialog = StaticCastSharedRef<SOrvaneAIBugReportDialog>(AsShared());
	// Reading, trimming and writing out a long session takes seconds: a worker does it, and the request starts
	// back on the game thread (it is sent even if the window was closed meanwhile, as a started request would be).
	Async(EAsyncExecution::ThreadPool, [Report, Description, ForSessionId = SessionId, bIncludeTelemetry, Token = Session.Token, WeakDialog]()
	{
		const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("description"), Description);
		if (!ForSessionId.IsEmpty()) { Data->SetStringField(TEXT("session_id"), ForSessionId); }
		// The records are loaded only if the user ticked the box; otherwise the field is absent
		// rather than empty.
		if (bIncludeTelemetry && !ForSessionId.IsEmpty()) { Data->SetArrayField(TEXT("telemetry"), BuildTelemetry(ForSessionId)); }
		Report->SetObjectField(TEXT("data"), Data);
		// PrettyJson runs in the capture, thus still on the worker, and the game thread receives
		// only the finished text.
		AsyncTask(ENamedThreads::GameThread, [Body = PrettyJson(Report), Token, WeakDialog]() { SendReport(Body, Token, WeakDialog); });
	});
}

void SOrvaneAIBugReportDialog::SendReport(const FString& Body, const FString& Token, const TWeakPtr<SOrvaneAIBugReportDialog>& WeakDialog)
{
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("POST"));
	// A refused backend address gets no request: it fails to start and reads as a network error.
	const FString Base = OrvaneAIAuthInternal::GetRequestBackendUrl();
	Request->SetURL(Base.IsEmpty() ? FString() : OrvaneAIAuthInternal::JoinUrl(Base, TEXT("/api/v1/bugs/report")));
	Request->SetHeader(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Token));
	Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
	Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
	Request->SetTimeout(30.0f);
	Request->SetContentAsString(Body);
	const FString Bypass = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_VERCEL_BYPASS"));
	if (!Bypass.IsEmpty()) { Request->SetHeader(TEXT("x-vercel-protection-bypass"), Bypass); }

	Request->OnProcessRequestComplete().BindLambda([WeakDialog](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
	{
		// The answer is copied into plain values here, so the task below needs neither the request
		// nor the response. Status 0 goes with no answer.
		const bool bAnswered = bConnected && Response.IsValid();
		const int32 Status = bAnswered ? Response->GetResponseCode() : 0;
		const FString Answer = bAnswered ? Response->GetContentAsString() : FString();
		// Always a new game-thread task, also when the completion already runs there.
		AsyncTask(ENamedThreads::GameThread, [WeakDialog, bAnswered, Status, Answer]
		{
			if (const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = WeakDialog.Pin()) { Dialog->HandleAnswer(bAnswered, Status, Answer); }
		});
	});
	// When the request cannot start, the handler is unbound first, so that a later completion
	// cannot report the same failure again, and the dialog is told directly to unlock itself.
	if (!Request->ProcessRequest())
	{
		Request->OnProcessRequestComplete().Unbind();
		if (const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = WeakDialog.Pin()) { Dialog->HandleAnswer(false, 0, FString()); }
	}
}

// Called on the game thread for a finished request and for one that did not start. Any status from
// 200 to 299 counts as success; every other ending leaves the text in place and Submit usable for
// another try.
void SOrvaneAIBugReportDialog::HandleAnswer(bool bAnswered, int32 Status, const FString& Body)
{
	bSubmitting = false;
	if (bAnswered && Status >= 200 && Status <= 299)
	{
		// Must come before SetButtonsEnabled, which reads it to keep Submit off.
		bReported = true;
		SetButtonsEnabled(true); // the description stays readable; Submit stays off
		SetStatusMessage(TEXT("Reported. Thank you!"), false);
		StartDelayedClose();
		return;
	}
	SetButtonsEnabled(true);
	if (!bAnswered)
	{
		SetStatusMessage(TEXT("Failed: network error. Please try again."), true);
		return;
	}
	// The status code is the fallback reason. A 400 with {"error":"Too short"} shows "Failed: Too
	// short", while a 502 with an empty body, a body that is not a JSON object or an empty error
	// field shows "Failed: HTTP 502".
	FString Reason = FString::Printf(TEXT("HTTP %d"), Status);
	TSharedPtr<FJsonObject> Object;
	FString Error;
	if (!Body.IsEmpty() && FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Body), Object) && Object.IsValid()
		&& Object->TryGetStringField(TEXT("error"), Error) && !Error.IsEmpty())
	{
		Reason = Error;
	}
	SetStatusMessage(FString::Printf(TEXT("Failed: %s"), *Reason), true);
}

void SOrvaneAIBugReportDialog::StartDelayedClose()
{
	const TWeakPtr<SOrvaneAIBugReportDialog> WeakDialog = StaticCastSharedRef<SOrvaneAIBugReportDialog>(AsShared());
	// The wait happens on a background thread because sleeping on the game thread would freeze the
	// editor. The weak reference is resolved only back on the game thread, where the window may be
	// closed; if the user has closed it meanwhile and the dialog is gone, nothing happens.
	AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [WeakDialog]
	{
		FPlatformProcess::Sleep(2.0f);
		AsyncTask(ENamedThreads::GameThread, [WeakDialog]
		{
			if (const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = WeakDialog.Pin()) { Dialog->CloseHostingWindow(); }
		});
	});
}
