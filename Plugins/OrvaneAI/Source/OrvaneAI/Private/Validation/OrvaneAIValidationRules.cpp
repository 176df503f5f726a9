// The shared reading rules of the validators.
#include "Validation/OrvaneAIValidationRules.h"

namespace OrvaneAIValidationRules
{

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

	const TCHAR* const BlueprintRequiredNonEmpty = TEXT("'blueprint' is required and must be non-empty");
	const FBatchArrayMessages OperationsRequiredThenNonEmpty{ TEXT("'operations' array is required"), TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array") };
	const FBatchArrayMessages OperationsNonEmpty{ TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array"), TEXT("'operations' must be a non-empty array") };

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
