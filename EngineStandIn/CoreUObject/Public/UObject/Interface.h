// UInterface: the U-class of a native interface; the I-class (IInterface) is what objects implement.
#pragma once

#include "UObject/Object.h"
#include "UObject/Class.h"

class COREUOBJECT_API UInterface : public UObject
{
	DECLARE_CLASS(UInterface, UObject, CLASS_Abstract | CLASS_Interface, CASTCLASS_None, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UInterface() = default;
};

class COREUOBJECT_API IInterface
{
	DECLARE_INTERFACE_CLASS(IInterface, UInterface)
};
