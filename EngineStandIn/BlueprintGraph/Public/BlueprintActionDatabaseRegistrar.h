// FBlueprintActionDatabaseRegistrar: what a node class is handed in UK2Node::GetMenuActions to add its own menu
// actions to the action database. A class is open for registration once: the spawners it adds are kept, so the
// same action is the same spawner on every later gathering of the database.
#pragma once

#include "CoreMinimal.h"

class UObject;
class UClass;
class UBlueprintNodeSpawner;

class BLUEPRINTGRAPH_API FBlueprintActionDatabaseRegistrar
{
public:
	/** Whether actions of that key (normally the node class) are being gathered now. */
	bool IsOpenForRegistration(const UObject* OwnerKey) const { return OwnerKey && OwnerKey == OpenKey; }
	/** The key whose actions are being gathered (the node class). */
	const UObject* GetActionKeyFilter() const { return OpenKey; }
	/** Adds an action under the class being gathered; false (and nothing added) for a null spawner or another key. */
	bool AddBlueprintAction(UBlueprintNodeSpawner* NodeSpawner) { return AddBlueprintAction(OpenKey, NodeSpawner); }
	bool AddBlueprintAction(const UObject* OwnerKey, UBlueprintNodeSpawner* NodeSpawner);

	/** Stand-in: the database opens one key at a time and takes what was added. */
	explicit FBlueprintActionDatabaseRegistrar(const UObject* InOpenKey) : OpenKey(InOpenKey) {}
	TArray<UBlueprintNodeSpawner*> Added;

private:
	const UObject* OpenKey = nullptr;
};
