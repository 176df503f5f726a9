// Objects: names, paths, outers, finding, renaming, garbage, flags at the engine's bit values.
#include "ObjectTestSupport.h"
#include "UObject/UObjectIterator.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtrTemplates.h"

using UE::StandIn::Test::FObjectTest;

namespace
{
	class FObjectBasicsTest : public FObjectTest {};

	UStandInTestObject* MakeAsset(const TCHAR* PackageName, const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(PackageName);
		return NewObject<UStandInTestObject>(Package, UStandInTestObject::StaticClass(), FName(Name), RF_Public | RF_Standalone);
	}
}

TEST_F(FObjectBasicsTest, PathNamesInEveryForm)
{
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Dir/A"), TEXT("A"));
	UObject* Sub = NewObject<UStandInTestPart>(Asset, FName(TEXT("Sub")));
	UObject* Deeper = NewObject<UStandInTestPart>(Sub, FName(TEXT("K2Node_CallFunction_0")));

	struct FCase { const UObject* Object; const TCHAR* Expected; };
	const FCase Cases[] = {
		{ Asset->GetOutermost(), TEXT("/Game/Dir/A") },
		{ Asset, TEXT("/Game/Dir/A.A") },
		{ Sub, TEXT("/Game/Dir/A.A:Sub") },
		{ Deeper, TEXT("/Game/Dir/A.A:Sub.K2Node_CallFunction_0") },
		{ UObject::StaticClass(), TEXT("/Script/CoreUObject.Object") },
		{ UStandInTestObject::StaticClass(), TEXT("/Script/StandInTests.StandInTestObject") },
		{ UStandInTestObject::StaticClass()->GetDefaultObject(), TEXT("/Script/StandInTests.Default__StandInTestObject") },
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(Case.Object->GetPathName(), FString(Case.Expected)); }

	EXPECT_EQ(Deeper->GetPathName(Asset), TEXT("Sub.K2Node_CallFunction_0"));
	EXPECT_EQ(Sub->GetFullName(), TEXT("StandInTestPart /Game/Dir/A.A:Sub"));
	EXPECT_EQ(FObjectPropertyBase::GetExportPath(Asset), TEXT("/Script/StandInTests.StandInTestObject'/Game/Dir/A.A'"));
	EXPECT_EQ(FObjectPropertyBase::GetExportPath(nullptr), TEXT("None"));
	EXPECT_EQ(UStandInTestObject::StaticClass()->GetName(), TEXT("StandInTestObject"));
	EXPECT_EQ(Deeper->GetOutermost(), Asset->GetOutermost());
	EXPECT_EQ(Deeper->GetOutermostObject(), Asset);
	EXPECT_EQ(Deeper->GetTypedOuter<UStandInTestObject>(), Asset);
	EXPECT_TRUE(Deeper->IsIn(Asset));
	EXPECT_FALSE(Asset->IsIn(Sub));
}

TEST_F(FObjectBasicsTest, UniqueNamesGrowPerClassAndSkipTakenNames)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Names"));
	NewObject<UStandInTestPart>(Package, FName(TEXT("StandInTestPart_1")));
	UObject* First = NewObject<UStandInTestPart>(Package);
	UObject* Second = NewObject<UStandInTestPart>(Package);
	EXPECT_EQ(First->GetName(), TEXT("StandInTestPart_0"));
	EXPECT_EQ(Second->GetName(), TEXT("StandInTestPart_2")) << "taken names are skipped, the counter only grows";
	EXPECT_EQ(MakeUniqueObjectName(Package, UStandInTestPart::StaticClass(), FName(TEXT("Custom_7"))).ToString(), TEXT("Custom_3"));
	UObject* Transient = NewObject<UStandInTestPart>();
	EXPECT_EQ(Transient->GetOuter(), GetTransientPackage());
}

TEST_F(FObjectBasicsTest, NamesAreUniquePerOuterWithoutCase)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Case"));
	UObject* Thing = NewObject<UStandInTestPart>(Package, FName(TEXT("Thing")));
	EXPECT_EQ(StaticFindObject(nullptr, Package, TEXT("THING")), Thing);
	EXPECT_DEATH(NewObject<UStandInTestPart>(Package, FName(TEXT("thing"))), "already exists");
}

TEST_F(FObjectBasicsTest, RenameRefusesTakenNamesAndMovesBetweenOuters)
{
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Rename/A"), TEXT("A"));
	UObject* One = NewObject<UStandInTestPart>(Asset, FName(TEXT("One")));
	UObject* Two = NewObject<UStandInTestPart>(Asset, FName(TEXT("Two")));

	EXPECT_FALSE(Two->Rename(TEXT("one")));
	EXPECT_EQ(Two->GetName(), TEXT("Two"));
	EXPECT_TRUE(Two->Rename(TEXT("Three"), nullptr, REN_Test));
	EXPECT_EQ(Two->GetName(), TEXT("Two")) << "REN_Test only asks";
	EXPECT_TRUE(Two->Rename(TEXT("Three")));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Rename/A.A:Three")), Two);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Rename/A.A:Two")), nullptr);
	EXPECT_FALSE(Asset->Rename(nullptr, One)) << "an object cannot move inside itself";

	UPackage* Other = CreatePackage(TEXT("/Game/Rename/B"));
	EXPECT_TRUE(One->Rename(nullptr, Other));
	EXPECT_EQ(One->GetPathName(), TEXT("/Game/Rename/B.One"));
	EXPECT_TRUE(Other->IsDirty());
}

TEST_F(FObjectBasicsTest, FindingByPathOuterAndShortName)
{
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Find/A"), TEXT("A"));
	UObject* Sub = NewObject<UStandInTestPart>(Asset, FName(TEXT("Sub")));

	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Find/A.A")), Asset);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Find/A")), Asset->GetOutermost());
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Find/A.A:Sub")), Sub);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Script/StandInTests.StandInTestObject'/Game/Find/A.A'")), Asset);
	EXPECT_EQ(StaticFindObject(nullptr, Asset, TEXT("Sub")), Sub);
	EXPECT_EQ(FindObject<UStandInTestObject>(nullptr, TEXT("/Game/Find/A.A:Sub")), nullptr) << "class test";
	EXPECT_EQ(FindObject<UStandInTestPart>(nullptr, TEXT("/Game/Find/A.A:Sub")), Sub);
	EXPECT_EQ(StaticFindObject(UObject::StaticClass(), nullptr, TEXT("/Game/Find/A.A"), true), nullptr) << "exact class";
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("A")), nullptr) << "a short name is not a path";
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Find/A..A")), nullptr);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("")), nullptr);

	EXPECT_EQ(StaticFindFirstObject(UClass::StaticClass(), TEXT("StandInTestObject")), UStandInTestObject::StaticClass());
	EXPECT_EQ(UClass::TryFindTypeSlow<UClass>(TEXT("StandInTestObject")), UStandInTestObject::StaticClass());
	EXPECT_EQ(UClass::TryFindTypeSlow<UClass>(TEXT("/Script/StandInTests.StandInTestObject")), UStandInTestObject::StaticClass());
	EXPECT_EQ(FindFirstObject<UEnum>(TEXT("ETestColor")), FindObject<UEnum>(nullptr, TEXT("/Script/StandInTests.ETestColor")));
	EXPECT_EQ(FindFirstObject<UScriptStruct>(TEXT("NoSuchThing")), nullptr);

	// NativeFirst prefers an object in a script package over an earlier one elsewhere.
	UPackage* Shadow = CreatePackage(TEXT("/Game/Shadow"));
	NewObject<UStandInTestPart>(Shadow, FName(TEXT("Interface")));
	UObject* Native = StaticFindFirstObject(nullptr, TEXT("Interface"), EFindFirstObjectOptions::NativeFirst);
	EXPECT_EQ(Native, UInterface::StaticClass());
}

TEST_F(FObjectBasicsTest, GarbageLeavesFindTablesAndNullsWeakPointers)
{
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Garbage/A"), TEXT("A"));
	TWeakObjectPtr<UStandInTestObject> Weak(Asset);
	bool bCalled = false;
	TDelegate<void()> Bound = TDelegate<void()>::CreateWeakLambda(Asset, [&bCalled]() { bCalled = true; });
	ASSERT_TRUE(Weak.IsValid());

	Asset->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Asset));
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_EQ(Weak.Get(true), Asset);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Garbage/A.A")), nullptr);
	EXPECT_FALSE(Bound.ExecuteIfBound()) << "delegates bound to a garbage object do not run";
	EXPECT_FALSE(bCalled);
	for (TObjectIterator<UStandInTestObject> It; It; ++It) { EXPECT_NE(*It, Asset); }

	Asset->ClearGarbage();
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Garbage/A.A")), Asset);
}

TEST_F(FObjectBasicsTest, CastsFollowTheClassHierarchy)
{
	UObject* Child = NewObject<UObject>(GetTransientPackage(), FixtureClass(TEXT("StandInTestChild")));
	UObject* Part = NewObject<UStandInTestPart>();
	EXPECT_NE(Cast<UStandInTestObject>(Child), nullptr);
	EXPECT_EQ(Cast<UStandInTestObject>(Part), nullptr);
	EXPECT_EQ(Cast<UStandInTestObject>((UObject*)nullptr), nullptr);
	EXPECT_EQ(ExactCast<UStandInTestObject>(Child), nullptr);
	EXPECT_NE(ExactCast<UStandInTestPart>(Part), nullptr);
	EXPECT_DEATH(CastChecked<UStandInTestObject>(Part), "Cast of");
	EXPECT_TRUE(Child->GetClass()->IsChildOf(UStandInTestObject::StaticClass()));
	EXPECT_TRUE(Child->GetClass()->ImplementsInterface(FixtureClass(TEXT("StandInTestInterface"))));
	EXPECT_FALSE(UStandInTestObject::StaticClass()->ImplementsInterface(FixtureClass(TEXT("StandInTestInterface"))));
}

TEST_F(FObjectBasicsTest, IteratorsFollowRegistrationOrder)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Iterate"));
	UObject* A = NewObject<UStandInTestPart>(Package, FName(TEXT("A")));
	UObject* B = NewObject<UStandInTestPart>(Package, FName(TEXT("B")));
	UObject* Nested = NewObject<UStandInTestPart>(A, FName(TEXT("Nested")));
	TArray<UObject*> Seen;
	for (TObjectIterator<UStandInTestPart> It; It; ++It) { if (It->IsIn(Package)) { Seen.Add(*It); } }
	EXPECT_EQ(Seen, (TArray<UObject*>{ A, B, Nested }));

	TArray<UObject*> Inside;
	GetObjectsWithOuter(Package, Inside);
	EXPECT_EQ(Inside, (TArray<UObject*>{ A, B, Nested }));
	Inside.Reset();
	GetObjectsWithOuter(Package, Inside, false);
	EXPECT_EQ(Inside, (TArray<UObject*>{ A, B }));

	TArray<UClass*> Derived;
	GetDerivedClasses(UStandInTestObject::StaticClass(), Derived);
	EXPECT_EQ(Derived, (TArray<UClass*>{ FixtureClass(TEXT("StandInTestChild")) }));
	Derived.Reset();
	GetDerivedClasses(UObject::StaticClass(), Derived, false);
	EXPECT_TRUE(Derived.Contains(UStandInTestObject::StaticClass()));
	EXPECT_FALSE(Derived.Contains(FixtureClass(TEXT("StandInTestChild"))));
}

TEST_F(FObjectBasicsTest, FlagsHaveTheEngineBitValues)
{
	struct FCase { uint64 Flag; uint64 Value; };
	const FCase Cases[] = {
		{ CPF_Edit, 0x1 }, { CPF_BlueprintVisible, 0x4 }, { CPF_BlueprintReadOnly, 0x10 }, { CPF_Net, 0x20 }, { CPF_Parm, 0x80 },
		{ CPF_OutParm, 0x100 }, { CPF_ReturnParm, 0x400 }, { CPF_Transient, 0x2000 }, { CPF_Config, 0x4000 },
		{ CPF_DisableEditOnInstance, 0x10000 }, { CPF_DuplicateTransient, 0x200000 }, { CPF_SaveGame, 1ull << 24 },
		{ CPF_Deprecated, 0x20000000 }, { CPF_RepNotify, 1ull << 32 }, { CPF_ExposeOnSpawn, 1ull << 48 },
		{ FUNC_Net, 0x40 }, { FUNC_NetReliable, 0x80 }, { FUNC_Event, 0x800 }, { FUNC_Static, 0x2000 }, { FUNC_NetMulticast, 0x4000 },
		{ FUNC_Public, 1u << 17 }, { FUNC_Private, 1u << 18 }, { FUNC_Protected, 1u << 19 }, { FUNC_NetServer, 1u << 21 },
		{ FUNC_NetClient, 1u << 24 }, { FUNC_BlueprintCallable, 1u << 26 }, { FUNC_BlueprintEvent, 1u << 27 },
		{ FUNC_BlueprintPure, 1u << 28 }, { FUNC_Const, 1u << 30 }, { FUNC_NetValidate, 1u << 31 },
		{ CLASS_Abstract, 0x1 }, { CLASS_Interface, 0x4000 }, { CLASS_Hidden, 0x01000000 }, { CLASS_Deprecated, 0x02000000 },
		{ CLASS_HideDropDown, 0x04000000 }, { CLASS_NewerVersionExists, 0x80000000 },
		{ RF_Public, 0x1 }, { RF_Standalone, 0x2 }, { RF_Transactional, 0x8 }, { RF_ClassDefaultObject, 0x10 },
		{ RF_ArchetypeObject, 0x20 }, { RF_Transient, 0x40 }, { RF_DefaultSubObject, 0x40000 },
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(Case.Flag, Case.Value); }
	static_assert(sizeof(EPropertyFlags) == 8, "property flags are 64 bits");
}

TEST_F(FObjectBasicsTest, PackagesAreMarkedDirtyExceptScriptAndTransientOnes)
{
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Dirty/A"), TEXT("A"));
	EXPECT_FALSE(Asset->GetOutermost()->IsDirty());
	EXPECT_TRUE(Asset->MarkPackageDirty());
	EXPECT_TRUE(Asset->GetOutermost()->IsDirty());
	EXPECT_FALSE(NewObject<UStandInTestPart>()->MarkPackageDirty());
	EXPECT_FALSE(UStandInTestObject::StaticClass()->MarkPackageDirty());

	UStandInTestObject* Other = MakeAsset(TEXT("/Game/Dirty/B"), TEXT("B"));
	EXPECT_FALSE(Other->Modify(false)) << "no transaction open: nothing recorded";
	EXPECT_FALSE(Other->GetOutermost()->IsDirty());
	Other->Modify();
	EXPECT_TRUE(Other->GetOutermost()->IsDirty());
}

TEST_F(FObjectBasicsTest, AssetPathsParseTheirForms)
{
	struct FCase { const TCHAR* Text; bool bValid; const TCHAR* Package; const TCHAR* Asset; };
	const FCase Cases[] = {
		{ TEXT("/Script/Engine.Actor"), true, TEXT("/Script/Engine"), TEXT("Actor") },
		{ TEXT("/Game/Dir/A.A"), true, TEXT("/Game/Dir/A"), TEXT("A") },
		{ TEXT("/Game/Dir/A"), false, TEXT("None"), TEXT("None") },
		{ TEXT("/Game/Dir/A.A.B"), false, TEXT("None"), TEXT("None") },
		{ TEXT("/Game/Dir/A.A:Sub"), false, TEXT("None"), TEXT("None") },
		{ TEXT("Actor"), false, TEXT("None"), TEXT("None") },
		{ TEXT("/Game/A."), false, TEXT("None"), TEXT("None") },
		{ TEXT(""), false, TEXT("None"), TEXT("None") },
	};
	for (const FCase& Case : Cases)
	{
		FTopLevelAssetPath Path;
		EXPECT_EQ(Path.TrySetPath(Case.Text), Case.bValid) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(Path.GetPackageName().ToString(), FString(Case.Package)) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(Path.GetAssetName().ToString(), FString(Case.Asset)) << TCHAR_TO_UTF8(Case.Text);
	}
	EXPECT_EQ(FTopLevelAssetPath(UStandInTestObject::StaticClass()).ToString(), TEXT("/Script/StandInTests.StandInTestObject"));

	const FSoftObjectPath Sub(TEXT("/Script/Engine.Blueprint'/Game/BP.BP:EventGraph.Node_0'"));
	EXPECT_EQ(Sub.GetLongPackageName(), TEXT("/Game/BP"));
	EXPECT_EQ(Sub.GetAssetName(), TEXT("BP"));
	EXPECT_EQ(Sub.GetSubPathString(), TEXT("EventGraph.Node_0"));
	EXPECT_EQ(Sub.ToString(), TEXT("/Game/BP.BP:EventGraph.Node_0"));
	EXPECT_TRUE(Sub.IsSubobject());
	EXPECT_TRUE(FSoftObjectPath(TEXT("None")).IsNull());
	EXPECT_TRUE(FSoftObjectPath(TEXT("relative")).IsNull());
	UStandInTestObject* Asset = MakeAsset(TEXT("/Game/Soft/A"), TEXT("A"));
	TSoftObjectPtr<UStandInTestObject> Soft(FSoftObjectPath(TEXT("/Game/Soft/A.A")));
	EXPECT_EQ(Soft.Get(), Asset);
	Asset->Rename(TEXT("B"));
	EXPECT_EQ(Soft.Get(), nullptr) << "a soft pointer follows its path, not the object";
	TSubclassOf<UStandInTestObject> Subclass = FixtureClass(TEXT("StandInTestChild"));
	EXPECT_EQ(Subclass.Get(), FixtureClass(TEXT("StandInTestChild")));
	Subclass = UStandInTestPart::StaticClass();
	EXPECT_EQ(Subclass.Get(), nullptr) << "not a subclass";
}
