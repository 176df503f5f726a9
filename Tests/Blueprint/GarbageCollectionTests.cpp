// The garbage collector and what compiles retire: the previous generated class and default object are freed once
// nothing refers to them, and kept while anything does (values the undo buffer recorded with it, a pin elsewhere).
#include "BlueprintTestSupport.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraphSchema_K2.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	class FGarbageCollectionTest : public FBlueprintEditorTest
	{
	protected:
		static void Compile(UBlueprint* Blueprint) { FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, nullptr); }

		/** The class the next compile retires, and its default object, as weak pointers (null once freed). */
		struct FRetired
		{
			TWeakObjectPtr<UClass> Class;
			TWeakObjectPtr<UObject> Defaults;
			bool IsFreed() const { return Class.Get(true) == nullptr && Defaults.Get(true) == nullptr; }
			bool IsKept() const { return Class.Get(true) != nullptr && Defaults.Get(true) != nullptr; }
		};

		static FRetired CompileAndRetire(UBlueprint* Blueprint)
		{
			FRetired Retired{ Blueprint->GeneratedClass.Get(), Blueprint->GeneratedClass->GetDefaultObject() };
			Compile(Blueprint);
			EXPECT_NE(Blueprint->GeneratedClass.Get(), Retired.Class.Get(true));
			EXPECT_EQ(Retired.Class.Get(true)->GetOutermost(), GetTransientPackage()) << "the compile moved the class away";
			return Retired;
		}

		static void Collect() { CollectGarbage(GARBAGE_COLLECTION_KEEPFLAGS); }
	};
}

TEST_F(FGarbageCollectionTest, ARetiredClassAndItsDefaultObjectAreFreedOnceNothingRefersToThem)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Retiring"));
	const FRetired Retired = CompileAndRetire(Blueprint);
	EXPECT_GT(GetRetirementsSinceCollection(), 0);
	Collect();
	EXPECT_TRUE(Retired.IsFreed());
	EXPECT_EQ(GetRetirementsSinceCollection(), 0);
	// The Blueprint goes on as before.
	UClass* Current = Blueprint->GeneratedClass.Get();
	ASSERT_NE(Current, nullptr);
	EXPECT_EQ(Current->GetDefaultObject()->GetClass(), Current);
	Compile(Blueprint);
	EXPECT_EQ(Blueprint->Status, BS_UpToDate);
}

TEST_F(FGarbageCollectionTest, TheUndoBufferFollowsTheCompileAndKeepsARetiredClassOnlyForTheValuesItLaidOut)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Undone"));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Change")));
		Blueprint->Modify(); // records the current generated class
	}
	const FRetired Retired = CompileAndRetire(Blueprint);
	Collect();
	EXPECT_TRUE(Retired.IsFreed()) << "the record names the class of now: no undo brings the retired one back";
	ASSERT_TRUE(GEditor->UndoTransaction());
	ASSERT_NE(Blueprint->GeneratedClass.Get(), nullptr);
	EXPECT_EQ(Blueprint->GeneratedClass->GetOutermost(), Blueprint->GetOutermost());

	// A recorded default object's values are laid out by the class they were recorded with: that class stays while
	// the buffer holds them. The buffer keeps to its budget: newer changes push the old entry out, then nothing
	// holds the class.
	FEdGraphPinType Float;
	Float.PinCategory = UEdGraphSchema_K2::PC_Real;
	Float.PinSubCategory = UEdGraphSchema_K2::PC_Double;
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Speed")), Float));
	Compile(Blueprint);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Defaults")));
		Blueprint->GeneratedClass->GetDefaultObject()->Modify();
	}
	const FRetired Layout = CompileAndRetire(Blueprint);
	Collect();
	EXPECT_TRUE(Layout.IsKept()) << "an undo reads the recorded values with its properties";
	Cast<UTransBuffer>(GEditor->Trans)->Initialize(1);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Later")));
		Blueprint->Modify();
	}
	Collect();
	EXPECT_TRUE(Layout.IsFreed());
}

TEST_F(FGarbageCollectionTest, ARetiredClassIsKeptWhileAPinElsewhereNamesIt)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Named"));
	UBlueprint* Other = MakeActorBlueprint(TEXT("BP_Other"));
	UClass* Named = Blueprint->GeneratedClass.Get();
	// A pin typed with the class, in a saved package the compile leaves alone.
	UEdGraphNode* Node = EventGraph(Other)->Nodes[0];
	UEdGraphPin* Pin = Node->CreatePin(EGPD_Output, FEdGraphPinType(TEXT("object"), NAME_None, Named, EPinContainerType::None, false, FEdGraphTerminalType()), TEXT("Ref"));
	Other->GetOutermost()->SetDirtyFlag(false);
	const FRetired Retired = CompileAndRetire(Blueprint);
	ASSERT_EQ(Pin->PinType.PinSubCategoryObject.Get(), Named);
	Collect();
	EXPECT_TRUE(Retired.IsKept());

	Node->RemovePin(Pin);
	Collect();
	EXPECT_TRUE(Retired.IsFreed());
}
