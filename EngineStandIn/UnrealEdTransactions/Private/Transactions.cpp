#include "Editor.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"
#include "UObject/GeneratedCppIncludes.h"
#include "Misc/FeedbackContext.h"
#include "UObject/TextProperty.h"
#include "UObject/UnrealType.h"
#include <cstdlib>
#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogEditorTransaction, Log, All);

UEditorEngine* GEditor = nullptr;

namespace
{
	void (*GUndoRedoAppliedHandler)(const TArray<UObject*>& Restored) = nullptr;

	/** The editor's undo clients learn of an undo or redo once it is applied (a cancelled transaction is none). */
	void NotifyUndoRedoApplied(const FTransaction& Transaction)
	{
		if (!GUndoRedoAppliedHandler) { return; }
		TArray<UObject*> Restored;
		Transaction.GetTransactionObjects(Restored);
		GUndoRedoAppliedHandler(Restored);
	}
}

IMPLEMENT_CLASS(UTransactor)
IMPLEMENT_CLASS(UTransBuffer)
IMPLEMENT_CLASS(UEditorEngine)

// ---------------------------------------------------------------------------------------------
// Object state

namespace
{
	/** Roughly what one value holds in memory: its own size and what it owns on the heap (texts, containers). */
	SIZE_T ValueBytes(const FProperty* Property, const void* Value)
	{
		SIZE_T Bytes = (SIZE_T)Property->GetElementSize();
		if (const FStrProperty* Str = CastField<FStrProperty>(Property)) { return Bytes + (SIZE_T)((const FString*)Value)->Len() * sizeof(TCHAR); }
		if (const FTextProperty* Text = CastField<FTextProperty>(Property)) { return Bytes + (SIZE_T)((const FText*)Value)->ToString().Len() * sizeof(TCHAR); }
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
		{
			for (const FProperty* Member : Struct->Struct->StandInAllProperties)
			{
				for (int32 Index = 0; Index < Member->ArrayDim; ++Index)
				{
					Bytes += ValueBytes(Member, Member->ContainerPtrToValuePtr<void>(Value, Index)) - (SIZE_T)Member->GetElementSize();
				}
			}
			return Bytes;
		}
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { Bytes += ValueBytes(Array->Inner, Helper.GetRawPtr(Index)); }
			return Bytes;
		}
		if (const FSetProperty* Set = CastField<FSetProperty>(Property))
		{
			FScriptSetHelper Helper(Set, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { Bytes += ValueBytes(Set->ElementProp, Helper.GetElementPtr(Index)); }
			return Bytes;
		}
		if (const FMapProperty* Map = CastField<FMapProperty>(Property))
		{
			FScriptMapHelper Helper(Map, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { Bytes += ValueBytes(Map->KeyProp, Helper.GetKeyPtr(Index)) + ValueBytes(Map->ValueProp, Helper.GetValuePtr(Index)); }
		}
		return Bytes;
	}
}

struct FTransaction::FObjectState
{
	FName Name;
	UObject* Outer = nullptr;
	bool bGarbage = false;
	TArray<TPair<FProperty*, uint8*>> Values;
	FString Custom;
	/** What the state holds in memory, about. */
	SIZE_T Bytes = 0;

	static FObjectState* Capture(UObject* Object)
	{
		FObjectState* State = new FObjectState();
		State->Name = Object->GetFName();
		State->Outer = Object->GetOuter();
		State->bGarbage = Object->IsGarbage();
		UClass* Class = Object->GetClass();
		Class->StandInLink();
		for (FProperty* Property : Class->StandInAllProperties)
		{
			if (Property->HasAnyPropertyFlags(CPF_NonTransactional)) { continue; }
			const size_t Size = ((size_t)FMath::Max(Property->GetSize(), 1) + 15) & ~(size_t)15;
			uint8* Memory = (uint8*)std::aligned_alloc(16, Size);
			std::memset(Memory, 0, Size);
			Property->InitializeValue(Memory);
			Property->CopyCompleteValue(Memory, Property->ContainerPtrToValuePtr<void>(Object));
			State->Values.Add(TPair<FProperty*, uint8*>(Property, Memory));
			State->Bytes += Size - (SIZE_T)Property->GetSize();
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index) { State->Bytes += ValueBytes(Property, Memory + (SIZE_T)Index * Property->ElementSize); }
		}
		FStringOutputDevice Custom;
		Object->ExportCustomProperties(Custom, 0);
		State->Custom = Custom;
		State->Bytes += sizeof(FObjectState) + (SIZE_T)State->Custom.Len() * sizeof(TCHAR);
		return State;
	}

	void AddReferencedObjects(FReferenceCollector& Collector) const
	{
		Collector.AddReferencedObject(Outer);
		UStruct* LastOwner = nullptr;
		for (const TPair<FProperty*, uint8*>& Value : Values)
		{
			// The recorded values are laid out by these properties: their class stays while the state does, even
			// when a compile has since given the object a class of its own.
			if (UStruct* Owner = Value.Key->GetOwnerStruct(); Owner && Owner != LastOwner)
			{
				UObject* OwnerObject = Owner;
				Collector.AddReferencedObject(OwnerObject);
				LastOwner = Owner;
			}
			for (int32 Index = 0; Index < Value.Key->ArrayDim; ++Index) { Collector.AddPropertyValueReferences(Value.Key, Value.Value + (SIZE_T)Index * Value.Key->ElementSize); }
		}
	}

	/** The property of the object's class that takes a recorded value: the recorded one while the object still has
	 *  that layout, else the property of the same name and type of its class now (a compile remade the class the
	 *  value was recorded with); null when the class no longer has such a property. */
	static FProperty* TargetOf(FProperty* Recorded, const UObject* Object)
	{
		const UStruct* Owner = Recorded->GetOwnerStruct();
		if (!Owner || Object->GetClass()->IsChildOf(Owner)) { return Recorded; }
		FProperty* Current = Object->GetClass()->FindPropertyByName(Recorded->GetFName());
		return Current && Current->SameType(Recorded) && Current->ArrayDim == Recorded->ArrayDim ? Current : nullptr;
	}

	~FObjectState()
	{
		for (const TPair<FProperty*, uint8*>& Value : Values)
		{
			Value.Key->DestroyValue(Value.Value);
			std::free(Value.Value);
		}
	}
};

struct FTransaction::FObjectRecord
{
	UObject* Object = nullptr;
	FObjectState* Before = nullptr;
	FObjectState* After = nullptr;
	~FObjectRecord() { delete Before; delete After; }
};

// ---------------------------------------------------------------------------------------------
// FTransaction

FTransaction::FTransaction(const TCHAR* InContext, const FText& InTitle) : Context(InContext ? InContext : TEXT("")), Title(InTitle) {}

FTransaction::~FTransaction()
{
	for (FObjectRecord* Record : Records) { delete Record; }
}

void FTransaction::SaveObject(UObject* Object)
{
	check(IsInGameThread());
	if (!Object || RecordIndex.Contains(Object)) { return; }
	FObjectRecord* Record = new FObjectRecord();
	Record->Object = Object;
	Record->Before = FObjectState::Capture(Object);
	RecordIndex.Add(Object, Records.Add(Record));
}

bool FTransaction::ContainsObject(const UObject* Object) const { return RecordIndex.Contains(Object); }

SIZE_T FTransaction::DataSize() const
{
	SIZE_T Bytes = 0;
	for (const FObjectRecord* Record : Records) { Bytes += (Record->Before ? Record->Before->Bytes : 0) + (Record->After ? Record->After->Bytes : 0); }
	return Bytes;
}

void FTransaction::AddReferencedObjects(FReferenceCollector& Collector) const
{
	Collector.AddReferencedObject(PrimaryObject);
	for (const FObjectRecord* Record : Records)
	{
		Collector.AddReferencedObject(Record->Object);
		for (const FObjectState* State : { Record->Before, Record->After }) { if (State) { State->AddReferencedObjects(Collector); } }
	}
}
int32 FTransaction::GetRecordCount() const { return Records.Num(); }

void FTransaction::GetTransactionObjects(TArray<UObject*>& OutObjects) const
{
	for (const FObjectRecord* Record : Records) { OutObjects.AddUnique(Record->Object); }
}

void FTransaction::Restore(const TArray<TPair<UObject*, FObjectState*>>& States)
{
	// Revive first so names, outers and references resolve; mark garbage last.
	for (const TPair<UObject*, FObjectState*>& Item : States)
	{
		if (!Item.Value->bGarbage && Item.Key->IsGarbage()) { Item.Key->ClearGarbage(); }
	}
	for (const TPair<UObject*, FObjectState*>& Item : States)
	{
		UObject* Object = Item.Key;
		const FObjectState& State = *Item.Value;
		Object->PreEditUndo();
		if (Object->GetFName() != State.Name || Object->GetOuter() != State.Outer)
		{
			if (!Object->Rename(*State.Name.ToString(), State.Outer, REN_NonTransactional | REN_DoNotDirty | REN_ForceNoResetLoaders))
			{
				UE_LOG(LogEditorTransaction, Warning, TEXT("Undo could not give %s back its name %s"), *Object->GetPathName(), *State.Name.ToString());
			}
		}
		for (const TPair<FProperty*, uint8*>& Value : State.Values)
		{
			if (FProperty* Target = FObjectState::TargetOf(Value.Key, Object)) { Target->CopyCompleteValue(Target->ContainerPtrToValuePtr<void>(Object), Value.Value); }
		}
		Object->ImportCustomProperties(*State.Custom, GWarn);
	}
	for (const TPair<UObject*, FObjectState*>& Item : States)
	{
		if (Item.Value->bGarbage && !Item.Key->IsGarbage()) { Item.Key->MarkAsGarbage(); }
	}
	for (const TPair<UObject*, FObjectState*>& Item : States)
	{
		if (!Item.Key->IsGarbage()) { Item.Key->PostEditUndo(); }
	}
}

void FTransaction::ReplaceObjectReferences(const TMap<UObject*, UObject*>& Replacements, TFunctionRef<void(const FProperty*, void*)> ReplaceInValue)
{
	auto Replaced = [&Replacements](UObject* Object) { UObject* const* Found = Replacements.Find(Object); return Found ? *Found : Object; };
	for (FObjectRecord* Record : Records)
	{
		for (FObjectState* State : { Record->Before, Record->After })
		{
			if (!State) { continue; }
			State->Outer = Replaced(State->Outer);
			for (const TPair<FProperty*, uint8*>& Value : State->Values)
			{
				for (int32 Index = 0; Index < Value.Key->ArrayDim; ++Index) { ReplaceInValue(Value.Key, Value.Value + (SIZE_T)Index * Value.Key->ElementSize); }
			}
		}
	}
	// A record follows its object to the replacement. When the replacement has a record of its own, the earlier
	// of the two holds the state from before the transaction and stays; the later one goes.
	TArray<FObjectRecord*> Kept;
	RecordIndex.Reset();
	for (FObjectRecord* Record : Records)
	{
		Record->Object = Replaced(Record->Object);
		if (RecordIndex.Contains(Record->Object))
		{
			delete Record;
			continue;
		}
		RecordIndex.Add(Record->Object, Kept.Add(Record));
	}
	Records = MoveTemp(Kept);
	PrimaryObject = Replaced(PrimaryObject);
}

void FTransaction::ApplyUndo()
{
	TArray<TPair<UObject*, FObjectState*>> States;
	for (FObjectRecord* Record : Records)
	{
		delete Record->After;
		Record->After = FObjectState::Capture(Record->Object);
		States.Add(TPair<UObject*, FObjectState*>(Record->Object, Record->Before));
	}
	Restore(States);
}

void FTransaction::ApplyRedo()
{
	TArray<TPair<UObject*, FObjectState*>> States;
	for (FObjectRecord* Record : Records)
	{
		if (Record->After) { States.Add(TPair<UObject*, FObjectState*>(Record->Object, Record->After)); }
	}
	Restore(States);
}

// ---------------------------------------------------------------------------------------------
// UTransBuffer

int32 UTransBuffer::Begin(const TCHAR* SessionContext, const FText& Description)
{
	check(IsInGameThread());
	if (ActiveCount++ > 0) { return UndoBuffer.Num(); }
	if (UndoCount > 0)
	{
		UndoBuffer.RemoveAt(UndoBuffer.Num() - UndoCount, UndoCount);
		UndoCount = 0;
	}
	Active = MakeShared<FTransaction>(SessionContext, Description);
	GUndo = Active.Get();
	return UndoBuffer.Num();
}

int32 UTransBuffer::End()
{
	check(IsInGameThread());
	if (ActiveCount == 0) { return 0; }
	if (--ActiveCount == 0)
	{
		if (!Active->IsTransient())
		{
			UndoBuffer.Add(Active);
			TrimToMaxMemory();
		}
		Active.Reset();
		GUndo = nullptr;
	}
	return ActiveCount;
}

UTransBuffer* UTransBuffer::Initialize(SIZE_T InMaxMemory)
{
	MaxMemory = InMaxMemory;
	TrimToMaxMemory();
	return this;
}

SIZE_T UTransBuffer::GetUndoSize() const
{
	SIZE_T Bytes = 0;
	for (const TSharedPtr<FTransaction>& Transaction : UndoBuffer) { Bytes += Transaction->DataSize(); }
	return Bytes;
}

void UTransBuffer::TrimToMaxMemory()
{
	// The oldest go first; the newest stays whatever its size, so the last change can always be undone.
	SIZE_T Bytes = GetUndoSize();
	int32 Dropped = 0;
	while (UndoBuffer.Num() - Dropped > 1 && UndoBuffer.Num() - Dropped > UndoCount && Bytes > MaxMemory)
	{
		Bytes -= UndoBuffer[Dropped]->DataSize();
		++Dropped;
	}
	if (Dropped > 0) { UndoBuffer.RemoveAt(0, Dropped); }
}

void UTransBuffer::ReplaceObjectReferences(const TMap<UObject*, UObject*>& Replacements, TFunctionRef<void(const FProperty*, void*)> ReplaceInValue)
{
	for (const TSharedPtr<FTransaction>& Transaction : UndoBuffer) { Transaction->ReplaceObjectReferences(Replacements, ReplaceInValue); }
	if (Active) { Active->ReplaceObjectReferences(Replacements, ReplaceInValue); }
}

void UTransBuffer::StandInAddReferencedObjects(FReferenceCollector& Collector)
{
	for (const TSharedPtr<FTransaction>& Transaction : UndoBuffer) { Transaction->AddReferencedObjects(Collector); }
	if (Active) { Active->AddReferencedObjects(Collector); }
}

void UTransBuffer::Cancel(int32 StartIndex)
{
	check(IsInGameThread());
	if (ActiveCount == 0) { return; }
	TSharedPtr<FTransaction> Cancelled = Active;
	Active.Reset();
	ActiveCount = 0;
	GUndo = nullptr;
	Cancelled->ApplyUndo();
}

void UTransBuffer::Reset(const FText& Reason)
{
	check(ActiveCount == 0);
	UndoBuffer.Reset();
	UndoCount = 0;
}

bool UTransBuffer::CanUndo(FText* Text)
{
	if (ActiveCount > 0)
	{
		if (Text) { *Text = FText::FromString(TEXT("A transaction is in progress")); }
		return false;
	}
	if (UndoBuffer.Num() - UndoCount <= 0)
	{
		if (Text) { *Text = FText::FromString(TEXT("Nothing to undo")); }
		return false;
	}
	return true;
}

bool UTransBuffer::CanRedo(FText* Text)
{
	if (ActiveCount > 0 || UndoCount == 0)
	{
		if (Text) { *Text = FText::FromString(ActiveCount > 0 ? TEXT("A transaction is in progress") : TEXT("Nothing to redo")); }
		return false;
	}
	return true;
}

bool UTransBuffer::Undo(bool bCanRedo)
{
	check(IsInGameThread());
	if (!CanUndo())
	{
		UndoDelegate.Broadcast(FTransactionContext(), false);
		return false;
	}
	const int32 Index = UndoBuffer.Num() - UndoCount - 1;
	TSharedPtr<FTransaction> Transaction = UndoBuffer[Index];
	Transaction->ApplyUndo();
	NotifyUndoRedoApplied(*Transaction);
	++UndoCount;
	if (!bCanRedo)
	{
		UndoBuffer.RemoveAt(Index, UndoCount);
		UndoCount = 0;
	}
	UndoDelegate.Broadcast(Transaction->GetTransactionContext(), true);
	return true;
}

bool UTransBuffer::Redo()
{
	check(IsInGameThread());
	if (!CanRedo())
	{
		RedoDelegate.Broadcast(FTransactionContext(), false);
		return false;
	}
	TSharedPtr<FTransaction> Transaction = UndoBuffer[UndoBuffer.Num() - UndoCount];
	Transaction->ApplyRedo();
	NotifyUndoRedoApplied(*Transaction);
	--UndoCount;
	RedoDelegate.Broadcast(Transaction->GetTransactionContext(), true);
	return true;
}

FTransactionContext UTransBuffer::GetUndoContext(bool bCheckWhetherUndoPossible)
{
	if (bCheckWhetherUndoPossible && !CanUndo()) { return FTransactionContext(); }
	const int32 Index = UndoBuffer.Num() - UndoCount - 1;
	return UndoBuffer.IsValidIndex(Index) ? UndoBuffer[Index]->GetTransactionContext() : FTransactionContext();
}

FTransactionContext UTransBuffer::GetRedoContext()
{
	if (!CanRedo()) { return FTransactionContext(); }
	return UndoBuffer[UndoBuffer.Num() - UndoCount]->GetTransactionContext();
}

// ---------------------------------------------------------------------------------------------
// UEditorEngine

int32 UEditorEngine::BeginTransaction(const TCHAR* TransactionContext, const FText& Description, UObject* PrimaryObject)
{
	if (!Trans) { return INDEX_NONE; }
	const int32 Index = Trans->Begin(TransactionContext, Description);
	if (GUndo && PrimaryObject) { GUndo->SetPrimaryObject(PrimaryObject); }
	return Index;
}

int32 UEditorEngine::EndTransaction() { return Trans ? Trans->End() : 0; }
void UEditorEngine::CancelTransaction(int32 Index) { if (Trans) { Trans->Cancel(Index); } }
void UEditorEngine::ResetTransaction(const FText& Reason) { if (Trans) { Trans->Reset(Reason); } }
bool UEditorEngine::UndoTransaction(bool bCanRedo) { return Trans && Trans->Undo(bCanRedo); }
bool UEditorEngine::RedoTransaction() { return Trans && Trans->Redo(); }

void UEditorEngine::PlayEditorSound(const FString& SoundAssetName)
{
	StandInSoundJournal.Add(SoundAssetName);
}

// ---------------------------------------------------------------------------------------------
// FScopedTransaction

FScopedTransaction::FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact)
{
	Construct(TEXT(""), SessionName, nullptr, bShouldActuallyTransact);
}

FScopedTransaction::FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact)
{
	Construct(TransactionContext, SessionName, PrimaryObject, bShouldActuallyTransact);
}

void FScopedTransaction::Construct(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact)
{
	check(IsInGameThread());
	if (bShouldActuallyTransact && GEditor && GEditor->Trans)
	{
		Index = GEditor->BeginTransaction(TransactionContext, SessionName, PrimaryObject);
	}
}

FScopedTransaction::~FScopedTransaction()
{
	if (Index != INDEX_NONE && GEditor && GEditor->IsTransactionActive()) { GEditor->EndTransaction(); }
}

void FScopedTransaction::Cancel()
{
	if (Index != INDEX_NONE && GEditor) { GEditor->CancelTransaction(Index); }
	Index = INDEX_NONE;
}

bool FScopedTransaction::IsOutstanding() const { return Index != INDEX_NONE && GEditor && GEditor->IsTransactionActive(); }

// ---------------------------------------------------------------------------------------------
// Seams

namespace UE::StandIn
{
	UEditorEngine* CreateEditorEngine()
	{
		check(IsInGameThread());
		UEditorEngine* Editor = NewObject<UEditorEngine>(GetTransientPackage(), UEditorEngine::StaticClass(), NAME_None, RF_Transient);
		Editor->Trans = NewObject<UTransBuffer>(Editor, UTransBuffer::StaticClass(), NAME_None, RF_Transient);
		Editor->AddToRoot();
		GUndo = nullptr;
		GEditor = Editor;
		return Editor;
	}

	void DestroyEditorEngine()
	{
		GUndo = nullptr;
		GEditor = nullptr;
	}

	void SetUndoRedoAppliedHandler(void (*Handler)(const TArray<UObject*>& Restored))
	{
		GUndoRedoAppliedHandler = Handler;
	}
}

