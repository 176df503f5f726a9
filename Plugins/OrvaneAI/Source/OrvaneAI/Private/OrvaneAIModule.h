// The OrvaneAI module object: start-up and shut-down, settings, the local tool server with its route table and
// envelopes, and the in-process dispatch through which the agent runs the same tool handlers.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "HttpResultCallback.h"
#include "HttpRouteHandle.h"
#include "Modules/ModuleInterface.h"
#include "OrvaneAIAgent.h"

class FJsonObject;
class IHttpRouter;
class UEdGraph;
class UEdGraphNode;
class SOrvaneAIPanel;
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
	/** HOME, or the user's entry in the password database when HOME is unset or empty. */
	static FString GetHomeDir();
	static FString GetSettingsPath();
	/** Creates the configuration folder (owner-only) when it is missing; true when it exists afterwards. */
	static bool EnsureConfigDir();
	void LoadSettings();
	/** Writes the settings keys from the configuration record, keeping every other key of the file. */
	void SaveSettings();

	const FOrvaneAIAgentConfig& GetConfig() const { return Config; }
	/** The bridge and the key dialog change the record by copying it, changing one field and assigning it back. */
	void SetConfig(const FOrvaneAIAgentConfig& NewConfig) { Config = NewConfig; }

	// Local tool server
	void StartHttpServer();
	void StopHttpServer();
	bool IsServerRunning() const { return bServerRunning; }
	int32 GetPort() const { return Port; }

	// Envelopes shared by every tool handler; they keep no state and work on any thread.
	static void SendSuccess(const FHttpResultCallback& OnComplete, TSharedPtr<FJsonObject> Data);
	static void SendError(const FHttpResultCallback& OnComplete, const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());
	/** The request body as a JSON object; null when it is empty or not an object. */
	static TSharedPtr<FJsonObject> ParseRequestBody(const FHttpServerRequest& Request);
	static FString MakeSuccessEnvelope(TSharedPtr<FJsonObject> Data);
	static FString MakeErrorEnvelope(const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());

	// In-process dispatch
	/**
	 * Runs the handler on the game thread with Body as its request and returns the envelope text it answered,
	 * wrapped in <tool_use_error> when it reports a failure. Off the game thread the caller blocks until the
	 * handler has answered, or until the module has shut down (then it gets a failure envelope).
	 */
	FString ExecuteHandlerDirect(FToolHandler Handler, TSharedPtr<FJsonObject> Body);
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

	// T3D text of the Blueprint text tools; they keep no state. Text operations run anywhere, the others on the game thread.
	/** The engine's T3D text compacted for reading: no export paths, hidden pins, tool tips or fields that restate defaults. */
	static FString StripT3D(const FString& T3D);
	/** Every LINK_/GUID_/NODEREF_/ID_ token replaced by a fresh GUID (one per token, case ignored). */
	static FString ResolvePlaceholders(const FString& Text);
	/** Completes macro instance references to the engine's standard macro libraries; returns how many changed. */
	static int32 CompleteMacroReferences(FString& Text);
	/** False with OutError for malformed pin records or links to pins that neither the text nor the graph has. */
	static bool ValidateT3DForImport(const FString& Text, UEdGraph* Graph, FString& OutError);
	/** Drops links of freshly imported nodes that lead nowhere; makes one-sided links to older nodes two-sided where allowed. */
	static void SanitizeImportedNodes(const TSet<UEdGraphNode*>& Nodes);
	/** Lays out the whole focused graph as one undo step (the Format Graph command). Game thread only. */
	static void FormatFocusedGraph(UEdGraph* Graph);
	/** Makes the links that the text declares from imported nodes to nodes that were already in the graph. */
	static void WireExistingNodeConnections(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const FString& Text);

private:
	// Start-up steps after the liveness token, in order. Steps of subsystems that are not built yet do
	// nothing until their own code lands.
	void CleanupStaleUpdateFiles();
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
	void CreateDiffNodeFactory();
	void LoadDiffStates();
	void InitializeTelemetry();

	// Shut-down steps between the liveness token and the tool server, in order.
	void ShutdownTelemetry();
	void AbortAgent();
	void ReleaseDiffNodeFactory();
	void UnregisterTabSpawner();
	void UnregisterBlueprintEditorExtension();
	void UnregisterToolMenus();
	void UnregisterLayoutCommands();
	void ShutdownStyle();

	void SetAliveToken(TSharedPtr<uint8, ESPMode::ThreadSafe> NewToken);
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
	bool bAgentRunning = false;
	TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe> CurrentAgent;
	FString CurrentSessionId;
	/** Exists from start-up to shut-down; other threads hold it only weakly. */
	TSharedPtr<uint8, ESPMode::ThreadSafe> AliveToken;
	/** Guards AliveToken itself (not what it stands for): workers read it while the game thread releases it. */
	mutable FCriticalSection AliveTokenLock;
	FEnvironmentOverrides EnvironmentOverrides;
	/** The record as "settings.json" left it, before the environment overrides. */
	FOrvaneAIAgentConfig ConfigBeforeOverrides;
};
