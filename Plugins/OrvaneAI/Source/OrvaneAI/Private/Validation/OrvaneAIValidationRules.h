// The shared reading rules of the validators: one rule for each kind of value (text, number, flag, array, object,
// fixed choice, content path, identifier, limit), the batch-array and per-operation rules, and the messages that
// several tool families word alike. For the validators of this folder only.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Validation/OrvaneAIValidation.h"

#include <initializer_list>

namespace OrvaneAIValidationRules
{
	using FJsonElements = TArray<TSharedPtr<FJsonValue>>;

	// Values of the argument object and of array elements.
	FString ReadText(const FJsonObject& Object, const TCHAR* Key);
	bool IsPresentString(const FJsonObject& Object, const TCHAR* Key);
	bool HasKey(const FJsonObject& Object, const TCHAR* Key);
	bool ReadsAsNumber(const FJsonObject& Object, const TCHAR* Key, double& OutNumber);
	bool ReadsAsNumber(const FJsonObject& Object, const TCHAR* Key);
	bool ReadBool(const FJsonObject& Object, const TCHAR* Key);
	const FJsonElements* ReadArray(const FJsonObject& Object, const TCHAR* Key);
	const FJsonObject* ReadObject(const FJsonObject& Object, const TCHAR* Key);
	TSharedPtr<FJsonObject> ElementAsObject(const TSharedPtr<FJsonValue>& Element);
	FString ElementAsText(const TSharedPtr<FJsonValue>& Element);

	// Kinds of value.
	bool MatchesAny(const FString& Text, std::initializer_list<const TCHAR*> Allowed);
	bool Matches(const FString& Text, const TCHAR* Name);
	bool IsContentPath(const FString& Path);
	bool IsIdentifier(const FString& Name);

	// Checks that record their error in the result.
	bool AnswerNullArguments(const TSharedPtr<FJsonObject>& Args, FValidationResult& Result);
	void RequireText(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const TCHAR* Message);
	void CheckOptionalChoice(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, std::initializer_list<const TCHAR*> Allowed, const TCHAR* Message);
	void CheckLimit(const FJsonObject& Args, FValidationResult& Result, double Max, const TCHAR* RangeMessage);
	void CheckOptionalNonNegative(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const TCHAR* Message);

	/** How one tool words the faults of its batch array. */
	struct FBatchArrayMessages
	{
		const TCHAR* Absent;
		const TCHAR* NotAnArray;
		const TCHAR* Empty;
	};

	const FJsonElements* ReadBatchArray(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key, const FBatchArrayMessages& Messages);

	// Messages that more than one tool family words alike.
	extern const TCHAR* const BlueprintRequiredNonEmpty;
	extern const FBatchArrayMessages OperationsRequiredThenNonEmpty;
	extern const FBatchArrayMessages OperationsNonEmpty;

	using FOperationValidator = FValidationResult (*)(const TSharedPtr<FJsonObject>&, int32);
	void ValidateEachOperation(FValidationResult& Result, const FJsonElements& Operations, FOperationValidator ValidateOperation);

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

	FValidationResult CheckOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index, const FOperationRules& Rules);
}
