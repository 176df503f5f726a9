// Fixture types and helpers shared by the object-system tests.
#pragma once

#include "CoreUObject.h"
#include "UObject/GeneratedCppIncludes.h"
#include "StandIn/ObjectSystem.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

/** A native test class: some reflected members live in C++, the rest beside the object. */
class UStandInTestObject : public UObject
{
	DECLARE_CLASS(UStandInTestObject, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/StandInTests"), NO_API)
public:
	UStandInTestObject() = default;
	int32 NativeCount = 7;
	FString NativeLabel = TEXT("native");
	TObjectPtr<UObject> NativeRef;
	uint8 bFlagA : 1 = false;
	uint8 bFlagB : 1 = true;
	int32 PostLoadCalls = 0;
	void PostLoad() override { ++PostLoadCalls; }
};

/** A native component-like class used as a default sub-object. */
class UStandInTestPart : public UObject
{
	DECLARE_CLASS(UStandInTestPart, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/StandInTests"), NO_API)
public:
	UStandInTestPart() = default;
};

/** A native class that makes a default sub-object in its constructor. */
class UStandInTestOwner : public UObject
{
	DECLARE_CLASS(UStandInTestOwner, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/StandInTests"), NO_API)
public:
	explicit UStandInTestOwner(const FObjectInitializer& Initializer)
	{
		Part = Initializer.CreateDefaultSubobject<UStandInTestPart>(this, TEXT("NativePart"));
	}
	TObjectPtr<UStandInTestPart> Part;
};

/** A native class whose non-reflected state is text it hands out as given, a piece per Log call. */
class UStandInTestCustomText : public UObject
{
	DECLARE_CLASS(UStandInTestCustomText, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/StandInTests"), NO_API)
public:
	UStandInTestCustomText() = default;
	TArray<FString> Pieces;
	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override { for (const FString& Piece : Pieces) { Out.Log(Piece); } }
};

namespace UE::StandIn::Test
{
	/** Loads the fixture catalogue (types of every property kind) once per process. */
	void EnsureFixtureCatalogue();

	/** A project folder in a temporary place (Test.uproject, Content/), current while the object lives. */
	class FTestProject
	{
	public:
		FTestProject();
		~FTestProject();
		const FString& Dir() const { return Temp.Path(); }
		FString ContentDir() const { return Temp.Path() / TEXT("Content"); }
	private:
		FTempDir Temp;
	};

	/** Every object test: the object system and fixture types ready; objects made by the test are gone after it. */
	class FObjectTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		UClass* FixtureClass(const TCHAR* Name) const;
	};
}
