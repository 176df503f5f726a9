// The agent's settings record, its reasoning settings and the model registry that shapes each request; the
// result record of a model call, the provider and stream-decoder interfaces, and the event-stream framing.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformProcess.h"

#include <atomic>

class FJsonObject;
class FJsonValue;
class FOrvaneAIModule;
class FEvent;
class ILLMProvider;
struct FAnthropicCallOutcome;
enum class EAnthropicCallResult : uint8;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIAgent, Log, All);

/** Whether the model thinks before it answers, and who sets the amount. */
enum class EThinkingMode : uint8
{
	Disabled = 0,
	Enabled = 1,  // explicit budget of ThinkingBudgetTokens
	Adaptive = 2, // the model chooses the amount
};

/** How much effort a model that takes an effort setting should spend. */
enum class EEffortLevel : uint8
{
	Low = 0,
	Medium = 1,
	High = 2,  // what XHigh and Max fall back to on models without the extended levels
	XHigh = 3,
	Max = 4,
};

/** Prices of one model in US dollars per 1,000,000 tokens. */
struct FModelCost
{
	double InputPerMillion = 0.0;
	double OutputPerMillion = 0.0;
	double CacheReadPerMillion = 0.0;
	double CacheWritePerMillion = 0.0;

	/**
	 * Cost of a usage in US dollars. Each count is priced once at its own rate, so the input count must not
	 * hold the cached tokens again (the decoders report uncached input and cache reads apart).
	 */
	double CostUsd(int64 InputTokens, int64 OutputTokens, int64 CacheReadTokens, int64 CacheWriteTokens) const
	{
		return InputTokens / 1000000.0 * InputPerMillion + OutputTokens / 1000000.0 * OutputPerMillion
			+ CacheReadTokens / 1000000.0 * CacheReadPerMillion + CacheWriteTokens / 1000000.0 * CacheWritePerMillion;
	}
};

/** Settings of one agent run. The module keeps one; every run works on its own copy. */
struct FOrvaneAIAgentConfig
{
	FString AnthropicApiKey;
	FString OpenAIApiKey;
	FString MinimaxApiKey;
	FString CodexProxyUrl = TEXT("http://127.0.0.1:8080");
	FString CodexProxyKey = TEXT("qzv");
	/** Canonical model id; writers store only a non-empty result of FOrvaneAIAgent::ResolveModelAlias. */
	FString Model = TEXT("claude-sonnet-4-6");
	FString AnthropicBaseUrl = TEXT("https://api.anthropic.com");
	int32 MaxSteps = 128;
	/** Output-token limit of the next request; the run adapts its own copy between calls. */
	int32 MaxTokens = 4096;
	float Temperature = 1.0f;
	int32 MaxToolResultChars = 30000;
	int32 AdaptiveBaseOutputTokens = 4096;
	int32 AdaptiveWriteOutputTokens = 2048;
	int32 AdaptiveReadOutputTokens = 8192;
	bool bAdaptiveOutputTokens = true;
	int32 ThinkingMinOutputTokens = 16384;
	int32 ContinuationMaxOutputTokens = 32000;
	int32 MaxOutputContinuations = 3;
	bool bFastMode = false;
	EThinkingMode ThinkingMode = EThinkingMode::Adaptive;
	int32 ThinkingBudgetTokens = 10000;
	EEffortLevel EffortLevel = EEffortLevel::Medium;
	bool bOnboardingDismissed = false;
	bool bCodexNoticeSeen = false;
	/** Application that opens plan files; empty means the system default. */
	FString PlanEditor;
	int32 MaxRetries = 5;
	double RetryBaseDelayMs = 500.0;
	double RetryMaxDelayMs = 32000.0;
	double RetryJitter = 0.25;
	float CompactionThreshold = 0.9f;
};

/** One tool_use block of an assistant answer. */
struct FOrvaneAIToolCall
{
	FString Id;
	FString Name;
	/** Null when the block's "input" is not an object. */
	TSharedPtr<FJsonObject> Input;
};

/** What the user is shown for a model call that failed for good. */
struct FUserFacingError
{
	FString Message;
	TArray<FString> Suggestions;
};

/** Event type and the event's condensed JSON text; called on the run's thread. */
DECLARE_DELEGATE_TwoParams(FAgentEventDelegate, const FString&, const FString&);

/** What the turn loop does with one answer. */
enum class ETurnDisposition : int32
{
	Done = 0,
	ExecuteTools = 1,
	ContinueTruncated = 2,
};

/** Bookkeeping decision after one tool call. */
enum class EMutationOutcome : int32
{
	NotAMutation = 0,
	FailedRecord = 1,
	SucceededClear = 2,
};

/**
 * The agent of one run. The model registry lives here as static members: they use no instance state and
 * may be called from any thread without an agent.
 */
class FOrvaneAIAgent
{
public:
	using FTextCallback = TFunction<void(const FString&)>;

	FOrvaneAIAgent(FOrvaneAIModule& InModule, const FOrvaneAIAgentConfig& InConfig);
	~FOrvaneAIAgent();
	FOrvaneAIAgent(const FOrvaneAIAgent&) = delete;
	FOrvaneAIAgent& operator=(const FOrvaneAIAgent&) = delete;

	// Run lifecycle (the run's thread calls RunTask; the others come from the game thread)
	FString RunTask(const FString& UserMessage, const FAgentEventDelegate& InOnEvent, const FString& ImagesJson, const FString& ResumeSessionId);
	void Abort();
	bool WaitForCompletion(uint32 TimeoutMs);
	bool SubmitAnswer(const FString& QuestionId, const FString& AnswersJson);

	// Call outcome and retry policy
	static EAnthropicCallResult ClassifyCallOutcome(int32 CurlExitCode, int32 HttpStatus, const FString& ErrorType, const FString& ErrorMessage, bool bAborted);
	static int32 GetMaxRetriesForResult(EAnthropicCallResult Result, const FOrvaneAIAgentConfig& InConfig);
	static double ComputeRetryDelay(int32 Attempt, const FOrvaneAIAgentConfig& InConfig, double RetryAfterSeconds);
	/**
	 * ServiceName is the adapter's GetName(), or "codex" for the Codex proxy: the texts name the service that was
	 * called. EndpointHost is the host of the address called (the advice names it); empty for the service's own.
	 */
	static FUserFacingError BuildUserFacingError(const FAnthropicCallOutcome& Outcome, const FString& ServiceName = TEXT("anthropic"), const FString& EndpointHost = FString());
	/** "Anthropic", "OpenAI", "MiniMax" or "Codex Proxy" for a service name as BuildUserFacingError takes it. */
	static FString GetServiceDisplayName(const FString& ServiceName);
	/** A refusal of the request's size (HTTP 413 and the providers' own words for it): trimmed and sent again. */
	static bool IsRequestSizeRefusal(int32 HttpStatus, const FString& ErrorType, const FString& ErrorMessage);
	/** The call failed to connect, or its connection dropped while the answer streamed. */
	static bool IsConnectionFailure(const FString& ErrorType);
	/** Error types of a call that could not connect, and of an answer whose connection dropped after HTTP 200. */
	static constexpr const TCHAR* ConnectionErrorType = TEXT("connection_error");
	static constexpr const TCHAR* StreamCutErrorType = TEXT("stream_cut");

	// Turn decisions
	static ETurnDisposition DecideTurnAction(const FString& StopReason, int32 NumToolCalls, int32 ContinuationsUsed, int32 MaxContinuations);
	static bool IsToolResultError(const FString& Result);
	static EMutationOutcome ClassifyMutationOutcome(bool bIsMutation, bool bShortCircuited, bool bIsError);
	/** Package path of the focused (else the first) Blueprint of the message's references block. */
	static FString ExtractTargetBlueprint(const FString& UserMessage);
	/** Text escaped for a JSON string: backslash, quote, line feed, carriage return, tab. */
	static FString EscapeEventText(const FString& Text);
	/** Removes the transient request and response files that a killed editor left in the project's Saved folder. */
	static void SweepStaleRequestFiles();
	/** curl's limit for one whole model call, in seconds (300); tests shorten it to reach the limit. */
	static int32 ModelCallTimeLimitSeconds;

	// History repair
	static void FilterThinkingFromHistory(TArray<TSharedPtr<FJsonValue>>& Messages);
	static void ValidateToolPairing(TArray<TSharedPtr<FJsonValue>>& Messages);

	// Context window management
	static int64 ComputeContextInputTokens(const FString& ProviderName, int64 InputTokens, int64 CacheReadTokens, int64 CacheCreationTokens);
	static void MicrocompactToolResults(TArray<TSharedPtr<FJsonValue>>& Messages, int32 KeepRecent);
	int32 GetEffectiveContextLimit() const;
	bool ShouldTrimConversation() const;
	/**
	 * Replaces the middle of a long conversation with the model's summary of it; true when it did. With
	 * bKeepWithoutSummary, no usable summary (a failed call, an empty or analysis-only or thinking-only answer,
	 * no compact prompt) leaves the conversation as it is; otherwise a fallback note replaces the middle. The
	 * current run's request is never dropped. OutSummary receives the summary text of a trim.
	 */
	bool TrimConversation(TArray<TSharedPtr<FJsonValue>>& Messages, bool bKeepWithoutSummary = false, FString* OutSummary = nullptr);
	FString SummarizeConversation(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages);
	/** Tokens the messages would take, estimated from their text (an image at a flat cost); no call is made. */
	static int64 EstimateTokens(const TArray<TSharedPtr<FJsonValue>>& Messages);
	/**
	 * Leaves out the oldest whole turns until the estimate fits BudgetTokens, keeping a small head (what came
	 * before the first answer) and a note that turns were left out; true when it cut anything.
	 */
	static bool CutHistoryToFit(TArray<TSharedPtr<FJsonValue>>& Messages, int64 BudgetTokens);

	// Model calls
	FAnthropicCallOutcome CallLLMOnce(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta);
	FAnthropicCallOutcome CallLLMWithRetry(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta);

	// Data files, tools and discovery
	void LoadConfigFiles();
	/** Overrides the plugin folder whose Config folder holds the data files (empty: beside the module library). */
	void SetPluginDirForDataFiles(const FString& Dir) { PluginDirOverride = Dir; }
	static bool IsToolAllowedInPlanMode(const FString& ToolName);
	static TSet<FString> ExtractDiscoveredToolNames(const TArray<TSharedPtr<FJsonValue>>& Messages, const TSet<FString>& KnownToolNames);
	TSet<FString> ExtractDiscoveredToolNames(const TArray<TSharedPtr<FJsonValue>>& Messages) const;
	void ComposeToolsArray(const TArray<TSharedPtr<FJsonValue>>& Messages);
	FString ExecuteTool(const FString& ToolName, TSharedPtr<FJsonObject> Input);
	/** The request an editor tool's handler gets for the model's input; null for a name that is no editor tool. */
	static TSharedPtr<FJsonObject> BuildToolRequest(const FString& ToolName, const TSharedPtr<FJsonObject>& Input);
	/** Longest result of the tool, in characters, that reaches the model; DefaultCap for tools without a cap of their own. */
	static int32 GetToolResultCap(const FString& ToolName, const TSharedPtr<FJsonObject>& Input, int32 DefaultCap);
	FString HandleAskUserTool(const TSharedPtr<FJsonObject>& Input);
	FString HandleUpdateTodosTool(const TSharedPtr<FJsonObject>& Input);

	// State the module and tests read
	const FOrvaneAIAgentConfig& GetConfig() const { return Config; }
	const FString& GetSystemPrompt() const { return SystemPrompt; }
	const FString& GetCompactPrompt() const { return CompactPrompt; }
	const TArray<TSharedPtr<FJsonValue>>& GetCoreTools() const { return CoreTools; }
	const TMap<FString, TSharedPtr<FJsonValue>>& GetExtendedToolSchemas() const { return ExtendedToolSchemas; }
	/** The loaded schemas, for a data file that differs from the shipped one (a tool missing, a longer description). */
	TMap<FString, TSharedPtr<FJsonValue>>& EditExtendedToolSchemas() { return ExtendedToolSchemas; }
	const TArray<TSharedPtr<FJsonValue>>& GetActiveTools() const { return ActiveTools; }
	bool IsPlanMode() const { return bPlanMode; }
	bool IsPlanReady() const { return bPlanReady; }
	const FString& GetPlanFilePath() const { return PlanFilePath; }
	int64 GetLastInputTokens() const { return LastInputTokens; }
	void SetLastInputTokens(int64 Tokens) { LastInputTokens = Tokens; }
	void SetCompactPrompt(const FString& Text) { CompactPrompt = Text; }
	FString GetPendingQuestionId() const;

	/** An interactive user can answer ask_user; set by the module for runs started from the panel. */
	bool bUserAvailable = false;
	FString SessionId;
	/** The changes of this run that a review of graph nodes does not cover, one line each ("components of BP_Lamp"),
	 *  in the order first made; read once the run has ended. */
	TArray<FString> ChangesOutsideReview;

	/** One row of the model picker. */
	struct FModelAliasInfo
	{
		FString Alias;
		FString ModelId;
		FString DisplayName;
		int32 ContextWindow = 0;
		FString Tier;              // "premium", "codex", "standard" or "fast"
		FString RecommendedEffort; // an effort word, or empty
	};

	// Model catalogue
	/** Canonical id for an alias or a known full id; empty when the text names no model. */
	static FString ResolveModelAlias(const FString& Text);
	static TArray<FModelAliasInfo> GetAvailableModels();
	static FString GetModelDisplayName(const FString& ModelId);
	static bool AreDevModelsVisible();

	// Thinking and effort settings
	static FString ThinkingModeToString(EThinkingMode Mode);
	static EThinkingMode StringToThinkingMode(const FString& Text);
	static FString GetThinkingModeDisplayName(EThinkingMode Mode);
	static FString EffortLevelToString(EEffortLevel Level);
	static TOptional<EEffortLevel> StringToEffortLevel(const FString& Text);
	static FString GetEffortLevelDisplayName(EEffortLevel Level);

	// Model capabilities
	static bool ModelSupportsThinking(const FString& ModelId);
	static bool ModelSupportsAdaptiveThinking(const FString& ModelId);
	static bool ModelSupportsExtendedThinking(const FString& ModelId);
	static bool ModelNeedsLegacyThinkingBetas(const FString& ModelId);
	static bool ModelAcceptsSamplingParams(const FString& ModelId);
	static bool ModelSupportsEffort(const FString& ModelId);
	static bool ModelSupportsExtendedEffortLevels(const FString& ModelId);
	static bool ModelSupportsMidConversationSystem(const FString& ModelId);
	static bool ModelSupportsFastMode(const FString& ModelId);
	static TSharedPtr<FJsonValue> MakeSystemMessage(const FString& Text);

	// Request shaping
	/** Adds "thinking", "temperature" and "output_config" to a begun request body as the model allows. */
	static void ApplyModelRequestShape(TSharedPtr<FJsonObject>& Body, const FOrvaneAIAgentConfig& Config, bool& bOutThinkingEnabled, bool& bOutEffortEnabled);
	/** Value of the "anthropic-beta" header for a request shaped with these flags; may be empty. */
	static FString BuildAnthropicBetaHeader(const FOrvaneAIAgentConfig& Config, bool bThinkingEnabled, bool bEffortEnabled);

	// Context windows and prices
	static int32 GetModelContextLimit(const FString& ModelId);
	static FModelCost GetModelCost(const FString& ModelId, bool bFastMode);

private:
	struct FRunState;

	// Run pieces (OrvaneAIAgentRun.cpp)
	void SendEvent(const FString& Type, const FString& JsonText) const;
	void SendEventObject(const FString& Type, const TSharedPtr<FJsonObject>& Object) const;
	void RunTurnLoop(FRunState& Run);
	FString EndRun(FRunState& Run, const FString& Status, const FString& StopReason, const FString& ReturnText);
	FString EndRunWithFailure(FRunState& Run, const FAnthropicCallOutcome& Outcome);
	void RecordUsage(const TSharedPtr<FJsonObject>& Usage);
	/** Appends to the run's session file; a failure is logged once and the run ends with a warning. */
	void AppendSessionEntry(const TSharedPtr<FJsonObject>& Entry);
	void WarnSessionWriteFailed(const FString& Failure);
	/** The warning a run whose session could not be written ends with ("this conversation could not be saved"). */
	void SendSessionWriteWarning(const FRunState& Run) const;
	void ReportRunStart(const FRunState& Run, const FString& UserMessage) const;
	void ReportRunMessage(const FRunState& Run, int32 Index, const TCHAR* Role, const TArray<TSharedPtr<FJsonValue>>& Blocks, bool bWithUsage) const;
	/** The run-end telemetry record, at most once per run. */
	void ReportRunEnd(FRunState& Run, const TCHAR* Status, const FString& StopReason, const FString& ErrorMessage);
	void AdaptOutputBudget(FRunState& Run, const TArray<FOrvaneAIToolCall>& Calls);
	void CheckContext(FRunState& Run);
	TSharedPtr<FJsonObject> RunToolCall(FRunState& Run, const FOrvaneAIToolCall& Call);
	/** The tool_result block of a call that a stopped run never started. */
	static TSharedPtr<FJsonObject> NotRunResultBlock(const FString& ToolUseId);
	/** The user message that answers a tool turn, with its session entry and telemetry record. */
	void AppendToolResults(FRunState& Run, const TArray<TSharedPtr<FJsonValue>>& ResultBlocks);
	FString ResolvePluginDir() const;
	/** The service a failed call names: the adapter's name, or "codex" for a model of the Codex proxy. */
	FString GetServiceName() const;
	/** The host of the address this run's model calls go to. */
	FString GetEndpointHost() const;
	/** The summary of the dropped messages; bOutUsable is false when the fallback text stands in for it. */
	FString SummarizeDropped(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages, bool& bOutUsable);
	/** A resumed history that would not fit the window is cut to it before the first call, and the cut stored. */
	void FitResumedHistoryToWindow(FRunState& Run, const TSharedPtr<FJsonValue>& Request);
	/** Stores the conversation as a compaction left it, so that the next run of the session starts from it. */
	void RecordCompaction(const FRunState& Run, const TCHAR* Reason, const FString& Summary);
	/** Appends a tool turn's answer with fresh ids for reused tool_use ids (also in Calls) and stores it. */
	void KeepToolTurn(FRunState& Run, TArray<TSharedPtr<FJsonValue>>& AnswerBlocks, TArray<FOrvaneAIToolCall>& Calls);
	/** Trims after a refusal of the request's size or length, stores the trim, and repairs the pairing. */
	void TrimAfterRefusal(FRunState& Run);

	FOrvaneAIModule& Module;
	FOrvaneAIAgentConfig Config;
	std::atomic<bool> bAbortRequested{ false };
	TUniquePtr<ILLMProvider> Provider;
	FEvent* CompletionEvent = nullptr;
	FCriticalSection ProcessLock;
	FProcHandle CurlProcess;
	FString TargetBlueprint;
	FString SystemPrompt;
	FString CompactPrompt;
	TArray<TSharedPtr<FJsonValue>> CoreTools;
	TMap<FString, TSharedPtr<FJsonValue>> ExtendedToolSchemas;
	TArray<TSharedPtr<FJsonValue>> ActiveTools;
	TSet<FString> DiscoveredTools;
	bool bConfigFilesLoaded = false;
	bool bPlanMode = false;
	bool bPlanReady = false;
	FString PlanBody;
	FString PlanTitle;
	FString PlanDescription;
	FString PlanFilePath;
	FString PlanSlug;
	TArray<TSharedPtr<FJsonValue>> Todos;
	FEvent* AnswerEvent = nullptr;
	/** Set by Abort; the waits between retries end on it. */
	FEvent* AbortEvent = nullptr;
	mutable FCriticalSection QuestionLock;
	FString PendingQuestionId;
	FString PendingAnswer;
	bool bAnswerReady = false;
	FAgentEventDelegate OnEvent;
	// Token counts are 64-bit and saturate: a provider's usage figures are not trusted to stay small.
	int64 TotalInputTokens = 0;
	int64 TotalOutputTokens = 0;
	int64 TotalCacheReadTokens = 0;
	int64 TotalCacheWriteTokens = 0;
	int32 TurnCount = 0;
	double TotalCostUsd = 0.0;
	int64 LastCallInputTokens = 0;
	int64 LastCallOutputTokens = 0;
	int64 LastCallCacheReadTokens = 0;
	int64 LastCallCacheWriteTokens = 0;
	float ContextPercent = 0.0f;
	int64 LastInputTokens = 0;
	FString PluginDirOverride;
	/** Per-run state of the tool calls: repeat sets, counters and flags the turn loop reads. */
	FRunState* CurrentRun = nullptr;
};

// -------------------------------------------------------------------------------------------------
// Result of one model call

/** Outcome class of one model call; only the agent's model call sets it. */
enum class EAnthropicCallResult : uint8
{
	Success = 0,
	RetryableError = 1,
	NetworkUnreachable = 2,
	PromptTooLong = 3,
	MaxTokensOverflow = 4,
	FatalError = 5,
};

/** Result record of one model call. A provider's ParseErrorBody fills only its error fields. */
struct FAnthropicCallOutcome
{
	EAnthropicCallResult Result = EAnthropicCallResult::FatalError;
	/** The normalised response on success; on failure the error body where the adapter keeps it. */
	TSharedPtr<FJsonObject> Response;
	/** 0 when no answer came; 200 for a failure reported inside a streamed answer. */
	int32 HttpStatus = 0;
	FString ErrorType;
	FString ErrorMessage;
	/** The server's retry hint in seconds; -1 means none. */
	double RetryAfterSeconds = -1.0;
	int32 OverflowInputTokens = 0;
	int32 OverflowContextLimit = 0;
};

// -------------------------------------------------------------------------------------------------
// Provider adapters and stream decoders (the adapters live in OrvaneAI*Provider)

/** What a built request body asked for; the header lines of the same call depend on it. */
struct FLLMRequestShape
{
	bool bThinkingEnabled = false;
	bool bEffortEnabled = false;
};

/**
 * Decoder of one streamed answer into the normalised, Anthropic-shaped response: "content" (text, thinking,
 * redacted_thinking and tool_use blocks in completion order), "stop_reason" and "usage" ("input_tokens",
 * "output_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"). One decoder serves one call
 * on one thread; both callbacks run inside ProcessEvent, and only when bound.
 */
class ILLMStreamState
{
public:
	/** Called once with the whole text of a thinking (or reasoning-summary) block when it is complete. */
	TFunction<void(const FString&)> OnThinkingDone;
	/** Called with each piece of thinking text as it is decoded. */
	TFunction<void(const FString&)> OnThinkingDelta;

	virtual ~ILLMStreamState() = default;

	/** Decodes one event; true when it produced answer text, which is then in OutTextDelta. */
	virtual bool ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta) = 0;
	/** The normalised response of everything decoded so far; the state is unchanged. */
	virtual TSharedPtr<FJsonObject> BuildResponseJson() const = 0;
	/**
	 * Whether a 200 answer failed inside its stream: the server reported an error, or the stream ended before
	 * its final event. Ask only after the last event. On false the out arguments are untouched.
	 */
	virtual bool HasStreamError(FString& OutMessage, FString& OutCode) const { return false; }
};

/** One API family: request body, endpoint, header lines and error body of a model call. Stateless. */
class ILLMProvider
{
public:
	virtual ~ILLMProvider() = default;

	virtual FString GetName() const = 0;
	virtual int32 CacheTtlSeconds() const = 0;
	/** Builds the body and writes both flags of OutShape. The Anthropic adapter marks the caller's messages. */
	virtual TSharedPtr<FJsonObject> BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
		const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const = 0;
	/** The full request URL; empty when the configured or environment URL was refused (see ValidateRequestSettings). */
	virtual FString GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const = 0;
	/** Whole header lines ("Name: value"), sent beside the JSON content type. */
	virtual TArray<FString> GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const = 0;
	virtual TSharedPtr<ILLMStreamState> CreateStreamState() const = 0;
	/** Copies the provider's error type and message (and what else the adapter reads) into the outcome. */
	virtual void ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const = 0;
	/**
	 * Checks the keys, header values and endpoint URL that the next call would send. A key or header value
	 * with a line break or another control character, or a URL with quotes, white space or control
	 * characters, cannot be sent safely: the call must fail with OutProblem, which names the setting and
	 * never its value. Environment variables are read afresh, as the call itself reads them.
	 */
	virtual bool ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const = 0;
};

/** A new adapter for the model id (never null): OpenAI, else MiniMax, else Anthropic (the empty id included). */
TUniquePtr<ILLMProvider> MakeProviderForModel(const FString& ModelId);
/** The id begins with "gpt-", "gpt5", "o3", "o4" or "codex" (any case). */
bool IsOpenAIModel(const FString& ModelId);
/** The id contains "codex" (any case): the model is served by the local Codex proxy. */
bool IsCodexModelId(const FString& ModelId);
/** The id begins with "minimax-" (any case). */
bool IsMinimaxModel(const FString& ModelId);

// -------------------------------------------------------------------------------------------------
// Server-sent event framing

/** One framed event: its name (empty without an event line) and its data object. */
struct FAnthropicSSEEvent
{
	FString EventName;
	TSharedPtr<FJsonObject> Data;
};

/**
 * Frames one whole streamed answer into events, after the transfer has ended, and hands each event whose
 * data is a JSON object to a decoder. One parser serves one answer.
 */
class FAnthropicSSEParser
{
public:
	/** Dispatches every event in stream order; OnTextDelta (when bound) gets each text the decoder reports. */
	void Parse(const TArray<uint8>& AnswerBytes, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta);

	/** The prefix of Data up to the brace that closes its first top-level object; all of Data when none does. */
	static FString ExtractJsonObject(const FString& Data);

private:
	void ReadLine(const TCHAR* Line, int32 Length, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta);
	void DispatchEvent(ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta);

	FString CurrentEventName;
	FString CurrentData;
};
