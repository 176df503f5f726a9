// Property values in text: the export form of every kind, import of what export writes and of the other
// accepted forms, trailing text, and malformed input (a null return, never a crash).
#include "ObjectTestSupport.h"

using UE::StandIn::Test::FObjectTest;

namespace
{
	// Fixture for the text form of property values. Object is a StandInTestKinds instance whose
	// properties are the ones under test, and Target is an object that reference texts can name.
	// Import and Export work directly on the address of a value. The packages made here are never
	// saved, so no files are involved.
	class FPropertyTextTest : public FObjectTest
	{
	protected:
		void SetUp() override
		{
			FObjectTest::SetUp();
			Kinds = FixtureClass(TEXT("StandInTestKinds"));
			// The tables below spell out /Game/Text/Target.Target, so these package and object
			// names are part of the expected texts.
			Target = NewObject<UStandInTestObject>(CreatePackage(TEXT("/Game/Text/Target")), FName(TEXT("Target")), RF_Public);
			Object = NewObject<UObject>(Target->GetOutermost(), Kinds, FName(TEXT("Holder")), RF_Public);
		}

		FProperty* Property(const TCHAR* Name) const { return Kinds->FindPropertyByName(FName(Name)); }

		// From picks the container to read, while Object stays the owner passed along even then.
		// Name must be an existing property, as the lookup is used directly.
		FString Export(const TCHAR* Name, UObject* From = nullptr) const
		{
			FString Text;
			FProperty* P = Property(Name);
			P->ExportTextItem_Direct(Text, P->ContainerPtrToValuePtr<void>(From ? From : Object), nullptr, Object, PPF_None);
			return Text;
		}

		/** Imports Text; returns the part left after the value ("<null>" when the import failed). */
		FString Import(const TCHAR* Name, const TCHAR* Text, UObject* Into = nullptr, FOutputDevice* Errors = nullptr) const
		{
			FProperty* P = Property(Name);
			const TCHAR* After = P->ImportText_Direct(Text, P->ContainerPtrToValuePtr<void>(Into ? Into : Object), Object, PPF_None, Errors);
			// An empty result means that the whole text was consumed, which is success; the marker
			// keeps that apart from a failed import.
			return After ? FString(After) : FString(TEXT("<null>"));
		}

		UClass* Kinds = nullptr;
		UStandInTestObject* Target = nullptr;
		UObject* Object = nullptr;
	};
}

TEST_F(FPropertyTextTest, EveryKindRoundTripsThroughItsExportForm)
{
	struct FCase { const TCHAR* Property; const TCHAR* Input; const TCHAR* Exported; };
	// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a 64-bit integer parsed through
	// one would show. (A,B,a) exports as (A,B), because names compare without regard to case and
	// the last is a duplicate. In StructArray the element (Y=2) comes back with X=1.500000, since
	// fields the text leaves out keep the struct's defaults.
	const FCase Cases[] = {
		{ TEXT("Bool"), TEXT("yes"), TEXT("True") },
		{ TEXT("Byte"), TEXT("200"), TEXT("200") },
		{ TEXT("ByteEnum"), TEXT("TC_Blue"), TEXT("TC_Blue") },
		{ TEXT("Int8"), TEXT("-12"), TEXT("-12") },
		{ TEXT("Int16"), TEXT("+300"), TEXT("300") },
		{ TEXT("Int"), TEXT("-2147483648"), TEXT("-2147483648") },
		{ TEXT("Int64"), TEXT("9007199254740993"), TEXT("9007199254740993") },
		{ TEXT("UInt16"), TEXT("65535"), TEXT("65535") },
		{ TEXT("UInt32"), TEXT("4294967295"), TEXT("4294967295") },
		{ TEXT("UInt64"), TEXT("18446744073709551615"), TEXT("18446744073709551615") },
		{ TEXT("Float"), TEXT("0.75"), TEXT("0.750000") },
		{ TEXT("Double"), TEXT("-2.5e3"), TEXT("-2500.000000") },
		{ TEXT("Str"), TEXT("\"say \\\"hi\\\"\\n\\tnow\\\\\""), TEXT("\"say \\\"hi\\\"\\n\\tnow\\\\\"") },
		{ TEXT("Name"), TEXT("Some Name"), TEXT("\"Some Name\"") },
		{ TEXT("Text"), TEXT("NSLOCTEXT(\"Ns\", \"Key\", \"Hello\")"), TEXT("NSLOCTEXT(\"Ns\", \"Key\", \"Hello\")") },
		{ TEXT("Enum"), TEXT("ETestMode::Running"), TEXT("Running") },
		{ TEXT("Object"), TEXT("/Game/Text/Target.Target"), TEXT("/Script/StandInTests.StandInTestObject'/Game/Text/Target.Target'") },
		{ TEXT("Class"), TEXT("/Script/CoreUObject.Class'/Script/StandInTests.StandInTestChild'"), TEXT("/Script/CoreUObject.Class'/Script/StandInTests.StandInTestChild'") },
		{ TEXT("SoftObject"), TEXT("/Game/Elsewhere/Thing.Thing"), TEXT("/Game/Elsewhere/Thing.Thing") },
		{ TEXT("SoftClass"), TEXT("/Script/StandInTests.StandInTestObject"), TEXT("/Script/StandInTests.StandInTestObject") },
		{ TEXT("Weak"), TEXT("/Game/Text/Target.Target"), TEXT("/Script/StandInTests.StandInTestObject'/Game/Text/Target.Target'") },
		{ TEXT("Lazy"), TEXT("None"), TEXT("None") },
		{ TEXT("Struct"), TEXT("(Y=4, X=2, Label=\"p\")"), TEXT("(X=2.000000,Y=4,Label=\"p\")") },
		{ TEXT("Vector"), TEXT("(X=1,Y=2,Z=3)"), TEXT("(X=1.000000,Y=2.000000,Z=3.000000)") },
		{ TEXT("Array"), TEXT("(1, 2,3)"), TEXT("(1,2,3)") },
		{ TEXT("StructArray"), TEXT("((X=1),(Y=2))"), TEXT("((X=1.000000,Y=0,Label=\"\"),(X=1.500000,Y=2,Label=\"\"))") },
		{ TEXT("Set"), TEXT("(A,B,a)"), TEXT("(A,B)") },
		{ TEXT("Map"), TEXT("((\"one\", 1),(\"two\", 2))"), TEXT("((\"one\", 1),(\"two\", 2))") },
		{ TEXT("Delegate"), TEXT("/Game/Text/Target.Target.Describe"), TEXT("/Game/Text/Target.Target.Describe") },
		{ TEXT("Multicast"), TEXT("(/Game/Text/Target.Target.Describe)"), TEXT("(/Game/Text/Target.Target.Describe)") },
		{ TEXT("FieldPath"), TEXT("/Script/StandInTests.StandInTestObject:NativeCount"), TEXT("/Script/StandInTests.StandInTestObject:NativeCount") },
		{ TEXT("Optional"), TEXT("5"), TEXT("5") },
	};
	// A second container for reading the export back, so that the comparison is not of a value
	// with itself.
	UObject* Copy = NewObject<UObject>(Target->GetOutermost(), Kinds, FName(TEXT("Copy")));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Property));
		FStringOutputDevice Errors;
		ASSERT_NE(Import(Case.Property, Case.Input, nullptr, &Errors), TEXT("<null>")) << TCHAR_TO_UTF8(*Errors);
		const FString Exported = Export(Case.Property);
		EXPECT_EQ(Exported, FString(Case.Exported));
		ASSERT_NE(Import(Case.Property, *Exported, Copy), TEXT("<null>"));
		EXPECT_TRUE(Property(Case.Property)->Identical_InContainer(Object, Copy)) << "the export reads back to the same value";
	}
	// The table has left Int at -2147483648, so comparing it with no second container has to give
	// false.
	EXPECT_FALSE(Property(TEXT("Int"))->Identical_InContainer(Object, nullptr));
}

/** Every name is written so that the reader takes it whole: quotes, separators, brackets, blanks and line breaks are
 *  syntax of the bare form, alone or as an element of a list. */
TEST_F(FPropertyTextTest, NamesHoldingTheReadersSyntaxReadBackAloneAndInLists)
{
	UObject* Copy = NewObject<UObject>(Target->GetOutermost(), Kinds, FName(TEXT("Copy")));
	for (const TCHAR* Text : { TEXT("It's"), TEXT("'Quoted'"), TEXT("A,B"), TEXT("A(B"), TEXT("A)B"), TEXT("Say \"hi\""), TEXT("Tab\tName"), TEXT("Line\nBreak"),
			 TEXT(" Lead"), TEXT("A=B"), TEXT("Back\\slash") })
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Text));
		// The name is stored directly rather than imported, so the value under test does not
		// depend on the reader.
		const FName Name(Text);
		*Property(TEXT("Name"))->ContainerPtrToValuePtr<FName>(Object) = Name;
		FScriptSetHelper_InContainer Set(CastField<FSetProperty>(Property(TEXT("Set"))), Object);
		Set.EmptyElements();
		// The second element shows whether the first is read whole: written bare in the list, A,B
		// would read as two names ahead of After.
		const FName After(TEXT("After"));
		Set.AddElement(&Name);
		Set.AddElement(&After);
		for (const TCHAR* Kind : { TEXT("Name"), TEXT("Set") })
		{
			const FString Exported = Export(Kind);
			// The empty remainder shows that the reader took all of the text, in the list up to
			// its closing bracket.
			EXPECT_EQ(Import(Kind, *Exported, Copy), TEXT("")) << TCHAR_TO_UTF8(*Exported);
			EXPECT_TRUE(Property(Kind)->Identical_InContainer(Object, Copy)) << TCHAR_TO_UTF8(*Exported);
		}
	}
}

TEST_F(FPropertyTextTest, OtherAcceptedInputForms)
{
	struct FCase { const TCHAR* Property; const TCHAR* Input; const TCHAR* Exported; };
	// LOCTEXT names no namespace, so the export shows an empty one, and a plain quoted string
	// becomes INVTEXT. In the last row the unknown field is skipped instead of failing the struct,
	// Y is taken, and X keeps its default of 1.5.
	const FCase Cases[] = {
		{ TEXT("Bool"), TEXT("OFF"), TEXT("False") },
		{ TEXT("Bool"), TEXT("1"), TEXT("True") },
		{ TEXT("Bool"), TEXT("TRUE"), TEXT("True") },
		{ TEXT("Str"), TEXT("bare words"), TEXT("\"bare words\"") },
		{ TEXT("Name"), TEXT("\"Quoted\""), TEXT("Quoted") },
		{ TEXT("Name"), TEXT("None"), TEXT("None") },
		{ TEXT("Text"), TEXT("INVTEXT(\"plain\")"), TEXT("INVTEXT(\"plain\")") },
		{ TEXT("Text"), TEXT("LOCTEXT(\"K\", \"src\")"), TEXT("NSLOCTEXT(\"\", \"K\", \"src\")") },
		{ TEXT("Text"), TEXT("\"quoted text\""), TEXT("INVTEXT(\"quoted text\")") },
		{ TEXT("ByteEnum"), TEXT("ETestColor::TC_Green"), TEXT("TC_Green") },
		{ TEXT("Enum"), TEXT("done"), TEXT("Done") },
		{ TEXT("Object"), TEXT("None"), TEXT("None") },
		{ TEXT("Object"), TEXT("\"\""), TEXT("None") },
		{ TEXT("Object"), TEXT("Target"), TEXT("/Script/StandInTests.StandInTestObject'/Game/Text/Target.Target'") },
		{ TEXT("Class"), TEXT("StandInTestObject"), TEXT("/Script/CoreUObject.Class'/Script/StandInTests.StandInTestObject'") },
		{ TEXT("SoftObject"), TEXT("/Script/StandInTests.StandInTestObject'/Game/Elsewhere/Thing.Thing'"), TEXT("/Game/Elsewhere/Thing.Thing") },
		{ TEXT("SoftObject"), TEXT("None"), TEXT("None") },
		{ TEXT("Array"), TEXT("()"), TEXT("()") },
		{ TEXT("Optional"), TEXT(""), TEXT("") },
		{ TEXT("Struct"), TEXT("(Unknown=5,Y=8)"), TEXT("(X=1.500000,Y=8,Label=\"\")") },
	};
	for (const FCase& Case : Cases)
	{
		// Cleared first, because several rows share a property and a result left by an earlier row
		// could pass for this one's.
		Property(Case.Property)->ClearValue_InContainer(Object);
		ASSERT_NE(Import(Case.Property, Case.Input), TEXT("<null>")) << TCHAR_TO_UTF8(Case.Property) << " " << TCHAR_TO_UTF8(Case.Input);
		EXPECT_EQ(Export(Case.Property), FString(Case.Exported)) << TCHAR_TO_UTF8(Case.Property) << " " << TCHAR_TO_UTF8(Case.Input);
	}
}

TEST_F(FPropertyTextTest, ImportStopsAfterTheValueAndIgnoresTrailingText)
{
	struct FCase { const TCHAR* Property; const TCHAR* Input; const TCHAR* Rest; };
	// Leading blanks are skipped, but a blank after the value stays in the rest, as with "1.5
	// rest". The bare string ends at the comma and the bare name at the closing bracket, so a
	// value inside a list leaves the list's own syntax to whoever reads on.
	const FCase Cases[] = {
		{ TEXT("Int"), TEXT("12abc"), TEXT("abc") },
		{ TEXT("Int"), TEXT("  7,next"), TEXT(",next") },
		{ TEXT("Float"), TEXT("1.5 rest"), TEXT(" rest") },
		{ TEXT("Bool"), TEXT("true)"), TEXT(")") },
		{ TEXT("Str"), TEXT("\"a\" tail"), TEXT(" tail") },
		{ TEXT("Str"), TEXT("bare,tail"), TEXT(",tail") },
		{ TEXT("Name"), TEXT("Word)x"), TEXT(")x") },
		{ TEXT("Array"), TEXT("(1,2) more"), TEXT(" more") },
		{ TEXT("Struct"), TEXT("(X=1) tail"), TEXT(" tail") },
		{ TEXT("Enum"), TEXT("Idle;"), TEXT(";") },
		{ TEXT("Object"), TEXT("None,1"), TEXT(",1") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Import(Case.Property, Case.Input), FString(Case.Rest)) << TCHAR_TO_UTF8(Case.Property) << " " << TCHAR_TO_UTF8(Case.Input);
	}
}

TEST_F(FPropertyTextTest, MalformedInputFailsWithoutChangingTheValue)
{
	// Known values go in first, so that the checks at the end can show that the failed imports did
	// not change them.
	ASSERT_NE(Import(TEXT("Array"), TEXT("(1,2)")), TEXT("<null>"));
	ASSERT_NE(Import(TEXT("Int"), TEXT("5")), TEXT("<null>"));
	ASSERT_NE(Import(TEXT("Map"), TEXT("((\"k\", 1))")), TEXT("<null>"));
	struct FCase { const TCHAR* Property; const TCHAR* Input; };
	// Some rows break only after a valid start: (1,x) has a good first element and (1,2 lacks just
	// the bracket. Array must still hold (1,2) afterwards, so an import may not leave a partly
	// read list in the property.
	const FCase Cases[] = {
		{ TEXT("Int"), TEXT("") }, { TEXT("Int"), TEXT("abc") }, { TEXT("Int"), TEXT("-") },
		{ TEXT("Float"), TEXT("x1") }, { TEXT("Bool"), TEXT("maybe") }, { TEXT("Bool"), TEXT("") },
		{ TEXT("Str"), TEXT("\"unterminated") }, { TEXT("Enum"), TEXT("Sleeping") }, { TEXT("ByteEnum"), TEXT("TC_Purple") },
		{ TEXT("Object"), TEXT("/Game/Nowhere/Missing.Missing") }, { TEXT("Object"), TEXT("/Script/StandInTests.StandInTestObject'/Game/Text/Targ") },
		{ TEXT("Class"), TEXT("/Game/Text/Target.Target") }, { TEXT("Class"), TEXT("Part") },
		{ TEXT("Struct"), TEXT("X=1") }, { TEXT("Struct"), TEXT("(X=oops)") }, { TEXT("Struct"), TEXT("(X 1)") },
		{ TEXT("Array"), TEXT("1,2") }, { TEXT("Array"), TEXT("(1,x)") }, { TEXT("Array"), TEXT("(1,2") },
		{ TEXT("Set"), TEXT("(a") }, { TEXT("Map"), TEXT("((\"k\" 1))") }, { TEXT("Map"), TEXT("(\"k\", 1)") },
		{ TEXT("Text"), TEXT("NSLOCTEXT(\"a\", \"b\")") }, { TEXT("Delegate"), TEXT("/Game/Nowhere.Fn") },
		{ TEXT("Vector"), TEXT("(X=1,Y=") },
	};
	for (const FCase& Case : Cases)
	{
		// A fresh device per row, so each failure has to report a message of its own.
		FStringOutputDevice Errors;
		EXPECT_EQ(Import(Case.Property, Case.Input, nullptr, &Errors), TEXT("<null>")) << TCHAR_TO_UTF8(Case.Property) << " " << TCHAR_TO_UTF8(Case.Input);
		EXPECT_FALSE(Errors.IsEmpty()) << TCHAR_TO_UTF8(Case.Property) << " " << TCHAR_TO_UTF8(Case.Input);
	}
	EXPECT_EQ(Export(TEXT("Array")), TEXT("(1,2)")) << "a failed container import leaves the old value";
	EXPECT_EQ(Export(TEXT("Int")), TEXT("5"));
	EXPECT_EQ(Export(TEXT("Map")), TEXT("((\"k\", 1))"));
	// Null text must fail with a null return, like any malformed text.
	EXPECT_EQ(Property(TEXT("Int"))->ImportText_Direct(nullptr, Property(TEXT("Int"))->ContainerPtrToValuePtr<void>(Object), Object, PPF_None), nullptr);
}

TEST_F(FPropertyTextTest, ContainerHelpersEditValuesInPlace)
{
	FArrayProperty* Array = CastField<FArrayProperty>(Property(TEXT("StructArray")));
	FScriptArrayHelper_InContainer Helper(Array, Object);
	// The new elements carry the struct's defaults, X=1.5 included, rather than zeroes.
	Helper.AddValues(3);
	EXPECT_EQ(Helper.Num(), 3);
	Array->Inner->ImportText_Direct(TEXT("(Label=\"middle\")"), Helper.GetRawPtr(1), Object, PPF_None);
	// Inserting at 0 moves "middle" from index 1 to 2 and makes four elements; removing index 3
	// then leaves three, with "middle" last.
	Helper.InsertValues(0);
	Helper.RemoveValues(3);
	EXPECT_EQ(Export(TEXT("StructArray")), TEXT("((X=1.500000,Y=0,Label=\"\"),(X=1.500000,Y=0,Label=\"\"),(X=1.500000,Y=0,Label=\"middle\"))"));

	FMapProperty* Map = CastField<FMapProperty>(Property(TEXT("Map")));
	FScriptMapHelper_InContainer MapHelper(Map, Object);
	FString Key = TEXT("k");
	int32 Value = 3;
	MapHelper.AddPair(&Key, &Value);
	Value = 4;
	// Same key with a new value: the pair is overwritten, so the count stays 1 and the lookup
	// gives 4.
	MapHelper.AddPair(&Key, &Value);
	EXPECT_EQ(MapHelper.Num(), 1);
	EXPECT_EQ(*(int32*)MapHelper.FindValueFromHash(&Key), 4);

	FSetProperty* Set = CastField<FSetProperty>(Property(TEXT("Set")));
	FScriptSetHelper_InContainer SetHelper(Set, Object);
	FName Element(TEXT("x"));
	SetHelper.AddElement(&Element);
	SetHelper.AddElement(&Element);
	EXPECT_EQ(SetHelper.Num(), 1);

	// Large arrays of strings survive growth (elements are moved one by one, never byte-copied).
	FArrayProperty* Strings = CastField<FArrayProperty>(FixtureClass(TEXT("StandInTestObject"))->FindPropertyByName(FName(TEXT("BagNames"))));
	// BagNames belongs to StandInTestObject, not to Kinds, so this helper works on Target.
	FScriptArrayHelper_InContainer NameHelper(Strings, Target);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		// The address is fetched after each AddValue, because growing the array may move its
		// elements and leave an earlier pointer stale.
		const int32 Slot = NameHelper.AddValue();
		*(FName*)NameHelper.GetRawPtr(Slot) = FName(*FString::Printf(TEXT("Name_Long_Enough_To_Allocate_%d"), Index));
	}
	EXPECT_EQ((*(FName*)NameHelper.GetRawPtr(199)).ToString(), TEXT("Name_Long_Enough_To_Allocate_199"));
}

TEST_F(FPropertyTextTest, StaticArraysExportEachElement)
{
	FProperty* Fixed = Property(TEXT("Fixed"));
	// The three elements get 0, 10 and 20; the index given to ContainerPtrToValuePtr picks the
	// slot.
	for (int32 Index = 0; Index < 3; ++Index) { Fixed->ImportText_Direct(*FString::FromInt(Index * 10), Fixed->ContainerPtrToValuePtr<void>(Object, Index), Object, PPF_None); }
	FString Text;
	// The first argument is the element index, so only the last slot is written out.
	Fixed->ExportText_InContainer(2, Text, Object, nullptr, Object, PPF_None);
	EXPECT_EQ(Text, TEXT("20"));
	// Index 3 is one past the end and must end the process with this message. The death test runs
	// the statement in a child process, so the test itself goes on.
	EXPECT_DEATH(Fixed->ContainerPtrToValuePtr<void>(Object, 3), "out of bounds");
}
