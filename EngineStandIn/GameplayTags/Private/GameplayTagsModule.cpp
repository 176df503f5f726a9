// The gameplay tag types: what the engine's generated code would register.
#include "GameplayTagContainer.h"

#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, GameplayTags)

namespace
{
	void DescribeGameplayTag(UE::CoreUObject::Private::FNativeClassDescription& D)
	{
		D.Property(TEXT("TagName"), &FGameplayTag::TagName, TEXT("FName"), CPF_Edit);
	}

	UE::CoreUObject::Private::FNativeStructRegistration GGameplayTagRegistration(TEXT("/Script/GameplayTags.GameplayTag"),
		[]() -> ICppStructOps* { return new TCppStructOps<FGameplayTag>(); }, &DescribeGameplayTag);
}

UScriptStruct* FGameplayTag::StaticStruct()
{
	return GGameplayTagRegistration.GetStruct();
}
