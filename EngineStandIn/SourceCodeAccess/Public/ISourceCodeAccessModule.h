// ISourceCodeAccessModule: the editor's choice among the registered source-code accessors. Without a chosen one
// the default accessor is a null accessor that cannot access source code.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class ISourceCodeAccessor;

class ISourceCodeAccessModule : public IModuleInterface
{
public:
	virtual bool CanAccessSourceCode() const = 0;
	virtual ISourceCodeAccessor& GetAccessor() const = 0;
	/** Picks the registered accessor of that name; an unknown name picks the null accessor. */
	virtual void SetAccessor(const FName& InName) = 0;
};
