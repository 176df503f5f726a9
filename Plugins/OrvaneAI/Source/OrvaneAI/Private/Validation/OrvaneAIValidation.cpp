#include "Validation/OrvaneAIValidation.h"

#include <initializer_list>
#include "Dom/JsonValue.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

// ---------------------------------------------------------------------------------------------------------------
// FValidationResult

FValidationResult::FValidationResult(FValidationResult&& Other) noexcept
	: bValid(Other.bValid)
	, Errors(MoveTemp(Other.Errors))
{
	Other.Errors.Empty();
	Other.bValid = true;
}

FValidationResult& FValidationResult::operator=(FValidationResult&& Other) noexcept
{
	if (this != &Other)
	{
		bValid = Other.bValid;
		Errors = MoveTemp(Other.Errors);
		// The source keeps the rule "valid exactly while the list is empty".
		Other.Errors.Empty();
		Other.bValid = true;
	}
	return *this;
}

void FValidationResult::AddError(const FString& Field, const FString& Message)
{
	bValid = false;
	Errors.Add(FValidationError{ Field, Message });
}

FString FValidationResult::ToJsonString() const
{
	TSharedRef<FJsonObject> Error = MakeShared<FJsonObject>();
	Error->SetStringField(TEXT("error_code"), TEXT("VALIDATION_ERROR"));
	if (Errors.Num() > 0)
	{
		Error->SetStringField(TEXT("message"), Errors[0].Message);
	}
	TArray<TSharedPtr<FJsonValue>> Suggestions;
	Suggestions.Reserve(Errors.Num());
	for (const FValidationError& Each : Errors)
	{
		Suggestions.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("Field '%s': %s"), *Each.Field, *Each.Message)));
	}
	Error->SetArrayField(TEXT("suggestions"), Suggestions);

	// "success" is false whatever the flag says: the envelope only ever answers a failed call.
	TSharedRef<FJsonObject> Envelope = MakeShared<FJsonObject>();
	Envelope->SetBoolField(TEXT("success"), false);
	Envelope->SetObjectField(TEXT("error"), Error);

	// Pretty print so the text holds "\"success\": false", which the agent's error-result test looks for.
	FString Text;
	TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Envelope, Writer);
	return Text;
}

// ---------------------------------------------------------------------------------------------------------------
// Shared reading rules

namespace
{
	using FJsonElements = TArray<TSharedPtr<FJsonValue>>;

	// Values are read through the Try accessors: for a value of the wrong kind they give the same outcome as the
	// Get accessors (empty text, no number, no object) without the log line those write, and validators log nothing.
	FString ReadText(const FJsonObject& Object, const TCHAR* Key)
	{
		FString Text;
		Object.TryGetStringField(Key, Text);
		return Text;
	}

	/** The key exists and reads as text of at least one character (blanks count: nothing is trimmed). */
	bool IsPresentString(const FJsonObject& Object, const TCHAR* Key)
	{
		return !ReadText(Object, Key).IsEmpty();
	}

	bool HasKey(const FJsonObject& Object, const TCHAR* Key)
	{
		return Object.HasField(Key);
	}

	bool ReadsAsNumber(const FJsonObject& Object, const TCHAR* Key, double& OutNumber)
	{
		return Object.TryGetNumberField(Key, OutNumber);
	}

	bool ReadsAsNumber(const FJsonObject& Object, const TCHAR* Key)
	{
		double Ignored = 0.0;
		return ReadsAsNumber(Object, Key, Ignored);
	}

	bool ReadBool(const FJsonObject& Object, const TCHAR* Key)
	{
		bool bValue = false;
		Object.TryGetBoolField(Key, bValue);
		return bValue;
	}

	const FJsonElements* ReadArray(const FJsonObject& Object, const TCHAR* Key)
	{
		const FJsonElements* Array = nullptr;
		return Object.TryGetArrayField(Key, Array) ? Array : nullptr;
	}

	const FJsonObject* ReadObject(const FJsonObject& Object, const TCHAR* Key)
	{
		const TSharedPtr<FJsonObject>* Member = nullptr;
		return Object.TryGetObjectField(Key, Member) && Member ? Member->Get() : nullptr;
	}

	/** An array element as an object; null for every other kind of value (and for a missing element). */
	TSharedPtr<FJsonObject> ElementAsObject(const TSharedPtr<FJsonValue>& Element)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Element.IsValid() && Element->TryGetObject(Object) && Object)
		{
			return *Object;
		}
		return nullptr;
	}

	FString ElementAsText(const TSharedPtr<FJsonValue>& Element)
	{
		FString Text;
		if (Element.IsValid())
		{
			Element->TryGetString(Text);
		}
		return Text;
	}

	/** Fixed values (modes, actions, kinds) ignore case; an empty text matches none of them. */
	bool MatchesAny(const FString& Text, std::initializer_list<const TCHAR*> Allowed)
	{
		for (const TCHAR* Name : Allowed)
		{
			if (Text.Equals(Name, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	/** "/Game/..." in any case, or exactly "/Game". */
	bool IsContentPath(const FString& Path)
	{
		return Path.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) || Path.Equals(TEXT("/Game"), ESearchCase::CaseSensitive);
	}

	/** A letter or "_" first, then letters, digits or "_"; no length limit. */
	bool IsIdentifier(const FString& Name)
	{
		if (Name.IsEmpty() || !(FChar::IsAlpha(Name[0]) || Name[0] == TEXT('_')))
		{
			return false;
		}
		for (int32 Index = 1; Index < Name.Len(); ++Index)
		{
			if (!(FChar::IsAlnum(Name[Index]) || Name[Index] == TEXT('_')))
			{
				return false;
			}
		}
		return true;
	}

	/** Returns true (and records the one error) when there is no argument object to look at. */
	bool AnswerNullArguments(const TSharedPtr<FJsonObject>& Args, FValidationResult& Result)
	{
		if (Args.IsValid())
		{
			return false;
		}
		Result.AddError(TEXT("arguments"), TEXT("Arguments object is null"));
		return true;
	}

	void RequireText(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const TCHAR* Message)
	{
		if (!IsPresentString(Args, Key))
		{
			Result.AddError(Key, Message);
		}
	}

	/** A present key must be one of the fixed values. */
	void CheckOptionalChoice(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, std::initializer_list<const TCHAR*> Allowed, const TCHAR* Message)
	{
		if (HasKey(Args, Key) && !MatchesAny(ReadText(Args, Key), Allowed))
		{
			Result.AddError(Key, Message);
		}
	}

	/** A present "limit" must read as a number within [0, Max]. Written so that NaN fails the range. */
	void CheckLimit(const FJsonObject& Args, FValidationResult& Result, double Max, const TCHAR* RangeMessage)
	{
		if (!HasKey(Args, TEXT("limit")))
		{
			return;
		}
		double Limit = 0.0;
		if (!ReadsAsNumber(Args, TEXT("limit"), Limit))
		{
			Result.AddError(TEXT("limit"), TEXT("'limit' must be a number"));
		}
		else if (!(Limit >= 0.0 && Limit <= Max))
		{
			Result.AddError(TEXT("limit"), RangeMessage);
		}
	}

	/** A present key must read as a number that is not below 0 (one message for both faults). */
	void CheckOptionalNonNegative(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const TCHAR* Message)
	{
		double Number = 0.0;
		if (HasKey(Args, Key) && !(ReadsAsNumber(Args, Key, Number) && Number >= 0.0))
		{
			Result.AddError(Key, Message);
		}
	}

	/** How one tool words the faults of its batch array. */
	struct FBatchArrayMessages
	{
		const TCHAR* Absent;
		const TCHAR* NotAnArray;
		const TCHAR* Empty;
	};

	/** The batch array, or null after recording the tool's own error for a missing, non-array or empty value. */
	const FJsonElements* ReadBatchArray(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const FBatchArrayMessages& Messages)
	{
		if (!HasKey(Args, Key))
		{
			Result.AddError(Key, Messages.Absent);
			return nullptr;
		}
		const FJsonElements* Array = ReadArray(Args, Key);
		if (!Array)
		{
			Result.AddError(Key, Messages.NotAnArray);
			return nullptr;
		}
		if (Array->Num() == 0)
		{
			Result.AddError(Key, Messages.Empty);
			return nullptr;
		}
		return Array;
	}

	const FBatchArrayMessages OperationsRequiredThenNonEmpty{ TEXT("'operations' array is required"), TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array") };
	const FBatchArrayMessages OperationsNonEmpty{ TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array") };

	using FOperationValidator = FValidationResult (*)(const TSharedPtr<FJsonObject>&, int32);

	/** The batch rule: every element in order, its errors appended after everything found so far. */
	void ValidateEachOperation(FValidationResult& Result, const FJsonElements& Operations, FOperationValidator ValidateOperation)
	{
		for (int32 Index = 0; Index < Operations.Num(); ++Index)
		{
			FValidationResult OperationResult = ValidateOperation(ElementAsObject(Operations[Index]), Index);
			for (FValidationError& Error : OperationResult.Errors)
			{
				Result.bValid = false;
				Result.Errors.Add(MoveTemp(Error));
			}
		}
	}

	/** The field path of one array element ("operations[3]") and of its members ("operations[3].name"),
	    formatted only when an error needs it. */
	struct FElementPath
	{
		const TCHAR* ArrayKey;
		int32 Index;

		FString Self() const { return FString::Printf(TEXT("%s[%d]"), ArrayKey, Index); }
		FString Member(const TCHAR* Key) const { return Self() + TEXT(".") + Key; }
	};

	/** The checks of one batch operation, bound to the element, its path, its action as written and the result. */
	struct FOperationChecks
	{
		const FJsonObject& Operation;
		const FElementPath& Path;
		const FString& Action;
		FValidationResult& Result;

		bool Text(const TCHAR* Key) const { return IsPresentString(Operation, Key); }
		bool Has(const TCHAR* Key) const { return HasKey(Operation, Key); }
		bool Number(const TCHAR* Key) const { return ReadsAsNumber(Operation, Key); }

		void FailAt(const TCHAR* Key, const FString& Message) { Result.AddError(Path.Member(Key), Message); }
		void FailSelf(const FString& Message) { Result.AddError(Path.Self(), Message); }

		void RequireText(const TCHAR* Key, const TCHAR* Message) { if (!Text(Key)) { FailAt(Key, Message); } }
		void RequirePresent(const TCHAR* Key, const TCHAR* Message) { if (!Has(Key)) { FailAt(Key, Message); } }
		/** "'<key>' is required for <action as written>". */
		void RequireTextFor(const TCHAR* Key) { if (!Text(Key)) { FailAt(Key, FString::Printf(TEXT("'%s' is required for %s"), Key, *Action)); } }
		/** "'<key>' (number) is required for <action as written>"; any number passes. */
		void RequireNumberFor(const TCHAR* Key) { if (!Number(Key)) { FailAt(Key, FString::Printf(TEXT("'%s' (number) is required for %s"), Key, *Action)); } }
	};

	using FActionChecks = void (*)(FOperationChecks&);
	/** Action name to its checks. FString keys hash and compare without case, so the table is also the action set. */
	using FActionTable = TMap<FString, FActionChecks>;

	enum class EActionPresence : uint8
	{
		KeyExists,      // a missing key is "required"; an empty text is an unknown action
		PresentString,  // a missing key and an empty text are both "required"
	};

	/** How one batch tool words the common faults of an operation; each format takes the action as written. */
	struct FOperationRules
	{
		const FActionTable& Actions;
		const TCHAR* NullElementMessage;
		EActionPresence ActionPresence;
		const TCHAR* UnknownActionFormat;
	};

	/** The common start of every per-operation validator, then the action's own checks. */
	FValidationResult CheckOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index, const FOperationRules& Rules)
	{
		FValidationResult Result;
		const FElementPath Path{ TEXT("operations"), Index };
		if (!Operation.IsValid())
		{
			Result.AddError(Path.Self(), Rules.NullElementMessage);
			return Result;
		}
		const bool bActionGiven = Rules.ActionPresence == EActionPresence::KeyExists
			? HasKey(*Operation, TEXT("action"))
			: IsPresentString(*Operation, TEXT("action"));
		if (!bActionGiven)
		{
			Result.AddError(Path.Member(TEXT("action")), TEXT("'action' is required"));
			return Result;
		}
		const FString Action = ReadText(*Operation, TEXT("action"));
		const FActionChecks* Checks = Rules.Actions.Find(Action);
		if (!Checks)
		{
			Result.AddError(Path.Member(TEXT("action")), FString::Printf(Rules.UnknownActionFormat, *Action));
			return Result;
		}
		FOperationChecks Context{ *Operation, Path, Action, Result };
		(*Checks)(Context);
		return Result;
	}

	bool Matches(const FString& Text, const TCHAR* Name)
	{
		return Text.Equals(Name, ESearchCase::IgnoreCase);
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Tool lookup

FOrvaneAIValidation::FToolValidator FOrvaneAIValidation::FindToolValidator(const FString& ToolName)
{
	static const TMap<FString, FToolValidator> Validators = {
		{ TEXT("read_blueprint"), &ValidateReadBlueprint },
		{ TEXT("write_blueprint"), &ValidateWriteBlueprint },
		{ TEXT("compile_blueprint"), &ValidateCompileBlueprint },
		{ TEXT("layout_graph"), &ValidateLayoutGraph },
		{ TEXT("insert_node"), &ValidateInsertNode },
		{ TEXT("edit_blueprint"), &ValidateEditBlueprint },
		{ TEXT("manage_blueprint"), &ValidateManageBlueprint },
		{ TEXT("search_nodes"), &ValidateSearchNodes },
		{ TEXT("inspect_class"), &ValidateInspectClass },
		{ TEXT("manage_components"), &ValidateManageComponents },
		{ TEXT("manage_state_machine"), &ValidateStateMachine },
		{ TEXT("manage_animation"), &ValidateAnimation },
		{ TEXT("search_assets"), &ValidateSearchAssets },
		{ TEXT("manage_asset"), &ValidateManageAsset },
		{ TEXT("create_asset"), &ValidateCreateAsset },
		{ TEXT("get_references"), &ValidateGetReferences },
		{ TEXT("read_source"), &ValidateReadSource },
		{ TEXT("read_logs"), &ValidateReadLogs },
		{ TEXT("read_material"), &ValidateReadMaterial },
		{ TEXT("compile_material"), &ValidateCompileMaterial },
		{ TEXT("create_material_expression"), &ValidateCreateMaterialExpression },
		{ TEXT("edit_material"), &ValidateEditMaterial },
		{ TEXT("create_material_instance"), &ValidateCreateMaterialInstance },
		{ TEXT("set_material_instance_parameter"), &ValidateSetMaterialInstanceParameter },
		{ TEXT("manage_material"), &ValidateManageMaterial },
		{ TEXT("read_widget"), &ValidateReadWidget },
		{ TEXT("edit_widget"), &ValidateEditWidget },
	};
	const FToolValidator* Found = Validators.Find(ToolName);
	return Found ? *Found : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Blueprint text tools and single-node graph tools

namespace
{
	const TCHAR* const BlueprintRequiredNonEmpty = TEXT("'blueprint' is required and must be non-empty");

	/** A wire names the node to connect to; a pin without its node is the only fault (an empty wire means unwired). */
	void CheckWire(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key)
	{
		const FJsonObject* Wire = ReadObject(Args, Key);
		if (!Wire || IsPresentString(*Wire, TEXT("node")) || !IsPresentString(*Wire, TEXT("pin")))
		{
			return;
		}
		Result.AddError(Key, FString::Printf(TEXT("'%s.pin' was given but '%s.node' is empty \u2014 name the existing node to wire, or omit both to insert unwired"), Key, Key));
	}
}

FValidationResult FOrvaneAIValidation::ValidateReadBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("describe"), TEXT("t3d"), TEXT("overview") }, TEXT("'mode' must be 'describe', 't3d', or 'overview'"));
	CheckOptionalNonNegative(*Args, Result, TEXT("offset"), TEXT("'offset' must be a non-negative integer"));
	CheckOptionalNonNegative(*Args, Result, TEXT("limit"), TEXT("'limit' must be a non-negative integer (0 = use default)"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateWriteBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	RequireText(*Args, Result, TEXT("t3d"), TEXT("'t3d' is required and must be non-empty"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCompileBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateLayoutGraph(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	if (!HasKey(*Args, TEXT("nodes")))
	{
		return Result;
	}
	const FJsonElements* Nodes = ReadArray(*Args, TEXT("nodes"));
	if (!Nodes)
	{
		Result.AddError(TEXT("nodes"), TEXT("'nodes' must be an array of node names"));
		return Result;
	}
	for (int32 Index = 0; Index < Nodes->Num(); ++Index)
	{
		if (ElementAsText((*Nodes)[Index]).IsEmpty())
		{
			Result.AddError(FElementPath{ TEXT("nodes"), Index }.Self(), TEXT("node name must be a non-empty string"));
		}
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateInsertNode(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	RequireText(*Args, Result, TEXT("node"), TEXT("'node' is required and must be non-empty (the node's menu name)"));
	CheckWire(*Args, Result, TEXT("connect_from"));
	CheckWire(*Args, Result, TEXT("connect_to"));
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// edit_blueprint

FValidationResult FOrvaneAIValidation::ValidateEditBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	static const FBatchArrayMessages Messages{ TEXT("'operations' array is required"), TEXT("'operations' array is required"), TEXT("'operations' array must not be empty") };
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), Messages))
	{
		// A non-object element gets "operation must be a JSON object" from the operation validator itself.
		ValidateEachOperation(Result, *Operations, &ValidateEditOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("connect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("source_node"), TEXT("'source_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("source_pin"), TEXT("'source_pin' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_node"), TEXT("'target_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_pin"), TEXT("'target_pin' is required for connect/disconnect"));
			} },
		{ TEXT("disconnect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("source_node"), TEXT("'source_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("source_pin"), TEXT("'source_pin' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_node"), TEXT("'target_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_pin"), TEXT("'target_pin' is required for connect/disconnect"));
			} },
		{ TEXT("set_pin_default"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_pin_default"));
				Op.RequireText(TEXT("pin"), TEXT("'pin' is required for set_pin_default"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_pin_default"));
			} },
		{ TEXT("set_node_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_node_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_node_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_node_property"));
			} },
		{ TEXT("set_pin_visibility"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_pin_visibility"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_pin_visibility"));
				Op.RequirePresent(TEXT("visible"), TEXT("'visible' (bool) is required for set_pin_visibility"));
			} },
		{ TEXT("delete_node"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for delete_node"));
			} },
	};
	static const FOperationRules Rules{ Actions, TEXT("operation must be a JSON object"), EActionPresence::KeyExists,
		TEXT("Unknown action '%s'. Must be one of: connect, disconnect, set_pin_default, set_node_property, set_pin_visibility, delete_node") };
	return CheckOperation(Operation, Index, Rules);
}

// ---------------------------------------------------------------------------------------------------------------
// manage_blueprint

FValidationResult FOrvaneAIValidation::ValidateManageBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateManageOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateManageOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	// Actions that need only a name say so with the action as the request wrote it.
	const FActionChecks NameOnly = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); };
	const FActionChecks InterfacePath = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("interface_path")); };
	static const FActionTable Actions = {
		{ TEXT("add_variable"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for add_variable"));
				Op.RequireText(TEXT("type"), TEXT("'type' is required for add_variable"));
			} },
		{ TEXT("remove_variable"), NameOnly },
		{ TEXT("set_variable_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_variable_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_variable_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_variable_property"));
			} },
		{ TEXT("add_function"), NameOnly },
		{ TEXT("remove_function"), NameOnly },
		{ TEXT("add_function_param"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("function"), TEXT("'function' is required for add_function_param"));
				Op.RequireText(TEXT("param_name"), TEXT("'param_name' is required for add_function_param"));
				Op.RequireText(TEXT("type"), TEXT("'type' is required for add_function_param"));
			} },
		{ TEXT("remove_function_param"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("function"), TEXT("'function' is required for remove_function_param"));
				Op.RequireText(TEXT("param_name"), TEXT("'param_name' is required for remove_function_param"));
			} },
		{ TEXT("add_macro"), NameOnly },
		{ TEXT("remove_macro"), NameOnly },
		{ TEXT("add_custom_event"), NameOnly },
		{ TEXT("add_event_dispatcher"), NameOnly },
		{ TEXT("remove_event_dispatcher"), NameOnly },
		{ TEXT("add_interface"), InterfacePath },
		{ TEXT("remove_interface"), InterfacePath },
		{ TEXT("set_parent_class"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("parent_class_path"), TEXT("'parent_class_path' is required for set_parent_class"));
			} },
		{ TEXT("set_class_default"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_class_default"));
			} },
		{ TEXT("get_class_default"), [](FOperationChecks&) {} },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

// ---------------------------------------------------------------------------------------------------------------
// search_nodes and inspect_class

FValidationResult FOrvaneAIValidation::ValidateSearchNodes(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("query"), TEXT("'query' is required and must be non-empty"));
	CheckLimit(*Args, Result, 100.0, TEXT("'limit' must be between 0 and 100 (0 = use default)"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateInspectClass(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("class_name"), TEXT("'class_name' is required and must be non-empty"));
	CheckOptionalChoice(*Args, Result, TEXT("filter"), { TEXT("all"), TEXT("properties"), TEXT("functions") }, TEXT("'filter' must be 'all', 'properties', or 'functions'"));
	CheckLimit(*Args, Result, 100.0, TEXT("'limit' must be between 0 and 100 (0 = use default)"));
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// manage_components

FValidationResult FOrvaneAIValidation::ValidateManageComponents(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateComponentOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateComponentOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("add_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("class"), TEXT("'class' is required for add_component"));
				Op.RequireText(TEXT("name"), TEXT("'name' is required for add_component"));
			} },
		{ TEXT("remove_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for remove_component"));
			} },
		{ TEXT("set_component_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_component_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_component_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_component_property"));
			} },
		{ TEXT("get_component_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for get_component_property"));
			} },
		{ TEXT("get_animation"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for get_animation"));
			} },
		{ TEXT("set_animation"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_animation"));
				if (!Op.Has(TEXT("anim_class")) && !Op.Has(TEXT("animation_mode")) && !Op.Has(TEXT("anim_to_play")))
				{
					Op.FailSelf(TEXT("set_animation needs at least one of: anim_class, animation_mode, anim_to_play"));
				}
				else if (Op.Has(TEXT("animation_mode"))
					&& !MatchesAny(ReadText(Op.Operation, TEXT("animation_mode")), { TEXT("AnimationBlueprint"), TEXT("AnimationSingleNode"), TEXT("AnimationCustomMode") }))
				{
					Op.FailAt(TEXT("animation_mode"), TEXT("'animation_mode' must be AnimationBlueprint, AnimationSingleNode, or AnimationCustomMode"));
				}
			} },
		{ TEXT("reparent_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for reparent_component"));
				Op.RequirePresent(TEXT("new_parent"), TEXT("'new_parent' is required for reparent_component"));
			} },
		{ TEXT("set_collision"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_collision"));
			} },
		{ TEXT("set_material"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_material"));
				Op.RequireText(TEXT("material"), TEXT("'material' is required for set_material"));
			} },
		{ TEXT("set_post_process_material"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_post_process_material"));
				Op.RequireText(TEXT("material"), TEXT("'material' is required for set_post_process_material"));
			} },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

// ---------------------------------------------------------------------------------------------------------------
// manage_state_machine and manage_animation

FValidationResult FOrvaneAIValidation::ValidateStateMachine(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateStateMachineOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateStateMachineOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	const FActionChecks Named = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); };
	const FActionChecks OnState = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("state")); };
	// A transition is named by its node, or by both of its endpoints.
	const FActionChecks OnTransition = [](FOperationChecks& Op)
	{
		if (!Op.Text(TEXT("transition")) && !(Op.Text(TEXT("from")) && Op.Text(TEXT("to"))))
		{
			Op.FailSelf(FString::Printf(TEXT("%s needs either 'transition' (node name) or both 'from' and 'to'"), *Op.Action));
		}
	};
	static const FActionTable Actions = {
		{ TEXT("get"), [](FOperationChecks&) {} },
		{ TEXT("add_state_machine"), Named },
		{ TEXT("add_state"), Named },
		{ TEXT("add_conduit"), Named },
		{ TEXT("add_state_alias"), Named },
		{ TEXT("add_transition"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("from"));
				Op.RequireTextFor(TEXT("to"));
			} },
		{ TEXT("set_transition_properties"), OnTransition },
		{ TEXT("set_entry_state"), OnState },
		{ TEXT("rename_state"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("state"));
				Op.RequireTextFor(TEXT("new_name"));
			} },
		{ TEXT("delete_state"), OnState },
		{ TEXT("delete_transition"), OnTransition },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

FValidationResult FOrvaneAIValidation::ValidateAnimation(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("asset"), TEXT("'asset' (path to an animation asset) is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateAnimationOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateAnimationOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("get"), [](FOperationChecks&) {} },
		{ TEXT("add_slot_track"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("slot_name")); } },
		{ TEXT("add_segment"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("animation")); } },
		{ TEXT("remove_segment"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("slot"));
				Op.RequireNumberFor(TEXT("index"));
			} },
		{ TEXT("add_section"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("name"));
				Op.RequireNumberFor(TEXT("start_time"));
			} },
		{ TEXT("set_section_next"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("section")); } },
		{ TEXT("remove_section"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); } },
		{ TEXT("set_sync_group"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("group")); } },
		{ TEXT("add_notify"), [](FOperationChecks& Op)
			{
				Op.RequireNumberFor(TEXT("time"));
				if (!Op.Text(TEXT("name")) && !Op.Text(TEXT("notify_class")))
				{
					Op.FailSelf(TEXT("add_notify needs either 'name' (named/skeleton notify) or 'notify_class' (class-based notify)"));
				}
			} },
		{ TEXT("remove_notify"), [](FOperationChecks& Op)
			{
				if (!Op.Text(TEXT("name")) && !Op.Number(TEXT("index")))
				{
					Op.FailSelf(TEXT("remove_notify needs either 'index' or 'name'"));
				}
			} },
		{ TEXT("set_axis"), [](FOperationChecks& Op)
			{
				if (!MatchesAny(ReadText(Op.Operation, TEXT("axis")), { TEXT("x"), TEXT("y") }))
				{
					Op.FailAt(TEXT("axis"), TEXT("'axis' must be 'x' or 'y'"));
				}
				Op.RequireTextFor(TEXT("name"));
				Op.RequireNumberFor(TEXT("min"));
				Op.RequireNumberFor(TEXT("max"));
			} },
		{ TEXT("add_sample"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("animation"));
				Op.RequireNumberFor(TEXT("x"));
			} },
		{ TEXT("edit_sample"), [](FOperationChecks& Op)
			{
				Op.RequireNumberFor(TEXT("index"));
				Op.RequireNumberFor(TEXT("x"));
			} },
		{ TEXT("remove_sample"), [](FOperationChecks& Op) { Op.RequireNumberFor(TEXT("index")); } },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

// ---------------------------------------------------------------------------------------------------------------
// search_assets and manage_asset

FValidationResult FOrvaneAIValidation::ValidateSearchAssets(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	// "MaterialInstance", "MaterialInstanceConstant" and the particle kinds pass but are not advertised.
	static const TSet<FString> AssetKinds = {
		TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("AnimBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"),
		TEXT("DataTable"), TEXT("Material"), TEXT("MaterialInstance"), TEXT("MaterialInstanceConstant"), TEXT("Texture2D"),
		TEXT("StaticMesh"), TEXT("SkeletalMesh"), TEXT("SoundWave"), TEXT("World"), TEXT("ParticleSystem"),
		TEXT("NiagaraSystem"), TEXT("NiagaraEmitter"), TEXT("AnimSequence"), TEXT("AnimMontage"), TEXT("AnimComposite"),
		TEXT("BlendSpace"), TEXT("BlendSpace1D"), TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("Skeleton"),
	};
	const FString ClassFilter = ReadText(*Args, TEXT("class_filter"));
	const FString Path = ReadText(*Args, TEXT("path"));
	const bool bHasQuery = IsPresentString(*Args, TEXT("query"));
	if (!bHasQuery && ClassFilter.IsEmpty() && Path.IsEmpty())
	{
		Result.AddError(TEXT("search"), TEXT("At least one of 'query', 'class_filter', or 'path' must be provided"));
	}
	if (!ClassFilter.IsEmpty() && !AssetKinds.Contains(ClassFilter))
	{
		Result.AddError(TEXT("class_filter"), FString::Printf(TEXT("Unknown class_filter '%s'. Use: Blueprint, WidgetBlueprint, AnimBlueprint, UserDefinedStruct, UserDefinedEnum, DataTable, Material, Texture2D, StaticMesh, SkeletalMesh, SoundWave, World, AnimSequence, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, Skeleton"), *ClassFilter));
	}
	if (!Path.IsEmpty() && !IsContentPath(Path))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must start with '/Game/'"));
	}
	CheckLimit(*Args, Result, 200.0, TEXT("'limit' must be between 0 and 200 (0 = use default)"));
	if (!ClassFilter.IsEmpty() && IsPresentString(*Args, TEXT("parent_class")) && !Matches(ClassFilter, TEXT("Blueprint")))
	{
		Result.AddError(TEXT("parent_class"), TEXT("'parent_class' filter is only valid when class_filter is 'Blueprint'"));
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateManageAsset(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	static const TSet<FString> Actions = { TEXT("duplicate"), TEXT("rename"), TEXT("move"), TEXT("delete"), TEXT("save") };
	const FString Action = ReadText(*Args, TEXT("action"));
	if (Action.IsEmpty())
	{
		Result.AddError(TEXT("action"), TEXT("'action' is required"));
		return Result;
	}
	if (!Actions.Contains(Action))
	{
		Result.AddError(TEXT("action"), TEXT("'action' must be 'duplicate', 'rename', 'move', 'delete', or 'save'"));
		return Result;
	}

	const FString AssetPath = ReadText(*Args, TEXT("asset_path"));
	if (AssetPath.IsEmpty())
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' is required and must be non-empty"));
	}
	else if (!IsContentPath(AssetPath))
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' must start with '/Game/'"));
	}

	const bool bDuplicate = Matches(Action, TEXT("duplicate"));
	if (bDuplicate || Matches(Action, TEXT("rename")))
	{
		const FString NewName = ReadText(*Args, TEXT("new_name"));
		if (NewName.IsEmpty())
		{
			Result.AddError(TEXT("new_name"), FString::Printf(TEXT("'new_name' is required for %s"), *Action));
		}
		else if (!IsIdentifier(NewName))
		{
			Result.AddError(TEXT("new_name"), TEXT("'new_name' must start with a letter or underscore and contain only alphanumeric characters or underscores"));
		}
	}

	const FString NewPath = ReadText(*Args, TEXT("new_path"));
	if (Matches(Action, TEXT("move")) && NewPath.IsEmpty())
	{
		Result.AddError(TEXT("new_path"), TEXT("'new_path' is required for move"));
	}
	else if ((bDuplicate || Matches(Action, TEXT("move"))) && !NewPath.IsEmpty() && !IsContentPath(NewPath))
	{
		Result.AddError(TEXT("new_path"), TEXT("'new_path' must start with '/Game/'"));
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// create_asset

namespace
{
	void CheckStructFields(const FJsonObject& Args, FValidationResult& Result)
	{
		const FJsonElements* Fields = ReadArray(Args, TEXT("fields"));
		if (!Fields)
		{
			return;
		}
		TSet<FString> NamesSeen; // case-insensitive, as member names are
		NamesSeen.Reserve(Fields->Num());
		for (int32 Index = 0; Index < Fields->Num(); ++Index)
		{
			const FElementPath Path{ TEXT("fields"), Index };
			const TSharedPtr<FJsonObject> Field = ElementAsObject((*Fields)[Index]);
			if (!Field.IsValid())
			{
				Result.AddError(Path.Self(), TEXT("Field must be a JSON object"));
				continue;
			}
			const FString Name = ReadText(*Field, TEXT("name"));
			if (Name.IsEmpty())
			{
				Result.AddError(Path.Member(TEXT("name")), TEXT("'name' is required for each field"));
			}
			else
			{
				bool bAlreadySeen = false;
				NamesSeen.Add(Name, &bAlreadySeen);
				if (bAlreadySeen)
				{
					Result.AddError(Path.Member(TEXT("name")), FString::Printf(TEXT("Duplicate field name: '%s'"), *Name));
				}
			}
			if (!IsPresentString(*Field, TEXT("type")))
			{
				Result.AddError(Path.Member(TEXT("type")), TEXT("'type' is required for each field"));
			}
		}
	}

	void CheckEnumEntries(const FJsonObject& Args, FValidationResult& Result)
	{
		const FJsonElements* Entries = ReadArray(Args, TEXT("entries"));
		if (!Entries)
		{
			return;
		}
		TSet<FString> EntriesSeen;
		EntriesSeen.Reserve(Entries->Num());
		for (int32 Index = 0; Index < Entries->Num(); ++Index)
		{
			const FString Entry = ElementAsText((*Entries)[Index]);
			if (Entry.IsEmpty())
			{
				Result.AddError(FElementPath{ TEXT("entries"), Index }.Self(), TEXT("Entry must be a non-empty string"));
				continue;
			}
			bool bAlreadySeen = false;
			EntriesSeen.Add(Entry, &bAlreadySeen);
			if (bAlreadySeen)
			{
				Result.AddError(FElementPath{ TEXT("entries"), Index }.Self(), FString::Printf(TEXT("Duplicate entry: '%s'"), *Entry));
			}
		}
	}

	void CheckSkeleton(const FJsonObject& Args, FValidationResult& Result, const FString& AssetType)
	{
		static const TSet<FString> SkeletonBoundKinds = {
			TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"), TEXT("BlendSpace1D"),
			TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence"),
		};
		const bool bHasSkeleton = IsPresentString(Args, TEXT("skeleton"));
		if (Matches(AssetType, TEXT("AnimBlueprint")))
		{
			if (!bHasSkeleton && !ReadBool(Args, TEXT("template")))
			{
				Result.AddError(TEXT("skeleton"), TEXT("'skeleton' (path to a USkeleton) is required for AnimBlueprint unless 'template' is true"));
			}
		}
		else if (SkeletonBoundKinds.Contains(AssetType) && !bHasSkeleton)
		{
			Result.AddError(TEXT("skeleton"), FString::Printf(TEXT("'skeleton' (path to a USkeleton) is required for %s"), *AssetType));
		}
	}
}

FValidationResult FOrvaneAIValidation::ValidateCreateAsset(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	static const TSet<FString> AssetKinds = {
		TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"), TEXT("Material"),
		TEXT("MaterialFunction"), TEXT("AnimBlueprint"), TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"),
		TEXT("BlendSpace1D"), TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence"),
	};

	const FString AssetType = ReadText(*Args, TEXT("asset_type"));
	if (AssetType.IsEmpty())
	{
		Result.AddError(TEXT("asset_type"), TEXT("'asset_type' is required"));
	}
	else if (!AssetKinds.Contains(AssetType))
	{
		Result.AddError(TEXT("asset_type"), TEXT("'asset_type' must be one of: Blueprint, WidgetBlueprint, UserDefinedStruct, UserDefinedEnum, Material, MaterialFunction, AnimBlueprint, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, AnimSequence"));
	}

	const FString Name = ReadText(*Args, TEXT("name"));
	if (Name.IsEmpty())
	{
		Result.AddError(TEXT("name"), TEXT("'name' is required and must be non-empty"));
	}
	else if (!IsIdentifier(Name))
	{
		Result.AddError(TEXT("name"), TEXT("'name' must start with a letter or underscore and contain only alphanumeric characters or underscores"));
	}

	const FString Path = ReadText(*Args, TEXT("path"));
	if (Path.IsEmpty())
	{
		Result.AddError(TEXT("path"), TEXT("'path' is required and must be non-empty"));
	}
	else if (!IsContentPath(Path))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must start with '/Game/'"));
	}

	// An unaccepted kind matches none of the rules below and adds nothing more.
	if (Matches(AssetType, TEXT("Blueprint")))
	{
		CheckOptionalChoice(*Args, Result, TEXT("blueprint_type"), { TEXT("normal"), TEXT("interface"), TEXT("function_library"), TEXT("macro_library") },
			TEXT("'blueprint_type' must be 'normal', 'interface', 'function_library', or 'macro_library'"));
	}
	else if (Matches(AssetType, TEXT("UserDefinedStruct")))
	{
		CheckStructFields(*Args, Result);
	}
	else if (Matches(AssetType, TEXT("UserDefinedEnum")))
	{
		CheckEnumEntries(*Args, Result);
	}
	else
	{
		CheckSkeleton(*Args, Result, AssetType);
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// get_references, read_source and read_logs

FValidationResult FOrvaneAIValidation::ValidateGetReferences(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	const FString AssetPath = ReadText(*Args, TEXT("asset_path"));
	if (AssetPath.IsEmpty())
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' is required and must be non-empty"));
	}
	else if (!IsContentPath(AssetPath))
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' must start with '/Game/'"));
	}
	CheckOptionalChoice(*Args, Result, TEXT("direction"), { TEXT("dependencies"), TEXT("referencers"), TEXT("both") }, TEXT("'direction' must be 'dependencies', 'referencers', or 'both'"));
	CheckLimit(*Args, Result, 200.0, TEXT("'limit' must be between 0 and 200 (0 = use default)"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateReadSource(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	const FString Mode = HasKey(*Args, TEXT("mode")) ? ReadText(*Args, TEXT("mode")) : FString(TEXT("outline"));
	if (!MatchesAny(Mode, { TEXT("find"), TEXT("outline"), TEXT("raw") }))
	{
		// With no usable mode the other keys mean nothing yet, so they are not judged.
		Result.AddError(TEXT("mode"), TEXT("'mode' must be 'find', 'outline', or 'raw'"));
		return Result;
	}

	if (Matches(Mode, TEXT("find")))
	{
		const FString Pattern = ReadText(*Args, TEXT("pattern"));
		const FString Scope = HasKey(*Args, TEXT("scope")) ? ReadText(*Args, TEXT("scope")) : FString(TEXT("project"));
		if (Pattern.IsEmpty())
		{
			Result.AddError(TEXT("pattern"), TEXT("'pattern' is required for find mode"));
		}
		else if (Matches(Scope, TEXT("engine")) && Pattern.Len() < 4)
		{
			Result.AddError(TEXT("pattern"), TEXT("'pattern' must be at least 4 characters for engine scope"));
		}
	}
	else
	{
		const FString File = ReadText(*Args, TEXT("file"));
		if (File.IsEmpty())
		{
			Result.AddError(TEXT("file"), TEXT("'file' is required for outline/raw modes"));
		}
		else if (File.Contains(TEXT(".."), ESearchCase::CaseSensitive))
		{
			Result.AddError(TEXT("file"), TEXT("'file' must not contain '..'"));
		}
	}

	CheckOptionalChoice(*Args, Result, TEXT("scope"), { TEXT("project"), TEXT("engine"), TEXT("plugins") }, TEXT("'scope' must be 'project', 'engine', or 'plugins'"));
	CheckLimit(*Args, Result, 500.0, TEXT("'limit' must be between 0 and 500 (0 = use default)"));
	if (HasKey(*Args, TEXT("offset")))
	{
		double Offset = 0.0;
		if (!ReadsAsNumber(*Args, TEXT("offset"), Offset))
		{
			Result.AddError(TEXT("offset"), TEXT("'offset' must be a number"));
		}
		else if (!(Offset >= 0.0))
		{
			Result.AddError(TEXT("offset"), TEXT("'offset' must be non-negative"));
		}
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateReadLogs(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	// read_logs has no required key, so a missing argument object is simply "all defaults".
	if (!Args.IsValid())
	{
		return Result;
	}
	if (HasKey(*Args, TEXT("level")))
	{
		const FString Level = ReadText(*Args, TEXT("level")).ToLower();
		static const TCHAR* const Levels[] = { TEXT("error"), TEXT("warning"), TEXT("display"), TEXT("all"), TEXT("verbose") };
		bool bKnown = false;
		for (const TCHAR* Known : Levels)
		{
			bKnown = bKnown || Level.Equals(Known, ESearchCase::CaseSensitive);
		}
		if (!bKnown)
		{
			Result.AddError(TEXT("level"), TEXT("'level' must be one of: error, warning, display, all, verbose"));
		}
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// Material tools

namespace
{
	void RequireMaterial(const FJsonObject& Args, FValidationResult& Result)
	{
		RequireText(Args, Result, TEXT("material"), TEXT("'material' is required and must be non-empty"));
	}

	bool HasConnectionTarget(const FOperationChecks& Op)
	{
		return Op.Text(TEXT("to_property")) || Op.Text(TEXT("to_node"));
	}
}

FValidationResult FOrvaneAIValidation::ValidateReadMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("describe"), TEXT("overview") }, TEXT("'mode' must be 'describe' or 'overview'"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCompileMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCreateMaterialExpression(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	RequireText(*Args, Result, TEXT("node"), TEXT("'node' (expression type, e.g. \"Multiply\") is required"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateMaterialEditOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateMaterialEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("connect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("from_node"), TEXT("'from_node' is required for connect"));
				if (!HasConnectionTarget(Op))
				{
					Op.FailSelf(TEXT("connect needs either 'to_node' (+'to_input') or 'to_property'"));
				}
			} },
		{ TEXT("disconnect"), [](FOperationChecks& Op)
			{
				if (!HasConnectionTarget(Op))
				{
					Op.FailSelf(TEXT("disconnect needs either 'to_node' (+'to_input') or 'to_property'"));
				}
			} },
		{ TEXT("set_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_property"));
			} },
		{ TEXT("delete_node"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for delete_node"));
			} },
	};
	static const FOperationRules Rules{ Actions, TEXT("operation must be an object"), EActionPresence::PresentString,
		TEXT("unknown action '%s' (expected connect, disconnect, set_property, delete_node)") };
	return CheckOperation(Operation, Index, Rules);
}

FValidationResult FOrvaneAIValidation::ValidateCreateMaterialInstance(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("name"), TEXT("'name' is required and must be non-empty"));
	// The prefix here is "/Game" without the slash; the handler applies its own scope rule to the folder.
	const FString Path = ReadText(*Args, TEXT("path"));
	if (Path.IsEmpty())
	{
		Result.AddError(TEXT("path"), TEXT("'path' (destination folder under /Game/) is required"));
	}
	else if (!Path.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must be under /Game/"));
	}
	RequireText(*Args, Result, TEXT("parent"), TEXT("'parent' (material to inherit from) is required"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateSetMaterialInstanceParameter(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("instance"), TEXT("'instance' is required and must be non-empty"));
	static const FBatchArrayMessages Messages{ TEXT("'parameters' must be a non-empty array"), TEXT("'parameters' must be a non-empty array"), TEXT("'parameters' must be a non-empty array") };
	const FJsonElements* Parameters = ReadBatchArray(*Args, Result, TEXT("parameters"), Messages);
	if (!Parameters)
	{
		return Result;
	}
	for (int32 Index = 0; Index < Parameters->Num(); ++Index)
	{
		const FElementPath Path{ TEXT("parameters"), Index };
		const TSharedPtr<FJsonObject> Parameter = ElementAsObject((*Parameters)[Index]);
		if (!Parameter.IsValid())
		{
			Result.AddError(Path.Self(), TEXT("must be an object"));
			continue;
		}
		if (!MatchesAny(ReadText(*Parameter, TEXT("type")), { TEXT("scalar"), TEXT("vector"), TEXT("texture"), TEXT("switch") }))
		{
			Result.AddError(Path.Member(TEXT("type")), TEXT("'type' must be scalar, vector, texture, or switch"));
		}
		if (!IsPresentString(*Parameter, TEXT("name")))
		{
			Result.AddError(Path.Member(TEXT("name")), TEXT("'name' is required"));
		}
		if (!HasKey(*Parameter, TEXT("value")))
		{
			Result.AddError(Path.Member(TEXT("value")), TEXT("'value' is required"));
		}
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateManageMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	const bool bAnySetting = HasKey(*Args, TEXT("blend_mode")) || HasKey(*Args, TEXT("shading_model"))
		|| HasKey(*Args, TEXT("domain")) || HasKey(*Args, TEXT("two_sided"));
	if (!bAnySetting)
	{
		Result.AddError(TEXT("arguments"), TEXT("provide at least one setting: blend_mode, shading_model, domain, or two_sided"));
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// Widget tools

FValidationResult FOrvaneAIValidation::ValidateReadWidget(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("widget"), TEXT("'widget' is required and must be non-empty"));
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("tree"), TEXT("overview") }, TEXT("'mode' must be 'tree' or 'overview'"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditWidget(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("widget"), TEXT("'widget' is required and must be non-empty"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateWidgetEditOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateWidgetEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	// The two property actions name themselves as the request wrote them.
	const FActionChecks PropertyAction = [](FOperationChecks& Op)
	{
		Op.RequireTextFor(TEXT("name"));
		if (!ReadObject(Op.Operation, TEXT("properties")))
		{
			Op.FailAt(TEXT("properties"), FString::Printf(TEXT("'properties' object is required for %s"), *Op.Action));
		}
	};
	static const FActionTable Actions = {
		{ TEXT("add_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("class"), TEXT("'class' is required for add_widget"));
			} },
		{ TEXT("remove_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for remove_widget"));
			} },
		{ TEXT("reparent_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for reparent_widget"));
				Op.RequireText(TEXT("new_parent"), TEXT("'new_parent' is required for reparent_widget"));
			} },
		{ TEXT("set_slot_property"), PropertyAction },
		{ TEXT("set_widget_property"), PropertyAction },
		{ TEXT("rename_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for rename_widget"));
				Op.RequireText(TEXT("new_name"), TEXT("'new_name' is required for rename_widget"));
			} },
		{ TEXT("replace_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for replace_widget"));
				Op.RequireText(TEXT("class"), TEXT("'class' is required for replace_widget"));
			} },
	};
	static const FOperationRules Rules{ Actions, TEXT("operation must be an object"), EActionPresence::PresentString,
		TEXT("unknown action '%s' (expected add_widget, remove_widget, reparent_widget, set_slot_property, set_widget_property, rename_widget, replace_widget)") };
	return CheckOperation(Operation, Index, Rules);
}
