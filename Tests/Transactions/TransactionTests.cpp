// Undo transactions: recording with Modify, undo and redo, cancel, nesting, the undo list.
#include "Editor.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "Editor/TransBuffer.h"
#include "UObject/GeneratedCppIncludes.h"
#include <gtest/gtest.h>

/** An owner of child objects with state outside reflection (carried by its custom properties). */
class UTxTestOwner : public UObject
{
	DECLARE_CLASS(UTxTestOwner, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/TransactionTests"), NO_API)
public:
	UTxTestOwner() = default;
	int32 Value = 0;
	FString Label;
	TArray<TObjectPtr<UObject>> Children;
	// Left out of the described properties on purpose of the undo test: it can come back only
	// through the export and import pair below.
	FString Hidden;
	// Not described and not exported either, so undo does not reset the count it is itself
	// raising.
	int32 UndoCalls = 0;

	// The prefix written here must match the one ImportCustomProperties removes; otherwise it
	// would end up inside Hidden after an undo.
	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override { Out.Logf(TEXT("CustomProperties Hidden=%s"), *Hidden); }
	void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) override
	{
		// "CustomProperties Hidden=h1" loses its prefix and leaves "h1".
		FString Text(SourceText);
		Text.RemoveFromStart(TEXT("CustomProperties Hidden="));
		Hidden = Text;
	}
	void PostEditUndo() override { ++UndoCalls; }
};

IMPLEMENT_CLASS_DESCRIBED(UTxTestOwner)
void UTxTestOwner::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	// Lists the members that reflection can see. A new member that undo should restore has to be
	// added here or carried by the custom properties.
	D.Property(TEXT("Value"), &UTxTestOwner::Value, TEXT("int32"), CPF_Edit)
	 .Property(TEXT("Label"), &UTxTestOwner::Label, TEXT("FString"), CPF_Edit)
	 .Property(TEXT("Children"), &UTxTestOwner::Children, TEXT("TArray<TObjectPtr<UObject>>"), CPF_Edit);
}

namespace
{
	// Gives each test its own object system, editor engine and package, so undo entries and object
	// names do not carry over between tests.
	class FTransactionTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The object system comes first because the engine and the package are objects
			// themselves.
			UE::StandIn::InitializeObjectSystem();
			Editor = UE::StandIn::CreateEditorEngine();
			Package = CreatePackage(TEXT("/Game/Tx/Owner"));
		}
		void TearDown() override
		{
			// The reverse of SetUp: the engine goes before the objects are reset.
			UE::StandIn::DestroyEditorEngine();
			UE::StandIn::ResetObjectsForTest();
		}

		UTxTestOwner* Make(const TCHAR* Name, UObject* Outer = nullptr)
		{
			// RF_Transactional is what lets Modify record the object. Without an Outer the object
			// is placed directly in the fixture's package.
			return NewObject<UTxTestOwner>(Outer ? Outer : (UObject*)Package, UTxTestOwner::StaticClass(), FName(Name), RF_Transactional | RF_Public);
		}

		UEditorEngine* Editor = nullptr;
		UPackage* Package = nullptr;
	};
}

TEST_F(FTransactionTest, ModifyCreateDeleteIsUndoneAndRedoneExactly)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	UTxTestOwner* A = Make(TEXT("A"), Owner);
	UTxTestOwner* B = Make(TEXT("B"), Owner);
	Owner->Value = 1;
	Owner->Children = { A, B };
	A->Label = TEXT("before");
	Owner->Hidden = TEXT("h1");
	UTxTestOwner* C = nullptr;
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Edit")));
		// Modify records the state at the time of the call, so it has to come before the changes
		// it is meant to undo.
		EXPECT_TRUE(Owner->Modify());
		Owner->Value = 2;
		Owner->Hidden = TEXT("h2");
		// C gets no Modify call: being made while the transaction is open is enough to have it
		// recorded.
		C = Make(TEXT("C"), Owner);
		Owner->Children.Add(C);
		// B is recorded while still valid and still in the list, which is what undo brings back
		// after it is marked as garbage.
		B->Modify();
		Owner->Children.Remove(B);
		B->MarkAsGarbage();
		A->Modify();
		A->Label = TEXT("after");
	}
	ASSERT_EQ(Editor->Trans->GetQueueLength(), 1);
	EXPECT_EQ(Editor->Trans->GetTransaction(0)->GetTitle().ToString(), TEXT("Edit"));
	// Owner, B and A through Modify, plus C through its creation.
	EXPECT_EQ(Editor->Trans->GetTransaction(0)->GetRecordCount(), 4) << "the three modified and the one made";

	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Owner->Value, 1);
	EXPECT_EQ(Owner->Hidden, TEXT("h1")) << "state outside reflection comes back through custom properties";
	EXPECT_EQ(Owner->Children, (TArray<TObjectPtr<UObject>>{ A, B })) << "the created object drops out of its owner's list";
	EXPECT_FALSE(IsValid(C)) << "and is taken away: the transaction made it";
	// The undone object must also be gone by name, not merely dropped from Children.
	EXPECT_EQ(StaticFindObject(nullptr, Owner, TEXT("C")), nullptr);
	EXPECT_TRUE(IsValid(B));
	EXPECT_EQ(StaticFindObject(nullptr, Owner, TEXT("B")), B);
	EXPECT_EQ(A->Label, TEXT("before"));
	EXPECT_GE(Owner->UndoCalls, 1);
	// The undone entry stays in the buffer and is counted here, which is what makes the redo below
	// possible.
	EXPECT_EQ(Editor->Trans->GetUndoCount(), 1);

	ASSERT_TRUE(Editor->RedoTransaction());
	EXPECT_EQ(Owner->Value, 2);
	EXPECT_EQ(Owner->Hidden, TEXT("h2"));
	// Redo replays creation and deletion together: C returns to the list and B leaves it again.
	EXPECT_EQ(Owner->Children, (TArray<TObjectPtr<UObject>>{ A, C }));
	EXPECT_TRUE(IsValid(C)) << "brought back";
	EXPECT_EQ(StaticFindObject(nullptr, Owner, TEXT("C")), C);
	EXPECT_FALSE(IsValid(B));
	EXPECT_EQ(A->Label, TEXT("after"));
	// A refused redo must not disturb the list: the one entry can still be undone once, and then
	// nothing is left.
	EXPECT_FALSE(Editor->RedoTransaction()) << "nothing left to redo";
	EXPECT_TRUE(Editor->UndoTransaction());
	EXPECT_FALSE(Editor->UndoTransaction()) << "nothing left to undo";
}

TEST_F(FTransactionTest, OnlyWhatWasModifiedIsRestored)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	UTxTestOwner* Untracked = Make(TEXT("Untracked"));
	// Created without flags, unlike the objects from Make, so Modify has nothing it may record.
	UTxTestOwner* NotTransactional = NewObject<UTxTestOwner>(Package, UTxTestOwner::StaticClass(), FName(TEXT("Plain")));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Partial")));
		Owner->Value = 5; // before the first Modify: this becomes the recorded state
		Owner->Modify();
		Owner->Value = 6;
		Untracked->Value = 7; // never Modify'd
		EXPECT_FALSE(NotTransactional->Modify()) << "not RF_Transactional: not recorded";
		NotTransactional->Value = 8;
	}
	// Undo goes back to the recorded 5. Neither the 6 from inside the transaction nor this later 9
	// survives, since the whole recorded state is put back.
	Owner->Value = 9; // after the transaction closed
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Owner->Value, 5);
	EXPECT_EQ(Untracked->Value, 7) << "a change made without Modify survives undo";
	EXPECT_EQ(NotTransactional->Value, 8);
}

TEST_F(FTransactionTest, CancelRestoresAndLeavesNoEntry)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	Owner->Label = TEXT("kept");
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Doomed")));
		Owner->Modify();
		Owner->Label = TEXT("changed");
		EXPECT_TRUE(Transaction.IsOutstanding());
		// Cancelling restores the label at once and closes the transaction while the scope object
		// still exists. Its destructor then runs with nothing outstanding, and the queue stays
		// empty.
		Transaction.Cancel();
		EXPECT_FALSE(Transaction.IsOutstanding());
		EXPECT_EQ(GUndo, nullptr);
	}
	EXPECT_EQ(Owner->Label, TEXT("kept"));
	EXPECT_EQ(Editor->Trans->GetQueueLength(), 0);
}

TEST_F(FTransactionTest, NestedScopesJoinAndEmptyOnesLeaveNothing)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	{
		FScopedTransaction Outer(FText::FromString(TEXT("Outer")));
		{
			// The inner scope joins the open transaction, so its own title is dropped and what it
			// records belongs to "Outer".
			FScopedTransaction Inner(FText::FromString(TEXT("Inner")));
			Owner->Modify();
			Owner->Value = 3;
			EXPECT_NE(GUndo, nullptr);
		}
		EXPECT_NE(GUndo, nullptr) << "the inner scope's end does not close the transaction";
		EXPECT_EQ(GUndo->GetTitle().ToString(), TEXT("Outer"));
	}
	EXPECT_EQ(GUndo, nullptr);
	ASSERT_EQ(Editor->Trans->GetQueueLength(), 1);
	EXPECT_EQ(Editor->Trans->GetTransaction(0)->GetTitle().ToString(), TEXT("Outer"));

	{ FScopedTransaction Empty(FText::FromString(TEXT("Empty"))); }
	EXPECT_EQ(Editor->Trans->GetQueueLength(), 1) << "a transaction with no records leaves no entry";

	ASSERT_TRUE(Editor->UndoTransaction());
	// Value was 0 when the inner scope called Modify, and undoing the one outer entry brings that
	// back.
	EXPECT_EQ(Owner->Value, 0);
	{
		// At this point the queue holds only the undone "Outer". Recording "Next" discards it, so
		// the length is 1 and not 2.
		FScopedTransaction Next(FText::FromString(TEXT("Next")));
		Owner->Modify();
		Owner->Value = 4;
	}
	EXPECT_EQ(Editor->Trans->GetQueueLength(), 1) << "a new transaction clears the redo list";
	EXPECT_FALSE(Editor->RedoTransaction());
	EXPECT_EQ(Editor->Trans->GetTransaction(0)->GetTitle().ToString(), TEXT("Next"));
}

TEST_F(FTransactionTest, RenamesAreUndone)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	UTxTestOwner* Child = Make(TEXT("Child"), Owner);
	UPackage* Other = CreatePackage(TEXT("/Game/Tx/Other"));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Rename")));
		// No Modify call comes before this: Rename itself must record the old name and outer for
		// the undo below to work.
		ASSERT_TRUE(Child->Rename(TEXT("Moved"), Other));
	}
	EXPECT_EQ(Child->GetPathName(), TEXT("/Game/Tx/Other.Moved"));
	ASSERT_TRUE(Editor->UndoTransaction());
	// In an object path "." separates the package from its top-level object and ":" starts the
	// objects below that. Undo therefore has to restore both the name and the outer.
	EXPECT_EQ(Child->GetPathName(), TEXT("/Game/Tx/Owner.Owner:Child"));
	ASSERT_TRUE(Editor->RedoTransaction());
	EXPECT_EQ(Child->GetPathName(), TEXT("/Game/Tx/Other.Moved"));
}

TEST_F(FTransactionTest, ModifyOutsideATransactionOnlyDirties)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	// False means that nothing was recorded; the package is marked dirty all the same.
	EXPECT_FALSE(Owner->Modify());
	EXPECT_TRUE(Package->IsDirty());
	EXPECT_EQ(Editor->Trans->GetQueueLength(), 0);

	// Without an editor there is no undo buffer to record into, and a scope must then do nothing.
	// TearDown calls this function a second time.
	UE::StandIn::DestroyEditorEngine();
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("No editor")));
		EXPECT_FALSE(Transaction.IsOutstanding());
		EXPECT_EQ(GUndo, nullptr);
		EXPECT_FALSE(Owner->Modify());
	}
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Off")), false);
		EXPECT_EQ(GUndo, nullptr);
	}
}

TEST_F(FTransactionTest, UndoIsRefusedWhileATransactionIsOpen)
{
	UTxTestOwner* Owner = Make(TEXT("Owner"));
	{
		FScopedTransaction First(FText::FromString(TEXT("First")));
		Owner->Modify();
		Owner->Value = 1;
	}
	// Stays open until the test ends. Undo is refused although "First" is waiting in the queue, so
	// Value keeps the 1 set there.
	FScopedTransaction Open(FText::FromString(TEXT("Open")));
	EXPECT_FALSE(Editor->UndoTransaction());
	EXPECT_EQ(Owner->Value, 1);
}

// ---------------------------------------------------------------------------------------------
// Editor subsystems

#include "Subsystems/AssetEditorSubsystem.h"
#include "Subsystems/EditorAssetSubsystem.h"

TEST_F(FTransactionTest, AssetEditorsOpenInOrderAndClose)
{
	UAssetEditorSubsystem* Editors = Editor->GetEditorSubsystem<UAssetEditorSubsystem>();
	ASSERT_NE(Editors, nullptr);
	EXPECT_EQ(Editor->GetEditorSubsystem<UAssetEditorSubsystem>(), Editors) << "one per class";
	UTxTestOwner* First = Make(TEXT("First"));
	UTxTestOwner* Second = Make(TEXT("Second"));
	EXPECT_TRUE(Editors->OpenEditorForAsset(Second));
	EXPECT_TRUE(Editors->OpenEditorForAsset(First));
	EXPECT_TRUE(Editors->OpenEditorForAsset(Second)) << "already open: focused";
	// Order follows the first opening. Opening Second again focuses its editor without adding an
	// entry or moving it behind First.
	EXPECT_EQ(Editors->GetAllEditedAssets(), (TArray<UObject*>{ Second, First }));
	IAssetEditorInstance* Instance = Editors->FindEditorForAsset(First, false);
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->GetEditorName(), FName(TEXT("GenericAssetEditor")));
	// The kind is chosen when an editor opens. First was opened before this registration and got
	// the generic editor; Third comes after it and gets "OwnerEditor".
	Editors->RegisterEditorKind(UTxTestOwner::StaticClass(), FName(TEXT("OwnerEditor")));
	UTxTestOwner* Third = Make(TEXT("Third"));
	Editors->OpenEditorForAsset(Third);
	EXPECT_EQ(Editors->FindEditorForAsset(Third, false)->GetEditorName(), FName(TEXT("OwnerEditor")));
	// The result is the number of editors closed.
	EXPECT_EQ(Editors->CloseAllEditorsForAsset(First), 1);
	EXPECT_EQ(Editors->FindEditorForAsset(First, false), nullptr);
	EXPECT_FALSE(Editors->OpenEditorForAsset(nullptr));
	Editors->CloseAllAssetEditors();
	EXPECT_EQ(Editors->GetAllEditedAssets().Num(), 0);
}

TEST_F(FTransactionTest, TheUndoBufferKeepsToItsBudgetByDroppingTheOldestEntriesNeverTheNewest)
{
	// The size and budget calls are used through UTransBuffer, so the editor's transactor is cast
	// to it first.
	UTransBuffer* Buffer = Cast<UTransBuffer>(Editor->Trans);
	ASSERT_NE(Buffer, nullptr);
	UTxTestOwner* Owner = Make(TEXT("Big"));
	// Each call is one complete transaction, closed when the lambda returns, and so makes one undo
	// entry.
	auto Change = [Owner](int32 Step)
	{
		FScopedTransaction Transaction(FText::FromString(FString::Printf(TEXT("Step %d"), Step)));
		Owner->Modify();
		Owner->Label = FString::ChrN(10000 + Step, TEXT('x')); // each recorded state holds about 20 KB
		Owner->Value = Step;
	};
	// Twenty steps of about 20 KB come to roughly 400 KB, four times this budget, so entries must
	// be dropped while several still fit.
	Buffer->Initialize(100 * 1024);
	for (int32 Step = 1; Step <= 20; ++Step) { Change(Step); }
	EXPECT_LE(Buffer->GetUndoSize(), (SIZE_T)100 * 1024);
	EXPECT_GT(Buffer->GetQueueLength(), 1);
	EXPECT_LT(Buffer->GetQueueLength(), 20) << "the oldest entries are dropped";
	// The newest entries are the ones kept: undo walks back from the last step.
	EXPECT_TRUE(Editor->UndoTransaction());
	// Step 20 recorded the state left by step 19, so one undo gives 19. Had the newest entry been
	// dropped instead, this would fail.
	EXPECT_EQ(Owner->Value, 19);

	// A budget smaller than one entry keeps the newest alone.
	Buffer->Initialize(1);
	// Value is 19 after the undo above, so that is the state step 21 records and its undo returns
	// to.
	Change(21);
	EXPECT_EQ(Buffer->GetQueueLength(), 1);
	EXPECT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Owner->Value, 19);
	// With the single kept entry undone, no older one may remain to step back to.
	EXPECT_FALSE(Editor->UndoTransaction());
}
