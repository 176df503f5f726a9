// FWorkflowAllowedTabSet: the tab factories an editor mode offers, by id (a second factory of an id replaces it).
#pragma once

#include "CoreMinimal.h"
#include "WorkflowOrientedApp/WorkflowTabFactory.h"

class KISMET_API FWorkflowAllowedTabSet
{
public:
	void RegisterFactory(TSharedPtr<FWorkflowTabFactory> Factory);
	void UnregisterFactory(FName FactoryID);
	TSharedPtr<FWorkflowTabFactory> GetFactory(FName FactoryID) const;
	void MergeInSet(const FWorkflowAllowedTabSet& OtherSet);
	void Clear() { Factories.Reset(); }

	/** Stand-in read: the factories in registration order. */
	TArray<TSharedPtr<FWorkflowTabFactory>> GetStandInFactories() const;

private:
	TArray<TSharedPtr<FWorkflowTabFactory>> Factories;
};
