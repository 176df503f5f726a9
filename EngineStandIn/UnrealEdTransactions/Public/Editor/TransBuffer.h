// UTransBuffer: the undo buffer the editor uses (see Editor/Transactor.h for the rules).
#pragma once

#include "Editor/Transactor.h"

class UNREALED_API UTransBuffer : public UTransactor
{
	DECLARE_CLASS(UTransBuffer, UTransactor, CLASS_Transient, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UTransBuffer() = default;

	int32 Begin(const TCHAR* SessionContext, const FText& Description) override;
	int32 End() override;
	void Cancel(int32 StartIndex = 0) override;
	void Reset(const FText& Reason) override;
	bool CanUndo(FText* Text = nullptr) override;
	bool CanRedo(FText* Text = nullptr) override;
	bool Undo(bool bCanRedo = true) override;
	bool Redo() override;
	int32 GetQueueLength() const override { return UndoBuffer.Num(); }
	int32 GetUndoCount() const override { return UndoCount; }
	const FTransaction* GetTransaction(int32 QueueIndex) const override { return UndoBuffer.IsValidIndex(QueueIndex) ? UndoBuffer[QueueIndex].Get() : nullptr; }
	FTransactionContext GetUndoContext(bool bCheckWhetherUndoPossible = true) override;
	FTransactionContext GetRedoContext() override;
	bool IsActive() override { return ActiveCount > 0; }

	/** Sets the memory the recorded states may take (oldest entries are dropped past it). */
	UTransBuffer* Initialize(SIZE_T InMaxMemory);
	/** About how much memory the undo entries' recorded states take. */
	SIZE_T GetUndoSize() const;
	void StandInAddReferencedObjects(FReferenceCollector& Collector) override;
	/** Points every transaction's records at the replacements (FTransaction::ReplaceObjectReferences), as the
	 *  engine's reinstancing replaces references in the undo buffer. */
	void ReplaceObjectReferences(const TMap<UObject*, UObject*>& Replacements, TFunctionRef<void(const FProperty*, void*)> ReplaceInValue);

	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnTransactorUndoRedo, const FTransactionContext&, bool /*bSucceeded*/);
	FOnTransactorUndoRedo& OnUndo() { return UndoDelegate; }
	FOnTransactorUndoRedo& OnRedo() { return RedoDelegate; }

private:
	void TrimToMaxMemory();

	TArray<TSharedPtr<FTransaction>> UndoBuffer;
	TSharedPtr<FTransaction> Active;
	int32 ActiveCount = 0;
	int32 UndoCount = 0;
	SIZE_T MaxMemory = 16 * 1024 * 1024; // the editor's default undo buffer size
	FOnTransactorUndoRedo UndoDelegate;
	FOnTransactorUndoRedo RedoDelegate;
};
