// The local tool server: the route table on the engine's HTTP server, the wrapper that guards every tool route
// (token check, then the body cap), the clipboard image route, and the JSON envelopes every handler answers with.
#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformMisc.h"
#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "ToolServer/OrvaneAIAnswerWriter.h"
#include "ToolServer/OrvaneAIRequestLimits.h"
#include "ToolServer/OrvaneAIServerAuth.h"
#include "Common/OrvaneAIUtils.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	const TCHAR* const PluginVersion = TEXT("0.7.1");

	// One row of the route table. Handler is a pointer to a member function, so it needs a module
	// object to run: BindToolRoutes calls it on the module that binds the route.
	struct FToolRoute
	{
		const TCHAR* Path;
		EHttpServerRequestVerbs Verb;
		FOrvaneAIModule::FToolHandler Handler;
	};

	constexpr EHttpServerRequestVerbs VerbGet = EHttpServerRequestVerbs::VERB_GET;
	constexpr EHttpServerRequestVerbs VerbPost = EHttpServerRequestVerbs::VERB_POST;

	/** Every wrapped route, in binding order; the image route is bound after them. */
	const FToolRoute ToolRoutes[] = {
		{ TEXT("/api/v1/status"), VerbGet, &FOrvaneAIModule::HandleStatus },
		{ TEXT("/api/v1/export_t3d"), VerbPost, &FOrvaneAIModule::HandleExportT3D },
		{ TEXT("/api/v1/inject_t3d"), VerbPost, &FOrvaneAIModule::HandleInjectT3D },
		{ TEXT("/api/v1/compile"), VerbPost, &FOrvaneAIModule::HandleCompile },
		{ TEXT("/api/v1/describe_graph"), VerbPost, &FOrvaneAIModule::HandleDescribeGraph },
		{ TEXT("/api/v1/describe_material"), VerbPost, &FOrvaneAIModule::HandleDescribeMaterial },
		{ TEXT("/api/v1/material_overview"), VerbPost, &FOrvaneAIModule::HandleMaterialOverview },
		{ TEXT("/api/v1/compile_material"), VerbPost, &FOrvaneAIModule::HandleCompileMaterial },
		{ TEXT("/api/v1/create_material_expression"), VerbPost, &FOrvaneAIModule::HandleCreateMaterialExpression },
		{ TEXT("/api/v1/edit_material"), VerbPost, &FOrvaneAIModule::HandleEditMaterial },
		{ TEXT("/api/v1/create_material_instance"), VerbPost, &FOrvaneAIModule::HandleCreateMaterialInstance },
		{ TEXT("/api/v1/set_material_instance_parameter"), VerbPost, &FOrvaneAIModule::HandleSetMaterialInstanceParameter },
		{ TEXT("/api/v1/manage_material"), VerbPost, &FOrvaneAIModule::HandleManageMaterial },
		{ TEXT("/api/v1/describe_widget"), VerbPost, &FOrvaneAIModule::HandleDescribeWidget },
		{ TEXT("/api/v1/widget_overview"), VerbPost, &FOrvaneAIModule::HandleWidgetOverview },
		{ TEXT("/api/v1/edit_widget"), VerbPost, &FOrvaneAIModule::HandleEditWidget },
		{ TEXT("/api/v1/edit_graph"), VerbPost, &FOrvaneAIModule::HandleEditGraph },
		{ TEXT("/api/v1/layout_graph"), VerbPost, &FOrvaneAIModule::HandleLayoutGraph },
		{ TEXT("/api/v1/manage_blueprint"), VerbPost, &FOrvaneAIModule::HandleManageBlueprint },
		{ TEXT("/api/v1/manage_components"), VerbPost, &FOrvaneAIModule::HandleManageComponents },
		{ TEXT("/api/v1/manage_state_machine"), VerbPost, &FOrvaneAIModule::HandleManageStateMachine },
		{ TEXT("/api/v1/search_assets"), VerbPost, &FOrvaneAIModule::HandleSearchAssets },
		{ TEXT("/api/v1/get_references"), VerbPost, &FOrvaneAIModule::HandleGetReferences },
		{ TEXT("/api/v1/inspect_class"), VerbPost, &FOrvaneAIModule::HandleInspectClass },
		{ TEXT("/api/v1/create_asset"), VerbPost, &FOrvaneAIModule::HandleCreateAsset },
		{ TEXT("/api/v1/manage_asset"), VerbPost, &FOrvaneAIModule::HandleManageAsset },
		{ TEXT("/api/v1/manage_animation"), VerbPost, &FOrvaneAIModule::HandleManageAnimation },
		{ TEXT("/api/v1/search_nodes"), VerbPost, &FOrvaneAIModule::HandleSearchNodes },
		{ TEXT("/api/v1/insert_node"), VerbPost, &FOrvaneAIModule::HandleInsertNode },
		{ TEXT("/api/v1/read_source"), VerbPost, &FOrvaneAIModule::HandleReadSource },
		{ TEXT("/api/v1/read_logs"), VerbPost, &FOrvaneAIModule::HandleReadLogs },
		{ TEXT("/api/v1/agent/run"), VerbPost, &FOrvaneAIModule::HandleAgentRun },
		{ TEXT("/api/v1/agent/answer"), VerbPost, &FOrvaneAIModule::HandleAgentAnswer },
		{ TEXT("/api/v1/agent/session"), VerbGet, &FOrvaneAIModule::HandleGetSession },
	};

	// Fallback hints for one error code, used by ErrorEnvelope when the caller passes no
	// suggestions of its own.
	struct FDefaultSuggestions
	{
		const TCHAR* ErrorCode;
		TArray<const TCHAR*> Suggestions;
	};

	const FDefaultSuggestions DefaultSuggestions[] = {
		{ TEXT("BLUEPRINT_NOT_FOUND"), { TEXT("Check the asset path is correct (e.g. /Game/Blueprints/BP_MyActor)"), TEXT("Use search_assets with class_filter=\"Blueprint\" to find the correct path by name") } },
		{ TEXT("GRAPH_NOT_FOUND"), { TEXT("Common graph names: EventGraph, or function/macro names"), TEXT("Read the blueprint with describe mode to see available graphs") } },
		{ TEXT("MISSING_FIELD"), { TEXT("Check the required fields in the tool schema") } },
		{ TEXT("IMPORT_FAILED"), { TEXT("Verify Begin Object / End Object blocks are well-formed"), TEXT("Use LINK_* for PinId and GUID_* for NodeGuid placeholders") } },
		{ TEXT("VALIDATION_ERROR"), { TEXT("Review the tool's input_schema for required fields") } },
	};

	// Shared by the success and error envelopes, so they come out in the same layout.
	// SendSuccessWritten uses the same writer type and must keep the same member order.
	FString SerializePretty(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, FOrvaneAIAnswerWriterFactory::Create(&Text));
		return Text;
	}

	// With null Data the member "data" is left out rather than written as null, and the answer is
	// just "success": true.
	TSharedRef<FJsonObject> SuccessEnvelope(const TSharedPtr<FJsonObject>& Data)
	{
		const TSharedRef<FJsonObject> Envelope = MakeShared<FJsonObject>();
		Envelope->SetBoolField(TEXT("success"), true);
		if (Data.IsValid()) { Envelope->SetObjectField(TEXT("data"), Data); }
		return Envelope;
	}

	// Builds "success": false with an "error" object of code, message and suggestions. The
	// suggestions array is present even when empty: MISSING_FIELD without suggestions gets its one
	// default hint, while a code without a row in the table gets an empty array.
	TSharedRef<FJsonObject> ErrorEnvelope(const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions)
	{
		TArray<TSharedPtr<FJsonValue>> SuggestionValues;
		for (const FString& Suggestion : Suggestions) { SuggestionValues.Add(MakeShared<FJsonValueString>(Suggestion)); }
		// Defaults stand in for missing suggestions and are never mixed with the caller's own,
		// which are closer to the actual failure.
		if (Suggestions.Num() == 0)
		{
			// The loop does not stop at a match, so a second row with the same code would add its
			// hints after those of the first.
			for (const FDefaultSuggestions& Defaults : DefaultSuggestions)
			{
				if (!ErrorCode.Equals(Defaults.ErrorCode, ESearchCase::IgnoreCase)) { continue; }
				for (const TCHAR* Suggestion : Defaults.Suggestions) { SuggestionValues.Add(MakeShared<FJsonValueString>(Suggestion)); }
			}
		}

		const TSharedRef<FJsonObject> Error = MakeShared<FJsonObject>();
		Error->SetStringField(TEXT("error_code"), ErrorCode);
		Error->SetStringField(TEXT("message"), Message);
		Error->SetArrayField(TEXT("suggestions"), SuggestionValues);

		const TSharedRef<FJsonObject> Envelope = MakeShared<FJsonObject>();
		Envelope->SetBoolField(TEXT("success"), false);
		Envelope->SetObjectField(TEXT("error"), Error);
		return Envelope;
	}

	/** A change that the tool made but could not write to disk is reported, never silently kept in memory only. */
	void AddFailedSaveWarnings(FJsonObject& Envelope)
	{
		TArray<TSharedPtr<FJsonValue>> Warnings;
		for (const FString& PackageName : OrvaneAIUtils::TakeFailedAutoSaves())
		{
			const TSharedRef<FJsonObject> Warning = MakeShared<FJsonObject>();
			Warning->SetStringField(TEXT("code"), TEXT("AUTO_SAVE_FAILED"));
			Warning->SetStringField(TEXT("package"), PackageName);
			Warning->SetStringField(TEXT("message"), FString::Printf(TEXT("The change is made in the editor, but %s could not be saved to disk (read-only or locked by source control?)"), *PackageName));
			Warnings.Add(MakeShared<FJsonValueObject>(Warning));
		}
		// The member is absent when no save failed. It sits at the top level beside "data" or
		// "error", so a client can find it in the same place for both outcomes.
		if (Warnings.Num() > 0) { Envelope.SetArrayField(TEXT("warnings"), Warnings); }
	}

	void AnswerJson(const FHttpResultCallback& OnComplete, const FString& Envelope)
	{
		// Success and failure envelopes both leave here as an ordinary 200 response. A client has
		// to read "success" to learn the outcome, since the HTTP status does not tell it.
		OnComplete(FHttpServerResponse::Create(Envelope, TEXT("application/json")));
	}

	/**
	 * Port from ORVANEAI_PORT: its leading decimal integer when that is a valid port; otherwise the current one
	 * stays, with a warning.
	 */
	int32 ResolvePort(int32 CurrentPort)
	{
		const FString Override = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANEAI_PORT"));
		if (Override.IsEmpty()) { return CurrentPort; }
		// Atoi gives 0 for text without a leading number, which is why 0 has to fall outside the
		// accepted range: "abc" becomes 0 and keeps the current port, "8090x" becomes 8090, and
		// "70000" is refused as too large.
		const int32 Requested = FCString::Atoi(*Override);
		if (Requested >= 1 && Requested <= 65535)
		{
			UE_LOG(LogOrvaneAI, Log, TEXT("HTTP port overridden via ORVANEAI_PORT=%d"), Requested);
			return Requested;
		}
		UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring invalid ORVANEAI_PORT='%s' — using default %d"), *Override, CurrentPort);
		return CurrentPort;
	}

	/**
	 * A clipboard image name: a plain file name with a picture extension, nothing that could leave the folder.
	 * Control characters are refused too: a decoded "%00" would cut the name short when it becomes a path.
	 */
	bool IsServableImageName(const FString& Name)
	{
		if (Name.IsEmpty() || Name.StartsWith(TEXT("."))) { return false; }
		// The separators keep the name inside one folder, and the colon rules out Windows drive
		// prefixes and alternate streams such as "a.png:b". The test for ".." looks anywhere in
		// the name, so "shot..png" is refused as well.
		for (const TCHAR* Forbidden : { TEXT(".."), TEXT("/"), TEXT("\\"), TEXT(":") })
		{
			if (Name.Contains(Forbidden)) { return false; }
		}
		for (const TCHAR Character : Name)
		{
			if (Character < 0x20) { return false; }
		}
		// EndsWith ignores letter case by default, so "SHOT.PNG" passes too. ServeImage picks its
		// content type with the same kind of test; a new extension here needs a matching type
		// there.
		return Name.EndsWith(TEXT(".png")) || Name.EndsWith(TEXT(".jpg")) || Name.EndsWith(TEXT(".jpeg"));
	}

	/**
	 * Refuses a tool request whose names or batch break the bounds (see OrvaneAIRequestLimits); true when it answered.
	 * The bounds hold for the request as decoded: a look at its raw bytes would read an escaped quote as a string's end.
	 */
	bool AnswerIfOverBounds(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		// The parsed object serves this check alone; the handler still receives the untouched
		// request.
		const TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		// An empty body also parses to null, so a GET such as the status route passes through here
		// unchecked.
		if (!Body.IsValid()) { return false; } // the handler answers INVALID_JSON
		const FValidationResult Bounds = OrvaneAIRequestLimits::CheckRequestBody(*Body);
		if (Bounds.bValid) { return false; }
		AnswerJson(OnComplete, Bounds.ToJsonString());
		return true;
	}

	// Returns true, meaning that the request has been answered, so ServeImage can return the
	// result directly. A missing parameter, a refused name and an unreadable file all get this
	// same answer.
	bool AnswerImageNotFound(const FHttpResultCallback& OnComplete)
	{
		OnComplete(FHttpServerResponse::Create(TEXT("Not found"), TEXT("text/plain")));
		return true;
	}
}

// ---------------------------------------------------------------------------------------------------------
// Start and stop

void FOrvaneAIModule::StartHttpServer()
{
	// A failed start leaves the flag false, so a later call tries again; a call while the server
	// runs changes nothing.
	if (bServerRunning) { return; }
	// Stored back into the member because HandleStatus reports it as the port in use.
	Port = ResolvePort(Port);

	// With the bind-failure flag set, the engine returns no router when the port is taken, so the
	// method can leave before it touches the token or any route.
	HttpRouter = FHttpServerModule::Get().GetHttpRouter((uint32)Port, /*bFailOnBindFailure=*/true);
	if (!HttpRouter.IsValid())
	{
		UE_LOG(LogOrvaneAI, Error, TEXT("Failed to start HTTP server on port %d"), Port);
		return;
	}
	// Only now: an editor that lost the port to another must not replace the running one's token.
	OrvaneAIServerAuth::PublishToken();
	BindToolRoutes();
	// The same check again before routing: the server answers a refused request without reading its body.
	RequestCheckHandle = HttpRouter->RegisterRequestPreprocessor([](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		// The two results have opposite senses: CheckRequest returns true when the request may go
		// on, while a preprocessor returns true when it has dealt with the request and routing
		// must stop.
		return !OrvaneAIServerAuth::CheckRequest(Request, OnComplete);
	});
	// Started after the routes and the check are registered. The HTTP module is shared by the
	// whole process, so this call reaches listeners on other ports too.
	FHttpServerModule::Get().StartAllListeners();
	bServerRunning = true;
	UE_LOG(LogOrvaneAI, Log, TEXT("Orvane HTTP server started on port %d"), Port);
}

// Puts the same guards in front of each table handler, in a fixed order: token, size, bounds,
// handler. A guard that refuses has already answered, so the wrapper returns true at once and
// OnComplete is not called a second time. The lambdas hold a plain pointer to the module, which is
// why StopHttpServer has to unbind them before the module goes away.
void FOrvaneAIModule::BindToolRoutes()
{
	for (const FToolRoute& Route : ToolRoutes)
	{
		const FToolHandler Handler = Route.Handler;
		// The agent's own routes carry conversation text, not tool arguments.
		const bool bToolRoute = !FString(Route.Path).StartsWith(TEXT("/api/v1/agent/"));
		// A whole agent run stops when its client goes away (HandleAgentRun watches the connection).
		FHttpRouteOptions Options;
		Options.bDetectClientDisconnect = Route.Handler == &FOrvaneAIModule::HandleAgentRun;
		RouteHandles.Add(HttpRouter->BindRoute(FHttpPath(Route.Path), Route.Verb,
			[this, Handler, bToolRoute](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				if (!OrvaneAIServerAuth::CheckRequest(Request, OnComplete)) { return true; }
				// Tested before AnswerIfOverBounds, so an oversized body is never decoded as JSON.
				// The agent routes are capped too, and a body of exactly the limit still passes.
				if (Request.Body.Num() > MaxRequestBodyBytes)
				{
					OnComplete(FHttpServerResponse::Error(EHttpServerResponseCodes::RequestTooLarge, TEXT("body_too_large"), TEXT("Request body exceeds 1 MiB cap")));
					return true;
				}
				if (bToolRoute && AnswerIfOverBounds(Request, OnComplete)) { return true; }
				return (this->*Handler)(Request, OnComplete);
			}, Options));
	}
	// Bound outside the table because it answers with image bytes instead of an envelope. The
	// wrapper's guards do not cover it, so ServeImage makes the token check itself.
	RouteHandles.Add(HttpRouter->BindRoute(FHttpPath(TEXT("/api/v1/image")), VerbGet,
		[this](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) { return ServeImage(Request, OnComplete); }));
}

void FOrvaneAIModule::StopHttpServer()
{
	// Also covers a start that failed to get its port: nothing was bound then, so there is nothing
	// to undo.
	if (!bServerRunning) { return; }
	if (HttpRouter.IsValid())
	{
		// Routes and the preprocessor are removed while the router is still held, since their
		// handles mean nothing without it. Emptying the list lets a later start fill it afresh.
		for (const FHttpRouteHandle& Handle : RouteHandles) { HttpRouter->UnbindRoute(Handle); }
		RouteHandles.Empty();
		HttpRouter->UnregisterRequestPreprocessor(RequestCheckHandle);
		RequestCheckHandle.Reset();
	}
	// During engine exit the HTTP module may already be unloaded, and Get() must not be called
	// then.
	if (FHttpServerModule::IsAvailable()) { FHttpServerModule::Get().StopAllListeners(); }
	HttpRouter.Reset();
	bServerRunning = false;
	UE_LOG(LogOrvaneAI, Log, TEXT("Orvane HTTP server stopped"));
}

// ---------------------------------------------------------------------------------------------------------
// Routes of the module itself

bool FOrvaneAIModule::ServeImage(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	if (!OrvaneAIServerAuth::CheckRequest(Request, OnComplete)) { return true; }
	const FString* Name = Request.QueryParams.Find(TEXT("f"));
	// The name is checked before it becomes part of a path; the null test comes first because the
	// parameter may be absent.
	if (!Name || !IsServableImageName(*Name)) { return AnswerImageNotFound(OnComplete); }

	const FString ClipboardDir = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("clipboard"));
	TArray<uint8> Bytes;
	if (!OrvaneAIPrivateFiles::ReadRegularFile(FPaths::Combine(ClipboardDir, *Name), Bytes, MAX_int32)) { return AnswerImageNotFound(OnComplete); }
	// IsServableImageName lets through three endings, so whatever is not .png here is .jpg or
	// .jpeg.
	const TCHAR* ContentType = Name->EndsWith(TEXT(".png")) ? TEXT("image/png") : TEXT("image/jpeg");
	OnComplete(FHttpServerResponse::Create(MoveTemp(Bytes), ContentType));
	return true;
}

bool FOrvaneAIModule::HandleStatus(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("status"), TEXT("running"));
	Data->SetStringField(TEXT("version"), PluginVersion);
	Data->SetNumberField(TEXT("port"), Port);
	// Goes through SendSuccess like a tool answer, so even a status reply can carry save warnings.
	SendSuccess(OnComplete, Data);
	return true;
}

// ---------------------------------------------------------------------------------------------------------
// Envelopes

FString FOrvaneAIModule::MakeSuccessEnvelope(TSharedPtr<FJsonObject> Data)
{
	// Returns the text without looking for failed saves; SendSuccess is the variant that adds
	// them.
	return SerializePretty(SuccessEnvelope(Data));
}

// Tool dispatch calls this from worker threads for its shut-down and aborted answers, so it must
// not come to depend on game-thread state. It works on its arguments and constant tables alone,
// and leaves failed saves to SendError.
FString FOrvaneAIModule::MakeErrorEnvelope(const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions)
{
	return SerializePretty(ErrorEnvelope(ErrorCode, Message, Suggestions));
}

void FOrvaneAIModule::SendSuccess(const FHttpResultCallback& OnComplete, TSharedPtr<FJsonObject> Data)
{
	const TSharedRef<FJsonObject> Envelope = SuccessEnvelope(Data);
	AddFailedSaveWarnings(*Envelope);
	AnswerJson(OnComplete, SerializePretty(Envelope));
}

void FOrvaneAIAnswerPrintPolicy::LogNonFiniteOnce(double Value)
{
	// The exchange lets just the first caller log, even when answers are written on several
	// threads at once; later values stay silent for the rest of the process.
	static std::atomic<bool> bLogged{ false };
	if (!bLogged.exchange(true))
	{
		// NaN is the one value that differs from itself. It has to be tested first, because NaN >
		// 0 is false and it would otherwise be reported as "-inf".
		UE_LOG(LogOrvaneAI, Warning, TEXT("An answer held a number that is not finite (%s); it was written as null"), Value != Value ? TEXT("nan") : Value > 0 ? TEXT("inf") : TEXT("-inf"));
	}
}

// WriteData is called with the "data" object already open. It adds members to that object, must
// close whatever it opens itself, and must leave "data" open, because this method closes it. It
// runs before the method returns, so it may refer to the caller's locals. There is no way back to
// an error envelope from inside it, so a handler has to settle failures before calling.
void FOrvaneAIModule::SendSuccessWritten(const FHttpResultCallback& OnComplete, TFunctionRef<void(FOrvaneAIAnswerWriter& Writer)> WriteData)
{
	// Written member by member as SerializePretty writes the envelope SendSuccess builds.
	FString Text;
	const TSharedRef<FOrvaneAIAnswerWriter> Writer = FOrvaneAIAnswerWriterFactory::Create(&Text);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("success"), true);
	Writer->WriteObjectStart(TEXT("data"));
	WriteData(*Writer);
	Writer->WriteObjectEnd();
	// Collected after WriteData has run, so saves that fail while the data is written are
	// included. The temporary object lets AddFailedSaveWarnings serve both ways of answering.
	FJsonObject Warnings;
	AddFailedSaveWarnings(Warnings);
	// The writer stays open because the outer object still needs its end. Without warnings the
	// loop writes nothing.
	for (const auto& Member : Warnings.Values) { FJsonSerializer::Serialize(Member.Value, Member.Key, Writer, /*bCloseWriter=*/false); }
	Writer->WriteObjectEnd();
	// Closed before Text is read, so that what the writer still buffers reaches the string.
	Writer->Close();
	AnswerJson(OnComplete, Text);
}

void FOrvaneAIModule::SendError(const FHttpResultCallback& OnComplete, const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions)
{
	const TSharedRef<FJsonObject> Envelope = ErrorEnvelope(ErrorCode, Message, Suggestions);
	// An error answer carries the warnings too, since a tool can fail after an earlier change of
	// its was made but not saved.
	AddFailedSaveWarnings(*Envelope);
	AnswerJson(OnComplete, SerializePretty(Envelope));
}

// Null stands for an empty body, malformed JSON and a root that is not an object, such as "[1]";
// callers cannot tell these apart from the result.
TSharedPtr<FJsonObject> FOrvaneAIModule::ParseRequestBody(const FHttpServerRequest& Request)
{
	if (Request.Body.Num() == 0) { return nullptr; }
	FString Text;
	// Takes the length explicitly, so the body needs no terminator. Bytes without a byte order
	// mark are read as UTF-8, which is the form ExecuteHandlerOnGameThread writes for in-process
	// calls.
	FFileHelper::BufferToString(Text, Request.Body.GetData(), Request.Body.Num());
	TSharedPtr<FJsonObject> Body;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(MoveTemp(Text)), Body)) { return nullptr; }
	return Body;
}
