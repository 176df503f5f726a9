// The engine's script types from the reflection catalogue.
#include "ObjectTestSupport.h"
#include "UObject/UObjectHash.h"

using UE::StandIn::Test::FObjectTest;

namespace
{
	class FCatalogueTest : public FObjectTest
	{
	protected:
		static UClass* EngineClass(const TCHAR* Name) { return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.")) + Name)); }
	};
}

TEST_F(FCatalogueTest, PrintStringHasItsParametersDefaultsAndFlags)
{
	UClass* Library = EngineClass(TEXT("KismetSystemLibrary"));
	ASSERT_NE(Library, nullptr);
	EXPECT_TRUE(Library->IsChildOf(EngineClass(TEXT("BlueprintFunctionLibrary"))));
	UFunction* Print = Library->FindFunctionByName(FName(TEXT("PrintString")));
	ASSERT_NE(Print, nullptr);
	EXPECT_TRUE(Print->HasAllFunctionFlags(FUNC_Static | FUNC_BlueprintCallable | FUNC_Public | FUNC_HasDefaults));
	EXPECT_FALSE(Print->HasAnyFunctionFlags(FUNC_BlueprintPure));
	EXPECT_EQ(Print->GetMetaData(TEXT("WorldContext")), TEXT("WorldContextObject"));
	EXPECT_EQ(Print->GetMetaData(TEXT("CPP_Default_InString")), TEXT("Hello"));
	EXPECT_EQ(Print->GetMetaData(TEXT("CPP_Default_bPrintToScreen")), TEXT("true"));
	EXPECT_EQ(Print->GetMetaData(TEXT("CPP_Default_bPrintToLog")), TEXT("true"));
	EXPECT_EQ(Print->GetMetaData(TEXT("CPP_Default_Duration")), TEXT("2.000000"));

	struct FParam { const TCHAR* Name; const TCHAR* Type; };
	const FParam Expected[] = { { TEXT("WorldContextObject"), TEXT("UObject*") }, { TEXT("InString"), TEXT("FString") }, { TEXT("bPrintToScreen"), TEXT("bool") },
		{ TEXT("bPrintToLog"), TEXT("bool") }, { TEXT("TextColor"), TEXT("FLinearColor") }, { TEXT("Duration"), TEXT("float") }, { TEXT("Key"), TEXT("FName") } };
	int32 Index = 0;
	for (TFieldIterator<FProperty> It(Print); It; ++It, ++Index)
	{
		ASSERT_LT(Index, (int32)UE_ARRAY_COUNT(Expected));
		EXPECT_EQ(It->GetName(), FString(Expected[Index].Name));
		EXPECT_EQ(It->GetCPPType(), FString(Expected[Index].Type));
		EXPECT_TRUE(It->HasAnyPropertyFlags(CPF_Parm));
	}
	EXPECT_EQ(Index, 7);
	EXPECT_EQ(Print->GetReturnProperty(), nullptr);
	EXPECT_TRUE(EngineClass(TEXT("KismetMathLibrary"))->FindFunctionByName(FName(TEXT("Multiply_DoubleDouble")))->HasAllFunctionFlags(FUNC_BlueprintPure | FUNC_Static));
}

TEST_F(FCatalogueTest, ActorEventsAndPropertiesAreThere)
{
	UClass* Actor = EngineClass(TEXT("Actor"));
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetPathName(), TEXT("/Script/Engine.Actor"));
	EXPECT_EQ(FString(Actor->GetPrefixCPP()), TEXT("A"));
	EXPECT_EQ(FString(EngineClass(TEXT("ActorComponent"))->GetPrefixCPP()), TEXT("U"));
	UFunction* BeginPlay = Actor->FindFunctionByName(FName(TEXT("ReceiveBeginPlay")));
	ASSERT_NE(BeginPlay, nullptr);
	EXPECT_TRUE(BeginPlay->HasAllFunctionFlags(FUNC_Event | FUNC_BlueprintEvent));
	EXPECT_EQ(BeginPlay->GetMetaData(TEXT("DisplayName")), TEXT("BeginPlay"));
	UFunction* Tick = Actor->FindFunctionByName(FName(TEXT("ReceiveTick")));
	ASSERT_NE(Tick, nullptr);
	EXPECT_EQ(Tick->GetMetaData(TEXT("DisplayName")), TEXT("Tick"));
	EXPECT_NE(Tick->FindPropertyByName(FName(TEXT("DeltaSeconds"))), nullptr);
	FProperty* Root = Actor->FindPropertyByName(FName(TEXT("RootComponent")));
	ASSERT_NE(Root, nullptr);
	EXPECT_EQ(CastField<FObjectProperty>(Root)->PropertyClass, EngineClass(TEXT("SceneComponent")));
	EXPECT_TRUE(Actor->FindPropertyByName(FName(TEXT("Instigator")))->HasAllPropertyFlags(CPF_RepNotify | CPF_ExposeOnSpawn));
	EXPECT_EQ(StaticFindFirstObject(UClass::StaticClass(), TEXT("Actor"), EFindFirstObjectOptions::NativeFirst), Actor);
}

TEST_F(FCatalogueTest, CharacterComesWithItsComponents)
{
	UClass* Character = EngineClass(TEXT("Character"));
	ASSERT_NE(Character, nullptr);
	EXPECT_TRUE(Character->IsChildOf(EngineClass(TEXT("Pawn"))));
	EXPECT_TRUE(Character->IsChildOf(EngineClass(TEXT("Actor"))));
	UObject* Default = Character->GetDefaultObject();
	struct FComponent { const TCHAR* Name; const TCHAR* Class; const TCHAR* Property; };
	const FComponent Components[] = {
		{ TEXT("CollisionCylinder"), TEXT("CapsuleComponent"), TEXT("CapsuleComponent") },
		{ TEXT("CharMoveComp"), TEXT("CharacterMovementComponent"), TEXT("CharacterMovement") },
		{ TEXT("CharacterMesh0"), TEXT("SkeletalMeshComponent"), TEXT("Mesh") },
	};
	for (const FComponent& Component : Components)
	{
		UObject* Sub = Default->GetDefaultSubobjectByName(FName(Component.Name));
		ASSERT_NE(Sub, nullptr) << TCHAR_TO_UTF8(Component.Name);
		EXPECT_EQ(Sub->GetClass(), EngineClass(Component.Class));
		FObjectProperty* Holder = CastField<FObjectProperty>(Character->FindPropertyByName(FName(Component.Property)));
		ASSERT_NE(Holder, nullptr);
		EXPECT_EQ(Holder->GetObjectPropertyValue_InContainer(Default), Sub);
	}
	FObjectProperty* Root = CastField<FObjectProperty>(Character->FindPropertyByName(FName(TEXT("RootComponent"))));
	EXPECT_EQ(Root->GetObjectPropertyValue_InContainer(Default), Default->GetDefaultSubobjectByName(FName(TEXT("CollisionCylinder"))));

	UObject* Instance = NewObject<UObject>(CreatePackage(TEXT("/Game/Chars/Hero")), Character, FName(TEXT("Hero")));
	UObject* Capsule = Instance->GetDefaultSubobjectByName(FName(TEXT("CollisionCylinder")));
	ASSERT_NE(Capsule, nullptr);
	EXPECT_EQ(Root->GetObjectPropertyValue_InContainer(Instance), Capsule) << "the instance's root is its own capsule";
	FProperty* HalfHeight = Capsule->GetClass()->FindPropertyByName(FName(TEXT("CapsuleHalfHeight")));
	FString Value;
	HalfHeight->ExportTextItem_InContainer(Value, Capsule, nullptr, Capsule, PPF_None);
	EXPECT_EQ(Value, TEXT("44.000000"));
	UObject* Movement = Instance->GetDefaultSubobjectByName(FName(TEXT("CharMoveComp")));
	Value.Reset();
	Movement->GetClass()->FindPropertyByName(FName(TEXT("MaxWalkSpeed")))->ExportTextItem_InContainer(Value, Movement, nullptr, Movement, PPF_None);
	EXPECT_EQ(Value, TEXT("600.000000"));
}

TEST_F(FCatalogueTest, CoreStructsAndEnumsAreThere)
{
	UScriptStruct* Vector = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Vector"));
	ASSERT_NE(Vector, nullptr);
	EXPECT_EQ(Vector, TBaseStructure<FVector>::Get());
	TArray<FString> Members;
	for (TFieldIterator<FProperty> It(Vector); It; ++It)
	{
		Members.Add(It->GetName());
		EXPECT_TRUE(CastField<FDoubleProperty>(*It) != nullptr);
	}
	EXPECT_EQ(Members, (TArray<FString>{ TEXT("X"), TEXT("Y"), TEXT("Z") }));
	for (const TCHAR* Path : { TEXT("/Script/CoreUObject.Rotator"), TEXT("/Script/CoreUObject.Transform"), TEXT("/Script/CoreUObject.LinearColor"), TEXT("/Script/Engine.HitResult") })
	{
		EXPECT_NE(FindObject<UScriptStruct>(nullptr, Path), nullptr) << TCHAR_TO_UTF8(Path);
	}
	UEnum* Channel = FindObject<UEnum>(nullptr, TEXT("/Script/Engine.ECollisionChannel"));
	ASSERT_NE(Channel, nullptr);
	EXPECT_EQ(Channel->GetValueByNameString(TEXT("ECC_Pawn")), 2);
	EXPECT_EQ(Channel->GetDisplayNameTextByValue(2).ToString(), TEXT("Pawn"));
	UEnum* Enabled = FindObject<UEnum>(nullptr, TEXT("/Script/Engine.ECollisionEnabled"));
	ASSERT_NE(Enabled, nullptr);
	EXPECT_EQ(Enabled->GetNameByValue(3).ToString(), TEXT("ECollisionEnabled::QueryAndPhysics"));
	EXPECT_EQ(Enabled->GetNameStringByValue(3), TEXT("QueryAndPhysics"));

	FString Transform;
	UScriptStruct* TransformStruct = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Transform"));
	TArray<uint8> Memory;
	Memory.SetNumZeroed(TransformStruct->GetStructureSize());
	TransformStruct->InitializeStruct(Memory.GetData());
	TransformStruct->ExportText(Transform, Memory.GetData(), nullptr, nullptr, PPF_None, nullptr);
	EXPECT_EQ(Transform, TEXT("(Rotation=(X=0.000000,Y=0.000000,Z=0.000000,W=1.000000),Translation=(X=0.000000,Y=0.000000,Z=0.000000),Scale3D=(X=1.000000,Y=1.000000,Z=1.000000))"));
	TransformStruct->DestroyStruct(Memory.GetData());
}

TEST_F(FCatalogueTest, EveryEngineClassMakesADefaultObject)
{
	TArray<UClass*> Classes;
	GetDerivedClasses(UObject::StaticClass(), Classes);
	int32 Made = 0;
	for (UClass* Class : Classes)
	{
		if (!FPackageName::IsScriptPackage(Class->GetOutermost()->GetName())) { continue; }
		UObject* Default = Class->GetDefaultObject();
		ASSERT_NE(Default, nullptr) << TCHAR_TO_UTF8(*Class->GetPathName());
		++Made;
	}
	EXPECT_GT(Made, 60);
}
