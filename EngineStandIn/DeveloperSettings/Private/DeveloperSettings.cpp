#include "Engine/DeveloperSettings.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_CLASS(UDeveloperSettings)

FName UDeveloperSettings::GetSectionName() const
{
	return GetClass()->GetFName();
}
