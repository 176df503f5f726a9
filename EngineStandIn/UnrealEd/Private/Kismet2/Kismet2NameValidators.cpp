#include "Kismet2/Kismet2NameValidators.h"

#include "Kismet2/BlueprintEditorUtils.h"

namespace
{
	bool HasInvalidCharacter(const FString& Name)
	{
		static const FString Invalid = TEXT("\"',/.:|&!~@#(){}[]=;^%$");
		for (const TCHAR C : Name)
		{
			int32 Found = INDEX_NONE;
			if (C < 32 || C == 127 || Invalid.FindChar(C, Found))
			{
				return true;
			}
		}
		return false;
	}
}

FText INameValidatorInterface::GetErrorText(const FString& Name, EValidatorResult::Type ErrorCode)
{
	switch (ErrorCode)
	{
	case EValidatorResult::EmptyName: return FText::FromString(TEXT("Names cannot be left blank."));
	case EValidatorResult::AlreadyInUse: return FText::FromString(FString::Printf(TEXT("\"%s\" is already in use."), *Name));
	case EValidatorResult::LocallyInUse: return FText::FromString(FString::Printf(TEXT("\"%s\" is already in use locally."), *Name));
	case EValidatorResult::ExistingName: return FText::FromString(FString::Printf(TEXT("\"%s\" is the current name."), *Name));
	case EValidatorResult::TooLong: return FText::FromString(FString::Printf(TEXT("Names must have fewer than %d characters."), FKismetNameValidator::GetMaximumNameLength() + 1));
	case EValidatorResult::ContainsInvalidCharacters: return FText::FromString(FString::Printf(TEXT("\"%s\" contains characters a name cannot have."), *Name));
	default: return FText();
	}
}

FKismetNameValidator::FKismetNameValidator(const UBlueprint* InBlueprint, FName InExistingName, const UStruct* InScope)
	: Blueprint(InBlueprint), ExistingName(InExistingName)
{
}

EValidatorResult::Type FKismetNameValidator::IsValid(const FString& Name, bool bOriginal)
{
	if (Name.IsEmpty())
	{
		return EValidatorResult::EmptyName;
	}
	if (Name.Len() > GetMaximumNameLength())
	{
		return EValidatorResult::TooLong;
	}
	if (HasInvalidCharacter(Name))
	{
		return EValidatorResult::ContainsInvalidCharacters;
	}
	const FName AsName(*Name);
	if (!ExistingName.IsNone() && AsName == ExistingName)
	{
		return EValidatorResult::Ok;
	}
	if (Blueprint && FBlueprintEditorUtils::IsNameTaken(Blueprint, AsName))
	{
		return EValidatorResult::AlreadyInUse;
	}
	return EValidatorResult::Ok;
}

EValidatorResult::Type FKismetNameValidator::IsValid(const FName& Name, bool bOriginal)
{
	return IsValid(Name.IsNone() ? FString() : Name.ToString(), bOriginal);
}
