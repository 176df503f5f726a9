// Name checks for new Blueprint members (variables, graphs, dispatchers, components).
//
// FKismetNameValidator(Blueprint, ExistingName).IsValid(Name), in this order: EmptyName; TooLong (more than 100
// characters); ContainsInvalidCharacters (any of " ' , / . : | & ! ~ @ # ( ) { } [ ] = ; ^ % $ or a control
// character); Ok when the name is the existing name (a rename to itself); AlreadyInUse when a variable, graph,
// event dispatcher or component of the Blueprint has the name, compared without case; else Ok.
#pragma once

#include "CoreMinimal.h"

class UBlueprint;
class UStruct;

namespace EValidatorResult
{
	enum Type
	{
		Ok,
		AlreadyInUse,
		EmptyName,
		ExistingName,
		TooLong,
		LocallyInUse,
		ContainsInvalidCharacters,
	};
}

class UNREALED_API INameValidatorInterface
{
public:
	virtual ~INameValidatorInterface() = default;
	virtual EValidatorResult::Type IsValid(const FName& Name, bool bOriginal = false) = 0;
	virtual EValidatorResult::Type IsValid(const FString& Name, bool bOriginal = false) = 0;
	/** The stand-in's message for a result. */
	static FText GetErrorText(const FString& Name, EValidatorResult::Type ErrorCode);
};

class UNREALED_API FKismetNameValidator : public INameValidatorInterface
{
public:
	explicit FKismetNameValidator(const UBlueprint* Blueprint, FName InExistingName = NAME_None, const UStruct* InScope = nullptr);

	EValidatorResult::Type IsValid(const FName& Name, bool bOriginal = false) override;
	EValidatorResult::Type IsValid(const FString& Name, bool bOriginal = false) override;
	static int32 GetMaximumNameLength() { return 100; }

private:
	const UBlueprint* Blueprint = nullptr;
	FName ExistingName;
};
