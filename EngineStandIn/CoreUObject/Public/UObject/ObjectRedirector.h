// UObjectRedirector: what the asset tools leave at an asset's old path when they rename or move it, so that packages
// that still name the old path load the moved object.
//
// - DestinationObject is the object the old path now leads to; the redirector is saved in its own package under
//   the old name (RF_Public | RF_Standalone), and the asset registry lists it as an asset of class ObjectRedirector.
// - Loading follows redirectors (a chain of them too): a package's references (hard, soft, class references, the
//   classes of its objects), StaticLoadObject and FSoftObjectPath::ResolveObject/TryLoad give the destination,
//   unless the caller asks for a redirector itself (a requested class that UObjectRedirector derives from, UObject
//   included, for StaticLoadObject; the class ObjectRedirector named in a reference's text for a package's
//   references). StaticFindObject never follows one.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

class COREUOBJECT_API UObjectRedirector : public UObject
{
	DECLARE_CLASS(UObjectRedirector, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UObjectRedirector() = default;

	TObjectPtr<UObject> DestinationObject;
};
