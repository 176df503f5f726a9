// The OrvaneAI module object: start-up and shut-down, settings, the local tool server with its route table and
// envelopes, and the in-process dispatch through which the agent runs the same tool handlers.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "HttpResultCallback.h"
#include "HttpRouteHandle.h"
#include "Modules/ModuleInterface.h"
#include "Serialization/JsonWriter.h"
#include "ToolServer/OrvaneAIAnswerWriter.h"
#include "Agent/OrvaneAIAgent.h"
#include "Agent/OrvaneAIMessageQueue.h"

class FJsonObject;
class FOrvaneAIDiffNodeFactory;
class IHttpRouter;
class SDockTab;
class UBlueprint;
class UEdGraph;
class UEdGraphNode;
class SOrvaneAIPanel;
class FBlueprintEditor;
class FLayoutExtender;
class FSpawnTabArgs;
class FWorkflowAllowedTabSet;
struct FAssetData;
struct FHttpServerRequest;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAI, Log, All);

/** The module object of the OrvaneAI library: created when the editor loads the plugin. */
class FOrvaneAIModule : public IModuleInterface
{
public:
	/** A tool handler: reads the request's JSON body and answers exactly once through the callback. */
	typedef bool (FOrvaneAIModule::*FToolHandler)(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	/** Default port of the tool server; ORVANEAI_PORT may change it when the server starts. */
	static constexpr int32 DefaultPort = 8323;
	/** Largest request body a tool route accepts, in bytes. */
	static constexpr int32 MaxRequestBodyBytes = 1024 * 1024;

	virtual ~FOrvaneAIModule() override;
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	/** The one module object, loaded on demand through the module manager. */
	static FOrvaneAIModule& Get();

	// Configuration folder and settings file
	/** The user configuration folder: $HOME/.orvane, else an existing $HOME/.orvaneai. Creates nothing. */
	static FString GetConfigDir();
	/** Both places the configuration folder may be: $HOME/.orvane, then the older $HOME/.orvaneai. */
	static TArray<FString> GetConfigDirCandidates();
	/** HOME, or the user's entry in the password database when HOME is unset or empty. */
	static FString GetHomeDir();
	static FString GetSettingsPath();
	/** Creates the configuration folder (owner-only) when it is missing; true when it exists afterwards. */
	static bool EnsureConfigDir();
	/** Reads the settings keys into the configuration record; a file that cannot be read leaves the defaults. */
	void LoadSettings();
	/**
	 * Writes the settings keys from the configuration record, keeping every other key of the file. False when
	 * nothing was written: OutError, when given, names the cause.
	 */
	bool SaveSettings(FString* OutError = nullptr);

	const FOrvaneAIAgentConfig& GetConfig() const { return Config; }
	/** The bridge and the key dialog change the record by copying it, changing one field and assigning it back. */
	void SetConfig(const FOrvaneAIAgentConfig& NewConfig) { Config = NewConfig; }
	/**
	 * The user picked the setting of "settings.json" named SettingsKey ("model", "thinking_mode", ...): NewConfig
	 * becomes the record and is saved, and the picked value is the user's from now on, also when it equals the
	 * value an environment override gave that setting. When the file cannot be written, nothing changes (the
	 * record keeps the value that will still be there after a restart) and false comes back with the cause.
	 */
	bool ApplyUserSetting(const FString& SettingsKey, const FOrvaneAIAgentConfig& NewConfig, FString* OutError = nullptr);

	// Local tool server
	void StartHttpServer();
	void StopHttpServer();
	bool IsServerRunning() const { return bServerRunning; }
	int32 GetPort() const { return Port; }

	// Envelopes shared by every tool handler; they keep no state and work on any thread.
	static void SendSuccess(const FHttpResultCallback& OnComplete, TSharedPtr<FJsonObject> Data);
	/**
	 * The same answer as SendSuccess with the object WriteData writes as "data": for data of megabytes (a large
	 * graph's text), written straight into the answer instead of built as values first.
	 */
	static void SendSuccessWritten(const FHttpResultCallback& OnComplete, TFunctionRef<void(FOrvaneAIAnswerWriter& Writer)> WriteData);
	static void SendError(const FHttpResultCallback& OnComplete, const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());
	/** The request body as a JSON object; null when it is empty or not an object. */
	static TSharedPtr<FJsonObject> ParseRequestBody(const FHttpServerRequest& Request);
	static FString MakeSuccessEnvelope(TSharedPtr<FJsonObject> Data);
	static FString MakeErrorEnvelope(const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());

	// In-process dispatch
	/**
	 * Runs the handler on the game thread with Body as its request and returns the envelope text it answered,
	 * wrapped in <tool_use_error> when it reports a failure. Off the game thread the caller blocks until the
	 * handler has answered, until the module has shut down, or until *bCancelled is set (then it gets a
	 * failure envelope, and a call still queued is not run).
	 */
	FString ExecuteHandlerDirect(FToolHandler Handler, TSharedPtr<FJsonObject> Body, const std::atomic<bool>* bCancelled = nullptr);
	/** True when the text is a JSON envelope whose "success", or a nested object's "success", is false. */
	static bool IsFailureEnvelope(const FString& ResultText);

	/** Weak view of the liveness token, for work that posts back to the game thread; safe on any thread. */
	TWeakPtr<uint8, ESPMode::ThreadSafe> GetAliveToken() const;

	// Tool handlers of the route table (one route each) and of the agent only (the Blueprint overview).
	bool HandleStatus(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleExportT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleInjectT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleCompile(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleDescribeGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleDescribeMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleMaterialOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleCompileMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleCreateMaterialExpression(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleEditMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleCreateMaterialInstance(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleSetMaterialInstanceParameter(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleDescribeWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleWidgetOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleEditWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleEditGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleLayoutGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageBlueprint(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageComponents(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageStateMachine(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleSearchAssets(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleGetReferences(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleInspectClass(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleCreateAsset(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageAsset(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleManageAnimation(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleSearchNodes(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleInsertNode(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleReadSource(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleReadLogs(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleAgentRun(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleAgentAnswer(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleGetSession(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	bool HandleBlueprintOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	// Agent
	/** Hands the page's answer to the panel run's pending question; false when no run waits for that id. */
	bool SubmitAgentAnswer(const FString& QuestionId, const FString& AnswersJson);
	/** One block of the agent-run route's event stream: "event: <name>\ndata: <json>\n\n". */
	static FString FormatAgentStreamBlock(const FString& Type, const FString& JsonText);
	const FString& GetCurrentSessionId() const { return CurrentSessionId; }

	// Runs started from the chat panel (game thread only)
	/**
	 * Starts a panel run of UserText in SessionId (empty: the current session, else a new one). False when it
	 * did not start: a run is active, the send gate or the provider key refused it, or the session id is not
	 * one the session store accepts; the panels are told why in each case.
	 */
	bool LaunchAgent(const FString& UserText, const FString& ImagesJson, const FString& SessionId, const FString& RefsJson);
	/** The notification, attention request and sound of a finished run; nothing for an aborted one. */
	void NotifyAgentRunComplete(const FString& Status);
	/** Asks the current run to stop and waits for it at most 5 seconds; the end-of-run step still follows. */
	void AbortAgent();
	bool IsAgentRunning() const { return bAgentRunning; }
	/** A run (the panel's, or one of the agent route) is using the session: no other run may write to it. */
	bool IsSessionBusy(const FString& SessionId) const { return !SessionId.IsEmpty() && BusySessions.Contains(SessionId); }
	/** The refusal of a run in a session that another run is using; it names the session. */
	static FString SessionBusyMessage(const FString& SessionId);
	/** Agreement accepted and a stored backend session: what every send needs besides the provider key. */
	static bool PassesSendGate(FString& OutErrorCode, FString& OutMessage);

	// Message queue of the panel runs (game thread only)
	void EnqueueUserMessage(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	void SteerNow(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	void SteerQueued(const FString& Id);
	void RemoveQueued(const FString& Id);
	void MoveQueued(const FString& Id, int32 NewIndex);
	void EditQueued(const FString& Id, const FString& NewText);
	FString GetQueueJson() const { return MessageQueue.ToJson(); }
	void BroadcastQueueState();

	// T3D text of the Blueprint text tools; they keep no state. Text operations run anywhere, the others on the game thread.
	/** The engine's T3D text compacted for reading: no export paths, hidden pins, tool tips or fields that restate defaults. */
	static FString StripT3D(const FString& T3D);
	/** Every LINK_/GUID_/NODEREF_/ID_ token replaced by a fresh GUID (one per token, case ignored). */
	static FString ResolvePlaceholders(const FString& Text);
	/** Completes macro instance references to the engine's standard macro libraries; returns how many changed. */
	static int32 CompleteMacroReferences(FString& Text);
	/** False with OutError for malformed pin records or links to pins that neither the text nor the graph has. */
	static bool ValidateT3DForImport(const FString& Text, UEdGraph* Graph, FString& OutError);
	/**
	 * Drops links of freshly imported nodes that lead nowhere; one-sided links to older nodes are made again through
	 * the schema (which may replace the older pin's single link). OutRefused receives a warning per link it refused.
	 */
	static void SanitizeImportedNodes(const TSet<UEdGraphNode*>& Nodes, TArray<FString>* OutRefused = nullptr);
	/** Lays out the whole focused graph as one undo step (the Format Graph command). Game thread only. */
	static void FormatFocusedGraph(UEdGraph* Graph);
	/** Makes the links that the text declares from imported nodes to nodes that were already in the graph, through the schema. */
	static void WireExistingNodeConnections(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const FString& Text, TArray<FString>* OutRefused = nullptr);
	/** An id an import had to renew: the node, the pin (empty for the node's own GUID), the id as written and the new one. */
	struct FRenewedImportId
	{
		FString Node;
		FString Pin;
		FGuid Old;
		FGuid New;
	};
	/**
	 * Gives each imported node whose GUID another node of the graph already has (or an earlier imported one) a fresh
	 * GUID, and each pin that shares its id with an earlier pin of its node a fresh id, as the editor's paste does:
	 * the review and every lookup by id find one node, one pin. Run after the links were made; returns what changed.
	 */
	static TArray<FRenewedImportId> RenewDuplicateImportIds(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes);

	// Chat panels and editor entry points
	/** Id of the chat panel's dock tab, shared by the nomad tab, the Blueprint-editor tab and the open buttons. */
	static const FName OrvaneAIPanelTabId;
	/** The nomad tab's spawn callback: a new tab holding a new chat panel. */
	TSharedRef<SDockTab> SpawnOrvaneAITab(const FSpawnTabArgs& Args);
	/** Every mode of every Blueprint editor offers the chat tab; the editor gets the Format Graph binding once. */
	void HandleRegisterBlueprintEditorTabs(FWorkflowAllowedTabSet& TabFactories, FName ModeName, TSharedPtr<FBlueprintEditor> Editor);
	/** The chat tab sits closed after the Details tab of new Blueprint editor layouts. */
	void HandleRegisterBlueprintEditorLayout(FLayoutExtender& Extender);
	/** The chat tab that a Blueprint editor spawned last; tool calls bring it back to the front. */
	void SetBlueprintEditorChatTab(const TSharedPtr<SDockTab>& Tab) { BlueprintEditorChatTab = Tab; }
	int32 GetPanelCount() const { return Panels.Num(); }
	/** Adds the panel once and brings the node highlighting in step with the current session. */
	void RegisterPanel(SOrvaneAIPanel* Panel);
	void UnregisterPanel(SOrvaneAIPanel* Panel);
	/** Sends one JavaScript statement to every open panel, in registration order. */
	void BroadcastJS(const FString& Script);
	/** Makes the session current; a different session re-syncs the highlighting (open graphs follow at their next rebuild). */
	void SetCurrentSessionId(const FString& SessionId);

	// Review of agent changes. Game thread only: the review-state map has no lock.
	struct FPinSnapshot
	{
		FString PinName;
		FString DefaultValue;
	};
	/** One link of a pin at snapshot time: the pin (name and side) and the node (by GUID) and pin at its other end. */
	struct FLinkSnapshot
	{
		FString PinName;
		bool bOutput = true;
		FGuid LinkedNodeGuid;
		FString LinkedPinName;
	};
	struct FNodeSnapshot
	{
		FString NodeName;
		FGuid NodeGuid;
		TArray<FPinSnapshot> Pins;
		/** The links of the node's pins, in pin order and each pin's link order. */
		TArray<FLinkSnapshot> Links;
	};
	struct FPinModification
	{
		FString Node;
		FString Pin;
		FString Old;
		FString New;
		/** The node's GUID: reject and re-apply need name and GUID to agree, so a newer node of the same name is never touched. */
		FGuid NodeGuid;
	};
	/**
	 * A link between two nodes of the baseline that the run cut (bCut) or made: reject puts the baseline's links back,
	 * re-apply does the run's change again. Output side first; the indexes place a restored link where it stood.
	 */
	struct FLinkModification
	{
		FString FromNode;
		FGuid FromGuid;
		FString FromPin;
		FString ToNode;
		FGuid ToGuid;
		FString ToPin;
		bool bCut = true;
		int32 FromIndex = 0;
		int32 ToIndex = 0;
	};
	struct FBlueprintDiffEntry
	{
		FString BlueprintPath;
		FString GraphName;
		TArray<FNodeSnapshot> Snapshot;
		TArray<FString> AddedNodeNames;
		TArray<FGuid> AddedNodeGuids;
		TArray<FGuid> ModifiedNodeGuids;
		TArray<FPinModification> PinModifications;
		TArray<FLinkModification> LinkModifications;
		FString AddedNodesT3D;
	};
	/** The review of one session: the primary Blueprint's part, then the state of the review. */
	struct FDiffState : FBlueprintDiffEntry
	{
		bool bHasPendingDiff = false;
		bool bCanReapply = false;
		TMap<FString, FBlueprintDiffEntry> AdditionalBlueprints;
		TMap<FGuid, FIntPoint> UnanchoredSpawns;
		/** What the run changed beyond the reviewed graphs (members, components, widgets, materials, assets): named
		 *  when the review is rejected, since Reject does not undo it. */
		TArray<FString> ChangesOutsideReview;
	};

	/** Records the baseline of one graph: the session's primary Blueprint, or an additional one of the run. */
	void TakeGraphSnapshot(const FString& SessionId, const FString& BlueprintPath, const FString& GraphName);
	void TakeSessionBaseline(const FString& SessionId, const FString& BlueprintPath, const FString& GraphName) { TakeGraphSnapshot(SessionId, BlueprintPath, GraphName); }
	/** Replaces the session's review by an empty one for a new run, taking the replaced review's marks off its nodes. */
	void StartFreshReview(const FString& SessionId);
	/** Sets up the review of an agent-route run; returns the session id the run uses (a new one when empty). */
	FString ArmDiffSessionForRun(const FString& SessionId, const FString& BlueprintPath);
	/** Compares the current session's primary graph with its baseline, marks, stores and announces the changes. */
	void ComputeDiffAndMarkNodes();
	void AcceptChanges();
	/** False when there was a review to reject but its Blueprint or graph is gone (the page is told so). */
	bool RejectChanges();
	void ReapplyChanges();
	void PushDiffStateToPanel(SOrvaneAIPanel* Panel);
	/** The page statement that shows the current session's review: its bar, the re-apply offer, or no bar. */
	FString CurrentReviewScript() const;
	/** Keeps what a finished run changed outside the reviewed graphs with the current session's review. */
	void NoteChangesOutsideReview(const TArray<FString>& Changes);
	/** A renamed or moved Blueprint takes the open reviews along: they name it by its new path. */
	void CarryReviewsAlong(const FString& OldPackagePath, const FString& NewPackagePath);
	void HandleAssetRenamed(const FAssetData& Asset, const FString& OldObjectPath);
	void SyncFactoryWithDiffState();
	/** Writes the open reviews of every session to "diff_state.json" (through a temporary file and a rename). */
	void SaveDiffStates();
	/** Reads the saved reviews back once at start-up; a damaged file is refused whole with a warning. */
	void LoadDiffStates();
	/**
	 * Takes a review mark off every node of the Blueprint whose review is gone (a package saved during a review
	 * that has since been accepted, rejected or replaced, also in an earlier editor session), and saves the
	 * package without it when it has no other unsaved change.
	 */
	void RemoveStaleReviewMarks(UBlueprint* Blueprint);
	/** Start-up (after the saved reviews are loaded) and shut-down: stale marks are removed as Blueprints load. */
	void WatchForStaleReviewMarks();
	void StopWatchingForStaleReviewMarks();
	const FDiffState* FindDiffState(const FString& SessionId) const { return DiffStates.Find(SessionId); }
	TSharedPtr<FOrvaneAIDiffNodeFactory> GetDiffNodeFactory() const { return DiffNodeFactory; }
	/** Start-up and shut-down steps: the graph-editor node factory that paints the agent's added and changed nodes. */
	void CreateDiffNodeFactory();
	void ReleaseDiffNodeFactory();
	/** The path of the saved review file in the project's Saved folder. */
	static FString GetDiffStatePath();

	// Reposition on first wire
	/** True when the node is not in the baseline that the current session holds for that Blueprint. */
	bool IsAgentCreatedNode(const FString& BlueprintPath, const UEdGraphNode* Node) const;
	/** Remembers where agent nodes placed without an anchor were parked. */
	void RecordUnanchoredSpawns(const FString& BlueprintPath, const TSet<UEdGraphNode*>& Nodes);
	/** Moves a parked agent node (and the parked nodes chained to it) beside what it was just wired to, once. */
	void MaybeRepositionOnFirstWire(UEdGraph* Graph, const FString& BlueprintPath, UEdGraphNode* Node, UEdGraphNode* OtherNode);

private:
	// Start-up steps after the liveness token, in order. Steps of subsystems that are not built yet do
	// nothing until their own code lands.
	void CleanupStaleUpdateFiles();
	void SweepStaleRequestFiles();
	void RunSessionRetentionSweep();
	void LoadAnthropicApiKey();
	void LoadOpenAIApiKey();
	void LoadCodexProxySettings();
	void LoadMinimaxApiKey();
	void ApplyEvaluationOverrides();
	void InitializeStyle();
	void RegisterLayoutCommands();
	void RegisterTabSpawner();
	void RegisterToolMenusStartupCallback();
	void RegisterBlueprintEditorExtension();
	void InitializeTelemetry();

	// Shut-down steps between the liveness token and the tool server, in order.
	void ShutdownTelemetry();
	void UnregisterTabSpawner();
	void UnregisterBlueprintEditorExtension();
	void UnregisterToolMenus();
	void UnregisterLayoutCommands();
	void ShutdownStyle();

	/** The current session's review state; null without a current session or state. */
	FDiffState* CurrentDiffState();
	const FDiffState* CurrentDiffState() const;

	void SetAliveToken(TSharedPtr<uint8, ESPMode::ThreadSafe> NewToken);
	void AddToolMenuEntries();
	/** Sends one agent event object to every panel, as the run's own events arrive. */
	void BroadcastAgentEvent(const FString& Type, const TSharedRef<FJsonObject>& Event);
	/** The error event of a send that did not start; also logged, so a send is never dropped silently. */
	void BroadcastLaunchRefusal(const FString& ErrorCode, const FString& Message);
	void StartRunJob(const TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe>& Agent, const FString& Message, const FString& ImagesJson, const FString& SessionId);
	void HandleRunEvent(const FString& Type, const FString& Json);
	void HandleRunEnded(const FString& SessionId, const FString& Status);
	/** Launches a message that came out of the queue; one that fails goes back to the head and waits for the user. */
	bool LaunchQueuedMessage(const FQueuedMessage& Message);
	void NotifyPanelsAgentStopped(bool bNextLaunches);
	void BindToolRoutes();
	bool ServeImage(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
	FString ExecuteHandlerOnGameThread(FToolHandler Handler, TSharedPtr<FJsonObject> Body);

	/** The values that environment overrides replaced, so that saving never turns an override into a setting. */
	struct FEnvironmentOverrides
	{
		TOptional<FString> Model;
		TOptional<EThinkingMode> ThinkingMode;
		TOptional<int32> ThinkingBudgetTokens;
		TOptional<EEffortLevel> EffortLevel;
		TOptional<bool> bFastMode;
	};
	void WriteSettingsKeys(FJsonObject& Settings) const;

	TSharedPtr<IHttpRouter> HttpRouter;
	TArray<FHttpRouteHandle> RouteHandles;
	FDelegateHandle RequestCheckHandle;
	int32 Port = DefaultPort;
	bool bServerRunning = false;
	FOrvaneAIAgentConfig Config;
	TArray<SOrvaneAIPanel*> Panels;
	FDelegateHandle BlueprintEditorTabsHandle;
	FDelegateHandle BlueprintEditorLayoutHandle;
	FDelegateHandle AssetRenamedHandle;
	bool bAgentRunning = false;
	TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe> CurrentAgent;
	/** Sessions that a run is writing to (ids compare without regard to case), and the one of the panel's run. */
	TSet<FString> BusySessions;
	FDelegateHandle AssetLoadedHandle;
	FString PanelRunSessionId;
	FString CurrentSessionId;
	FOrvaneAIMessageQueue MessageQueue;
	/** Review state per chat session (keys compare without regard to case). */
	TMap<FString, FDiffState> DiffStates;
	TSharedPtr<FOrvaneAIDiffNodeFactory> DiffNodeFactory;
	/** The chat tab inside the Blueprint editor, spawned last; may be stale. */
	TWeakPtr<SDockTab> BlueprintEditorChatTab;
	/** Exists from start-up to shut-down; other threads hold it only weakly. */
	TSharedPtr<uint8, ESPMode::ThreadSafe> AliveToken;
	/** Guards AliveToken itself (not what it stands for): workers read it while the game thread releases it. */
	mutable FCriticalSection AliveTokenLock;
	FEnvironmentOverrides EnvironmentOverrides;
	/** The record as "settings.json" left it, before the environment overrides. */
	FOrvaneAIAgentConfig ConfigBeforeOverrides;
};
