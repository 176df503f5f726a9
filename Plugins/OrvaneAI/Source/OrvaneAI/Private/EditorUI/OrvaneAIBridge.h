// The one object through which the chat page drives the assistant: bound into the panel's browser, where the page
// sees it as window.ue.orvaneai and calls each function under its lower-case name. It keeps no assistant state:
// it reads and changes the module's configuration, calls the module, the panel, the account services and the
// stores, and answers by return value or, for work that finishes later, by one statement run in its own panel.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "OrvaneAIBridge.generated.h"

class SOrvaneAIPanel;
class FJsonObject;
class FJsonValue;

UCLASS()
class UOrvaneAIBridge : public UObject
{
	GENERATED_BODY()

public:
	/** The panel that owns the bridge; every function that acts on the panel does nothing once it is closed. */
	TWeakPtr<SOrvaneAIPanel> Panel;

	/** How long the send gate waits for the account check before it lets the message go, as it does when the
	 *  backend cannot be reached. */
	static constexpr float AccountCheckTimeLimitSeconds = 15.0f;

	// Send, queue, steering, abort and answer
	UFUNCTION() void SendMessage(const FString& Text, bool bIncludeBlueprint);
	UFUNCTION() void SendMessageWithImages(const FString& Text, bool bIncludeBlueprint, const FString& ImagesJson);
	UFUNCTION() void SendMessageWithRefs(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	UFUNCTION() void EnqueueMessage(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	UFUNCTION() void SteerNow(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	UFUNCTION() void SteerQueued(const FString& Id);
	UFUNCTION() void RemoveQueued(const FString& Id);
	UFUNCTION() void MoveQueued(const FString& Id, int32 NewIndex);
	UFUNCTION() void EditQueued(const FString& Id, const FString& NewText);
	UFUNCTION() FString GetQueueJson();
	UFUNCTION() void Abort();
	/** Drops the page's message that waits in the send gate; false when none waits (it has started, or was refused). */
	UFUNCTION() bool CancelSend();
	UFUNCTION() void AnswerQuestion(const FString& QuestionId, const FString& AnswersJson);

	// Sessions, tab state, plans and project context
	UFUNCTION() FString ListSessions();
	UFUNCTION() FString LoadSession(const FString& SessionId);
	/** Up to MaxEntries stored entries that begin before byte Before of the session (its end when negative), as
	 *  {"from":<where the first begins, 0 when none is left before>,"entries":[...]}: the page draws a long
	 *  conversation from its end, a slice at a time. The current session is left as it is. */
	UFUNCTION() FString LoadSessionSlice(const FString& SessionId, int64 Before, int32 MaxEntries);
	UFUNCTION() bool DeleteSession(const FString& SessionId);
	UFUNCTION() void NewSession();
	UFUNCTION() void SetSessionId(const FString& SessionId);
	UFUNCTION() void SaveTabState(const FString& Json);
	UFUNCTION() FString LoadTabState();
	UFUNCTION() void BuildPlan(const FString& FilePath);
	UFUNCTION() void OpenPlanInEditor(const FString& FilePath, const FString& EditorName);
	UFUNCTION() FString GetSourceCodeEditors();
	UFUNCTION() FString GetPlanEditor();
	UFUNCTION() void SetPlanEditor(const FString& EditorName);
	UFUNCTION() FString GetProjectContextStatus();
	UFUNCTION() FString GetImportSources();
	UFUNCTION() FString ImportSources(const FString& SelectedIdsJson);
	UFUNCTION() FString InitProjectContext();
	UFUNCTION() void DismissOnboarding();

	// Models, reasoning settings, notices and API keys
	UFUNCTION() FString GetModel();
	UFUNCTION() FString SetModel(const FString& ModelAlias);
	UFUNCTION() FString GetAvailableModels();
	UFUNCTION() FString GetThinkingMode();
	UFUNCTION() FString SetThinkingMode(const FString& Mode);
	UFUNCTION() int32 GetThinkingBudgetTokens();
	UFUNCTION() FString GetEffortLevel();
	UFUNCTION() FString SetEffortLevel(const FString& Level);
	UFUNCTION() FString GetFastMode();
	UFUNCTION() FString SetFastMode(const FString& State);
	UFUNCTION() bool HasApiKey();
	/** {"path","problem","set_aside_as"} of the current provider's key file that could not be read, or {}. */
	UFUNCTION() FString GetStoredKeyStatus();
	UFUNCTION() bool SetApiKey(const FString& Key);
	UFUNCTION() void ClearApiKey();
	UFUNCTION() void OpenSettings();
	UFUNCTION() bool IsCodexNoticeSeen();
	UFUNCTION() void MarkCodexNoticeSeen();
	UFUNCTION() FString GetCodexEnvWarning();

	// Account, agreement, telemetry consent and updates
	UFUNCTION() void BeginOrvaneLogin();
	UFUNCTION() void PollOrvaneLogin(const FString& Code);
	UFUNCTION() void OrvaneLogout();
	UFUNCTION() bool HasOrvaneSession();
	UFUNCTION() FString GetSessionEmail();
	UFUNCTION() bool IsEulaAccepted();
	UFUNCTION() FString GetEulaVersion();
	UFUNCTION() FString GetEulaUrl();
	/**
	 * {"path","problem","set_aside_as","error"}: the settings file, why it cannot be read now (empty when it can or
	 * is missing), the copy this run set aside, and the cause of the last failed write.
	 */
	UFUNCTION() FString GetSettingsFileStatus();
	UFUNCTION() bool AcceptEula();
	UFUNCTION() bool IsTelemetryConsentKnown();
	UFUNCTION() bool IsTelemetryConsented();
	UFUNCTION() void AcceptTelemetryConsent();
	UFUNCTION() void CheckForUpdate();
	UFUNCTION() void AutoCheckForUpdate();
	UFUNCTION() void InstallUpdate(const FString& AssetURL);
	UFUNCTION() void RestartEditor();

	// Editor actions, clipboard and review
	UFUNCTION() FString GetActiveBlueprintPath();
	UFUNCTION() bool OpenAsset(const FString& AssetPath);
	UFUNCTION() FString SearchAssets(const FString& Query, const FString& TypeFilter);
	UFUNCTION() bool GetServerStatus();
	UFUNCTION() FString GetClipboard();
	UFUNCTION() void SetClipboard(const FString& Text);
	UFUNCTION() FString GetClipboardImage();
	UFUNCTION() FString ReadImageBase64(const FString& Filename);
	UFUNCTION() void OpenInBrowser(const FString& Url);
	UFUNCTION() void RequestDiffState();
	UFUNCTION() void AcceptChanges();
	UFUNCTION() void RejectChanges();
	UFUNCTION() void ReapplyChanges();

	/** The folder of pasted clipboard images and their Base64 copies. */
	static FString GetClipboardDir();
	/** The folder whose files alone a plan path from the page may name. */
	static FString GetPlansDir();
	/** Url is an absolute http or https address (what OpenInBrowser and the panel hand to the system browser). */
	static bool IsWebUrl(const FString& Url);
	/** Text as a JavaScript string literal (double-quoted JSON string, page-safe as ToPageJson makes it). */
	static FString ToJsString(const FString& Text);
	/** Condensed JSON text of an array or an object, as the page reads it (page-safe as ToPageJson makes it). */
	static FString ToCompactJson(const TArray<TSharedPtr<FJsonValue>>& Values);
	static FString ToCompactJson(const TSharedRef<FJsonObject>& Object);
	/**
	 * JSON text that the JSON writer made (here or elsewhere) ready to stand in a page statement: what JSON allows
	 * but a script in an HTML page must not hold raw (tag brackets, "&", apostrophes, the two line separators) is
	 * written as a \u escape. These characters stand only inside strings, so the text stays the same JSON.
	 */
	static FString ToPageJson(FString JsonText);

	/** The page's message in the send gate: a newer one or a cancel makes its gate answer moot (one run per message). */
	uint64 BeginGatedMessage() { WaitingMessage = ++LastGatedMessage; return WaitingMessage; }
	/** True once, for the message that still waits; it leaves the gate. */
	bool EndGatedMessage(uint64 Ticket);

private:
	uint64 LastGatedMessage = 0;
	uint64 WaitingMessage = 0;
};
