// Stand-in for the header tool's output for OrvaneAISettings.h: registers UOrvaneAISettings and its two
// configuration properties with the object system, with the flags and metadata of the header's UPROPERTY lines.
#include "OrvaneAISettings.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_CLASS_DESCRIBED(UOrvaneAISettings)
void UOrvaneAISettings::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.ClassMeta(TEXT("DisplayName"), TEXT("OrvaneAI"));
	D.Property(TEXT("Backend"), &UOrvaneAISettings::Backend, TEXT("uint8"), CPF_Edit | CPF_Config,
		{ { TEXT("Category"), TEXT("Backend") } });
	D.Property(TEXT("CustomUrl"), &UOrvaneAISettings::CustomUrl, TEXT("FString"), CPF_Edit | CPF_Config,
		{ { TEXT("Category"), TEXT("Backend") }, { TEXT("EditCondition"), TEXT("Backend == EOrvaneAIBackend::Custom") } });
}
