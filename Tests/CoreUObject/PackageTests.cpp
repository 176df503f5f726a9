// Packages: long names and files, the text form, saving (read-only targets, the failure seam), loading on demand
// (the load counter), and a save read back by a fresh process.
#include "ObjectTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "HAL/FileManager.h"
#include "StandIn/LogCapture.h"
#include "StandIn/Project.h"
#include "UObject/ObjectRedirector.h"
#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>

using UE::StandIn::Test::FObjectTest;
using UE::StandIn::Test::FTestProject;

namespace
{
	// Fixture for tests that save and load packages. SetUp gives each test its own FTestProject,
	// whose content folder is where /Game names lead. The usual path is to build an asset with
	// MakeRichAsset, write it with Save, drop the objects with ResetObjectsForTest and load again,
	// so that what is checked can come only from the file.
	class FPackageTest : public FObjectTest
	{
	protected:
		void SetUp() override
		{
			FObjectTest::SetUp();
			Project = MakeUnique<FTestProject>();
		}
		void TearDown() override
		{
			// The base fixture cleans up while the project still exists; the project is released
			// last.
			FObjectTest::TearDown();
			Project.Reset();
		}

		/** A package with a test object holding values of many kinds and a changed default sub-object. */
		UObject* MakeRichAsset(const TCHAR* PackageName)
		{
			UPackage* Package = CreatePackage(PackageName);
			// The asset takes the last part of the package name, so /Game/Load/Rich holds
			// Rich.Rich and can be loaded by the package path alone.
			const FString Name = FPackageName::GetShortName(PackageName);
			UClass* Child = FixtureClass(TEXT("StandInTestChild"));
			UObject* Asset = NewObject<UObject>(Package, Child, FName(*Name), RF_Public | RF_Standalone | RF_Transactional);
			UStandInTestObject* Typed = (UStandInTestObject*)Asset;
			Typed->NativeCount = 77;
			Typed->NativeLabel = TEXT("line one\nline \"two\"");
			Typed->bFlagA = true;
			// Points at the asset's own default sub-object, so the load and duplicate tests can
			// tell whether an inner reference follows the new object or stays with the old one.
			Typed->NativeRef = Asset->GetDefaultSubobjectByName(FName(TEXT("PartA")));
			Set(Asset, TEXT("BagValue"), TEXT("-4.5"));
			Set(Asset, TEXT("BagNames"), TEXT("(Alpha,\"Beta Gamma\")"));
			Set(Asset, TEXT("ChildValue"), TEXT("123456789012"));
			UObject* Kinds = NewObject<UObject>(Asset, FixtureClass(TEXT("StandInTestKinds")), FName(TEXT("Kinds")), RF_Transactional);
			for (const TPair<const TCHAR*, const TCHAR*>& Value : KindValues()) { Set(Kinds, Value.Key, Value.Value); }
			return Asset;
		}

		// Property names of StandInTestKinds with the text to import into each. MakeRichAsset
		// writes them, and the reader in the fresh process checks against the same table, so a new
		// row is covered by both. The texts are input forms and the export may spell them
		// differently: 0.125 comes back as 0.125000.
		static TArray<TPair<const TCHAR*, const TCHAR*>> KindValues()
		{
			return {
				{ TEXT("Bool"), TEXT("True") }, { TEXT("ByteEnum"), TEXT("TC_Blue") }, { TEXT("Int64"), TEXT("-9000000000") },
				{ TEXT("Double"), TEXT("0.125") }, { TEXT("Str"), TEXT("\"with, comma)\"") }, { TEXT("Name"), TEXT("\"A Name\"") },
				{ TEXT("Text"), TEXT("NSLOCTEXT(\"N\", \"K\", \"Src\")") }, { TEXT("Enum"), TEXT("Done") },
				{ TEXT("Class"), TEXT("/Script/StandInTests.StandInTestChild") }, { TEXT("SoftObject"), TEXT("/Game/Other/Thing.Thing") },
				{ TEXT("Struct"), TEXT("(X=9,Y=8,Label=\"s\")") }, { TEXT("Vector"), TEXT("(X=1,Y=2,Z=3)") }, { TEXT("Array"), TEXT("(3,2,1)") },
				{ TEXT("StructArray"), TEXT("((Y=1),(Y=2))") }, { TEXT("Set"), TEXT("(x,y)") }, { TEXT("Map"), TEXT("((\"a\", 1),(\"b\", 2))") },
				{ TEXT("Optional"), TEXT("0") }, { TEXT("FieldPath"), TEXT("/Script/StandInTests.StandInTestObject:NativeCount") },
			};
		}

		// Imports Value with Object as both container and owner. The ASSERT macros return only
		// from the function they stand in, so a failure here is recorded while the caller goes on
		// with the property unset.
		static void Set(UObject* Object, const TCHAR* Property, const TCHAR* Value)
		{
			FProperty* P = Object->GetClass()->FindPropertyByName(FName(Property));
			ASSERT_NE(P, nullptr) << TCHAR_TO_UTF8(Property);
			ASSERT_NE(P->ImportText_InContainer(Value, Object, Object, PPF_None), nullptr) << TCHAR_TO_UTF8(Property);
		}

		// Exports without a default value to compare against. Property must exist on the object's
		// class, since the lookup result is used directly.
		static FString Get(UObject* Object, const TCHAR* Property)
		{
			FProperty* P = Object->GetClass()->FindPropertyByName(FName(Property));
			FString Text;
			P->ExportTextItem_InContainer(Text, Object, nullptr, Object, PPF_None);
			return Text;
		}

		// Saves the whole outermost package to the file its long name maps to. The result is
		// handed back because some tests expect the save to be refused.
		static bool Save(UObject* Asset)
		{
			UPackage* Package = Asset->GetOutermost();
			return UPackage::SavePackage(Package, Asset, *FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension()), FSavePackageArgs());
		}

		TUniquePtr<FTestProject> Project;
	};
}

TEST_F(FPackageTest, LongPackageNamesAndTheirFiles)
{
	// bValid is the answer by default, bValidWithReadOnlyRoots the answer when the second argument
	// is true. Only the root makes a difference: /Script/Engine and /Memory/Thing pass with true,
	// whereas a bad character, a doubled or trailing slash or a missing leading slash fails either
	// way.
	struct FCase { const TCHAR* Name; bool bValid; bool bValidWithReadOnlyRoots; };
	const FCase Cases[] = {
		{ TEXT("/Game/Dir/Asset"), true, true }, { TEXT("/Engine/Basic"), true, true }, { TEXT("/Temp/Scratch"), true, true },
		{ TEXT("/Script/Engine"), false, true }, { TEXT("/Memory/Thing"), false, true }, { TEXT("/Nowhere/Asset"), false, false },
		{ TEXT("/Game/"), false, false }, { TEXT("/Game/Dir/"), false, false }, { TEXT("/Game//Asset"), false, false },
		{ TEXT("/Game/A B"), false, false }, { TEXT("/Game/A.B"), false, false }, { TEXT("/Game/A:B"), false, false },
		{ TEXT("/Game/A,B"), false, false }, { TEXT("/Game/A'B"), false, false }, { TEXT("/Game/A#B"), false, false },
		{ TEXT("Game/Asset"), false, false }, { TEXT(""), false, false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name), Case.bValid) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name, true), Case.bValidWithReadOnlyRoots) << TCHAR_TO_UTF8(Case.Name);
	}
	FText Reason;
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/Game/Bad Name"), false, &Reason));
	EXPECT_FALSE(Reason.IsEmpty());

	// From name to file and back, with no file on disk: /Game maps to the project's content
	// folder, so /Game/Dir/Asset becomes Dir/Asset.uasset below it, and the reverse call must
	// return the name that went in.
	const FString File = FPackageName::LongPackageNameToFilename(TEXT("/Game/Dir/Asset"), FPackageName::GetAssetPackageExtension());
	EXPECT_EQ(File, FPaths::ConvertRelativePathToFull(Project->ContentDir()) + TEXT("/Dir/Asset.uasset"));
	FString Back;
	EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(File, Back));
	EXPECT_EQ(Back, TEXT("/Game/Dir/Asset"));
	EXPECT_EQ(FPackageName::GetAssetPackageExtension(), TEXT(".uasset"));
	EXPECT_EQ(FPackageName::GetShortName(TEXT("/Game/Dir/Asset")), TEXT("Asset"));
	EXPECT_EQ(FPackageName::GetLongPackagePath(TEXT("/Game/Dir/Asset")), TEXT("/Game/Dir"));
	EXPECT_EQ(FPackageName::ObjectPathToPackageName(TEXT("/Game/Dir/Asset.Asset:Sub")), TEXT("/Game/Dir/Asset"));
	EXPECT_EQ(FPackageName::ObjectPathToObjectName(TEXT("/Game/Dir/Asset.Asset:Sub")), TEXT("Sub"));
	EXPECT_EQ(FPackageName::ExportTextPathToObjectPath(TEXT("/Script/Engine.Blueprint'/Game/BP.BP'")), TEXT("/Game/BP.BP"));
	EXPECT_EQ(FPackageName::ExportTextPathToObjectPath(TEXT("/Script/Engine.MaterialExpressionSaturate'MaterialGraphNode_2.MaterialExpressionSaturate_3'")),
		TEXT("MaterialGraphNode_2.MaterialExpressionSaturate_3")) << "pasted text names objects of the paste by relative paths";
	EXPECT_EQ(FPackageName::ExportTextPathToObjectPath(TEXT("/Game/BP.BP:Say'hi'")), TEXT("/Game/BP.BP:Say'hi'")) << "quotes inside a name are not a class form";
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Game/Dir/Asset")));
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Script/CoreUObject")));
}

TEST_F(FPackageTest, SavedFilesAreReadableText)
{
	UObject* Asset = MakeRichAsset(TEXT("/Game/Text/Rich"));
	// Marked dirty first, since otherwise the check after the save could pass without the save
	// having cleared anything.
	Asset->MarkPackageDirty();
	ASSERT_TRUE(Save(Asset));
	EXPECT_FALSE(Asset->GetOutermost()->IsDirty());
	EXPECT_EQ(UE::StandIn::GetPackageSaveCount(FName(TEXT("/Game/Text/Rich"))), 1);

	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(TEXT("/Game/Text/Rich"), TEXT(".uasset"))));
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines);
	ASSERT_GT(Lines.Num(), 5);
	EXPECT_EQ(Lines[0], TEXT("StandInPackage 1"));
	EXPECT_TRUE(Text.Contains(TEXT("Asset Name=\"Rich\" Class=/Script/StandInTests.StandInTestChild")));
	EXPECT_TRUE(Text.Contains(TEXT("Dependency /Script/StandInTests")));
	EXPECT_TRUE(Text.Contains(TEXT("Begin Object Class=/Script/StandInTests.StandInTestChild Name=\"Rich\" Flags=Public|Standalone|Transactional")));
	EXPECT_TRUE(Text.Contains(TEXT("   NativeCount=77")));
	// The value stays on a single line in the file: the line break becomes a backslash and n, and
	// each inner quote gets a backslash.
	EXPECT_TRUE(Text.Contains(TEXT("   NativeLabel=\"line one\\nline \\\"two\\\"\"")));
	EXPECT_TRUE(Text.Contains(TEXT("   Begin Object Class=/Script/StandInTests.StandInTestKinds Name=\"Kinds\"")));
	EXPECT_FALSE(Text.Contains(TEXT("Scratch="))) << "transient properties are not saved";
	EXPECT_FALSE(Text.Contains(TEXT("NativeCount=11"))) << "values equal to the archetype's are left out";
}

TEST_F(FPackageTest, CustomPropertyLinesAreWrittenUnderTheObjectsIndentWhateverTheirLineBreaks)
{
	// Every save is also held byte for byte to the reference writer (Tests/PackageCheck).
	struct FCase { const char* Name; TArray<FString> Pieces; const TCHAR* Expected; };
	// The pieces behave as one text, so a line may span several of them. CR LF, CR and LF each end
	// one line, even when the CR and the LF sit in different pieces. Leading blanks, the no-break
	// space included, give way to the object's three-space indent. A line of blanks becomes just
	// that indent, while an empty one disappears. A last line without a break still gets one.
	const FCase Cases[] = {
		{ "one line per piece", { TEXT("CustomProperties A 1\n"), TEXT("CustomProperties B 2\n") }, TEXT("   CustomProperties A 1\n   CustomProperties B 2\n") },
		{ "CR LF, lone CR and LF end a line each", { TEXT("A\r\nB\rC\nD") }, TEXT("   A\n   B\n   C\n   D\n") },
		{ "empty lines are dropped", { TEXT("\n\nA\n\r\n\nB\n\n") }, TEXT("   A\n   B\n") },
		{ "a blank line keeps its place, empty", { TEXT("A\n \t \nB") }, TEXT("   A\n   \n   B\n") },
		{ "leading blanks are the object's indent", { TEXT("\t  A  b\n      B\n\u00A0C\n") }, TEXT("   A  b\n   B\n   C\n") },
		{ "a line split over pieces, its CR LF too", { TEXT("  Cust"), TEXT("omProperties X\r"), TEXT("\n"), TEXT("Y") }, TEXT("   CustomProperties X\n   Y\n") },
		{ "nothing", {}, TEXT("") },
	};
	for (const FCase& Case : Cases)
	{
		// One package per case, so no case reads another's file. Spaces and commas are refused in
		// long package names, so "one line per piece" becomes one_line_per_piece.
		const FString PackageName = TEXT("/Game/Custom/") + FString(UTF8_TO_TCHAR(Case.Name)).Replace(TEXT(" "), TEXT("_")).Replace(TEXT(","), TEXT(""));
		UPackage* Package = CreatePackage(*PackageName);
		UStandInTestCustomText* Asset = (UStandInTestCustomText*)NewObject<UObject>(Package, UStandInTestCustomText::StaticClass(), FName(TEXT("Custom")), RF_Public | RF_Standalone);
		Asset->Pieces = Case.Pieces;
		ASSERT_TRUE(Save(Asset)) << Case.Name;
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset"))));
		const FString Begin = TEXT("Begin Object Class=/Script/StandInTests.StandInTestCustomText Name=\"Custom\" Flags=Public|Standalone\n");
		// Everything from the object's header to the end of the file is compared, so a stray
		// property line, an extra break or a second object would fail the case too.
		EXPECT_EQ(Text.Mid(Text.Find(Begin) + Begin.Len()), FString(Case.Expected) + TEXT("End Object\n")) << Case.Name;
	}
}

TEST_F(FPackageTest, FindNeverLoadsWhileLoadReadsTheFileOnce)
{
	ASSERT_TRUE(Save(MakeRichAsset(TEXT("/Game/Load/Rich"))));
	// With the objects gone from memory, finding must fail and loading must go to the file. The
	// counter is zeroed as well, so it counts only what follows.
	UE::StandIn::ResetObjectsForTest();
	UE::StandIn::ResetPackageLoadCount();

	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Load/Rich.Rich")), nullptr);
	EXPECT_EQ(UE::StandIn::GetPackageLoadCount(), 0);
	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Load/Rich"));
	ASSERT_NE(Loaded, nullptr) << "the package path names its asset";
	EXPECT_EQ(UE::StandIn::GetPackageLoadCount(), 1);
	// Three kinds of path into the package just loaded: plain, with the class in front, and to a
	// nested object. None of them may read the file again.
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Load/Rich.Rich")), Loaded);
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Script/StandInTests.StandInTestChild'/Game/Load/Rich.Rich'")), Loaded);
	EXPECT_NE(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Load/Rich.Rich:Kinds")), nullptr);
	EXPECT_EQ(UE::StandIn::GetPackageLoadCount(), 1) << "found in memory the second time";
	EXPECT_FALSE(Loaded->GetOutermost()->IsDirty());
	EXPECT_TRUE(Loaded->HasAnyFlags(RF_WasLoaded));
	EXPECT_EQ(Loaded->PostLoadCalls, 1);

	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(LoadObject<UStandInTestPart>(nullptr, TEXT("/Game/Load/Rich.Rich")), nullptr) << "wrong class";
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Load/Missing.Missing")), nullptr);
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("not a path")), nullptr);
	// Paths longer than a name are looked up name by name; a name or package name that long is none.
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, *(TEXT("/Game/") + FString::ChrN(3000, TEXT('a')))), nullptr);
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, *(TEXT("/Game/Load/Rich.Rich:Kinds.") + FString::ChrN(2000, TEXT('b')))), nullptr);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, *(TEXT("/Game/Load/Rich.Rich:") + FString::ChrN(1100, TEXT('.')))), nullptr);
	EXPECT_GE(Log.CountIn(TEXT("LogUObjectGlobals"), ELogVerbosity::Warning), 3);
	EXPECT_EQ(StaticLoadClass(UStandInTestObject::StaticClass(), nullptr, TEXT("/Script/StandInTests.StandInTestChild")), FixtureClass(TEXT("StandInTestChild")));
	EXPECT_EQ(StaticLoadClass(UStandInTestPart::StaticClass(), nullptr, TEXT("/Script/StandInTests.StandInTestChild"), nullptr, LOAD_Quiet), nullptr);
}

TEST_F(FPackageTest, AFileNestingObjectsWithoutEndIsRefusedWithALogLineNamingIt)
{
	const FString Filename = FPackageName::LongPackageNameToFilename(TEXT("/Game/Hostile/Deep"), TEXT(".uasset"));
	FString Text = TEXT("StandInPackage 1\n");
	// The 200000 Begin lines have no End. Reading must stop at the 128-level limit, because a
	// reader that called itself once per level without a limit would risk exhausting the stack.
	for (int32 Level = 0; Level < 200000; ++Level) { Text += TEXT("Begin Object Class=/Script/StandInTests.StandInTestChild Name=\"N\"\n"); }
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Filename));

	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(LoadObject<UObject>(nullptr, TEXT("/Game/Hostile/Deep.N")), nullptr);
	EXPECT_TRUE(Log.ContainsText(TEXT("Deep.uasset"))) << "the log line names the file";
	EXPECT_TRUE(Log.ContainsText(TEXT("objects nested deeper than 128 levels")));
}

TEST_F(FPackageTest, SaveThenLoadGivesBackTheSameObjectsAndValues)
{
	UObject* Asset = MakeRichAsset(TEXT("/Game/Round/Rich"));
	TMap<FString, FString> Before;
	UObject* Kinds = StaticFindObject(nullptr, Asset, TEXT("Kinds"));
	// Takes a snapshot of every property of Kinds, not only those KindValues sets, so untouched
	// defaults are checked as well. It is kept as text because the objects do not outlast the
	// reset.
	for (TFieldIterator<FProperty> It(Kinds->GetClass()); It; ++It) { Before.Add(It->GetName(), Get(Kinds, *It->GetName())); }
	const FString LabelBefore = ((UStandInTestObject*)Asset)->NativeLabel;
	ASSERT_TRUE(Save(Asset));
	UE::StandIn::ResetObjectsForTest();

	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Round/Rich.Rich"));
	ASSERT_NE(Loaded, nullptr);
	// Asset serves only as an address here, to show that the load made a new object; nothing may
	// be read through it after the reset.
	EXPECT_NE((UObject*)Loaded, Asset);
	EXPECT_EQ(Loaded->GetClass(), FixtureClass(TEXT("StandInTestChild")));
	EXPECT_EQ(Loaded->NativeCount, 77);
	EXPECT_EQ(Loaded->NativeLabel, LabelBefore);
	EXPECT_TRUE(Loaded->bFlagA);
	EXPECT_EQ(Get(Loaded, TEXT("BagValue")), TEXT("-4.500000"));
	EXPECT_EQ(Get(Loaded, TEXT("BagNames")), TEXT("(Alpha,\"Beta Gamma\")"));
	EXPECT_EQ(Get(Loaded, TEXT("ChildValue")), TEXT("123456789012"));
	EXPECT_EQ(Loaded->NativeRef.Get(), Loaded->GetDefaultSubobjectByName(FName(TEXT("PartA")))) << "references inside the package point at the loaded objects";
	UObject* LoadedKinds = StaticFindObject(nullptr, Loaded, TEXT("Kinds"));
	ASSERT_NE(LoadedKinds, nullptr);
	for (const TPair<FString, FString>& Value : Before) { EXPECT_EQ(Get(LoadedKinds, *Value.Key), Value.Value) << TCHAR_TO_UTF8(*Value.Key); }
}

TEST_F(FPackageTest, FloatsAreSavedAsTheShortestTextThatReadsBackBitForBitWhileExportsKeepTheEditorsText)
{
	struct FCase { float Float; double Double; };
	// Values that fixed decimals would lose or a loose comparison would miss: 1e-7 would turn into
	// 0.000000, and negative zero equals plain zero under ==. The numeric limits test the edges of
	// each type. 16777217 is 2^24 + 1, which a float cannot hold, so the table already contains
	// 16777216, the text expected from the file further down.
	const FCase Cases[] = {
		{ 0.1f, 0.1 }, { 1e-7f, 1e-7 }, { 1.0f / 3.0f, 1.0 / 3.0 }, { -0.0f, -0.0 }, { std::numeric_limits<float>::denorm_min(), std::numeric_limits<double>::denorm_min() },
		{ std::numeric_limits<float>::max(), std::numeric_limits<double>::max() }, { 16777217.0f, 1e98 }, { -2.5f, 123456789.123456789 },
	};
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Index);
		const FString PackageName = FString::Printf(TEXT("/Game/Floats/Value%d"), Index);
		UObject* Kinds = NewObject<UObject>(CreatePackage(*PackageName), FixtureClass(TEXT("StandInTestKinds")), FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
		// Float and Double are used again on the loaded object after the reset, so the class and
		// its properties have to survive ResetObjectsForTest.
		FProperty* Float = Kinds->GetClass()->FindPropertyByName(FName(TEXT("Float")));
		FProperty* Double = Kinds->GetClass()->FindPropertyByName(FName(TEXT("Double")));
		*Float->ContainerPtrToValuePtr<float>(Kinds) = Case.Float;
		*Double->ContainerPtrToValuePtr<double>(Kinds) = Case.Double;
		ASSERT_TRUE(Save(Kinds));
		UE::StandIn::ResetObjectsForTest();

		UObject* Loaded = LoadObject<UObject>(nullptr, *PackageName);
		ASSERT_NE(Loaded, nullptr);
		// Compared as bytes, since -0.0f == 0.0f would hide a lost sign.
		EXPECT_EQ(std::memcmp(Float->ContainerPtrToValuePtr<float>(Loaded), &Case.Float, sizeof(float)), 0) << *Float->ContainerPtrToValuePtr<float>(Loaded);
		EXPECT_EQ(std::memcmp(Double->ContainerPtrToValuePtr<double>(Loaded), &Case.Double, sizeof(double)), 0) << *Double->ContainerPtrToValuePtr<double>(Loaded);
	}
	// The file holds the shortest exact text; exports (pasted text, tool answers) keep the editor's "%f".
	for (const auto& [Index, Expected] : { std::pair<int32, const TCHAR*>{ 0, TEXT("Float=0.1\n   Double=0.1\n") }, { 1, TEXT("Float=1e-07\n   Double=1e-07\n") },
			 { 6, TEXT("Float=16777216\n   Double=1e+98\n") } })
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(FString::Printf(TEXT("/Game/Floats/Value%d"), Index), TEXT(".uasset")));
		EXPECT_TRUE(Text.Contains(Expected)) << TCHAR_TO_UTF8(*Text);
	}
	UObject* Kinds = NewObject<UObject>(GetTransientPackage(), FixtureClass(TEXT("StandInTestKinds")));
	Set(Kinds, TEXT("Float"), TEXT("1e-7"));
	EXPECT_EQ(Get(Kinds, TEXT("Float")), TEXT("0.000000"));

	// Files written before hold "%f" text, whole numbers included however long.
	const FString Old = FString(TEXT("StandInPackage 1\nBegin Object Class=/Script/StandInTests.StandInTestKinds Name=\"Old\" Flags=Public|Standalone\n"))
		+ TEXT("   Float=0.333333\n   Double=") + FString::Printf(TEXT("%f"), 1e98) + TEXT("\nEnd Object\n");
	// The old text holds just the format line and one object block, without an Asset or Dependency
	// line, and must load all the same. Printed with "%f", 1e98 runs to nearly a hundred digits
	// before the point and has to read back as exactly 1e98.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Old, *FPackageName::LongPackageNameToFilename(TEXT("/Game/Floats/Old"), TEXT(".uasset"))));
	UObject* Loaded = LoadObject<UObject>(nullptr, TEXT("/Game/Floats/Old"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(*Loaded->GetClass()->FindPropertyByName(FName(TEXT("Float")))->ContainerPtrToValuePtr<float>(Loaded), 0.333333f);
	EXPECT_EQ(*Loaded->GetClass()->FindPropertyByName(FName(TEXT("Double")))->ContainerPtrToValuePtr<double>(Loaded), 1e98);
}

TEST_F(FPackageTest, ObjectsWhoseNamesHoldSeparatorsQuotesOrLineBreaksAreFoundAgainByTheirReferences)
{
	// The editor refuses such names for new objects, but a package that holds one must load whole.
	const TCHAR* const Names[] = { TEXT("A.Dot"), TEXT("A:Colon"), TEXT("It's"), TEXT("Ends'"), TEXT("Two\nLines"), TEXT("A,(B)"), TEXT("Say \"hi\"=1"), TEXT("Back\\slash") };
	// Each round uses the same package name, so it ends by dropping the objects and deleting the
	// file; otherwise the next name could meet what the previous one left.
	for (const TCHAR* Name : Names)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Name));
		UPackage* Package = CreatePackage(TEXT("/Game/Names/Holder"));
		UStandInTestObject* Holder = NewObject<UStandInTestObject>(Package, FName(TEXT("Holder")), RF_Public | RF_Standalone);
		UObject* Inner = NewObject<UStandInTestObject>(Holder, FName(TEXT("Inner")));
		// The named object sits below Holder and Inner, so ordinary names come before the awkward
		// one in its path, and a separator inside that name must not be taken for a further step.
		UObject* Named = NewObject<UStandInTestObject>(Inner, FName(Name));
		Holder->NativeRef = Named;
		// The object is also referenced softly from Kinds, because hard and soft references have
		// different text forms and each must keep the name intact.
		UObject* Kinds = NewObject<UObject>(Holder, FixtureClass(TEXT("StandInTestKinds")), FName(TEXT("Kinds")));
		*Kinds->GetClass()->FindPropertyByName(FName(TEXT("SoftObject")))->ContainerPtrToValuePtr<FSoftObjectPtr>(Kinds) = Named;
		EXPECT_EQ(StaticFindObject(nullptr, nullptr, *Named->GetPathName()), Named);
		ASSERT_TRUE(Save(Holder));
		UE::StandIn::ResetObjectsForTest();

		UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Names/Holder"));
		ASSERT_NE(Loaded, nullptr);
		ASSERT_NE(Loaded->NativeRef.Get(), nullptr);
		EXPECT_EQ(Loaded->NativeRef->GetName(), FString(Name));
		UObject* LoadedKinds = StaticFindObject(nullptr, Loaded, TEXT("Kinds"));
		ASSERT_NE(LoadedKinds, nullptr);
		FSoftObjectPtr* Soft = LoadedKinds->GetClass()->FindPropertyByName(FName(TEXT("SoftObject")))->ContainerPtrToValuePtr<FSoftObjectPtr>(LoadedKinds);
		EXPECT_EQ(Soft->ToSoftObjectPath().ResolveObject(), Loaded->NativeRef.Get());
		UE::StandIn::ResetObjectsForTest();
		IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(TEXT("/Game/Names/Holder"), TEXT(".uasset")));
	}
}

TEST_F(FPackageTest, ReferencesToOtherPackagesLoadThem)
{
	UObject* Target = MakeRichAsset(TEXT("/Game/Refs/Target"));
	ASSERT_TRUE(Save(Target));
	UStandInTestObject* Holder = NewObject<UStandInTestObject>(CreatePackage(TEXT("/Game/Refs/Holder")), FName(TEXT("Holder")), RF_Public);
	Holder->NativeRef = Target;
	ASSERT_TRUE(Save(Holder));
	FString Text;
	FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(TEXT("/Game/Refs/Holder"), TEXT(".uasset")));
	EXPECT_TRUE(Text.Contains(TEXT("Dependency /Game/Refs/Target")));
	UE::StandIn::ResetObjectsForTest();

	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Refs/Holder.Holder"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_NE(Loaded->NativeRef.Get(), nullptr);
	EXPECT_EQ(Loaded->NativeRef->GetPathName(), TEXT("/Game/Refs/Target.Target"));
	// Loading Holder reads two files, its own and Target's. The test does not zero the counter
	// itself, so it relies on a count of zero at the start and on saves not counting as loads.
	EXPECT_EQ(UE::StandIn::GetPackageLoadCount(), 2);
}

TEST_F(FPackageTest, ReadOnlyTargetsMakeTheSaveFailAndLeaveTheFile)
{
	UObject* Asset = MakeRichAsset(TEXT("/Game/ReadOnly/Rich"));
	ASSERT_TRUE(Save(Asset));
	const FString File = FPackageName::LongPackageNameToFilename(TEXT("/Game/ReadOnly/Rich"), TEXT(".uasset"));
	FString Original;
	// Kept for comparison: NativeCount changes from 77 to 5 below, so a save that went through
	// would change this text.
	FFileHelper::LoadFileToString(Original, *File);
	((UStandInTestObject*)Asset)->NativeCount = 5;
	Asset->MarkPackageDirty();

	ASSERT_EQ(chmod(TCHAR_TO_UTF8(*File), 0444), 0);
	UE::StandIn::FLogCapture Log;
	// The checks between a chmod and the one that undoes it use EXPECT, which carries on after a
	// failure, so the write permission comes back either way.
	EXPECT_FALSE(Save(Asset));
	EXPECT_TRUE(Asset->GetOutermost()->IsDirty());
	FString After;
	FFileHelper::LoadFileToString(After, *File);
	EXPECT_EQ(After, Original);
	chmod(TCHAR_TO_UTF8(*File), 0644);

	const FString Folder = FPaths::GetPath(File);
	// The file itself is writable again, so it is the folder's mode that has to stop this save,
	// although the file already exists.
	ASSERT_EQ(chmod(TCHAR_TO_UTF8(*Folder), 0555), 0);
	EXPECT_FALSE(Save(Asset)) << "a read-only folder";
	UObject* Nested = MakeRichAsset(TEXT("/Game/ReadOnly/Deeper/New"));
	EXPECT_FALSE(Save(Nested)) << "a folder that would be made inside a read-only one";
	chmod(TCHAR_TO_UTF8(*Folder), 0755);

	// The switch is not tied to one package, so it must be off again before the next save that
	// should succeed. That the same asset then saves shows that the failures before it left
	// nothing behind that blocks a later save.
	UE::StandIn::SetSavePackageFailure(true);
	EXPECT_FALSE(Save(Asset));
	UE::StandIn::SetSavePackageFailure(false);
	EXPECT_TRUE(Save(Asset));
	EXPECT_FALSE(Asset->GetOutermost()->IsDirty());
	EXPECT_GE(Log.CountIn(TEXT("LogSavePackage"), ELogVerbosity::Error), 3);
	EXPECT_FALSE(UPackage::SavePackage(UStandInTestObject::StaticClass()->GetOutermost(), nullptr, TEXT("/tmp/script.uasset"), FSavePackageArgs()));
}

TEST_F(FPackageTest, DuplicateCopiesTheTreeAndItsInnerReferences)
{
	UObject* Asset = MakeRichAsset(TEXT("/Game/Dup/Source"));
	UPackage* Target = CreatePackage(TEXT("/Game/Dup/Copy"));
	// The copy gets a new name in another package. A reference still leading to the source would
	// give the source's PartA, a different object from the copy's.
	UStandInTestObject* Copy = (UStandInTestObject*)StaticDuplicateObject(Asset, Target, FName(TEXT("Copy")));
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->GetPathName(), TEXT("/Game/Dup/Copy.Copy"));
	EXPECT_EQ(Copy->NativeCount, 77);
	EXPECT_EQ(Copy->NativeRef.Get(), Copy->GetDefaultSubobjectByName(FName(TEXT("PartA")))) << "inner references follow the copy";
	UObject* Kinds = StaticFindObject(nullptr, Copy, TEXT("Kinds"));
	ASSERT_NE(Kinds, nullptr);
	EXPECT_EQ(Get(Kinds, TEXT("Map")), TEXT("((\"a\", 1),(\"b\", 2))"));
}

namespace
{
	const char* const FreshProcessDirVariable = "STANDIN_FRESH_PROCESS_PROJECT";
}

// Run by SaveIsReadByAFreshProcess in a child process: loads what the parent saved.
TEST_F(FPackageTest, DISABLED_FreshProcessReader)
{
	const char* Dir = std::getenv(FreshProcessDirVariable);
	ASSERT_NE(Dir, nullptr) << "runs only as the child of SaveIsReadByAFreshProcess";
	// SetUp has given this process a project of its own; from here on /Game leads to the parent's
	// project instead.
	UE::StandIn::SetProjectFile(FString(UTF8_TO_TCHAR(Dir)) / TEXT("Test.uproject"));
	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Fresh/Rich"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->NativeCount, 77);
	EXPECT_EQ(Get(Loaded, TEXT("BagNames")), TEXT("(Alpha,\"Beta Gamma\")"));
	UObject* Kinds = StaticFindObject(nullptr, Loaded, TEXT("Kinds"));
	ASSERT_NE(Kinds, nullptr);
	for (const TPair<const TCHAR*, const TCHAR*>& Value : KindValues())
	{
		// The loaded value is compared with the export of a fresh import, not with the table's
		// text, because export changes the spelling: (X=1,Y=2,Z=3) comes back as
		// (X=1.000000,Y=2.000000,Z=3.000000).
		UObject* Probe = NewObject<UObject>(GetTransientPackage(), FixtureClass(TEXT("StandInTestKinds")));
		Set(Probe, Value.Key, Value.Value);
		EXPECT_EQ(Get(Kinds, Value.Key), Get(Probe, Value.Key)) << TCHAR_TO_UTF8(Value.Key);
	}
}

TEST_F(FPackageTest, SaveIsReadByAFreshProcess)
{
	ASSERT_TRUE(Save(MakeRichAsset(TEXT("/Game/Fresh/Rich"))));
	char Self[4096] = {};
	// readlink does not write a terminating zero. The array starts zeroed and one byte is held
	// back, so Self still ends properly.
	ASSERT_GT(readlink("/proc/self/exe", Self, sizeof(Self) - 1), 0);
	// Runs this same test binary again for the reader test alone. DISABLED_ keeps that test out of
	// normal runs, so the command has to ask for disabled tests, and the filter must change with
	// the test's name. The single quotes keep a path with spaces in one piece. The child's output
	// is thrown away, so to see why it failed, run the command by hand on a project folder that
	// still exists.
	const std::string Command = std::string(FreshProcessDirVariable) + "='" + TCHAR_TO_UTF8(*Project->Dir()) + "' '" + Self
		+ "' --gtest_filter=FPackageTest.DISABLED_FreshProcessReader --gtest_also_run_disabled_tests --gtest_brief=1 > /dev/null 2>&1";
	// system waits for the child, so the project folder is still there while it reads. A failed
	// check in the child makes gtest exit with a code other than 0, which is all that comes back.
	EXPECT_EQ(std::system(Command.c_str()), 0);
}

namespace
{
	FString FileText(const TCHAR* PackageName)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
		return Text;
	}

	// Overwrites a package's file with edited text. Its ASSERT returns only from this function, so
	// after a failed write the calling test goes on, marked as failed.
	void WriteFileText(const TCHAR* PackageName, const FString& Text)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset"))));
	}
}

TEST_F(FPackageTest, ReferencesToAnOldPathLeadThroughItsRedirectorToTheMovedObject)
{
	UObject* Target = MakeRichAsset(TEXT("/Game/New/Target"));
	ASSERT_TRUE(Save(Target));
	// The redirector takes the place and name the target is meant to have had before its move,
	// /Game/Old/Target.Target, and has a file of its own.
	UObjectRedirector* Redirector = NewObject<UObjectRedirector>(CreatePackage(TEXT("/Game/Old/Target")), FName(TEXT("Target")), RF_Public | RF_Standalone);
	Redirector->DestinationObject = Target;
	ASSERT_TRUE(Save(Redirector));
	UStandInTestObject* Holder = NewObject<UStandInTestObject>(CreatePackage(TEXT("/Game/Refs/Holder")), FName(TEXT("Holder")), RF_Public);
	Holder->NativeRef = Target;
	UStandInTestObject* Inner = NewObject<UStandInTestObject>(Holder, FName(TEXT("Inner")));
	// A reference to something inside the moved asset. After the edit below it reads
	// /Game/Old/Target.Target:PartA, which must pass through the redirector to its destination and
	// find PartA there.
	Inner->NativeRef = Target->GetDefaultSubobjectByName(FName(TEXT("PartA")));
	ASSERT_TRUE(Save(Holder));
	// Written before the move: the file names the old path, for the asset and for an object inside it.
	WriteFileText(TEXT("/Game/Refs/Holder"), FileText(TEXT("/Game/Refs/Holder")).Replace(TEXT("/Game/New/"), TEXT("/Game/Old/")));
	UE::StandIn::ResetObjectsForTest();

	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Refs/Holder.Holder"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_NE(Loaded->NativeRef.Get(), nullptr);
	EXPECT_EQ(Loaded->NativeRef->GetPathName(), TEXT("/Game/New/Target.Target"));
	const UStandInTestObject* LoadedInner = FindObject<UStandInTestObject>(Loaded, TEXT("Inner"));
	ASSERT_NE(LoadedInner, nullptr);
	ASSERT_NE(LoadedInner->NativeRef.Get(), nullptr);
	EXPECT_EQ(LoadedInner->NativeRef->GetPathName(), TEXT("/Game/New/Target.Target:PartA"));

	UObject* Moved = FindObject<UObject>(nullptr, TEXT("/Game/New/Target.Target"));
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/Old/Target.Target")).ResolveObject(), Moved);
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/Old/Target.Target")).TryLoad(), Moved);
	// A redirector is not a StandInTestChild, so asking for that class makes the load go on to the
	// destination.
	EXPECT_EQ(StaticLoadObject(FixtureClass(TEXT("StandInTestChild")), nullptr, TEXT("/Game/Old/Target.Target")), Moved);
	EXPECT_EQ(LoadObject<UObject>(nullptr, TEXT("/Game/Old/Target.Target:PartA")), Moved->GetDefaultSubobjectByName(FName(TEXT("PartA"))));
	// Asked for any object, or only found, the old path gives the redirector itself.
	EXPECT_TRUE(LoadObject<UObject>(nullptr, TEXT("/Game/Old/Target.Target"))->IsA<UObjectRedirector>());
	EXPECT_TRUE(StaticFindObject(nullptr, nullptr, TEXT("/Game/Old/Target.Target"))->IsA<UObjectRedirector>());
}

TEST_F(FPackageTest, APackageWithAMissingImportLoadsWithTheReferenceClearedAndAWarning)
{
	UObject* Target = MakeRichAsset(TEXT("/Game/Refs/Gone"));
	ASSERT_TRUE(Save(Target));
	UStandInTestObject* Holder = NewObject<UStandInTestObject>(CreatePackage(TEXT("/Game/Refs/Holder")), FName(TEXT("Holder")), RF_Public);
	Holder->NativeRef = Target;
	// The values 5 and 9 are looked for after the load, to show that the rest of the package is
	// read in spite of the two broken spots. Strange is the object whose class is taken away in
	// the file.
	Holder->NativeCount = 5;
	NewObject<UStandInTestObject>(Holder, FName(TEXT("Inner")))->NativeCount = 9;
	NewObject<UStandInTestObject>(Holder, FName(TEXT("Strange")))->NativeCount = 3;
	ASSERT_TRUE(Save(Holder));
	// One object's class is gone as well.
	const FString Text = FileText(TEXT("/Game/Refs/Holder"));
	// Finds the name, then searches backwards from it for the nearest Class=, so the class
	// replaced is the one in the same header. That header then reads
	// Class=/Script/StandInTests.NoSuchClass Name="Strange", with the text before and after it
	// unchanged.
	const int32 Strange = Text.Find(TEXT("Name=\"Strange\""));
	const int32 ClassAt = Text.Find(TEXT("Class="), ESearchCase::CaseSensitive, ESearchDir::FromEnd, Strange);
	ASSERT_NE(ClassAt, INDEX_NONE);
	WriteFileText(TEXT("/Game/Refs/Holder"), Text.Left(ClassAt) + TEXT("Class=/Script/StandInTests.NoSuchClass ") + Text.Mid(Strange));
	ASSERT_TRUE(IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(TEXT("/Game/Refs/Gone"), TEXT(".uasset"))));
	UE::StandIn::ResetObjectsForTest();

	UE::StandIn::FLogCapture Log;
	UStandInTestObject* Loaded = LoadObject<UStandInTestObject>(nullptr, TEXT("/Game/Refs/Holder.Holder"));
	ASSERT_NE(Loaded, nullptr) << "the package loads";
	EXPECT_EQ(Loaded->NativeRef.Get(), nullptr) << "the reference is cleared";
	EXPECT_EQ(Loaded->NativeCount, 5);
	const UStandInTestObject* Inner = FindObject<UStandInTestObject>(Loaded, TEXT("Inner"));
	ASSERT_NE(Inner, nullptr);
	EXPECT_EQ(Inner->NativeCount, 9);
	EXPECT_EQ(FindObject<UObject>(Loaded, TEXT("Strange")), nullptr) << "an object of an unknown class is left out";
	// The message has to name the package, the missing path with its class, and the property and
	// object that held the reference, so that the gap can be traced.
	EXPECT_TRUE(Log.ContainsText(TEXT("/Game/Refs/Holder: missing import /Script/StandInTests.StandInTestChild'/Game/Refs/Gone.Gone': the reference in NativeRef of /Game/Refs/Holder.Holder is cleared")));
	EXPECT_TRUE(Log.ContainsText(TEXT("missing import: unknown class /Script/StandInTests.NoSuchClass of Strange")));
	EXPECT_FALSE(Log.ContainsText(TEXT("cannot read")));
}
