// FLayoutExtender: extensions to a tab layout (a tab placed before/after another). Headless: recorded.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/TabManager.h"

class SLATE_API FLayoutExtender : public TSharedFromThis<FLayoutExtender>
{
public:
	// An entry has room for both kinds of anchor: a tab id, as ExtendLayout takes, and a name, as
	// ExtendStack takes. FTab has no default constructor, so an entry must be created with its tab
	// supplied.
	struct FStandInExtension
	{
		FTabId PredicateTabId;
		FName ExtensionId;
		ELayoutExtensionPosition Position;
		FTabManager::FTab TabToAdd;
	};

	void ExtendLayout(FTabId PredicateTabId, ELayoutExtensionPosition Position, FTabManager::FTab TabToAdd);
	void ExtendStack(FName StackId, ELayoutExtensionPosition Position, FTabManager::FTab TabToAdd);

	const TArray<FStandInExtension>& GetStandInExtensions() const { return Extensions; }

private:
	TArray<FStandInExtension> Extensions;
};
