// UEditorSubsystem: an editor-wide service object, one per class, made by GEditor on first request.
#pragma once

#include "CoreUObject.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

class UNREALED_API UEditorSubsystem : public UObject
{
	DECLARE_CLASS(UEditorSubsystem, UObject, CLASS_Abstract | CLASS_Transient, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UEditorSubsystem() = default;
	virtual void Initialize() {}
	virtual void Deinitialize() {}
};
