// Reflection: properties, kinds and casts, C++ types, metadata, field order, functions, enums, defaults.
#include "ObjectTestSupport.h"

using UE::StandIn::Test::FObjectTest;

namespace
{
	class FReflectionTest : public FObjectTest {};
}

TEST_F(FReflectionTest, FieldIteratorYieldsOwnFieldsThenEachSupers)
{
	UClass* Child = FixtureClass(TEXT("StandInTestChild"));
	TArray<FString> Names;
	for (TFieldIterator<FProperty> It(Child); It; ++It) { Names.Add(It->GetName()); }
	const TArray<FString> Expected = { TEXT("ChildValue"), TEXT("Part"), TEXT("NativeCount"), TEXT("NativeLabel"), TEXT("NativeRef"),
		TEXT("bFlagA"), TEXT("bFlagB"), TEXT("BagValue"), TEXT("BagNames"), TEXT("Scratch") };
	EXPECT_EQ(Names, Expected);

	Names.Reset();
	for (TFieldIterator<FProperty> It(Child, EFieldIteratorFlags::ExcludeSuper); It; ++It) { Names.Add(It->GetName()); }
	EXPECT_EQ(Names, (TArray<FString>{ TEXT("ChildValue"), TEXT("Part") }));

	TArray<FString> Structs;
	for (TFieldIterator<FNumericProperty> It(FindObject<UScriptStruct>(nullptr, TEXT("/Script/StandInTests.TestPoint3"))); It; ++It) { Structs.Add(It->GetName()); }
	EXPECT_EQ(Structs, (TArray<FString>{ TEXT("Z"), TEXT("X"), TEXT("Y") }));
}

TEST_F(FReflectionTest, FindPropertyByNameIgnoresCaseAndSearchesSupers)
{
	UClass* Child = FixtureClass(TEXT("StandInTestChild"));
	FProperty* Found = Child->FindPropertyByName(FName(TEXT("nativecount")));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->GetName(), TEXT("NativeCount"));
	EXPECT_EQ(Found->GetOwnerClass(), UStandInTestObject::StaticClass());
	EXPECT_EQ(Child->FindPropertyByName(FName(TEXT("Missing"))), nullptr);
	EXPECT_EQ(Found->GetPathName(), TEXT("/Script/StandInTests.StandInTestObject:NativeCount"));
}

TEST_F(FReflectionTest, CastFieldFollowsTheKindHierarchy)
{
	UClass* Kinds = FixtureClass(TEXT("StandInTestKinds"));
	auto Property = [Kinds](const TCHAR* Name) { return Kinds->FindPropertyByName(FName(Name)); };
	EXPECT_NE(CastField<FObjectProperty>(Property(TEXT("Class"))), nullptr) << "class -> object";
	EXPECT_NE(CastField<FObjectPropertyBase>(Property(TEXT("Class"))), nullptr);
	EXPECT_NE(CastField<FSoftObjectProperty>(Property(TEXT("SoftClass"))), nullptr) << "soft class -> soft object";
	EXPECT_NE(CastField<FMulticastDelegateProperty>(Property(TEXT("Multicast"))), nullptr) << "inline -> multicast";
	EXPECT_NE(CastField<FMulticastDelegateProperty>(Property(TEXT("Sparse"))), nullptr) << "sparse -> multicast";
	EXPECT_NE(CastField<FMulticastSparseDelegateProperty>(Property(TEXT("Sparse"))), nullptr);
	EXPECT_EQ(CastField<FMulticastSparseDelegateProperty>(Property(TEXT("Multicast"))), nullptr);
	for (const TCHAR* Numeric : { TEXT("Byte"), TEXT("Int8"), TEXT("Int16"), TEXT("Int"), TEXT("Int64"), TEXT("UInt16"), TEXT("UInt32"), TEXT("UInt64"), TEXT("Float"), TEXT("Double") })
	{
		EXPECT_NE(CastField<FNumericProperty>(Property(Numeric)), nullptr) << TCHAR_TO_UTF8(Numeric);
	}
	EXPECT_EQ(CastField<FNumericProperty>(Property(TEXT("Enum"))), nullptr);
	EXPECT_EQ(CastField<FObjectProperty>(Property(TEXT("SoftObject"))), nullptr);
	EXPECT_EQ(CastField<FIntProperty>(Property(TEXT("Int64"))), nullptr);
	EXPECT_EQ(ExactCastField<FObjectProperty>(Property(TEXT("Class"))), nullptr);
	EXPECT_NE(CastField<FProperty>(Property(TEXT("Map"))), nullptr);
	EXPECT_EQ(CastField<FProperty>((FField*)nullptr), nullptr);
	EXPECT_TRUE(Property(TEXT("Class"))->IsA<FObjectPropertyBase>());
}

TEST_F(FReflectionTest, CppTypesOfEveryKind)
{
	UClass* Kinds = FixtureClass(TEXT("StandInTestKinds"));
	struct FCase { const TCHAR* Property; const TCHAR* Type; const TCHAR* Extended; };
	const FCase Cases[] = {
		{ TEXT("Bool"), TEXT("bool"), TEXT("") },
		{ TEXT("Byte"), TEXT("uint8"), TEXT("") },
		{ TEXT("ByteEnum"), TEXT("TEnumAsByte<ETestColor>"), TEXT("") },
		{ TEXT("Int"), TEXT("int32"), TEXT("") },
		{ TEXT("UInt64"), TEXT("uint64"), TEXT("") },
		{ TEXT("Double"), TEXT("double"), TEXT("") },
		{ TEXT("Str"), TEXT("FString"), TEXT("") },
		{ TEXT("Name"), TEXT("FName"), TEXT("") },
		{ TEXT("Text"), TEXT("FText"), TEXT("") },
		{ TEXT("Enum"), TEXT("ETestMode"), TEXT("") },
		{ TEXT("Object"), TEXT("TObjectPtr<UObject>"), TEXT("") },
		{ TEXT("Class"), TEXT("TSubclassOf<UStandInTestObject>"), TEXT("") },
		{ TEXT("SoftObject"), TEXT("TSoftObjectPtr<UObject>"), TEXT("") },
		{ TEXT("SoftClass"), TEXT("TSoftClassPtr<UObject>"), TEXT("") },
		{ TEXT("Weak"), TEXT("TWeakObjectPtr<UObject>"), TEXT("") },
		{ TEXT("Interface"), TEXT("TScriptInterface<IStandInTestInterface>"), TEXT("") },
		{ TEXT("Struct"), TEXT("FTestPoint"), TEXT("") },
		{ TEXT("Array"), TEXT("TArray"), TEXT("<int32>") },
		{ TEXT("StructArray"), TEXT("TArray"), TEXT("<FTestPoint>") },
		{ TEXT("Set"), TEXT("TSet"), TEXT("<FName>") },
		{ TEXT("Map"), TEXT("TMap"), TEXT("<FString,int32>") },
		{ TEXT("Delegate"), TEXT("FTestSignature"), TEXT("") },
		{ TEXT("Multicast"), TEXT("FTestEvent"), TEXT("") },
		{ TEXT("FieldPath"), TEXT("TFieldPath<FProperty>"), TEXT("") },
		{ TEXT("Optional"), TEXT("TOptional"), TEXT("<int32>") },
	};
	for (const FCase& Case : Cases)
	{
		FProperty* Property = Kinds->FindPropertyByName(FName(Case.Property));
		ASSERT_NE(Property, nullptr) << TCHAR_TO_UTF8(Case.Property);
		FString Extended;
		EXPECT_EQ(Property->GetCPPType(&Extended), FString(Case.Type)) << TCHAR_TO_UTF8(Case.Property);
		EXPECT_EQ(Extended, FString(Case.Extended)) << TCHAR_TO_UTF8(Case.Property);
	}
	EXPECT_EQ(Kinds->FindPropertyByName(FName(TEXT("Fixed")))->ArrayDim, 3);
}

TEST_F(FReflectionTest, MetadataKeysIgnoreCase)
{
	UClass* Test = UStandInTestObject::StaticClass();
	FProperty* Count = Test->FindPropertyByName(FName(TEXT("NativeCount")));
	EXPECT_TRUE(Count->HasMetaData(TEXT("category")));
	EXPECT_EQ(Count->GetMetaData(TEXT("CATEGORY")), TEXT("Native"));
	EXPECT_EQ(Count->GetMetaData(TEXT("ToolTip")), TEXT(""));
	EXPECT_EQ(Count->FindMetaData(TEXT("ToolTip")), nullptr);
	EXPECT_EQ(Test->GetMetaData(TEXT("displayname")), TEXT("Test Object"));
	EXPECT_EQ(Test->GetDisplayNameText().ToString(), TEXT("Test Object"));
	EXPECT_EQ(Test->FindPropertyByName(FName(TEXT("BagValue")))->GetToolTipText().ToString(), TEXT("Kept beside the object"));
	EXPECT_TRUE(Count->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	EXPECT_TRUE(Test->FindPropertyByName(FName(TEXT("NativeLabel")))->HasAnyPropertyFlags(CPF_Edit)) << "flags may omit their prefix";
}

TEST_F(FReflectionTest, FunctionsHaveParametersInOrderWithReturnValueLast)
{
	UFunction* Describe = UStandInTestObject::StaticClass()->FindFunctionByName(FName(TEXT("describe")));
	ASSERT_NE(Describe, nullptr);
	EXPECT_EQ(FixtureClass(TEXT("StandInTestChild"))->FindFunctionByName(FName(TEXT("Describe"))), Describe) << "found through the super";
	EXPECT_EQ(FixtureClass(TEXT("StandInTestChild"))->FindFunctionByName(FName(TEXT("Describe")), EIncludeSuperFlag::ExcludeSuper), nullptr);
	EXPECT_TRUE(Describe->HasAllFunctionFlags(FUNC_Public | FUNC_BlueprintCallable | FUNC_Native | FUNC_HasDefaults));
	EXPECT_EQ(Describe->GetMetaData(TEXT("CPP_Default_Prefix")), TEXT("Hi"));
	TArray<FString> Params;
	for (TFieldIterator<FProperty> It(Describe); It; ++It)
	{
		EXPECT_TRUE(It->HasAnyPropertyFlags(CPF_Parm));
		Params.Add(It->GetName());
	}
	EXPECT_EQ(Params, (TArray<FString>{ TEXT("Prefix"), TEXT("Count"), TEXT("ReturnValue") }));
	ASSERT_NE(Describe->GetReturnProperty(), nullptr);
	EXPECT_TRUE(Describe->GetReturnProperty()->HasAllPropertyFlags(CPF_ReturnParm | CPF_OutParm));
	EXPECT_EQ(Describe->NumParms, 3);
	EXPECT_EQ(Describe->GetOwnerClass(), UStandInTestObject::StaticClass());
	TArray<UFunction*> Functions;
	for (TFieldIterator<UFunction> It(FixtureClass(TEXT("StandInTestChild"))); It; ++It) { Functions.Add(*It); }
	EXPECT_EQ(Functions, (TArray<UFunction*>{ Describe }));
}

TEST_F(FReflectionTest, EnumsKeepShortAndQualifiedNames)
{
	UEnum* Color = FindObject<UEnum>(nullptr, TEXT("/Script/StandInTests.ETestColor"));
	UEnum* Mode = FindObject<UEnum>(nullptr, TEXT("/Script/StandInTests.ETestMode"));
	ASSERT_TRUE(Color && Mode);
	EXPECT_EQ(Color->NumEnums(), 4) << "the _MAX entry counts";
	EXPECT_EQ(Color->GetNameByIndex(3).ToString(), TEXT("TC_MAX"));
	EXPECT_EQ(Color->GetValueByIndex(3), 6);
	EXPECT_EQ(Color->GetValueByNameString(TEXT("tc_blue")), 5);
	EXPECT_EQ(Color->GetValueByNameString(TEXT("ETestColor::TC_Green")), 1);
	EXPECT_EQ(Color->GetValueByNameString(TEXT("Purple")), INDEX_NONE);
	EXPECT_EQ(Color->GetDisplayNameTextByValue(1).ToString(), TEXT("Leaf Green"));
	EXPECT_EQ(Color->GetDisplayNameTextByValue(0).ToString(), TEXT("TC_Red"));

	EXPECT_EQ(Mode->GetNameByValue(1).ToString(), TEXT("ETestMode::Running"));
	EXPECT_EQ(Mode->GetNameStringByValue(1), TEXT("Running"));
	EXPECT_EQ(Mode->GetValueByNameString(TEXT("done")), 2);
	EXPECT_EQ(Mode->GetValueByNameString(TEXT("ETestMode::Idle")), 0);
	EXPECT_EQ(Mode->GetNameByIndex(Mode->NumEnums() - 1).ToString(), TEXT("ETestMode::ETestMode_MAX"));
	EXPECT_EQ(Mode->GetCppForm(), UEnum::ECppForm::EnumClass);

	UE::StandIn::HideObjectForTest(Color);
	EXPECT_EQ(FindObject<UEnum>(nullptr, TEXT("/Script/StandInTests.ETestColor")), nullptr);
	UE::StandIn::RestoreObjectForTest(Color);
	EXPECT_EQ(FindObject<UEnum>(nullptr, TEXT("/Script/StandInTests.ETestColor")), Color);
}

TEST_F(FReflectionTest, NativeMembersAndPropertyBlockHoldValues)
{
	UStandInTestObject* Object = NewObject<UStandInTestObject>();
	UClass* Class = Object->GetClass();
	FIntProperty* Count = CastField<FIntProperty>(Class->FindPropertyByName(FName(TEXT("NativeCount"))));
	FFloatProperty* Bag = CastField<FFloatProperty>(Class->FindPropertyByName(FName(TEXT("BagValue"))));
	FBoolProperty* FlagA = CastField<FBoolProperty>(Class->FindPropertyByName(FName(TEXT("bFlagA"))));
	FBoolProperty* FlagB = CastField<FBoolProperty>(Class->FindPropertyByName(FName(TEXT("bFlagB"))));
	ASSERT_TRUE(Count && Bag && FlagA && FlagB);

	EXPECT_FALSE(Count->bStandInInObjectBag);
	EXPECT_TRUE(Bag->bStandInInObjectBag);
	EXPECT_EQ(Count->GetPropertyValue_InContainer(Object), 7) << "the C++ member";
	Count->SetPropertyValue_InContainer(Object, 9);
	EXPECT_EQ(Object->NativeCount, 9);
	EXPECT_FLOAT_EQ(Bag->GetPropertyValue_InContainer(Object), 2.5f) << "catalogue default through the class default object";

	EXPECT_FALSE(FlagA->IsNativeBool());
	EXPECT_FALSE(FlagA->GetPropertyValue_InContainer(Object));
	EXPECT_TRUE(FlagB->GetPropertyValue_InContainer(Object));
	FlagA->SetPropertyValue_InContainer(Object, true);
	FlagB->SetPropertyValue_InContainer(Object, false);
	EXPECT_TRUE(Object->bFlagA);
	EXPECT_FALSE(Object->bFlagB);

	UObject* Part = NewObject<UStandInTestPart>();
	CastField<FObjectProperty>(Class->FindPropertyByName(FName(TEXT("NativeRef"))))->SetObjectPropertyValue_InContainer(Object, Part);
	EXPECT_EQ(Object->NativeRef.Get(), Part);
}

TEST_F(FReflectionTest, DefaultObjectsTakeSuperValuesThenClassDefaults)
{
	UClass* Child = FixtureClass(TEXT("StandInTestChild"));
	UObject* Default = Child->GetDefaultObject();
	ASSERT_NE(Default, nullptr);
	EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_EQ(Default->GetArchetype(), UStandInTestObject::StaticClass()->GetDefaultObject());
	EXPECT_EQ(((UStandInTestObject*)Default)->NativeCount, 11);
	FProperty* BagValue = Child->FindPropertyByName(FName(TEXT("BagValue")));
	EXPECT_FLOAT_EQ(*BagValue->ContainerPtrToValuePtr<float>(Default), 3.25f);
	EXPECT_EQ(*Child->FindPropertyByName(FName(TEXT("ChildValue")))->ContainerPtrToValuePtr<int64>(Default), 42);

	// New objects copy their archetype; each gets its own default sub-object.
	UObject* Instance = NewObject<UObject>(GetTransientPackage(), Child);
	EXPECT_EQ(((UStandInTestObject*)Instance)->NativeCount, 11);
	EXPECT_FLOAT_EQ(*BagValue->ContainerPtrToValuePtr<float>(Instance), 3.25f);
	UObject* Part = Instance->GetDefaultSubobjectByName(FName(TEXT("PartA")));
	ASSERT_NE(Part, nullptr);
	EXPECT_NE(Part, Default->GetDefaultSubobjectByName(FName(TEXT("PartA"))));
	EXPECT_EQ(Part->GetArchetype(), Default->GetDefaultSubobjectByName(FName(TEXT("PartA"))));
	EXPECT_EQ(CastField<FObjectProperty>(Child->FindPropertyByName(FName(TEXT("Part"))))->GetObjectPropertyValue_InContainer(Instance), Part);
	EXPECT_TRUE(Part->IsDefaultSubobject());
}

TEST_F(FReflectionTest, NativeConstructorsMakeDefaultSubobjects)
{
	UStandInTestOwner* Owner = NewObject<UStandInTestOwner>(CreatePackage(TEXT("/Game/Owner")), FName(TEXT("Owner")));
	ASSERT_NE(Owner->Part.Get(), nullptr);
	EXPECT_EQ(Owner->Part->GetOuter(), Owner);
	EXPECT_EQ(Owner->Part->GetName(), TEXT("NativePart"));
	UStandInTestOwner* Default = GetMutableDefault<UStandInTestOwner>();
	EXPECT_NE(Default->Part.Get(), Owner->Part.Get());
	EXPECT_TRUE(Default->Part->HasAnyFlags(RF_ArchetypeObject));
	EXPECT_EQ(Owner->Part->GetArchetype(), Default->Part.Get());
	FProperty* Declared = UStandInTestOwner::StaticClass()->FindPropertyByName(FName(TEXT("Part")));
	ASSERT_NE(Declared, nullptr) << "declared in C++";
	EXPECT_EQ(CastField<FObjectProperty>(Declared)->PropertyClass, UStandInTestPart::StaticClass());
}

TEST_F(FReflectionTest, StructsInitialiseWithCatalogueDefaults)
{
	UScriptStruct* Point = FindObject<UScriptStruct>(nullptr, TEXT("/Script/StandInTests.TestPoint"));
	ASSERT_NE(Point, nullptr);
	TArray<uint8> Memory;
	Memory.SetNumZeroed(Point->GetStructureSize());
	Point->InitializeStruct(Memory.GetData());
	EXPECT_FLOAT_EQ(*Point->FindPropertyByName(FName(TEXT("X")))->ContainerPtrToValuePtr<float>(Memory.GetData()), 1.5f);
	Point->DestroyStruct(Memory.GetData());
	EXPECT_EQ(TBaseStructure<FVector>::Get(), FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Vector")));
	EXPECT_EQ(TBaseStructure<FVector>::Get()->GetStructureSize(), (int32)sizeof(FVector));
}

TEST_F(FReflectionTest, CatalogueErrorsNameTheEntry)
{
	FString Error;
	EXPECT_FALSE(UE::StandIn::LoadCatalogueText(TEXT(R"({ "package": "/Script/Broken", "types": [ { "kind": "class", "name": "Orphan", "super": "NoSuchClass" } ] })"), &Error));
	EXPECT_TRUE(Error.Contains(TEXT("/Script/Broken.Orphan"))) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Error.Contains(TEXT("NoSuchClass")));
	EXPECT_FALSE(UE::StandIn::LoadCatalogueText(TEXT(R"({ "package": "/Script/Broken", "types": [ { "kind": "struct", "name": "BadMember", "properties": [ { "name": "X", "type": "FNoSuchStruct" } ] } ] })"), &Error));
	EXPECT_TRUE(Error.Contains(TEXT("BadMember")) && Error.Contains(TEXT("FNoSuchStruct"))) << TCHAR_TO_UTF8(*Error);
	EXPECT_FALSE(UE::StandIn::LoadCatalogueText(TEXT("not json"), &Error));
}

TEST_F(FReflectionTest, GeneratedClassesCanBePurgedAndRelinked)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Gen/BP"));
	UClass* Generated = NewObject<UClass>(Package, UClass::StaticClass(), FName(TEXT("BP_C")), RF_Public);
	Generated->SetSuperStruct(UStandInTestObject::StaticClass());
	FString Error;
	FProperty* Speed = UE::CoreUObject::CreatePropertyFromTypeText(Generated, FName(TEXT("Speed")), TEXT("float"), CPF_Edit, Error);
	ASSERT_NE(Speed, nullptr) << TCHAR_TO_UTF8(*Error);
	Generated->AddCppProperty(Speed);
	Generated->StandInDefaultValues.Add(TPair<FName, FString>(FName(TEXT("Speed")), TEXT("4.5")));
	UObject* Default = Generated->GetDefaultObject();
	EXPECT_EQ(Default->GetPathName(), TEXT("/Game/Gen/BP.Default__BP_C"));
	EXPECT_FLOAT_EQ(*Speed->ContainerPtrToValuePtr<float>(Default), 4.5f);
	UObject* Instance = NewObject<UObject>(GetTransientPackage(), Generated);
	EXPECT_EQ(((UStandInTestObject*)Instance)->NativeCount, 7) << "the native part comes from the parent's C++ constructor";
	EXPECT_FLOAT_EQ(*Speed->ContainerPtrToValuePtr<float>(Instance), 4.5f);

	Generated->PurgeClass(false);
	EXPECT_FALSE(IsValid(Default));
	FProperty* Jump = UE::CoreUObject::CreatePropertyFromTypeText(Generated, FName(TEXT("Jump")), TEXT("int32"), CPF_Edit, Error);
	Generated->AddCppProperty(Jump);
	Generated->StaticLink(true);
	EXPECT_EQ(Generated->FindPropertyByName(FName(TEXT("Speed"))), nullptr);
	UObject* NewDefault = Generated->GetDefaultObject();
	EXPECT_NE(NewDefault, Default);
	EXPECT_EQ(NewDefault->GetPathName(), TEXT("/Game/Gen/BP.Default__BP_C"));
	EXPECT_EQ(*Jump->ContainerPtrToValuePtr<int32>(NewDefault), 0);
}
