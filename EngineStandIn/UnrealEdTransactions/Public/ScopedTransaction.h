// FScopedTransaction: opens an undo transaction for its scope (or joins the open one); the outermost scope's
// title names the undo entry and its end closes the transaction. Cancel() ends the whole open transaction at
// once and restores what it recorded. Without GEditor, or with bShouldActuallyTransact false, it does nothing.
#pragma once

#include "CoreMinimal.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

class UObject;

class UNREALED_API FScopedTransaction
{
public:
	FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact = true);
	FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact = true);
	~FScopedTransaction();
	FScopedTransaction(const FScopedTransaction&) = delete;
	FScopedTransaction& operator=(const FScopedTransaction&) = delete;

	void Cancel();
	/** True while this scope still holds its level of an open transaction. */
	bool IsOutstanding() const;

private:
	void Construct(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact);
	int32 Index = INDEX_NONE;
};
