// Undo transactions.
//
// - Recording: the first Modify of an RF_Transactional object in an open transaction stores its whole state:
//   every reflected property except CPF_NonTransactional ones, its custom properties
//   (UObject::ExportCustomProperties: what the class keeps outside reflection, e.g. a node's pins), its name,
//   outer and whether it is garbage. Changes made before that first Modify, after the transaction closed, or to
//   objects never Modify'd are not recorded and survive undo. An RF_Transactional object made while a transaction
//   is open (not a class or function, not a default object or one of its sub-objects) is recorded as it was made,
//   marked as garbage, as the engine's NewObject does: undo takes it away (it is garbage again, out of every find
//   table and no longer saved), redo brings it back.
// - Undo restores every recorded object of the newest entry (after capturing its current state for redo), then
//   calls PostEditUndo on each. A value recorded with properties that the object's class no longer has (a compile
//   remade the class) goes to the property of the same name and type, or is dropped. Packages stay dirty. Redo
//   reapplies the captured state. A new transaction clears the redo list. After an undo or redo has restored its
//   objects, the handler set with UE::StandIn::SetUndoRedoAppliedHandler runs with them (the editor's undo clients:
//   the Blueprint editor recompiles what the undo touched); a cancelled transaction does not call it.
// - A transaction that recorded nothing leaves no undo entry.
// - Cancel restores every recorded object and removes the entry (atomic batches really roll back).
// - The buffer keeps at most MaxMemory bytes of recorded states (the editor's default: 16 MB): past it the oldest
//   entries are dropped when a transaction ends, never the newest. What they recorded is then no longer held for
//   undo, so the garbage collector may free what only they referred to.
#pragma once

#include "CoreUObject.h"
#include "Misc/ITransaction.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

struct FTransactionContext
{
	FTransactionContext() = default;
	FTransactionContext(const FString& InContext, const FText& InTitle, UObject* InPrimaryObject) : Context(InContext), Title(InTitle), PrimaryObject(InPrimaryObject) {}
	bool IsValid() const { return !Title.IsEmpty() || !Context.IsEmpty(); }
	FString Context;
	FText Title;
	UObject* PrimaryObject = nullptr;
};

class UNREALED_API FTransaction : public ITransaction
{
public:
	FTransaction(const TCHAR* InContext, const FText& InTitle);
	~FTransaction() override;
	FTransaction(const FTransaction&) = delete;
	FTransaction& operator=(const FTransaction&) = delete;

	// ITransaction
	void SaveObject(UObject* Object) override;
	bool ContainsObject(const UObject* Object) const override;
	void SetPrimaryObject(UObject* Object) override { PrimaryObject = Object; }
	FText GetTitle() const override { return Title; }
	FString GetContext() const override { return Context; }
	int32 GetRecordCount() const override;

	FTransactionContext GetTransactionContext() const { return FTransactionContext(Context, Title, PrimaryObject); }
	/** About how much memory the recorded states take. */
	SIZE_T DataSize() const;
	/** The recorded objects and the objects their recorded values refer to (the garbage collector asks). */
	void AddReferencedObjects(FReferenceCollector& Collector) const;
	/** The recorded objects, in recording order. */
	void GetTransactionObjects(TArray<UObject*>& OutObjects) const;
	bool IsTransient() const { return GetRecordCount() == 0; }

	/** Points what the records hold at replacements (a compile remade a default object or instances): the
	 *  recorded objects, their outers, and through ReplaceInValue the references inside the recorded values. */
	void ReplaceObjectReferences(const TMap<UObject*, UObject*>& Replacements, TFunctionRef<void(const FProperty*, void*)> ReplaceInValue);

	/** Restores the state stored when each object was first recorded; captures the current one for redo. */
	void ApplyUndo();
	/** Restores the state captured by the last ApplyUndo. */
	void ApplyRedo();

private:
	struct FObjectState;
	struct FObjectRecord;
	FString Context;
	FText Title;
	UObject* PrimaryObject = nullptr;
	TArray<FObjectRecord*> Records;
	TMap<const UObject*, int32> RecordIndex;

	static void Restore(const TArray<TPair<UObject*, FObjectState*>>& States);
};

/** The editor's undo buffer. */
class UNREALED_API UTransactor : public UObject
{
	DECLARE_CLASS(UTransactor, UObject, CLASS_Abstract | CLASS_Transient, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UTransactor() = default;

	/** Opens a transaction, or joins the open one; the index of the transaction. */
	virtual int32 Begin(const TCHAR* SessionContext, const FText& Description) { return INDEX_NONE; }
	/** Closes one level; the transaction ends when the outermost closes. The number of levels still open. */
	virtual int32 End() { return 0; }
	/** Ends the open transaction at once, restoring what it recorded. */
	virtual void Cancel(int32 StartIndex = 0) {}
	virtual void Reset(const FText& Reason) {}
	virtual bool CanUndo(FText* Text = nullptr) { return false; }
	virtual bool CanRedo(FText* Text = nullptr) { return false; }
	virtual bool Undo(bool bCanRedo = true) { return false; }
	virtual bool Redo() { return false; }
	virtual int32 GetQueueLength() const { return 0; }
	virtual int32 GetUndoCount() const { return 0; }
	virtual const FTransaction* GetTransaction(int32 QueueIndex) const { return nullptr; }
	virtual FTransactionContext GetUndoContext(bool bCheckWhetherUndoPossible = true) { return FTransactionContext(); }
	virtual FTransactionContext GetRedoContext() { return FTransactionContext(); }
	virtual bool IsActive() { return false; }
	virtual bool ContainsPieObjects() const { return false; }
};
