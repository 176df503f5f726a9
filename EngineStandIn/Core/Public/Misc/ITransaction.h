// ITransaction: the open undo transaction that objects record themselves into (GUndo while one is open).
// The transaction buffer that implements it lives in the editor (UnrealEd); Core only knows the interface.
#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"

class UObject;

class ITransaction
{
public:
	virtual ~ITransaction() = default;

	/** Records the object's whole state the first time it is saved in this transaction; later calls do nothing. */
	virtual void SaveObject(UObject* Object) = 0;
	/** True when the object's state is already recorded in this transaction. */
	virtual bool ContainsObject(const UObject* Object) const = 0;
	virtual void SetPrimaryObject(UObject* Object) {}
	virtual FText GetTitle() const = 0;
	virtual FString GetContext() const { return FString(); }
	/** Number of objects recorded so far. */
	virtual int32 GetRecordCount() const = 0;
};
