// The Blueprint action database: spawner order, menu texts, node creation through spawners, asset players.
#include "BlueprintTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "BlueprintActionDatabase.h"
#include "BlueprintAssetNodeSpawner.h"
#include "BlueprintFunctionNodeSpawner.h"
#include "BlueprintNodeSpawner.h"
#include "EdGraph/EdGraphSchema.h"
#include "EdGraphNode_Comment.h"
#include "K2Node_CallFunction.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Knot.h"
#include "Modules/ModuleManager.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

namespace
{
	using namespace UE::StandIn::Test;

	/** A library registered after the engine's catalogue: its functions come last among the function actions. */
	const TCHAR* const FixtureCatalogue = TEXT(R"({ "package": "/Script/ActionDatabaseFixture", "types": [
		{ "kind": "class", "name": "ActionFixtureLibrary", "super": "BlueprintFunctionLibrary", "functions": [
			{ "name": "DoTheThing", "flags": ["FUNC_Static", "FUNC_Public", "FUNC_BlueprintCallable"], "meta": {"Category": "Fixture|Things", "Keywords": "act perform", "ToolTip": "Does the thing"} },
			{ "name": "K2_RenamedCall", "flags": ["FUNC_Static", "FUNC_Public", "FUNC_BlueprintCallable"], "meta": {"DisplayName": "Pretty Name"} },
			{ "name": "InternalHelper", "flags": ["FUNC_Static", "FUNC_Public", "FUNC_BlueprintCallable"], "meta": {"BlueprintInternalUseOnly": "true"} },
			{ "name": "NativeOnly", "flags": ["FUNC_Static", "FUNC_Public"] },
			{ "name": "ComputeHTTPValue2", "flags": ["FUNC_Static", "FUNC_Public", "FUNC_BlueprintCallable", "FUNC_BlueprintPure"], "params": [{"name": "In", "type": "int32"}], "return": "int32" }
		] } ] })");

	// Package path, a dot and the class name, which must match the fixture catalogue above,
	// because FunctionSpawner compares it with the owner class's full path.
	const TCHAR* const FixtureLibraryPath = TEXT("/Script/ActionDatabaseFixture.ActionFixtureLibrary");

	/** Registered only while the engine catalogue lacks the animation asset classes. */
	const TCHAR* const AnimAssetFallbackCatalogue = TEXT(R"({ "package": "/Script/Engine", "types": [
		{ "kind": "class", "name": "AnimationAsset", "super": "Object" },
		{ "kind": "class", "name": "AnimSequence", "super": "AnimationAsset" } ] })");

	/** Registered only while the animation graph classes are not in the catalogue. */
	const TCHAR* const AnimNodeFallbackCatalogue = TEXT(R"({ "package": "/Script/AnimGraph", "types": [
		{ "kind": "class", "name": "AnimGraphNode_TwoWayBlend", "super": "K2Node" } ] })");

	// Gives the tests a flat view of the database and lookups by function or menu text. The
	// lookups take a list from AllSpawners, so a test can keep asking questions of one snapshot
	// while the database changes.
	class FActionDatabaseTest : public FBlueprintTest
	{
	protected:
		void SetUp() override
		{
			// The base set-up initialises the object system, so it has to run before a catalogue
			// can be registered.
			FBlueprintTest::SetUp();
			// A function-local static runs the load once per process, so the library is registered
			// by the first test and shared by the later ones. A failed load is remembered too, and
			// then each test of this fixture stops here before its body runs.
			static const bool bFixture = UE::StandIn::LoadCatalogueText(FixtureCatalogue);
			ASSERT_TRUE(bFixture);
		}

		/** Every spawner in database order. */
		static TArray<UBlueprintNodeSpawner*> AllSpawners()
		{
			TArray<UBlueprintNodeSpawner*> Result;
			// The actions are stored as lists under keys. Joining the lists in iteration order
			// gives the single sequence whose indices the order tests compare.
			for (const auto& Pair : FBlueprintActionDatabase::Get().GetAllActions())
			{
				Result.Append(Pair.Value);
			}
			return Result;
		}

		// Finds the spawner by the function's name and the path of the class that owns it, so
		// equal names in two libraries are not mixed up. Spawners of other kinds fail the cast and
		// are passed over; nullptr means there is no such action.
		static UBlueprintFunctionNodeSpawner* FunctionSpawner(const TArray<UBlueprintNodeSpawner*>& Spawners, const TCHAR* ClassPath, const TCHAR* FunctionName)
		{
			for (UBlueprintNodeSpawner* Spawner : Spawners)
			{
				UBlueprintFunctionNodeSpawner* FunctionSpawnerItem = Cast<UBlueprintFunctionNodeSpawner>(Spawner);
				const UFunction* Function = FunctionSpawnerItem ? FunctionSpawnerItem->GetFunction() : nullptr;
				if (Function && Function->GetName() == FunctionName && Function->GetOwnerClass()->GetPathName() == ClassPath)
				{
					return FunctionSpawnerItem;
				}
			}
			return nullptr;
		}

		/** The index of the first spawner with that menu name, or INDEX_NONE. */
		static int32 IndexOfMenuName(const TArray<UBlueprintNodeSpawner*>& Spawners, const FString& MenuName)
		{
			for (int32 Index = 0; Index < Spawners.Num(); ++Index)
			{
				// Asks for the primed spec rather than reading the stored signature, so the lookup
				// does not depend on whether the text was built earlier.
				if (Spawners[Index]->PrimeDefaultUiSpec().MenuName.ToString() == MenuName)
				{
					return Index;
				}
			}
			return INDEX_NONE;
		}

		// Turns a missing spawner into a visible placeholder, so a text comparison fails with a
		// readable message instead of dereferencing null.
		static FString MenuName(const UBlueprintNodeSpawner* Spawner)
		{
			return Spawner ? Spawner->PrimeDefaultUiSpec().MenuName.ToString() : FString(TEXT("<no spawner>"));
		}
	};

	// Checks the order in two halves: the functions up to FirstNonFunction, then the node classes
	// from there to the end. Positions are taken from one list, so they can be compared directly.
	TEST_F(FActionDatabaseTest, FunctionsComeFirstInCatalogueOrderThenNodeClassesInFixedOrder)
	{
		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		ASSERT_FALSE(Spawners.IsEmpty());
		EXPECT_FALSE(Spawners.Contains(nullptr));

		int32 FirstNonFunction = INDEX_NONE;
		for (int32 Index = 0; Index < Spawners.Num(); ++Index)
		{
			const bool bFunction = Spawners[Index]->IsA<UBlueprintFunctionNodeSpawner>();
			// Only the first spawner of another kind sets the boundary. With kinds F, F, N, F it
			// becomes 2, and the function at index 3 then fails the check below.
			if (!bFunction && FirstNonFunction == INDEX_NONE) { FirstNonFunction = Index; }
			EXPECT_FALSE(bFunction && FirstNonFunction != INDEX_NONE) << "function action after the node-class actions at " << Index;
		}
		// Being above zero proves two things: a spawner of another kind exists, since INDEX_NONE
		// is -1, and at least one function stands before it. The indexing below relies on the
		// first.
		ASSERT_GT(FirstNonFunction, 0);

		// Catalogue order: Actor's functions, then the system library's in declaration order, then the math library's,
		// and a library registered later comes after all of them.
		const int32 GetActorLocation = Spawners.IndexOfByKey(FunctionSpawner(Spawners, TEXT("/Script/Engine.Actor"), TEXT("K2_GetActorLocation")));
		const int32 PrintString = Spawners.IndexOfByKey(FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString")));
		const int32 PrintText = Spawners.IndexOfByKey(FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintText")));
		const int32 Multiply = Spawners.IndexOfByKey(FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Multiply_DoubleDouble")));
		const int32 Fixture = Spawners.IndexOfByKey(FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("DoTheThing")));
		// A function that was not found gives a null key and so INDEX_NONE. Checking the first
		// index is enough, because each later one must be larger than one before it and -1 would
		// break that chain.
		ASSERT_NE(GetActorLocation, INDEX_NONE);
		EXPECT_LT(GetActorLocation, PrintString);
		// The two are declared next to each other, so nothing may be sorted or inserted between
		// them.
		EXPECT_EQ(PrintText, PrintString + 1);
		EXPECT_LT(PrintText, Multiply);
		EXPECT_LT(Multiply, Fixture);
		EXPECT_LT(Fixture, FirstNonFunction);

		// Only functions a Blueprint may call, each once.
		EXPECT_EQ(FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("InternalHelper")), nullptr);
		// The two fixture functions are left out for different reasons: InternalHelper is callable
		// but marked BlueprintInternalUseOnly, while NativeOnly lacks FUNC_BlueprintCallable.
		EXPECT_EQ(FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("NativeOnly")), nullptr);
		EXPECT_EQ(FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("IsValid")), nullptr);
		// Duplicates are detected by the UFunction pointer, not by name, since different classes
		// may have functions of the same name.
		TSet<const UFunction*> Seen;
		for (int32 Index = 0; Index < FirstNonFunction; ++Index)
		{
			const UFunction* Function = CastChecked<UBlueprintFunctionNodeSpawner>(Spawners[Index])->GetFunction();
			ASSERT_NE(Function, nullptr);
			EXPECT_FALSE(Seen.Contains(Function)) << Utf8(Function->GetName());
			Seen.Add(Function);
		}

		// Node classes: Branch, Sequence, the casts, the knot, the comment.
		EXPECT_EQ(Spawners[FirstNonFunction]->NodeClass.Get(), UK2Node_IfThenElse::StaticClass());
		EXPECT_EQ(Spawners[FirstNonFunction + 1]->NodeClass.Get(), UK2Node_ExecutionSequence::StaticClass());
		EXPECT_EQ(Spawners[FirstNonFunction + 2]->NodeClass.Get(), UK2Node_DynamicCast::StaticClass());
		// The number of casts depends on the registered classes, so the end of their run is found
		// through the knot's menu name instead of a fixed offset.
		const int32 Knot = IndexOfMenuName(Spawners, TEXT("Reroute Node"));
		const int32 Comment = IndexOfMenuName(Spawners, TEXT("Comment"));
		for (int32 Index = FirstNonFunction + 2; Index < Knot; ++Index)
		{
			EXPECT_EQ(Spawners[Index]->NodeClass.Get(), UK2Node_DynamicCast::StaticClass()) << Index;
		}
		EXPECT_EQ(Spawners[Knot]->NodeClass.Get(), UK2Node_Knot::StaticClass());
		EXPECT_EQ(Comment, Knot + 1);
		EXPECT_EQ(Spawners[Comment]->NodeClass.Get(), UEdGraphNode_Comment::StaticClass());
		// Whatever follows the comment is an animation node or an asset player.
		for (int32 Index = Comment + 1; Index < Spawners.Num(); ++Index)
		{
			UClass* NodeClass = Spawners[Index]->NodeClass.Get();
			// The dot at the end of the prefix limits the match to the AnimGraph package itself
			// and excludes packages whose names merely begin the same way.
			EXPECT_TRUE(Spawners[Index]->IsA<UBlueprintAssetNodeSpawner>() || (NodeClass && NodeClass->GetPathName().StartsWith(TEXT("/Script/AnimGraph."))))
				<< Utf8(MenuName(Spawners[Index]));
		}
	}

	// Compares three listings: before an object reset, after it, and after an explicit refresh.
	// The first two must hold the same objects, the third new ones.
	TEST_F(FActionDatabaseTest, SpawnersAreKeptAcrossCallsAndResetsUntilARefresh)
	{
		const TArray<UBlueprintNodeSpawner*> First = AllSpawners();
		// The same reset that TearDown performs between tests. The database has to keep its
		// spawners alive through it, or later tests would list dead objects.
		UE::StandIn::ResetObjectsForTest();
		const TArray<UBlueprintNodeSpawner*> Second = AllSpawners();
		// This compares pointers, so rebuilding equal spawners would not pass. The loop below adds
		// that the objects behind the pointers are still valid.
		EXPECT_EQ(First, Second);
		for (UBlueprintNodeSpawner* Spawner : Second)
		{
			ASSERT_TRUE(IsValid(Spawner));
		}

		// A refresh makes new spawners for the same actions, in the same order.
		FBlueprintActionDatabase::Get().RefreshAll();
		const TArray<UBlueprintNodeSpawner*> Refreshed = AllSpawners();
		ASSERT_EQ(Refreshed.Num(), Second.Num());
		EXPECT_FALSE(Refreshed.Contains(Second[0]));
		// The objects differ after a refresh, so the order is compared through the menu names,
		// index by index.
		for (int32 Index = 0; Index < Refreshed.Num(); ++Index)
		{
			EXPECT_EQ(Utf8(MenuName(Refreshed[Index])), Utf8(MenuName(Second[Index]))) << Index;
		}
	}

	TEST_F(FActionDatabaseTest, MenuTextsComeFromMetadataOrTheSpacedName)
	{
		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		struct FCase { const TCHAR* ClassPath; const TCHAR* Function; const TCHAR* Menu; };
		// The cases cover the ways to a menu text. DoTheThing has no display name and is split at
		// its capitals, while K2_RenamedCall takes its DisplayName. ComputeHTTPValue2 shows the
		// finer splitting: the run HTTP stays whole, the V starts a new word and the digit stands
		// alone, giving "Compute HTTP Value 2".
		const FCase Cases[] = {
			{ TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), TEXT("Print String") },
			{ TEXT("/Script/Engine.Actor"), TEXT("K2_GetActorLocation"), TEXT("GetActorLocation") },
			{ FixtureLibraryPath, TEXT("DoTheThing"), TEXT("Do The Thing") },
			{ FixtureLibraryPath, TEXT("K2_RenamedCall"), TEXT("Pretty Name") },
			{ FixtureLibraryPath, TEXT("ComputeHTTPValue2"), TEXT("Compute HTTP Value 2") },
		};
		for (const FCase& Case : Cases)
		{
			EXPECT_EQ(Utf8(MenuName(FunctionSpawner(Spawners, Case.ClassPath, Case.Function))), Utf8(Case.Menu)) << Utf8(Case.Function);
		}

		const FBlueprintActionUiSpec& Print = FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"))->PrimeDefaultUiSpec();
		EXPECT_EQ(Utf8(Print.Category.ToString()), "Development");
		EXPECT_EQ(Utf8(Print.Keywords.ToString()), "log print");
		EXPECT_EQ(Utf8(Print.Tooltip.ToString()), "Prints a string to the log, and optionally, to the screen");
		const FBlueprintActionUiSpec& Thing = FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("DoTheThing"))->PrimeDefaultUiSpec();
		// Category and keywords are expected exactly as written in the fixture's metadata,
		// including the bar that separates the category levels.
		EXPECT_EQ(Utf8(Thing.Category.ToString()), "Fixture|Things");
		EXPECT_EQ(Utf8(Thing.Keywords.ToString()), "act perform");

		for (const TCHAR* NodeMenu : { TEXT("Branch"), TEXT("Sequence"), TEXT("Cast To Actor"), TEXT("Cast To Character"), TEXT("Reroute Node"), TEXT("Comment") })
		{
			EXPECT_NE(IndexOfMenuName(Spawners, NodeMenu), INDEX_NONE) << Utf8(NodeMenu);
		}
		// The stored signature is read directly here; IndexOfMenuName has already primed this
		// spawner while searching for it.
		EXPECT_EQ(Utf8(Spawners[IndexOfMenuName(Spawners, TEXT("Cast To Actor"))]->DefaultMenuSignature.Category.ToString()), "Utilities|Casting");
	}

	TEST_F(FActionDatabaseTest, PureFlagIsReadableThroughTheFunction)
	{
		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		// The fixture declares this function with both FUNC_BlueprintCallable and
		// FUNC_BlueprintPure, so being callable does not exclude being pure.
		const UFunction* Pure = FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("ComputeHTTPValue2"))->GetFunction();
		const UFunction* Impure = FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"))->GetFunction();
		ASSERT_TRUE(Pure && Impure);
		EXPECT_TRUE(Pure->HasAnyFunctionFlags(FUNC_BlueprintPure));
		EXPECT_FALSE(Impure->HasAnyFunctionFlags(FUNC_BlueprintPure));
	}

	// Invokes four kinds of action on one event graph and checks that each node arrives complete:
	// owned by the graph, positioned, identified and with its pins.
	TEST_F(FActionDatabaseTest, InvokePlacesAndFinalisesNodesInAnEventGraph)
	{
		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		UEdGraph* Graph = EventGraph(MakeActorBlueprint());
		ASSERT_NE(Graph, nullptr);
		// A new event graph may already hold nodes, so the final count is taken relative to this
		// one.
		const int32 NodesBefore = Graph->Nodes.Num();

		UBlueprintFunctionNodeSpawner* Print = FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
		UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Print->Invoke(Graph, UBlueprintNodeSpawner::FBindingSet(), FVector2D(100.0, 240.0)));
		ASSERT_NE(Call, nullptr);
		EXPECT_EQ(Call->GetOuter(), Graph);
		EXPECT_TRUE(Graph->Nodes.Contains(Call));
		// The location is given as floating-point numbers but the node stores whole ones, so 100.0
		// and 240.0 must arrive as 100 and 240.
		EXPECT_EQ(Call->NodePosX, 100);
		EXPECT_EQ(Call->NodePosY, 240);
		EXPECT_TRUE(Call->NodeGuid.IsValid());
		EXPECT_EQ(Call->GetTargetFunction(), Print->GetFunction());
		EXPECT_NE(Call->GetExecPin(), nullptr);
		// A pin named after a parameter shows that the function was set before the pins were
		// allocated, as they are derived from its signature.
		EXPECT_NE(Call->FindPin(TEXT("InString")), nullptr);

		UK2Node_CallFunction* PureCall = Cast<UK2Node_CallFunction>(FunctionSpawner(Spawners, FixtureLibraryPath, TEXT("ComputeHTTPValue2"))->Invoke(Graph, {}, FVector2D(0.0, 0.0)));
		ASSERT_NE(PureCall, nullptr);
		EXPECT_TRUE(PureCall->IsNodePure());
		// A pure function has no execution flow, so its node must lack the pin that the
		// PrintString node has.
		EXPECT_EQ(PureCall->GetExecPin(), nullptr);

		UK2Node_IfThenElse* Branch = Cast<UK2Node_IfThenElse>(Spawners[IndexOfMenuName(Spawners, TEXT("Branch"))]->Invoke(Graph, {}, FVector2D(-50.0, 10.0)));
		ASSERT_NE(Branch, nullptr);
		EXPECT_NE(Branch->GetConditionPin(), nullptr);
		EXPECT_NE(Branch->NodeGuid, Call->NodeGuid);
		EXPECT_EQ(Branch->NodePosX, -50);

		UK2Node_DynamicCast* CastNode = Cast<UK2Node_DynamicCast>(Spawners[IndexOfMenuName(Spawners, TEXT("Cast To Actor"))]->Invoke(Graph, {}, FVector2D(0.0, 0.0)));
		ASSERT_NE(CastNode, nullptr);
		// All cast actions share one node class, so the target type is what proves that this
		// spawner configured its own node.
		EXPECT_EQ(CastNode->TargetType.Get(), FindClass(TEXT("/Script/Engine.Actor")));
		EXPECT_NE(CastNode->GetCastResultPin(), nullptr);
		// The four are the print call, the pure call, the branch and the cast. A node added twice,
		// once by the spawner and once by the graph, would show up here.
		EXPECT_EQ(Graph->Nodes.Num(), NodesBefore + 4);
	}

	TEST_F(FActionDatabaseTest, InvokeIsRefusedWhereTheSchemaRefusesTheClass)
	{
		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		UEdGraph* Plain = NewObject<UEdGraph>(CreatePackage(TEXT("/Game/Tests/PlainGraph")), UEdGraph::StaticClass(), FName(TEXT("Plain")));
		// The base schema replaces the Blueprint one, which is what makes the K2 nodes unsuitable
		// for this graph.
		Plain->Schema = UEdGraphSchema::StaticClass();

		EXPECT_EQ(Spawners[IndexOfMenuName(Spawners, TEXT("Branch"))]->Invoke(Plain, {}, FVector2D(0.0, 0.0)), nullptr);
		EXPECT_EQ(FunctionSpawner(Spawners, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"))->Invoke(Plain, {}, FVector2D(0.0, 0.0)), nullptr);
		EXPECT_TRUE(Plain->Nodes.IsEmpty());
		// A refusal has to come before the graph is touched. Adding a node and removing it again
		// would leave the list empty but still count as a change.
		EXPECT_EQ(Plain->StandInGetChangeCount(), 0);

		// Comments go anywhere.
		UEdGraphNode* Comment = Spawners[IndexOfMenuName(Spawners, TEXT("Comment"))]->Invoke(Plain, {}, FVector2D(5.0, 6.0));
		ASSERT_NE(Comment, nullptr);
		EXPECT_TRUE(Comment->IsA<UEdGraphNode_Comment>());
		EXPECT_EQ(Plain->Nodes.Num(), 1);
	}

	TEST_F(FActionDatabaseTest, AnimationNodesAndAssetPlayersFollowTheComment)
	{
		// The registry module has to be loaded before GetChecked is called, as that call expects
		// the registry to exist.
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry"));
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		if (!FindClass(TEXT("/Script/Engine.AnimSequence")))
		{
			ASSERT_TRUE(UE::StandIn::LoadCatalogueText(AnimAssetFallbackCatalogue));
		}
		// Static so that a repeated run in the same process still knows the class came from the
		// fallback, when FindClass already finds it and the branch below is skipped.
		static bool bFallbackNodeClass = false;
		if (!FindClass(TEXT("/Script/AnimGraph.AnimGraphNode_TwoWayBlend")))
		{
			ASSERT_TRUE(UE::StandIn::LoadCatalogueText(AnimNodeFallbackCatalogue));
			bFallbackNodeClass = true;
		}
		UClass* SequenceClass = FindClass(TEXT("/Script/Engine.AnimSequence"));
		ASSERT_NE(SequenceClass, nullptr);
		UObject* Walk = NewObject<UObject>(CreatePackage(TEXT("/Game/Tests/AS_Walk")), SequenceClass, FName(TEXT("AS_Walk")), RF_Public | RF_Standalone);
		Registry.AssetCreated(Walk);
		// A counterexample: a registered asset that is no animation and must not get a player
		// action.
		UBlueprint* NotAnAnimation = MakeActorBlueprint(TEXT("BP_NotAnAnimation"));
		Registry.AssetCreated(NotAnAnimation);

		const TArray<UBlueprintNodeSpawner*> Spawners = AllSpawners();
		// The list is taken while both assets are registered, and they are removed before any
		// check on it, so a failing assertion cannot leave them behind for later tests.
		Registry.AssetDeleted(Walk);
		Registry.AssetDeleted(NotAnAnimation);

		const int32 Comment = IndexOfMenuName(Spawners, TEXT("Comment"));
		const int32 Blend = Spawners.IndexOfByPredicate([](const UBlueprintNodeSpawner* Spawner)
		{
			// A spawner may have no node class, so this is tested before the path is read.
			return Spawner->NodeClass.Get() && Spawner->NodeClass.Get()->GetPathName() == TEXT("/Script/AnimGraph.AnimGraphNode_TwoWayBlend");
		});
		EXPECT_EQ(Blend, Comment + 1);
		// A node class that does not title itself is listed under its spaced name.
		EXPECT_EQ(Utf8(MenuName(Spawners[Blend])), bFallbackNodeClass ? "Two Way Blend" : Utf8(MenuName(Spawners[Blend])));
		// When the catalogue supplies the class itself, its title is not fixed by this test; it
		// only has to have one.
		EXPECT_FALSE(MenuName(Spawners[Blend]).IsEmpty());

		const int32 Player = Spawners.IndexOfByPredicate([](const UBlueprintNodeSpawner* Spawner)
		{
			const UBlueprintAssetNodeSpawner* AssetSpawner = Cast<UBlueprintAssetNodeSpawner>(Spawner);
			return AssetSpawner && AssetSpawner->GetAssetData().AssetName == FName(TEXT("AS_Walk"));
		});
		ASSERT_NE(Player, INDEX_NONE);
		EXPECT_GT(Player, Blend);
		const FAssetData& Data = CastChecked<UBlueprintAssetNodeSpawner>(Spawners[Player])->GetAssetData();
		EXPECT_EQ(Data.PackageName, FName(TEXT("/Game/Tests/AS_Walk")));
		EXPECT_EQ(Utf8(Data.AssetClassPath.ToString()), "/Script/Engine.AnimSequence");
		EXPECT_EQ(Utf8(MenuName(Spawners[Player])), "Play 'AS_Walk'");
		EXPECT_EQ(Spawners[Player]->NodeClass.Get(), FindClass(TEXT("/Script/AnimGraph.AnimGraphNode_SequencePlayer")));
		for (int32 Index = Blend + 1; Index < Spawners.Num(); ++Index)
		{
			const UBlueprintAssetNodeSpawner* AssetSpawner = Cast<UBlueprintAssetNodeSpawner>(Spawners[Index]);
			// Spawners between the blend node and the player may be of either kind, but from the
			// player's index on each must be an asset spawner.
			EXPECT_TRUE(AssetSpawner || Index < Player) << Index;
			EXPECT_FALSE(AssetSpawner && AssetSpawner->GetAssetData().AssetName == FName(TEXT("BP_NotAnAnimation")));
		}

		// Gone from the registry, gone from the actions.
		for (UBlueprintNodeSpawner* Spawner : AllSpawners())
		{
			const UBlueprintAssetNodeSpawner* AssetSpawner = Cast<UBlueprintAssetNodeSpawner>(Spawner);
			// This second listing is made without calling RefreshAll, so the registry's deletion
			// alone has to remove the player action.
			EXPECT_FALSE(AssetSpawner && AssetSpawner->GetAssetData().AssetName == FName(TEXT("AS_Walk")));
		}
	}

	// Covers spawners that lack a class, a function, an asset or a graph. Each Invoke must return
	// null rather than a half-made node.
	TEST_F(FActionDatabaseTest, SpawnersWithoutTargetsAreSafe)
	{
		EXPECT_EQ(UBlueprintFunctionNodeSpawner::Create(nullptr), nullptr);
		// A real event graph, so the refusals below come from the spawner's missing target and not
		// from the schema.
		UEdGraph* Graph = EventGraph(MakeActorBlueprint());

		// Unlike the function spawner's Create, this one returns an object even without a class,
		// with an empty menu name.
		UBlueprintNodeSpawner* NoClass = UBlueprintNodeSpawner::Create(nullptr);
		EXPECT_TRUE(NoClass->PrimeDefaultUiSpec().MenuName.IsEmpty());
		EXPECT_EQ(NoClass->Invoke(Graph, {}, FVector2D(0.0, 0.0)), nullptr);

		// Create returns null without a function, so NewObject is used to get a spawner in that
		// state.
		UBlueprintFunctionNodeSpawner* NoFunction = NewObject<UBlueprintFunctionNodeSpawner>();
		EXPECT_EQ(NoFunction->GetFunction(), nullptr);
		EXPECT_TRUE(NoFunction->PrimeDefaultUiSpec().MenuName.IsEmpty());
		// With a node class set, the missing function is the only reason left for Invoke to fail.
		NoFunction->NodeClass = UK2Node_CallFunction::StaticClass();
		EXPECT_EQ(NoFunction->Invoke(Graph, {}, FVector2D(0.0, 0.0)), nullptr);

		UBlueprintAssetNodeSpawner* NoAsset = UBlueprintAssetNodeSpawner::Create(nullptr, FAssetData());
		EXPECT_FALSE(NoAsset->GetAssetData().IsValid());
		EXPECT_EQ(NoAsset->Invoke(Graph, {}, FVector2D(0.0, 0.0)), nullptr);

		UBlueprintNodeSpawner* Branch = UBlueprintNodeSpawner::Create(UK2Node_IfThenElse::StaticClass());
		// Here the spawner is complete and only the graph is missing. It stays usable, as the menu
		// name is read from it afterwards.
		EXPECT_EQ(Branch->Invoke(nullptr, {}, FVector2D(0.0, 0.0)), nullptr);
		EXPECT_EQ(Utf8(Branch->PrimeDefaultUiSpec(Graph).MenuName.ToString()), "Branch");
	}
}
