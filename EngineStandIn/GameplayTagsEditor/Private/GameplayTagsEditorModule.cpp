// The gameplay tag switch node and its reflection.
#include "GameplayTagsK2Node_SwitchGameplayTag.h"

#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, GameplayTagsEditor)

FText UGameplayTagsK2Node_SwitchGameplayTag::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Switch on Gameplay Tag"));
}

FEdGraphPinType UGameplayTagsK2Node_SwitchGameplayTag::GetSelectionType() const
{
	FEdGraphPinType Type;
	Type.PinCategory = UEdGraphSchema_K2::PC_Struct;
	Type.PinSubCategoryObject = FGameplayTag::StaticStruct();
	return Type;
}

void UGameplayTagsK2Node_SwitchGameplayTag::CreateCasePins()
{
	// A pin per tag, named by its tag (a tag without a name takes the first free case name among the pins made so
	// far, so the names come out the same each time); the names are kept in step with the tags.
	PinNames.SetNum(PinTags.Num());
	for (int32 Index = 0; Index < PinTags.Num(); ++Index)
	{
		PinNames[Index] = PinTags[Index].IsValid() ? PinTags[Index].GetTagName() : UniqueCaseName();
		CreatePin(EGPD_Output, UEdGraphSchema_K2::PC_Exec, PinNames[Index]);
	}
}

FName UGameplayTagsK2Node_SwitchGameplayTag::UniqueCaseName() const
{
	for (int32 Index = 0;; ++Index)
	{
		const FName Name(*FString::Printf(TEXT("Case_%d"), Index));
		if (!FindPin(Name)) { return Name; }
	}
}

void UGameplayTagsK2Node_SwitchGameplayTag::AddPinToSwitchNode()
{
	Modify();
	const FName Name = UniqueCaseName();
	PinTags.Add(FGameplayTag());
	PinNames.Add(Name);
	CreatePin(EGPD_Output, UEdGraphSchema_K2::PC_Exec, Name);
}

IMPLEMENT_CLASS_DESCRIBED(UGameplayTagsK2Node_SwitchGameplayTag)
void UGameplayTagsK2Node_SwitchGameplayTag::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	FGameplayTag::StaticStruct();
	D.Property(TEXT("PinTags"), &UGameplayTagsK2Node_SwitchGameplayTag::PinTags, TEXT("TArray<FGameplayTag>"))
	 .Property(TEXT("PinNames"), &UGameplayTagsK2Node_SwitchGameplayTag::PinNames, TEXT("TArray<FName>"));
}
