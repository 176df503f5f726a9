// The bug-report window: a description, optionally the records of the current chat session, sent to the vendor
// backend. Every late callback reaches the dialog through a weak reference, so closing the window at any moment
// is safe; a request in flight still reaches the backend. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Styling/SlateTypes.h"
#include "Widgets/SCompoundWidget.h"

class FJsonValue;
class SButton;
class SCheckBox;
class SMultiLineEditableTextBox;
class STextBlock;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIBugReport, Log, All);

class SOrvaneAIBugReportDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOrvaneAIBugReportDialog) {}
		SLATE_ARGUMENT(FString, SessionId)
	SLATE_END_ARGS()

	static constexpr int32 MaxDescriptionLength = 10000;
	static constexpr int32 MaxTelemetryLength = 1048576;

	/** Opens a new, non-modal window each call, for the session the report concerns (empty: none). */
	static void OpenAsWindow(const FString& SessionId);
	/** The array as the engine's pretty-printing writer writes it: what the preview and the size limit measure. */
	static FString JsonArrayToString(const TArray<TSharedPtr<FJsonValue>>& Values);
	/** The session's records for a report: the oldest dropped 32 at a time until the text fits, then a marker. */
	static TArray<TSharedPtr<FJsonValue>> BuildTelemetry(const FString& SessionId);

	~SOrvaneAIBugReportDialog() override = default;
	void Construct(const FArguments& InArgs);

	FReply OnSubmitClicked();
	FReply OnCancelClicked();
	void OnDescriptionChanged(const FText& NewText);
	void OnIncludeTelemetryChanged(ECheckBoxState NewState);

	// Read by tests.
	TSharedPtr<SMultiLineEditableTextBox> GetDescriptionBox() const { return DescriptionBox; }
	TSharedPtr<SCheckBox> GetTelemetryCheckBox() const { return TelemetryCheckBox; }
	TSharedPtr<STextBlock> GetCharCounterText() const { return CharCounterText; }
	TSharedPtr<STextBlock> GetTelemetryPreviewText() const { return TelemetryPreviewText; }
	TSharedPtr<STextBlock> GetStatusText() const { return StatusText; }
	TSharedPtr<SButton> GetSubmitButton() const { return SubmitButton; }

private:
	void UpdateCharCounter();
	void UpdateTelemetryPreview();
	void EnsureTelemetryCached();
	void SetStatusMessage(const FString& Message, bool bIsError);
	void SetButtonsEnabled(bool bEnabled);
	void CloseHostingWindow();
	void DispatchSubmit(const FString& Description, bool bIncludeTelemetry);
	/** Starts the report's request on the game thread; its answer reaches the dialog if it still exists. */
	static void SendReport(const FString& Body, const FString& Token, const TWeakPtr<SOrvaneAIBugReportDialog>& WeakDialog);
	void HandleAnswer(bool bConnected, int32 Status, const FString& Body);
	void StartDelayedClose();

	FString SessionId;
	bool bSubmitting = false;
	/** A report went through: Submit stays off so the same report is never sent twice. */
	bool bReported = false;
	TSharedPtr<SMultiLineEditableTextBox> DescriptionBox;
	TSharedPtr<SCheckBox> TelemetryCheckBox;
	TSharedPtr<STextBlock> CharCounterText;
	TSharedPtr<STextBlock> TelemetryPreviewText;
	TSharedPtr<STextBlock> StatusText;
	TSharedPtr<SButton> SubmitButton;
	TSharedPtr<SButton> CancelButton;
	int32 CachedEntryCount = 0;
	int32 CachedTelemetryLength = 0;
	bool bTelemetryCached = false;
};
