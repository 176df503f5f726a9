// The agent's tool calls: repeat checks, the request table of the editor tools, validation, the in-process
// dispatch to the module's handlers, length caps, and the tools the agent answers itself (plan mode,
// questions, to-dos and tool discovery).
#include "Agent/OrvaneAIAgent.h"

#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Agent/OrvaneAIAgentRunState.h"
#include "Module/OrvaneAIModule.h"
#include "Agent/OrvaneAIPlanFile.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Account/OrvaneAITelemetry.h"
#include "Agent/OrvaneAITruncation.h"
#include "Validation/OrvaneAIValidation.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

using namespace OrvaneAIAgentJson;

namespace
{
	// Case is ignored here as it is in FindToolRow, so a name like "Edit_Blueprint" is classified
	// in the same way as it is dispatched.
	bool IsOneOf(const FString& Name, std::initializer_list<const TCHAR*> Names)
	{
		for (const TCHAR* Candidate : Names)
		{
			if (Name.Equals(Candidate, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	// These names set bMutationAttempted, and their failed calls are remembered and refused when
	// repeated. IsProjectChangingTool includes this list, so a name added here also counts as a
	// project change.
	bool IsMutatingTool(const FString& Name)
	{
		return IsOneOf(Name, { TEXT("write_blueprint"), TEXT("edit_blueprint"), TEXT("insert_node"), TEXT("manage_blueprint"), TEXT("manage_components"),
			TEXT("manage_state_machine"), TEXT("create_asset"), TEXT("manage_asset"), TEXT("manage_animation"), TEXT("edit_widget") });
	}

	/** Every tool that can change the project: the mutating tools, and the material and layout writes, which leave their
	 *  change unsaved or only move nodes but change the project all the same. */
	bool IsProjectChangingTool(const FString& Name)
	{
		return IsMutatingTool(Name) || IsOneOf(Name, { TEXT("create_material_expression"), TEXT("edit_material"), TEXT("create_material_instance"),
			TEXT("set_material_instance_parameter"), TEXT("manage_material"), TEXT("layout_graph") });
	}

	/** The agent's own bookkeeping: a turn of these neither moves the work on nor stalls it. */
	bool IsNeutralTool(const FString& Name)
	{
		return IsOneOf(Name, { TEXT("ask_user"), TEXT("update_todos") });
	}

	/**
	 * What a successful call changed that the review of graph nodes does not cover, as the user reads it ("components
	 * of BP_Lamp"); empty for graph edits, which the review covers, and for tools that change nothing.
	 */
	FString DescribeChangeOutsideReview(const FString& Name, const TSharedPtr<FJsonObject>& Input)
	{
		// write_blueprint, edit_blueprint, insert_node and layout_graph have no row, so they leave
		// What empty and the function returns an empty string. manage_asset is absent too because
		// its wording depends on the action, which is handled below.
		struct FKind { const TCHAR* Tool; const TCHAR* What; };
		static const FKind Kinds[] = {
			{ TEXT("manage_blueprint"), TEXT("members of") }, { TEXT("manage_components"), TEXT("components of") },
			{ TEXT("manage_state_machine"), TEXT("state machines of") }, { TEXT("edit_widget"), TEXT("widgets of") },
			{ TEXT("create_material_expression"), TEXT("material") }, { TEXT("edit_material"), TEXT("material") },
			{ TEXT("manage_material"), TEXT("material") }, { TEXT("create_material_instance"), TEXT("new material instance") },
			{ TEXT("set_material_instance_parameter"), TEXT("material instance") }, { TEXT("create_asset"), TEXT("new asset") },
			{ TEXT("manage_animation"), TEXT("animation") } };
		FString What;
		for (const FKind& Kind : Kinds)
		{
			if (Name.Equals(Kind.Tool, ESearchCase::IgnoreCase)) { What = Kind.What; break; }
		}
		FString Action;
		if (Name.Equals(TEXT("manage_asset"), ESearchCase::IgnoreCase))
		{
			if (Input.IsValid()) { Input->TryGetStringField(TEXT("action"), Action); }
			// An action of "Rename" on /Game/Props/SM_Crate reads "rename of SM_Crate"; without an
			// action the text is "asset SM_Crate".
			What = Action.IsEmpty() ? FString(TEXT("asset")) : Action.ToLower() + TEXT(" of");
		}
		if (What.IsEmpty()) { return FString(); }
		// The asset the call named, by its short name: the key each tool family takes it by.
		FString Asset;
		// The first key with non-empty text wins, so the order decides when a call carries
		// several. create_material_instance, for example, has neither "material" nor "instance"
		// among its request keys and is normally described by its "name".
		for (const TCHAR* Key : { TEXT("blueprint"), TEXT("widget"), TEXT("material"), TEXT("instance"), TEXT("asset_path"), TEXT("asset"), TEXT("name") })
		{
			if (Input.IsValid() && Input->TryGetStringField(Key, Asset) && !Asset.IsEmpty()) { break; }
			Asset.Reset();
		}
		int32 Slash = INDEX_NONE;
		// The folder part goes first and the object suffix second: "/Game/Lamps/BP_Lamp.BP_Lamp"
		// becomes "BP_Lamp.BP_Lamp" and then "BP_Lamp". Text without a slash or dot passes
		// unchanged.
		if (Asset.FindLastChar(TEXT('/'), Slash)) { Asset.RightChopInline(Slash + 1); }
		int32 Dot = INDEX_NONE;
		if (Asset.FindChar(TEXT('.'), Dot)) { Asset.LeftInline(Dot); }
		return Asset.IsEmpty() ? What : What + TEXT(" ") + Asset;
	}

	// RunToolCall answers a second identical call of these without running it, until a project
	// change clears its memory. read_logs is left out, as a log can grow without any edit.
	bool IsRepeatCheckedRead(const FString& Name)
	{
		return IsOneOf(Name, { TEXT("read_blueprint"), TEXT("read_material"), TEXT("read_widget"), TEXT("search_nodes"), TEXT("search_assets"),
			TEXT("read_source"), TEXT("inspect_class"), TEXT("get_references"), TEXT("discover_tools") });
	}

	// Longest failure answer the model gets back.
	constexpr int32 MaxErrorResultChars = 5000;

	// RunToolCall searches for this opening tag to decide whether the shorter failure cap applies,
	// so the two spellings must stay the same.
	FString WrapError(const FString& Json) { return FString::Printf(TEXT("<tool_use_error>%s</tool_use_error>"), *Json); }

	/** {"success":false,"error":{"error_code","message"[,"suggestions"]}} as condensed JSON. */
	FString ErrorJson(const FString& Code, const FString& Message, const TArray<FString>* Suggestions = nullptr)
	{
		const TSharedPtr<FJsonObject> Error = MakeShared<FJsonObject>();
		Error->SetStringField(TEXT("error_code"), Code);
		Error->SetStringField(TEXT("message"), Message);
		if (Suggestions)
		{
			TArray<TSharedPtr<FJsonValue>> Values;
			for (const FString& Suggestion : *Suggestions) { Values.Add(MakeShared<FJsonValueString>(Suggestion)); }
			Error->SetArrayField(TEXT("suggestions"), Values);
		}
		const TSharedPtr<FJsonObject> Envelope = MakeShared<FJsonObject>();
		Envelope->SetBoolField(TEXT("success"), false);
		Envelope->SetObjectField(TEXT("error"), Error);
		return Condense(Envelope);
	}

	TArray<TSharedPtr<FJsonValue>> StringArray(std::initializer_list<const TCHAR*> Texts)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		for (const TCHAR* Text : Texts) { Values.Add(MakeShared<FJsonValueString>(Text)); }
		return Values;
	}

	// ---------------------------------------------------------------------------------------------
	// Request table of the editor tools

	enum class EKeyKind : uint8 { String, Array, Object, Number, Bool };
	// Always sends the key even when the input lacks it, using the empty value of its kind.
	// IfPresent leaves a missing key out. ForceTrue ignores the input altogether. BuildRequest has
	// no branch for GraphDefault, so it acts like Always and a missing graph goes out as an empty
	// string.
	enum class EKeyRule : uint8 { Always, IfPresent, GraphDefault, ForceTrue };

	// One field copied from the model's input to the handler's request. The name is the same on
	// both sides; nothing is renamed on the way.
	struct FRequestKey
	{
		const TCHAR* Name;
		EKeyKind Kind;
		EKeyRule Rule;
	};

	// One route from a tool name, and for some tools a mode, to the code that serves it.
	// ExecuteTool uses the row in full: Keys shape the request, Validator judges the model's
	// input, and Handler receives the request.
	struct FToolRow
	{
		const TCHAR* Tool;
		/** The mode that picks this row; null for tools without modes, "*" for the default row of a moded tool. */
		const TCHAR* Mode;
		// Only these keys reach the handler. A field the model sends that is not listed here is
		// dropped by BuildRequest without an error.
		TArray<FRequestKey> Keys;
		FOrvaneAIModule::FToolHandler Handler;
		FValidationResult (*Validator)(const TSharedPtr<FJsonObject>&);
	};

	// These builders keep the table short. Str, Arr and Graph make keys that are sent even when
	// missing, while Opt makes keys that are sent only when the model gave them.
	constexpr FRequestKey Str(const TCHAR* Name) { return { Name, EKeyKind::String, EKeyRule::Always }; }
	constexpr FRequestKey Opt(const TCHAR* Name, EKeyKind Kind = EKeyKind::String) { return { Name, Kind, EKeyRule::IfPresent }; }
	constexpr FRequestKey Arr(const TCHAR* Name) { return { Name, EKeyKind::Array, EKeyRule::Always }; }
	constexpr FRequestKey Graph() { return { TEXT("graph"), EKeyKind::String, EKeyRule::GraphDefault }; }

	using M = FOrvaneAIModule;
	using V = FOrvaneAIValidation;
	constexpr EKeyKind KArr = EKeyKind::Array;
	constexpr EKeyKind KObj = EKeyKind::Object;
	constexpr EKeyKind KNum = EKeyKind::Number;
	constexpr EKeyKind KBool = EKeyKind::Bool;

	const TArray<FToolRow>& ToolRows()
	{
		// The table is built once, on the first call, and never changes, so the row pointers that
		// FindToolRow hands out stay valid. Each row of a tool with modes needs a non-null Mode,
		// because a null one ends the search at once. Exactly one of them should be "*", to catch
		// a missing or unknown mode.
		static const TArray<FToolRow> Rows = {
			{ TEXT("read_blueprint"), TEXT("t3d"), { Str(TEXT("blueprint")), Graph(), { TEXT("strip"), EKeyKind::Bool, EKeyRule::ForceTrue }, Opt(TEXT("nodes"), KArr), Opt(TEXT("include_linked"), KBool), Opt(TEXT("offset"), KNum), Opt(TEXT("limit"), KNum) }, &M::HandleExportT3D, &V::ValidateReadBlueprint },
			{ TEXT("read_blueprint"), TEXT("overview"), { Str(TEXT("blueprint")) }, &M::HandleBlueprintOverview, &V::ValidateReadBlueprint },
			{ TEXT("read_blueprint"), TEXT("*"), { Str(TEXT("blueprint")), Graph() }, &M::HandleDescribeGraph, &V::ValidateReadBlueprint },
			{ TEXT("write_blueprint"), nullptr, { Str(TEXT("blueprint")), Graph(), Str(TEXT("t3d")) }, &M::HandleInjectT3D, &V::ValidateWriteBlueprint },
			{ TEXT("compile_blueprint"), nullptr, { Str(TEXT("blueprint")) }, &M::HandleCompile, &V::ValidateCompileBlueprint },
			{ TEXT("edit_blueprint"), nullptr, { Str(TEXT("blueprint")), Graph(), Arr(TEXT("operations")), Opt(TEXT("atomic"), KBool) }, &M::HandleEditGraph, &V::ValidateEditBlueprint },
			{ TEXT("layout_graph"), nullptr, { Str(TEXT("blueprint")), Opt(TEXT("graph")), Opt(TEXT("nodes"), KArr) }, &M::HandleLayoutGraph, &V::ValidateLayoutGraph },
			{ TEXT("insert_node"), nullptr, { Str(TEXT("blueprint")), Str(TEXT("node")), Opt(TEXT("graph")), Opt(TEXT("class")), Opt(TEXT("connect_from"), KObj), Opt(TEXT("connect_to"), KObj) }, &M::HandleInsertNode, &V::ValidateInsertNode },
			{ TEXT("search_nodes"), nullptr, { Str(TEXT("query")), Opt(TEXT("blueprint")), Opt(TEXT("graph")), Opt(TEXT("category")), Opt(TEXT("class")), Opt(TEXT("include_pins"), KBool), Opt(TEXT("limit"), KNum) }, &M::HandleSearchNodes, &V::ValidateSearchNodes },
			{ TEXT("manage_blueprint"), nullptr, { Str(TEXT("blueprint")), Arr(TEXT("operations")) }, &M::HandleManageBlueprint, &V::ValidateManageBlueprint },
			{ TEXT("manage_components"), nullptr, { Str(TEXT("blueprint")), Arr(TEXT("operations")) }, &M::HandleManageComponents, &V::ValidateManageComponents },
			{ TEXT("inspect_class"), nullptr, { Str(TEXT("class_name")), Opt(TEXT("filter")), Opt(TEXT("include_inherited"), KBool), Opt(TEXT("category")), Opt(TEXT("query")), Opt(TEXT("limit"), KNum) }, &M::HandleInspectClass, &V::ValidateInspectClass },
			{ TEXT("manage_state_machine"), nullptr, { Str(TEXT("blueprint")), Arr(TEXT("operations")), Opt(TEXT("state_machine")) }, &M::HandleManageStateMachine, &V::ValidateStateMachine },
			{ TEXT("manage_animation"), nullptr, { Str(TEXT("asset")), Arr(TEXT("operations")) }, &M::HandleManageAnimation, &V::ValidateAnimation },
			{ TEXT("read_material"), TEXT("overview"), { Str(TEXT("material")) }, &M::HandleMaterialOverview, &V::ValidateReadMaterial },
			{ TEXT("read_material"), TEXT("*"), { Str(TEXT("material")) }, &M::HandleDescribeMaterial, &V::ValidateReadMaterial },
			{ TEXT("compile_material"), nullptr, { Str(TEXT("material")) }, &M::HandleCompileMaterial, &V::ValidateCompileMaterial },
			{ TEXT("create_material_expression"), nullptr, { Str(TEXT("material")), Str(TEXT("node")), Opt(TEXT("pos_x"), KNum), Opt(TEXT("pos_y"), KNum), Opt(TEXT("parameter_name")) }, &M::HandleCreateMaterialExpression, &V::ValidateCreateMaterialExpression },
			{ TEXT("edit_material"), nullptr, { Str(TEXT("material")), Opt(TEXT("operations"), KArr), Opt(TEXT("atomic"), KBool) }, &M::HandleEditMaterial, &V::ValidateEditMaterial },
			{ TEXT("create_material_instance"), nullptr, { Str(TEXT("name")), Str(TEXT("path")), Str(TEXT("parent")) }, &M::HandleCreateMaterialInstance, &V::ValidateCreateMaterialInstance },
			{ TEXT("set_material_instance_parameter"), nullptr, { Str(TEXT("instance")), Opt(TEXT("parameters"), KArr) }, &M::HandleSetMaterialInstanceParameter, &V::ValidateSetMaterialInstanceParameter },
			{ TEXT("manage_material"), nullptr, { Str(TEXT("material")), Opt(TEXT("blend_mode")), Opt(TEXT("shading_model")), Opt(TEXT("domain")), Opt(TEXT("two_sided"), KBool) }, &M::HandleManageMaterial, &V::ValidateManageMaterial },
			{ TEXT("read_widget"), TEXT("overview"), { Str(TEXT("widget")) }, &M::HandleWidgetOverview, &V::ValidateReadWidget },
			{ TEXT("read_widget"), TEXT("*"), { Str(TEXT("widget")) }, &M::HandleDescribeWidget, &V::ValidateReadWidget },
			{ TEXT("edit_widget"), nullptr, { Str(TEXT("widget")), Opt(TEXT("operations"), KArr) }, &M::HandleEditWidget, &V::ValidateEditWidget },
			{ TEXT("search_assets"), nullptr, { Opt(TEXT("query")), Opt(TEXT("class_filter")), Opt(TEXT("path")), Opt(TEXT("parent_class")), Opt(TEXT("limit"), KNum) }, &M::HandleSearchAssets, &V::ValidateSearchAssets },
			{ TEXT("get_references"), nullptr, { Str(TEXT("asset_path")), Opt(TEXT("direction")), Opt(TEXT("recursive"), KBool), Opt(TEXT("filter_engine"), KBool), Opt(TEXT("limit"), KNum) }, &M::HandleGetReferences, &V::ValidateGetReferences },
			{ TEXT("create_asset"), nullptr, { Str(TEXT("asset_type")), Str(TEXT("name")), Str(TEXT("path")), Opt(TEXT("parent_class")), Opt(TEXT("blueprint_type")), Opt(TEXT("root_widget")), Opt(TEXT("fields"), KArr), Opt(TEXT("entries"), KArr), Opt(TEXT("is_bitflags"), KBool), Opt(TEXT("skeleton")), Opt(TEXT("template"), KBool) }, &M::HandleCreateAsset, &V::ValidateCreateAsset },
			{ TEXT("manage_asset"), nullptr, { Str(TEXT("action")), Str(TEXT("asset_path")), Opt(TEXT("new_name")), Opt(TEXT("new_path")) }, &M::HandleManageAsset, &V::ValidateManageAsset },
			{ TEXT("read_source"), nullptr, { Opt(TEXT("mode")), Opt(TEXT("file")), Opt(TEXT("pattern")), Opt(TEXT("scope")), Opt(TEXT("query")), Opt(TEXT("offset"), KNum), Opt(TEXT("limit"), KNum) }, &M::HandleReadSource, &V::ValidateReadSource },
			{ TEXT("read_logs"), nullptr, { Opt(TEXT("pattern")), Opt(TEXT("level")), Opt(TEXT("category")), Opt(TEXT("lines"), KNum), Opt(TEXT("tail"), KBool) }, &M::HandleReadLogs, &V::ValidateReadLogs },
		};
		return Rows;
	}

	/** The row of a tool (and, for the moded tools, of its mode); null for a name that is no editor tool. */
	const FToolRow* FindToolRow(const FString& ToolName, const TSharedPtr<FJsonObject>& Input)
	{
		FString Mode;
		const bool bHasMode = Input.IsValid() && Input->HasField(TEXT("mode"));
		// If the mode cannot be read as text, Mode stays empty and matches no named row, so the
		// tool's "*" row is used.
		if (bHasMode) { Input->TryGetStringField(TEXT("mode"), Mode); }
		const FToolRow* Default = nullptr;
		for (const FToolRow& Row : ToolRows())
		{
			if (!ToolName.Equals(Row.Tool, ESearchCase::IgnoreCase)) { continue; }
			if (!Row.Mode) { return &Row; }
			// The default is only remembered while the search goes on, so its place among the
			// tool's rows does not matter. For read_blueprint, mode "T3D" finds the t3d row, while
			// "describe" or no mode ends with the "*" row.
			if (FCString::Strcmp(Row.Mode, TEXT("*")) == 0) { Default = &Row; continue; }
			if (bHasMode && Mode.Equals(Row.Mode, ESearchCase::IgnoreCase)) { return &Row; }
		}
		return Default;
	}

	// Builds the handler's request from the row's keys. A value that is present but cannot be read
	// as the row's kind is not an error here: it is sent as that kind's empty value, for instance
	// 0 for a "limit" of "abc". Judging the input is the validator's work.
	TSharedPtr<FJsonObject> BuildRequest(const FToolRow& Row, const TSharedPtr<FJsonObject>& Input)
	{
		const TSharedPtr<FJsonObject> Request = MakeShared<FJsonObject>();
		for (const FRequestKey& Key : Row.Keys)
		{
			const bool bPresent = Input.IsValid() && Input->HasField(Key.Name);
			// This comes before the input is looked at, so a t3d read sends "strip" as true even
			// when the model passed false.
			if (Key.Rule == EKeyRule::ForceTrue) { Request->SetBoolField(Key.Name, true); continue; }
			// Leaving the key out lets a handler tell "not given" from an explicit 0, false or
			// empty text.
			if (Key.Rule == EKeyRule::IfPresent && !bPresent) { continue; }
			switch (Key.Kind)
			{
			case EKeyKind::String:
			{
				FString Value;
				if (bPresent) { Input->TryGetStringField(Key.Name, Value); }
				Request->SetStringField(Key.Name, Value);
				break;
			}
			case EKeyKind::Array:
			{
				const TArray<TSharedPtr<FJsonValue>>* Value = nullptr;
				// TryGetArrayField fills Value before the conditional reads it. When it fails, an
				// empty array is sent, so a required "operations" key is present in the request in
				// every case.
				Request->SetArrayField(Key.Name, bPresent && Input->TryGetArrayField(Key.Name, Value) ? *Value : TArray<TSharedPtr<FJsonValue>>());
				break;
			}
			case EKeyKind::Object:
			{
				const TSharedPtr<FJsonObject>* Value = nullptr;
				// A nested object such as "connect_from" is shared with the input and not copied,
				// so a change made to it through the request would show in the input too.
				Request->SetObjectField(Key.Name, bPresent && Input->TryGetObjectField(Key.Name, Value) ? *Value : MakeShared<FJsonObject>());
				break;
			}
			case EKeyKind::Number:
			{
				double Value = 0.0;
				if (bPresent) { Input->TryGetNumberField(Key.Name, Value); }
				Request->SetNumberField(Key.Name, Value);
				break;
			}
			case EKeyKind::Bool:
			{
				bool Value = false;
				if (bPresent) { Input->TryGetBoolField(Key.Name, Value); }
				Request->SetBoolField(Key.Name, Value);
				break;
			}
			}
		}
		return Request;
	}

	// The longest answer, in characters, that a call may return. The limits for read_blueprint
	// depend on its mode. A tool without an entry, such as read_widget, gets DefaultCap, which
	// RunToolCall takes from the configuration.
	int32 ResultCap(const FString& Name, const TSharedPtr<FJsonObject>& Input, int32 DefaultCap)
	{
		if (Name.Equals(TEXT("read_blueprint"), ESearchCase::IgnoreCase))
		{
			// Preset so that a call without a mode takes the same cap as any mode other than t3d
			// and overview, namely 15000.
			FString Mode = TEXT("describe");
			if (Input.IsValid() && Input->HasField(TEXT("mode"))) { Input->TryGetStringField(TEXT("mode"), Mode); }
			if (Mode.Equals(TEXT("t3d"), ESearchCase::IgnoreCase)) { return 30000; }
			if (Mode.Equals(TEXT("overview"), ESearchCase::IgnoreCase)) { return 20000; }
			return 15000;
		}
		struct FCap { const TCHAR* Tool; int32 Cap; };
		static const FCap Caps[] = { { TEXT("write_blueprint"), 15000 }, { TEXT("edit_blueprint"), 10000 }, { TEXT("compile_blueprint"), 5000 }, { TEXT("discover_tools"), 5000 },
			{ TEXT("read_source"), 15000 }, { TEXT("read_logs"), 15000 }, { TEXT("manage_blueprint"), 15000 }, { TEXT("manage_state_machine"), 15000 }, { TEXT("manage_components"), 10000 } };
		for (const FCap& Cap : Caps)
		{
			if (Name.Equals(Cap.Tool, ESearchCase::IgnoreCase)) { return Cap.Cap; }
		}
		return DefaultCap;
	}

	// A group of tools that one discover_tools call can load together. Listing a tool here does
	// not make it available by itself: its schema must also be in ExtendedToolSchemas, or the
	// answer reports it under "not_yet_available".
	struct FCategory { const TCHAR* Name; TArray<const TCHAR*> Tools; };
	const FCategory Categories[] = {
		{ TEXT("blueprint_tools"), { TEXT("manage_blueprint"), TEXT("manage_components"), TEXT("manage_state_machine"), TEXT("layout_graph") } },
		{ TEXT("project_tools"), { TEXT("get_references"), TEXT("create_asset"), TEXT("manage_asset"), TEXT("manage_animation") } },
		{ TEXT("discovery_tools"), { TEXT("search_nodes"), TEXT("inspect_class") } },
		{ TEXT("material_tools"), { TEXT("read_material"), TEXT("create_material_expression"), TEXT("edit_material"), TEXT("compile_material"), TEXT("create_material_instance"), TEXT("set_material_instance_parameter"), TEXT("manage_material") } },
		{ TEXT("widget_tools"), { TEXT("read_widget"), TEXT("edit_widget") } },
	};
}

// Shows the request a call would send without validating or running it. Null means that no row of
// the table has this tool name, which also holds for the tools that the agent answers itself.
TSharedPtr<FJsonObject> FOrvaneAIAgent::BuildToolRequest(const FString& ToolName, const TSharedPtr<FJsonObject>& Input)
{
	const FToolRow* Row = FindToolRow(ToolName, Input);
	return Row ? BuildRequest(*Row, Input) : nullptr;
}

int32 FOrvaneAIAgent::GetToolResultCap(const FString& ToolName, const TSharedPtr<FJsonObject>& Input, int32 DefaultCap)
{
	return ResultCap(ToolName, Input, DefaultCap);
}

// -------------------------------------------------------------------------------------------------
// One tool_use block

TSharedPtr<FJsonObject> FOrvaneAIAgent::RunToolCall(FRunState& Run, const FOrvaneAIToolCall& Call)
{
	// Each call takes a step number, refused ones included. Both the tool_call and the tool_result
	// event carry it, so a listener can pair them.
	Run.StepCount += 1;
	// The text goes into the event as raw JSON, so a call without input needs "{}" here to keep
	// the event well formed.
	const FString ArgsText = Call.Input.IsValid() ? Condense(Call.Input) : FString(TEXT("{}"));
	SendEvent(TEXT("tool_call"), FString::Printf(TEXT("{\"type\":\"tool_call\",\"step\":%d,\"tool\":\"%s\",\"args\":%s}"), Run.StepCount, *EscapeEventText(Call.Name), *ArgsText));
	UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("[tool] %s"), *Call.Name);

	// The separator keeps the tool name and the arguments from running together. The signature is
	// taken before ExecuteTool may rewrite the input, so a batch sent twice as text yields the
	// same signature both times. Arguments are compared as serialized text, so the same fields in
	// another order make a different call.
	const FString Signature = Call.Name + TEXT("\x1F") + ArgsText;
	const bool bMutating = IsMutatingTool(Call.Name);
	// The two flags differ on purpose. bMutating, the narrower one, governs the memory of failed
	// edits; bChangesProject also covers the material and layout writes and feeds the outcome at
	// the end.
	const bool bChangesProject = IsProjectChangingTool(Call.Name);
	const bool bRepeatCheckedRead = IsRepeatCheckedRead(Call.Name);
	// A single call outside the bookkeeping tools is enough to make the whole turn count; nothing
	// in this function sets the flag back.
	if (!IsNeutralTool(Call.Name)) { Run.bTurnNeutral = false; }
	bool bShortCircuited = false;
	FString Result;
	// Set before the repeat check, so an edit that is refused below still counts as attempted.
	if (bMutating) { Run.bMutationAttempted = true; }
	// The first failure of an edit stores its signature. The same call sent again is answered here
	// without reaching the handler, until a successful project change empties the set. Changed
	// arguments give a new signature and run normally.
	if (bMutating && Run.FailedEditSignatures.Contains(Signature))
	{
		bShortCircuited = true;
		Result = TEXT("<tool_use_error>{\"success\":false,\"error\":{\"error_code\":\"REPEATED_FAILED_EDIT\",\"message\":\"REPEATED_FAILED_EDIT: you already sent this exact edit and it failed the same way; nothing has changed since, so it will fail again. Do NOT resend it. Re-read the graph with read_blueprint(mode=\\\"describe\\\") to get real node/pin names, change your approach, or call ask_user. If the target can't be edited with these tools (e.g. a Material node graph has no edit tool), say so instead of retrying.\"}}</tool_use_error>");
	}
	else if (bRepeatCheckedRead && Run.SeenReadSignatures.Contains(Signature))
	{
		bShortCircuited = true;
		// The answer says success and has no error tag, because the earlier read did work; the
		// note only steers the model away from asking again.
		Result = TEXT("{\"success\":true,\"duplicate\":true,\"note\":\"DUPLICATE_CALL: you already ran this exact call with identical arguments earlier and got the same result. Don't repeat identical read-only calls \u2014 act on what you already know, or change the query/approach.\"}");
	}

	// Stays 0 for a refused call, which is still counted and reported below like one that ran.
	double Seconds = 0.0;
	if (!bShortCircuited)
	{
		const double Started = FPlatformTime::Seconds();
		Result = ExecuteTool(Call.Name, Call.Input);
		Seconds = FPlatformTime::Seconds() - Started;
	}
	// Judged on the full answer, before any cut. Telemetry, the read memory and the outcome at the
	// end all rely on this one verdict.
	const bool bFailed = IsToolResultError(Result);
	// Only a read that answered is worth refusing again; a failed one may succeed once the input is fixed.
	if (bRepeatCheckedRead && !bShortCircuited && !bFailed) { Run.SeenReadSignatures.Add(Signature); }
	// Must stay ahead of the caps so that the reported length is that of the whole answer. The
	// time is in milliseconds, so 0.25 seconds is sent as 250, and a failure adds at most its
	// first 500 characters.
	OrvaneAITelemetry::ReportToolCall(Run.ClientRunId, Call.Name, !bFailed, Result.Len(), (int32)(Seconds * 1000.0), bFailed ? Result.Left(500) : FString());
	Run.ToolCallCount += 1;

	Result = FOrvaneAITruncation::CapToolAnswer(Result, ResultCap(Call.Name, Call.Input, Config.MaxToolResultChars));

	// The answer is parsed only when someone listens. One that parses as an object is embedded as
	// JSON. Anything else, such as a tagged error or an answer that no longer parses after the
	// cut, is sent as an escaped string.
	if (OnEvent.IsBound())
	{
		const TSharedPtr<FJsonObject> Parsed = ParseObject(Result);
		SendEvent(TEXT("tool_result"), Parsed.IsValid()
			? FString::Printf(TEXT("{\"type\":\"tool_result\",\"step\":%d,\"result\":%s}"), Run.StepCount, *Condense(Parsed))
			: FString::Printf(TEXT("{\"type\":\"tool_result\",\"step\":%d,\"result\":\"%s\"}"), Run.StepCount, *EscapeEventText(Result)));
	}
	UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("[result] %s"), *Result.Left(200));

	// Failures get a second, tighter cut after the event has gone out, so a listener may see more
	// than the model. A failed write_blueprint answer of 12000 characters fits its cap of 15000
	// for the event and is then limited to 5000 for the conversation.
	if (Result.Contains(TEXT("<tool_use_error>"))) { Result = FOrvaneAITruncation::CapToolAnswer(Result, MaxErrorResultChars); }

	const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
	Block->SetStringField(TEXT("type"), TEXT("tool_result"));
	// The id ties this result to the tool_use block that asked for it.
	Block->SetStringField(TEXT("tool_use_id"), Call.Id);
	Block->SetStringField(TEXT("content"), Result);
	if (IsToolResultError(Result)) { Block->SetBoolField(TEXT("is_error"), true); }

	// Uses the wider bChangesProject, so a successful material or layout write also clears the
	// memories and counts as progress.
	switch (ClassifyMutationOutcome(bChangesProject, bShortCircuited, bFailed))
	{
	case EMutationOutcome::FailedRecord:
		// Only the narrower set is recorded, because only those tools are checked against it
		// above. A failed edit_material, for example, may be sent again unchanged.
		if (bMutating) { Run.FailedEditSignatures.Add(Signature); }
		break;
	case EMutationOutcome::SucceededClear:
		// The project changed: earlier reads and failed edits describe a state that is gone.
		Run.FailedEditSignatures.Empty();
		Run.SeenReadSignatures.Empty();
		Run.bTurnProgress = true;
		// AddUnique keeps one entry per description: five successful manage_components calls on
		// the same Blueprint leave a single "components of BP_Lamp".
		if (const FString Change = DescribeChangeOutsideReview(Call.Name, Call.Input); !Change.IsEmpty()) { ChangesOutsideReview.AddUnique(Change); }
		break;
	default: break;
	}
	return Block;
}

// Answers a call that never started, so that its id still gets a tool_result in the same shape
// RunToolCall builds. It sends no event and changes none of the run's counters.
TSharedPtr<FJsonObject> FOrvaneAIAgent::NotRunResultBlock(const FString& ToolUseId)
{
	const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
	Block->SetStringField(TEXT("type"), TEXT("tool_result"));
	Block->SetStringField(TEXT("tool_use_id"), ToolUseId);
	Block->SetStringField(TEXT("content"), WrapError(ErrorJson(TEXT("NOT_RUN"), TEXT("Not run: the run was stopped before this call started."))));
	Block->SetBoolField(TEXT("is_error"), true);
	return Block;
}

// -------------------------------------------------------------------------------------------------
// ExecuteTool

FString FOrvaneAIAgent::ExecuteTool(const FString& ToolName, TSharedPtr<FJsonObject> Input)
{
	// Models sometimes send a batch as the text of a JSON array.
	if (Input.IsValid())
	{
		// The conversion changes the caller's input in place, so the validator, BuildRequest and
		// the rest of RunToolCall all see a real array. This has to happen before any of them
		// reads the field.
		for (const TCHAR* Field : { TEXT("operations"), TEXT("parameters") })
		{
			FString Text;
			const TSharedPtr<FJsonValue> Value = Input->TryGetField(Field);
			if (!Value.IsValid() || Value->Type != EJson::String) { continue; }
			Text = Value->AsString().TrimStartAndEnd();
			TArray<TSharedPtr<FJsonValue>> Parsed;
			// Text such as "[{...}]" is replaced by the parsed array. Text that starts differently
			// or does not parse stays as it was and goes on to validation.
			if (Text.StartsWith(TEXT("[")) && FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Parsed)) { Input->SetArrayField(Field, Parsed); }
		}
	}

	// The order of the branches matters. Plan mode switches, questions and to-dos are answered
	// before the plan mode check, so they work in either mode; discover_tools and the editor tools
	// come after it.
	if (ToolName.Equals(TEXT("enter_plan_mode"), ESearchCase::IgnoreCase))
	{
		bPlanMode = true;
		bPlanReady = false;
		// Entering again is allowed and starts afresh: the earlier body and its ready mark are
		// dropped. The path, title, description and slug of an earlier plan stay until the next
		// successful exit_plan_mode replaces them.
		PlanBody.Empty();
		const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
		Answer->SetBoolField(TEXT("success"), true);
		Answer->SetStringField(TEXT("mode"), TEXT("plan"));
		Answer->SetStringField(TEXT("message"), TEXT("Plan mode is active. Explore using read-only tools only, then call exit_plan_mode with the final plan."));
		// This list only informs the model. What is really allowed is decided by
		// IsToolAllowedInPlanMode further down, so a change to one has to be repeated in the
		// other.
		Answer->SetArrayField(TEXT("allowed_tools"), StringArray({ TEXT("read_blueprint"), TEXT("search_assets"), TEXT("get_references"), TEXT("inspect_class"),
			TEXT("search_nodes"), TEXT("read_source"), TEXT("read_logs"), TEXT("discover_tools"), TEXT("exit_plan_mode"), TEXT("update_todos") }));
		return Condense(Answer);
	}
	if (ToolName.Equals(TEXT("exit_plan_mode"), ESearchCase::IgnoreCase))
	{
		if (!bPlanMode) { return WrapError(ErrorJson(TEXT("NOT_IN_PLAN_MODE"), TEXT("exit_plan_mode can only be used after enter_plan_mode."))); }
		auto Field = [&Input](const TCHAR* Name)
		{
			FString Text;
			if (Input.IsValid()) { Input->TryGetStringField(Name, Text); }
			return Text;
		};
		FString Body = Field(TEXT("body"));
		// Blank text counts as missing, so a body of spaces falls back to "plan". The text that is
		// kept is not trimmed.
		if (Body.TrimStartAndEnd().IsEmpty()) { Body = Field(TEXT("plan")); }
		if (Body.TrimStartAndEnd().IsEmpty()) { return WrapError(ErrorJson(TEXT("PLAN_REQUIRED"), TEXT("exit_plan_mode requires a non-empty 'body' (or legacy 'plan')."))); }
		FString Title = Field(TEXT("title"));
		if (Title.TrimStartAndEnd().IsEmpty())
		{
			// Without a title, the first non-blank line of the body serves as one. "# Add a door"
			// becomes "Add a door", while "## Steps" keeps its marks, since only a single "# " is
			// removed.
			Title.Empty();
			TArray<FString> Lines;
			Body.ParseIntoArrayLines(Lines, false);
			for (const FString& Line : Lines)
			{
				const FString Trimmed = Line.TrimStartAndEnd();
				if (Trimmed.IsEmpty()) { continue; }
				Title = Trimmed.StartsWith(TEXT("# "), ESearchCase::CaseSensitive) ? Trimmed.Mid(2).TrimStart() : Trimmed;
				break;
			}
		}
		const FString Description = Field(TEXT("description"));
		const FString Slug = FOrvaneAIPlanFile::Slugify(Title);
		// Eight random hexadecimal digits go into the file name, so two plans with the same slug
		// get separate files.
		const FString Hash = FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).Left(8);
		// The to-do list is written as it stands now; later update_todos calls do not touch the
		// saved file.
		const FString Markdown = FOrvaneAIPlanFile::BuildMarkdown(Title, Description, Body, Todos, Slug, FDateTime::UtcNow().ToIso8601());
		const FString Folder = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("plans")));
		const FString Path = FPaths::Combine(Folder, FOrvaneAIPlanFile::MakeFileName(Slug, Hash));
		IFileManager::Get().MakeDirectory(*Folder, true);
		// The file is written before any plan field changes. If writing fails, plan mode stays on
		// and the fields keep their values, so the model can simply call exit_plan_mode again.
		if (!OrvaneAIPrivateFiles::ReplaceTextFile(Path, Markdown))
		{
			return WrapError(ErrorJson(TEXT("PLAN_WRITE_FAILED"), FString::Printf(TEXT("Failed to write plan file to '%s'."), *Path)));
		}
		PlanFilePath = Path;
		PlanTitle = Title;
		PlanDescription = Description;
		PlanSlug = Slug;
		PlanBody = Body;
		bPlanMode = false;
		bPlanReady = true;
		const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
		Answer->SetBoolField(TEXT("success"), true);
		Answer->SetStringField(TEXT("status"), TEXT("ready_for_approval"));
		Answer->SetStringField(TEXT("file_path"), PlanFilePath);
		Answer->SetStringField(TEXT("slug"), Slug);
		Answer->SetStringField(TEXT("message"), TEXT("Plan saved. Present it to the user for approval (Build to execute)."));
		return Condense(Answer);
	}
	if (ToolName.Equals(TEXT("ask_user"), ESearchCase::IgnoreCase)) { return HandleAskUserTool(Input); }
	if (ToolName.Equals(TEXT("update_todos"), ESearchCase::IgnoreCase)) { return HandleUpdateTodosTool(Input); }

	// Refused here, before validation and before any handler, so a call that is not allowed cannot
	// touch the project while planning. The suggestions tell the model how to go on.
	if (bPlanMode && !IsToolAllowedInPlanMode(ToolName))
	{
		const TArray<FString> Suggestions = { TEXT("Use read_blueprint, search_assets, read_source, inspect_class, get_references, search_nodes, or discover_tools while planning."),
			TEXT("Call exit_plan_mode with a concise plan when planning is complete.") };
		return WrapError(ErrorJson(TEXT("PLAN_MODE_READ_ONLY"), FString::Printf(TEXT("Tool '%s' is not allowed in plan mode. Use read-only tools to inspect state, then call exit_plan_mode with the final plan."), *ToolName), &Suggestions));
	}

	if (ToolName.Equals(TEXT("discover_tools"), ESearchCase::IgnoreCase))
	{
		FString Name;
		if (Input.IsValid()) { Input->TryGetStringField(TEXT("tool_name"), Name); }
		for (const FCategory& Category : Categories)
		{
			// Category names are tried before single tools, so a tool with the same name as a
			// category could not be loaded on its own.
			if (!Name.Equals(Category.Name, ESearchCase::IgnoreCase)) { continue; }
			TArray<TSharedPtr<FJsonValue>> Loaded, Missing, Tools;
			for (const TCHAR* Tool : Category.Tools)
			{
				const TSharedPtr<FJsonValue>* Schema = ExtendedToolSchemas.Find(Tool);
				// A tool without a schema is listed as missing and not marked as discovered, while
				// the rest of its category still loads.
				if (!Schema) { Missing.Add(MakeShared<FJsonValueString>(Tool)); continue; }
				// ComposeToolsArray reads this set when it next builds the tool list and adds the
				// full schema then. That is why the answer carries only names and descriptions and
				// speaks of the next response.
				DiscoveredTools.Add(Tool);
				Loaded.Add(MakeShared<FJsonValueString>(Tool));
				const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
				FString Description;
				(*Schema)->AsObject()->TryGetStringField(TEXT("description"), Description);
				Entry->SetStringField(TEXT("name"), Tool);
				Entry->SetStringField(TEXT("description"), Description);
				Tools.Add(ObjectValue(Entry));
			}
			const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
			Answer->SetBoolField(TEXT("success"), true);
			Answer->SetStringField(TEXT("category"), Name);
			Answer->SetStringField(TEXT("status"), TEXT("loaded"));
			Answer->SetArrayField(TEXT("loaded_tools"), Loaded);
			if (Missing.Num() > 0) { Answer->SetArrayField(TEXT("not_yet_available"), Missing); }
			Answer->SetArrayField(TEXT("tools"), Tools);
			Answer->SetStringField(TEXT("note"), TEXT("These tools are now available. You can use them in your next response."));
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Discovered category '%s': loaded %d tools"), *Name, Loaded.Num());
			return Condense(Answer);
		}
		// Reached when no category matched: the name is now looked up as a single extended tool.
		if (const TSharedPtr<FJsonValue>* Schema = ExtendedToolSchemas.Find(Name))
		{
			DiscoveredTools.Add(Name);
			const TSharedPtr<FJsonObject> SchemaObject = (*Schema)->AsObject();
			FString Description;
			SchemaObject->TryGetStringField(TEXT("description"), Description);
			TArray<FString> Actions;
			const TSharedPtr<FJsonObject>* Step = nullptr;
			const TArray<TSharedPtr<FJsonValue>>* Enum = nullptr;
			// Follows input_schema, properties, operations, items, properties, action and enum,
			// reusing Step for each level. The chain stops at the first missing link, and the
			// answer then has no "available_actions". An enum of "add" and "remove" is reported as
			// "add, remove".
			if (SchemaObject->TryGetObjectField(TEXT("input_schema"), Step) && (*Step)->TryGetObjectField(TEXT("properties"), Step) && (*Step)->TryGetObjectField(TEXT("operations"), Step)
				&& (*Step)->TryGetObjectField(TEXT("items"), Step) && (*Step)->TryGetObjectField(TEXT("properties"), Step) && (*Step)->TryGetObjectField(TEXT("action"), Step)
				&& (*Step)->TryGetArrayField(TEXT("enum"), Enum))
			{
				for (const TSharedPtr<FJsonValue>& Action : *Enum)
				{
					if (Action.IsValid() && Action->Type == EJson::String) { Actions.Add(Action->AsString()); }
				}
			}
			const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
			Answer->SetBoolField(TEXT("success"), true);
			Answer->SetStringField(TEXT("tool_name"), Name);
			Answer->SetStringField(TEXT("status"), TEXT("loaded"));
			Answer->SetStringField(TEXT("description"), Description);
			if (Actions.Num() > 0) { Answer->SetStringField(TEXT("available_actions"), FString::Join(Actions, TEXT(", "))); }
			Answer->SetStringField(TEXT("note"), TEXT("This tool is now available. You can use it in your next response."));
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Discovered tool: %s"), *Name);
			return Condense(Answer);
		}
		const TArray<FString> Suggestions = { TEXT("Available tools: manage_blueprint, manage_components, manage_state_machine, layout_graph, get_references, create_asset, manage_asset, manage_animation, search_nodes, inspect_class. Categories: blueprint_tools, project_tools, discovery_tools") };
		return WrapError(ErrorJson(TEXT("UNKNOWN_EXTENDED_TOOL"), FString::Printf(TEXT("Unknown extended tool: %s"), *Name), &Suggestions));
	}

	const FToolRow* Row = FindToolRow(ToolName, Input);
	// Any name that neither a branch above nor the table knows ends here, with an error that lists
	// basic tools for the model to pick from.
	if (!Row)
	{
		const TArray<FString> Suggestions = { TEXT("Available tools: read_blueprint, write_blueprint, compile_blueprint, edit_blueprint, search_assets, discover_tools") };
		return WrapError(ErrorJson(TEXT("UNKNOWN_TOOL"), FString::Printf(TEXT("Unknown tool: %s"), *ToolName), &Suggestions));
	}
	const TSharedPtr<FJsonObject> Request = BuildRequest(*Row, Input);
	// The validator is given the model's own input, not the request. BuildRequest fills missing
	// keys with empty values, which would hide from the validator that they were never sent.
	FValidationResult Validation = Row->Validator(Input);
	if (!Validation.bValid)
	{
		// The log gets the first error only; the model receives the whole validation result.
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Tool '%s' validation failed: %s"), *ToolName, Validation.Errors.Num() > 0 ? *Validation.Errors[0].Message : TEXT(""));
		return WrapError(Validation.ToJsonString());
	}
	UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("ExecuteTool: %s"), *ToolName);
	// The abort flag is passed by address, so a stop requested while the handler is pending can
	// still be seen through it.
	return Module.ExecuteHandlerDirect(Row->Handler, Request, &bAbortRequested);
}

// -------------------------------------------------------------------------------------------------
// Questions and to-dos

FString FOrvaneAIAgent::HandleAskUserTool(const TSharedPtr<FJsonObject>& Input)
{
	const TArray<TSharedPtr<FJsonValue>>* Questions = nullptr;
	// A missing, wrongly typed or empty list is refused before the question state is touched or
	// any event is sent.
	if (!Input.IsValid() || !Input->TryGetArrayField(TEXT("questions"), Questions) || Questions->Num() == 0)
	{
		return WrapError(ErrorJson(TEXT("QUESTIONS_REQUIRED"), TEXT("ask_user requires a non-empty 'questions' array, each with a 'question' and 2-4 'options'.")));
	}
	const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
	Answer->SetBoolField(TEXT("success"), true);
	// With nobody to ask, the call returns at once as a success with "answered" false, so the
	// model carries on instead of treating it as a failed tool.
	if (!bUserAvailable)
	{
		Answer->SetBoolField(TEXT("answered"), false);
		Answer->SetBoolField(TEXT("user_available"), false);
		Answer->SetStringField(TEXT("message"), TEXT("No interactive user is available in this session. Proceed using your best judgment and state the assumptions you made."));
		return Condense(Answer);
	}

	const FString QuestionId = FGuid::NewGuid().ToString(EGuidFormats::Digits);
	{
		// QuestionLock guards the pending id, the answer and the ready flag together. They are set
		// before the event goes out, so a reply that comes at once finds its question registered
		// and is not wiped by this reset.
		FScopeLock Lock(&QuestionLock);
		PendingQuestionId = QuestionId;
		PendingAnswer.Empty();
		bAnswerReady = false;
	}
	// Clears a signal left over from an earlier question. It has to come before the event is sent,
	// since a later reset could swallow the signal of a quick reply.
	AnswerEvent->Reset();
	const TSharedPtr<FJsonObject> Event = MakeShared<FJsonObject>();
	Event->SetStringField(TEXT("type"), TEXT("question"));
	Event->SetStringField(TEXT("question_id"), QuestionId);
	Event->SetArrayField(TEXT("questions"), *Questions);
	SendEventObject(TEXT("question"), Event);

	// The wait lasts at most 1800 seconds, which is half an hour, and blocks the calling thread
	// for that time.
	const double Deadline = FPlatformTime::Seconds() + 1800.0;
	TOptional<FString> Received;
	while (true)
	{
		// An abort is looked at first, then the answer, then the deadline, so an answer that is
		// ready when the time runs out is still taken.
		if (bAbortRequested.load(std::memory_order_relaxed)) { break; }
		{
			FScopeLock Lock(&QuestionLock);
			if (bAnswerReady) { Received = PendingAnswer; break; }
		}
		if (FPlatformTime::Seconds() >= Deadline) { break; }
		// Waits in slices of 200 milliseconds. A signal ends the slice early, and an abort that
		// does not signal the event is still noticed at the next pass.
		AnswerEvent->Wait(200);
	}
	{
		FScopeLock Lock(&QuestionLock);
		// Cleared on every way out of the loop, so no question remains pending after an answer, a
		// timeout or an abort.
		PendingQuestionId.Empty();
		PendingAnswer.Empty();
		bAnswerReady = false;
	}
	// Checked once more after the loop, so an abort wins even when an answer was received in the
	// meantime.
	if (bAbortRequested.load(std::memory_order_relaxed))
	{
		return WrapError(ErrorJson(TEXT("ABORTED"), TEXT("The run was aborted while waiting for the user's answer.")));
	}
	if (Received.IsSet())
	{
		Answer->SetBoolField(TEXT("answered"), true);
		// A JSON object such as {"Color":"Red"} is returned as an object, and any other text as a
		// string. An empty reply skips the parser but still counts as answered, because Received
		// is set.
		const TSharedPtr<FJsonObject> Parsed = Received->IsEmpty() ? nullptr : ParseObject(Received.GetValue());
		if (Parsed.IsValid()) { Answer->SetObjectField(TEXT("answers"), Parsed); }
		else { Answer->SetStringField(TEXT("answers"), Received.GetValue()); }
		return Condense(Answer);
	}
	// A timeout is reported as a success without an answer, which lets the run go on.
	Answer->SetBoolField(TEXT("answered"), false);
	Answer->SetStringField(TEXT("message"), TEXT("The user did not answer in time. Proceed using your best judgment and state the assumptions you made."));
	return Condense(Answer);
}

FString FOrvaneAIAgent::HandleUpdateTodosTool(const TSharedPtr<FJsonObject>& Input)
{
	const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
	// Only a missing or wrongly typed list is an error, and it leaves the old list in place. An
	// empty array is accepted and clears the list.
	if (!Input.IsValid() || !Input->TryGetArrayField(TEXT("todos"), List))
	{
		return WrapError(ErrorJson(TEXT("TODOS_REQUIRED"), TEXT("update_todos requires a 'todos' array of {content, activeForm, status} items.")));
	}
	int32 InProgress = 0;
	int32 Completed = 0;
	for (const TSharedPtr<FJsonValue>& Item : *List)
	{
		FString Status;
		// Items without a readable status are left out of the tallies but stay in the list. Three
		// items of which one is completed and one malformed give a count of 3 and a completed
		// figure of 1.
		if (!Item.IsValid() || Item->Type != EJson::Object || !Item->AsObject()->TryGetStringField(TEXT("status"), Status)) { continue; }
		InProgress += Status.Equals(TEXT("in_progress"), ESearchCase::IgnoreCase) ? 1 : 0;
		Completed += Status.Equals(TEXT("completed"), ESearchCase::IgnoreCase) ? 1 : 0;
	}
	// The new list replaces the old one as a whole, so the model has to send all its items each
	// time, not only the changed ones.
	Todos = *List;
	const TSharedPtr<FJsonObject> Event = MakeShared<FJsonObject>();
	Event->SetStringField(TEXT("type"), TEXT("todos"));
	Event->SetArrayField(TEXT("todos"), Todos);
	SendEventObject(TEXT("todos"), Event);

	const TSharedPtr<FJsonObject> Answer = MakeShared<FJsonObject>();
	Answer->SetBoolField(TEXT("success"), true);
	Answer->SetNumberField(TEXT("count"), Todos.Num());
	Answer->SetNumberField(TEXT("completed"), Completed);
	// Only a hint: the list has already been stored and shown. Having no item in progress draws no
	// warning.
	if (InProgress >= 2) { Answer->SetStringField(TEXT("warning"), TEXT("Keep exactly one todo 'in_progress' at a time.")); }
	Answer->SetStringField(TEXT("message"), TEXT("Todo list updated."));
	return Condense(Answer);
}

// -------------------------------------------------------------------------------------------------
// Tool discovery

TSet<FString> FOrvaneAIAgent::ExtractDiscoveredToolNames(const TArray<TSharedPtr<FJsonValue>>& Messages) const
{
	TSet<FString> Known;
	// Gives the other overload the names of all extended tools as the set of known ones.
	for (const auto& Pair : ExtendedToolSchemas) { Known.Add(Pair.Key); }
	return ExtractDiscoveredToolNames(Messages, Known);
}

void FOrvaneAIAgent::ComposeToolsArray(const TArray<TSharedPtr<FJsonValue>>& Messages)
{
	// The list is rebuilt from the core tools on each call, so repeated calls do not add
	// discovered tools twice.
	ActiveTools = CoreTools;
	TSet<FString> Names = ExtractDiscoveredToolNames(Messages);
	// Names found in the conversation and names loaded through this agent are merged, and the set
	// removes duplicates. A tool discovered in earlier messages thus stays available even if
	// DiscoveredTools does not hold it.
	for (const FString& Name : DiscoveredTools) { Names.Add(Name); }
	for (const FString& Name : Names)
	{
		// A name whose schema is not loaded is skipped, so a conversation may mention tools that
		// cannot be offered now.
		if (const TSharedPtr<FJsonValue>* Schema = ExtendedToolSchemas.Find(Name)) { ActiveTools.Add(*Schema); }
	}
	if (ActiveTools.Num() > 0)
	{
		for (const TSharedPtr<FJsonValue>& Tool : ActiveTools)
		{
			// The schema objects are shared with CoreTools and ExtendedToolSchemas, so a marker
			// set by an earlier call is still on its object. Once a newly discovered tool becomes
			// the last one, the old marker has to go, or markers would pile up with each
			// discovery.
			if (Tool.IsValid() && Tool->Type == EJson::Object) { Tool->AsObject()->RemoveField(TEXT("cache_control")); }
		}
		if (ActiveTools.Last().IsValid() && ActiveTools.Last()->Type == EJson::Object)
		{
			const TSharedPtr<FJsonObject> Marker = MakeShared<FJsonObject>();
			Marker->SetStringField(TEXT("type"), TEXT("ephemeral"));
			// A prompt cache marker covers everything up to the block that carries it, so one on
			// the last tool is enough for the whole list.
			ActiveTools.Last()->AsObject()->SetObjectField(TEXT("cache_control"), Marker);
		}
	}
	if (Names.Num() > 0) { UE_LOG(LogOrvaneAIAgent, Log, TEXT("Active tools: %d core + %d discovered"), CoreTools.Num(), Names.Num()); }
}
