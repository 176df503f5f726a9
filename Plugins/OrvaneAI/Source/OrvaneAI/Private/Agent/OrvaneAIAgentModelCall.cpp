// The model call: the request files, curl started and waited for, the answer decoded or its error read, and the
// retries of a call that failed for a passing reason.
#include "Agent/OrvaneAIAgent.h"

#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Regex.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Agent/OrvaneAIAgentShared.h"
#include "Agent/OrvaneAIKeyRedaction.h"
#include "Common/OrvaneAIEndpointUrl.h"
#include "Common/OrvaneAIPrivateFiles.h"

using namespace OrvaneAIAgentJson;
using namespace OrvaneAIAgentShared;

namespace
{
	/** The folder of the transient files of model calls, and of plans below it. */
	FString ProjectOrvaneDir()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI")));
	}

	bool IsSafeCommandLinePiece(const FString& Text)
	{
		for (const TCHAR Char : Text)
		{
			if (Char == TEXT('"') || Char < 0x20 || Char == 0x7f) { return false; }
		}
		return true;
	}

	/** The transient files of one model call; every name begins with one of RequestFilePrefixes. */
	struct FRequestFiles
	{
		FString Body;
		FString Headers;
		FString Response;

		explicit FRequestFiles(const FString& Folder)
		{
			// Calls of the panel's run and of the tool server's run may overlap: each call names its own files.
			const FString CallTag = FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).Left(12);
			Body = FPaths::Combine(Folder, FString::Printf(TEXT("request_body_%s.json"), *CallTag));
			Headers = FPaths::Combine(Folder, FString::Printf(TEXT("request_headers_%s.txt"), *CallTag));
			Response = FPaths::Combine(Folder, FString::Printf(TEXT("response_sse_%s.txt"), *CallTag));
		}

		void DeleteAll() const
		{
			for (const FString* Path : { &Body, &Headers, &Response }) { IFileManager::Get().Delete(**Path, false, true, true); }
		}
	};

	const TCHAR* const RequestFilePrefixes[] = { TEXT("request_body_"), TEXT("request_headers_"), TEXT("response_sse_") };

	/**
	 * Both request files complete and owner-only (the headers hold the key, the body the conversation), and an
	 * empty owner-only response file: curl writes into the file it finds, so the answer is never readable by others.
	 * They are new files of this call only and gone when it ends, so they are not flushed to disk: that would cost
	 * every step of a run more than its curl.
	 */
	bool WriteRequestFiles(const FRequestFiles& Files, const FString& BodyText, const FString& HeaderLines)
	{
		const std::string BodyBytes = OrvaneAIPrivateFiles::ToUtf8(BodyText);
		const std::string HeaderBytes = OrvaneAIPrivateFiles::ToUtf8(HeaderLines);
		return OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Body), BodyBytes.data(), BodyBytes.size())
			&& OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Headers), HeaderBytes.data(), HeaderBytes.size())
			&& OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Response), "", 0);
	}

	/**
	 * curl's arguments. "-q" comes first, where curl takes it: no .curlrc is read, so nothing but these arguments
	 * and the call's own private files configures the transfer. A plain-http address (the address rule allows
	 * one only on this machine) is reached directly, never through a proxy the environment names, which would see
	 * the request and its key in the clear; https may use such a proxy, as TLS runs end to end through its tunnel.
	 */
	FString CurlArguments(const FString& Url, const FRequestFiles& Files)
	{
		const bool bHttps = OrvaneAIEndpointUrl::IsAllowed(Url, OrvaneAIEndpointUrl::EReach::SecureOnly);
		const TCHAR* const Proxy = bHttps ? TEXT("") : TEXT(" --noproxy \"*\"");
		return FString::Printf(TEXT("-q -sS --no-buffer --connect-timeout 10 --max-time %d%s -X POST \"%s\" -H \"Content-Type: application/json\" -H \"@%s\" -d \"@%s\" -o \"%s\" -w \"%%{http_code}\""),
			FOrvaneAIAgent::ModelCallTimeLimitSeconds, Proxy, *Url, *Files.Headers, *Files.Body, *Files.Response);
	}

	/**
	 * Program and arguments that start curl. Where the system has setpriv, curl is started through it with a
	 * parent-death signal, so a call does not outlive an editor that was killed while it waited.
	 */
	void CurlCommand(const FString& CurlArgs, FString& OutProgram, FString& OutArgs)
	{
		static const bool bHasSetpriv = FPaths::FileExists(TEXT("/usr/bin/setpriv"));
		OutProgram = bHasSetpriv ? TEXT("/usr/bin/setpriv") : TEXT("/usr/bin/curl");
		OutArgs = bHasSetpriv ? TEXT("--pdeathsig KILL -- /usr/bin/curl ") + CurlArgs : CurlArgs;
	}

	/**
	 * curl's exit after HTTP 200 says the answer began and its connection dropped: a transfer closed early (18), a
	 * receive failure (56), an HTTP/2 stream reset (92), or the time limit once bytes had arrived (28).
	 */
	bool IsCutStream(int32 CurlExit, int32 BytesReceived)
	{
		return CurlExit == 18 || CurlExit == 56 || CurlExit == 92 || (CurlExit == 28 && BytesReceived > 0);
	}

	/** What the decoder reported while the answer was decoded, held back until the answer is known to be good. */
	struct FHeldStreamEvent
	{
		enum class EKind : uint8 { Text, ThinkingDone, ThinkingDelta } Kind;
		FString Text;
	};

	/**
	 * The held pieces pass the redactor as the texts they form: the text deltas as one text, the thinking deltas as
	 * another, so a key split across two deltas is found; a whole thinking text on its own.
	 */
	void RedactHeldStreamEvents(TArray<FHeldStreamEvent>& Held, const FOrvaneAIKeyRedactor& Redactor)
	{
		for (const FHeldStreamEvent::EKind Stream : { FHeldStreamEvent::EKind::Text, FHeldStreamEvent::EKind::ThinkingDelta })
		{
			TArray<FString*> Pieces;
			for (FHeldStreamEvent& Event : Held) { if (Event.Kind == Stream) { Pieces.Add(&Event.Text); } }
			Redactor.RedactPieces(Pieces);
		}
		for (FHeldStreamEvent& Event : Held)
		{
			if (Event.Kind == FHeldStreamEvent::EKind::ThinkingDone) { Event.Text = Redactor.Redact(Event.Text); }
		}
	}

	void ReplayHeldStreamEvents(const TArray<FHeldStreamEvent>& Held, const FOrvaneAIAgent::FTextCallback& OnText, const FOrvaneAIAgent::FTextCallback& OnThinkingDone,
		const FOrvaneAIAgent::FTextCallback& OnThinkingDelta)
	{
		for (const FHeldStreamEvent& Event : Held)
		{
			switch (Event.Kind)
			{
			case FHeldStreamEvent::EKind::Text: OnText(Event.Text); break;
			case FHeldStreamEvent::EKind::ThinkingDone: OnThinkingDone(Event.Text); break;
			case FHeldStreamEvent::EKind::ThinkingDelta: OnThinkingDelta(Event.Text); break;
			}
		}
	}
}

int32 FOrvaneAIAgent::ModelCallTimeLimitSeconds = 300;

FString FOrvaneAIAgent::GetServiceName() const
{
	return IsCodexModelId(Config.Model) ? FString(TEXT("codex")) : Provider->GetName();
}

FString FOrvaneAIAgent::GetEndpointHost() const
{
	// Only the advice of a failed call names it: the address as configured, without scheme, path or port.
	FString Host = Provider->GetEndpointUrl(Config);
	int32 Found = Host.Find(TEXT("://"));
	if (Found != INDEX_NONE) { Host.RightChopInline(Found + 3); }
	for (const TCHAR* End : { TEXT("/"), TEXT("?"), TEXT("#") })
	{
		Found = Host.Find(End);
		if (Found != INDEX_NONE) { Host.LeftInline(Found); }
	}
	if (!Host.StartsWith(TEXT("[")) && Host.FindChar(TEXT(':'), Found)) { Host.LeftInline(Found); }
	return Host;
}

void FOrvaneAIAgent::SweepStaleRequestFiles()
{
	const FString Folder = ProjectOrvaneDir();
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *Folder, TEXT("*"));
	int32 Removed = 0;
	for (const FString& Name : Names)
	{
		for (const TCHAR* Prefix : RequestFilePrefixes)
		{
			if (Name.StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				Removed += OrvaneAIPrivateFiles::RemoveFile(FPaths::Combine(Folder, Name)) ? 1 : 0;
				break;
			}
		}
	}
	if (Removed > 0) { UE_LOG(LogOrvaneAIAgent, Log, TEXT("Removed %d request file(s) left behind by an earlier editor session"), Removed); }
}

FAnthropicCallOutcome FOrvaneAIAgent::CallLLMOnce(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta)
{
	FAnthropicCallOutcome Outcome;

	// Keys and URLs go into a header file and a quoted argument; a value that could break out of either
	// is refused before anything is written or started.
	FString Problem;
	if (!Provider->ValidateRequestSettings(Config, Problem))
	{
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("Request settings refused: %s"), *Problem);
		Outcome.ErrorType = TEXT("invalid_request_settings");
		Outcome.ErrorMessage = Problem;
		return Outcome;
	}

	FLLMRequestShape Shape;
	const TSharedPtr<FJsonObject> Body = Provider->BuildRequestBody(Config, Messages, ActiveTools, SystemPrompt, Shape);
	const FString BodyText = Condense(Body);
	UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("LLM request body length: %d"), BodyText.Len());

	const TSharedPtr<ILLMStreamState> Decoder = Provider->CreateStreamState();
	check(Decoder.IsValid());
	const FOrvaneAIKeyRedactor Redactor(Config);
	FKeyRedactingStreamState RedactingDecoder(Decoder, Redactor);
	TArray<FHeldStreamEvent> Held;
	if (OnThinkingDone) { Decoder->OnThinkingDone = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::ThinkingDone, Text }); }; }
	if (OnThinkingDelta) { Decoder->OnThinkingDelta = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::ThinkingDelta, Text }); }; }
	TFunction<void(const FString&)> HoldText;
	if (OnTextDelta) { HoldText = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::Text, Text }); }; }

	const FString Folder = ProjectOrvaneDir();
	IFileManager::Get().MakeDirectory(*Folder, true);
	const FRequestFiles Files(Folder);
	const FString HeaderLines = FString::Join(Provider->GetExtraCurlHeaders(Config, Shape), TEXT("\n")) + TEXT("\n");
	// curl must never post a torn body or a header file without the key: the call fails here instead.
	if (!WriteRequestFiles(Files, BodyText, HeaderLines))
	{
		Files.DeleteAll();
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to write the request files of a model call to %s"), *Folder);
		Outcome.ErrorType = TEXT("request_files_unwritable");
		Outcome.ErrorMessage = FString::Printf(TEXT("Could not write the request files of the model call to %s. Check that the folder is writable and the disk has free space."), *Folder);
		return Outcome;
	}

	const FString Url = Provider->GetEndpointUrl(Config);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Running curl..."));
	FString Program, Args;
	CurlCommand(CurlArguments(Url, Files), Program, Args);

	FString Output;
	int32 ReturnCode = -1;
	bool bStarted = false;
	const bool bSafeLine = !Url.IsEmpty() && IsSafeCommandLinePiece(Url) && IsSafeCommandLinePiece(Folder);
	if (!bSafeLine) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Refusing to start curl: the endpoint URL or the project folder cannot be passed safely")); }
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	if (bSafeLine && FPlatformProcess::CreatePipe(ReadPipe, WritePipe))
	{
		FProcHandle Process = FPlatformProcess::CreateProc(*Program, *Args, false, true, true, nullptr, 0, nullptr, WritePipe, nullptr);
		if (Process.IsValid())
		{
			bStarted = true;
			{
				FScopeLock Lock(&ProcessLock);
				CurlProcess = Process;
				// An abort that came before the handle was stored had nothing to stop.
				if (bAbortRequested.load(std::memory_order_relaxed)) { FPlatformProcess::TerminateProc(Process, true); }
			}
			// The wait ends as curl exits, or when Abort terminates it; curl writes only the status code to the
			// pipe (the answer goes to the response file), so the pipe never fills while nobody reads it.
			FPlatformProcess::WaitForProc(Process);
			Output += FPlatformProcess::ReadPipe(ReadPipe);
			FPlatformProcess::GetProcReturnCode(Process, &ReturnCode);
			{
				FScopeLock Lock(&ProcessLock);
				CurlProcess.Reset();
			}
			FPlatformProcess::CloseProc(Process);
		}
		FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
	}

	const FString StatusText = Output.TrimStartAndEnd();
	const int32 HttpStatus = StatusText.Len() > 0 && FChar::IsDigit(StatusText[0]) ? LeadingInteger(StatusText) : 0;
	const bool bAborted = bAbortRequested.load(std::memory_order_relaxed);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("curl done: exit=%d, http=%d, exec=%d, aborted=%d"), ReturnCode, HttpStatus, bStarted ? 1 : 0, bAborted ? 1 : 0);

	TArray<uint8> ResponseBytes;
	OrvaneAIPrivateFiles::ReadRegularFile(Files.Response, ResponseBytes, MAX_int32);
	Files.DeleteAll();
	// Providers echo the key in some errors. The raw cut is for the bytes as such; every decoded text of the answer
	// passes the redactor again below, where escapes can no longer hide a key.
	Redactor.RedactRawBytes(ResponseBytes);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Response: %d bytes"), ResponseBytes.Num());
	const FUTF8ToTCHAR Decoded(reinterpret_cast<const ANSICHAR*>(ResponseBytes.GetData()), ResponseBytes.Num());
	if (ResponseBytes.Num() > 0 && HttpStatus == 200)
	{
		TArray<uint8> Framed = ResponseBytes;
		if (Framed.Last() != '\n') { Framed.Add('\n'); }
		FAnthropicSSEParser Parser;
		Parser.Parse(Framed, RedactingDecoder, HoldText);
	}

	Outcome.HttpStatus = HttpStatus;
	if (HttpStatus == 200 && ReturnCode == 0)
	{
		FString StreamMessage, StreamCode;
		if (RedactingDecoder.HasStreamError(StreamMessage, StreamCode))
		{
			Outcome.Result = EAnthropicCallResult::RetryableError;
			Outcome.ErrorType = StreamCode.IsEmpty() ? FString(TEXT("stream_error")) : StreamCode;
			Outcome.ErrorMessage = StreamMessage.IsEmpty() ? FString(TEXT("The model provider returned a failed response mid-stream")) : StreamMessage;
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("API call returned 200 with an in-stream error (type=%s): %s"), *Outcome.ErrorType, *Outcome.ErrorMessage.Left(300));
			// An abort that cut the stream short is not retried.
			if (bAborted) { Outcome.Result = EAnthropicCallResult::FatalError; }
			return Outcome;
		}
		Outcome.Result = bAborted ? EAnthropicCallResult::FatalError : EAnthropicCallResult::Success;
		Outcome.Response = RedactingDecoder.BuildResponseJson();
		FString Stop = TEXT("null");
		if (Outcome.Response.IsValid()) { Outcome.Response->TryGetStringField(TEXT("stop_reason"), Stop); }
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("API call success, response valid=%d, stop_reason=%s"), Outcome.Response.IsValid() ? 1 : 0, *Stop);
		const TSharedPtr<FJsonObject>* Usage = nullptr;
		if (Outcome.Response.IsValid() && Outcome.Response->TryGetObjectField(TEXT("usage"), Usage))
		{
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Tokens: input=%lld output=%lld cache_read=%lld cache_write=%lld"), (long long)TokenField(*Usage, TEXT("input_tokens")), (long long)TokenField(*Usage, TEXT("output_tokens")),
				(long long)TokenField(*Usage, TEXT("cache_read_input_tokens")), (long long)TokenField(*Usage, TEXT("cache_creation_input_tokens")));
		}
		if (Outcome.Result == EAnthropicCallResult::Success)
		{
			RedactHeldStreamEvents(Held, Redactor);
			ReplayHeldStreamEvents(Held, OnTextDelta, OnThinkingDone, OnThinkingDelta);
		}
		return Outcome;
	}

	if (!bAborted && HttpStatus == 200 && IsCutStream(ReturnCode, ResponseBytes.Num()))
	{
		// The answer began and its connection dropped: retried like a stream that ended without its last event.
		Outcome.Result = EAnthropicCallResult::RetryableError;
		Outcome.ErrorType = StreamCutErrorType;
		Outcome.ErrorMessage = FString::Printf(TEXT("The connection to %s dropped while the answer was streaming (curl exit %d)."), *GetServiceDisplayName(GetServiceName()), ReturnCode);
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("API call returned 200 and its stream was cut after %d bytes (curl exit %d)"), ResponseBytes.Num(), ReturnCode);
		return Outcome;
	}

	if (bAborted)
	{
		// The run was stopped: no failure of the provider, so nothing of it is logged or reported as an error.
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Model call stopped: the run was aborted"));
		Outcome.Result = ClassifyCallOutcome(ReturnCode, HttpStatus, FString(), FString(), true);
		Outcome.ErrorMessage = TEXT("Aborted");
		return Outcome;
	}

	// An error body is read as JSON and redacted as decoded, with masked echoes and other key-shaped tokens; what is
	// logged is that redacted body, or, for an answer that is no JSON, its text under the same rule.
	const FString ResponseText(Decoded.Length(), Decoded.Get());
	const TSharedPtr<FJsonObject> ErrorBody = ParseObject(ResponseText);
	Redactor.RedactJson(ErrorBody, FOrvaneAIKeyRedactor::ERule::ErrorText);
	const FString LoggedBody = ErrorBody.IsValid() ? Condense(ErrorBody) : Redactor.Redact(ResponseText, FOrvaneAIKeyRedactor::ERule::ErrorText);
	UE_LOG(LogOrvaneAIAgent, Error, TEXT("LLM API returned status %d (curl exit %d): %s"), HttpStatus, ReturnCode, *LoggedBody.Left(2000));
	if (ErrorBody.IsValid()) { Provider->ParseErrorBody(ErrorBody, Outcome); }
	if (Outcome.ErrorMessage.IsEmpty() && ReturnCode != 0)
	{
		Outcome.ErrorMessage = FString::Printf(TEXT("Could not connect to %s API \u2014 check your internet connection"), *GetServiceDisplayName(GetServiceName()));
		if (Outcome.ErrorType.IsEmpty()) { Outcome.ErrorType = ConnectionErrorType; }
	}
	Outcome.Result = ClassifyCallOutcome(ReturnCode, HttpStatus, Outcome.ErrorType, Outcome.ErrorMessage, bAborted);
	if (Outcome.Result == EAnthropicCallResult::MaxTokensOverflow)
	{
		FRegexMatcher Matcher(FRegexPattern(TEXT("(\\d+)\\s*\\+\\s*\\d+\\s*>\\s*(\\d+)")), Outcome.ErrorMessage);
		if (Matcher.FindNext())
		{
			Outcome.OverflowInputTokens = LeadingInteger(Matcher.GetCaptureGroup(1));
			Outcome.OverflowContextLimit = LeadingInteger(Matcher.GetCaptureGroup(2));
		}
	}
	return Outcome;
}

FAnthropicCallOutcome FOrvaneAIAgent::CallLLMWithRetry(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta)
{
	FAnthropicCallOutcome Outcome;
	if (Config.MaxRetries < 0)
	{
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, 0, TEXT(""));
		return Outcome;
	}
	for (int32 Attempt = 0;; )
	{
		if (bAbortRequested.load(std::memory_order_relaxed))
		{
			Outcome.Result = EAnthropicCallResult::FatalError;
			Outcome.ErrorMessage = TEXT("Aborted");
			return Outcome;
		}
		if (Attempt > 0)
		{
			const double Delay = Outcome.Result == EAnthropicCallResult::NetworkUnreachable ? 1.0 : ComputeRetryDelay(Attempt - 1, Config, Outcome.RetryAfterSeconds);
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Retrying API call (attempt %d/%d) after %.1fs delay (status=%d, type=%s)"), Attempt, Config.MaxRetries, Delay, Outcome.HttpStatus, *Outcome.ErrorType);
			// Abort sets the event, so a long back-off never holds an aborted run.
			AbortEvent->Wait((uint32)FMath::Min(Delay * 1000.0, 4.0e9));
			if (bAbortRequested.load(std::memory_order_relaxed)) { continue; }
		}
		Outcome = CallLLMOnce(Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
		switch (Outcome.Result)
		{
		case EAnthropicCallResult::Success:
		case EAnthropicCallResult::PromptTooLong:
		case EAnthropicCallResult::FatalError:
			return Outcome;
		case EAnthropicCallResult::MaxTokensOverflow:
		{
			const int32 Room = Outcome.OverflowContextLimit - Outcome.OverflowInputTokens;
			if (Room < 4000)
			{
				// A smaller answer cannot help when the input itself fills the window: the conversation is trimmed instead.
				UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Input leaves %d tokens of the window for output; handled as a prompt that is too long"), Room);
				Outcome.Result = EAnthropicCallResult::PromptTooLong;
				return Outcome;
			}
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("MaxTokens overflow, reducing from %d to %d"), Config.MaxTokens, Room - 1000);
			Config.MaxTokens = Room - 1000;
			if (Attempt >= Config.MaxRetries)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, Outcome.HttpStatus, *Outcome.ErrorType);
				return Outcome;
			}
			break;
		}
		default:
		{
			const int32 Budget = GetMaxRetriesForResult(Outcome.Result, Config);
			if (Attempt >= Budget)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s, result=%d)"), Budget, Outcome.HttpStatus, *Outcome.ErrorType, (int32)Outcome.Result);
				return Outcome;
			}
			if (Attempt >= Config.MaxRetries)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, Outcome.HttpStatus, *Outcome.ErrorType);
				return Outcome;
			}
			break;
		}
		}
		++Attempt;
	}
}
