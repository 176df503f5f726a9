#include "ObjectTestSupport.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/Project.h"

IMPLEMENT_CLASS_DESCRIBED(UStandInTestObject)
void UStandInTestObject::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.Member(TEXT("NativeCount"), &UStandInTestObject::NativeCount)
	 .Member(TEXT("NativeLabel"), &UStandInTestObject::NativeLabel)
	 .Member(TEXT("NativeRef"), &UStandInTestObject::NativeRef);
	UE_NATIVE_BITFIELD(D, bFlagA);
	UE_NATIVE_BITFIELD(D, bFlagB);
}

IMPLEMENT_CLASS(UStandInTestPart)
IMPLEMENT_CLASS(UStandInTestCustomText)

IMPLEMENT_CLASS_DESCRIBED(UStandInTestOwner)
void UStandInTestOwner::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.Property(TEXT("Part"), &UStandInTestOwner::Part, TEXT("TObjectPtr<UStandInTestPart>"), CPF_Edit | CPF_InstancedReference);
}

namespace
{
	const char* const FixtureCatalogue = R"json({
  "package": "/Script/StandInTests",
  "types": [
    { "kind": "enum", "name": "ETestColor", "form": "regular", "entries": [
        { "name": "TC_Red" }, { "name": "TC_Green", "meta": { "DisplayName": "Leaf Green" } }, { "name": "TC_Blue", "value": 5 } ] },
    { "kind": "enum", "name": "ETestMode", "form": "enumclass", "entries": [ { "name": "Idle" }, { "name": "Running" }, { "name": "Done" } ] },
    { "kind": "struct", "name": "TestPoint", "properties": [
        { "name": "X", "type": "float", "default": "1.5" },
        { "name": "Y", "type": "int32" },
        { "name": "Label", "type": "FString" } ] },
    { "kind": "struct", "name": "TestPoint3", "super": "TestPoint", "properties": [ { "name": "Z", "type": "double" } ] },
    { "kind": "delegate", "name": "TestSignature", "params": [ { "name": "Value", "type": "int32" } ] },
    { "kind": "delegate", "name": "TestEvent", "multicast": true, "params": [] },
    { "kind": "delegate", "name": "TestSparse", "sparse": true, "params": [] },
    { "kind": "class", "name": "StandInTestInterface", "super": "Interface", "flags": ["CLASS_Abstract", "CLASS_Interface"] },
    { "kind": "class", "name": "StandInTestPart", "super": "Object" },
    { "kind": "class", "name": "StandInTestCustomText", "super": "Object" },
    { "kind": "class", "name": "StandInTestObject", "super": "Object", "meta": { "DisplayName": "Test Object" },
      "properties": [
        { "name": "NativeCount", "type": "int32", "flags": ["CPF_Edit", "CPF_BlueprintVisible"], "meta": { "Category": "Native" } },
        { "name": "NativeLabel", "type": "FString", "flags": ["Edit"] },
        { "name": "NativeRef", "type": "TObjectPtr<UObject>" },
        { "name": "bFlagA", "type": "bool" },
        { "name": "bFlagB", "type": "bool" },
        { "name": "BagValue", "type": "float", "default": "2.5", "flags": ["CPF_Edit"], "meta": { "ToolTip": "Kept beside the object" } },
        { "name": "BagNames", "type": "TArray<FName>" },
        { "name": "Scratch", "type": "int32", "flags": ["CPF_Transient"] }
      ],
      "functions": [
        { "name": "Describe", "flags": ["FUNC_Public", "FUNC_BlueprintCallable", "FUNC_Native"], "meta": { "Category": "Test" },
          "params": [ { "name": "Prefix", "type": "FString", "default": "Hi" }, { "name": "Count", "type": "int32" } ], "return": "FString" }
      ] },
    { "kind": "class", "name": "StandInTestChild", "super": "StandInTestObject", "interfaces": ["StandInTestInterface"],
      "properties": [ { "name": "ChildValue", "type": "int64", "default": "42" }, { "name": "Part", "type": "TObjectPtr<UStandInTestPart>" } ],
      "subobjects": [ { "name": "PartA", "class": "StandInTestPart", "property": "Part" } ],
      "defaults": { "NativeCount": "11", "BagValue": "3.25" } },
    { "kind": "class", "name": "StandInTestOwner", "super": "Object" },
    { "kind": "class", "name": "StandInTestKinds", "super": "Object", "properties": [
        { "name": "Bool", "type": "bool" },
        { "name": "Byte", "type": "uint8" },
        { "name": "ByteEnum", "type": "TEnumAsByte<ETestColor>" },
        { "name": "Int8", "type": "int8" },
        { "name": "Int16", "type": "int16" },
        { "name": "Int", "type": "int32" },
        { "name": "Int64", "type": "int64" },
        { "name": "UInt16", "type": "uint16" },
        { "name": "UInt32", "type": "uint32" },
        { "name": "UInt64", "type": "uint64" },
        { "name": "Float", "type": "float" },
        { "name": "Double", "type": "double" },
        { "name": "Str", "type": "FString" },
        { "name": "Name", "type": "FName" },
        { "name": "Text", "type": "FText" },
        { "name": "Enum", "type": "ETestMode" },
        { "name": "Object", "type": "TObjectPtr<UObject>" },
        { "name": "Class", "type": "TSubclassOf<UStandInTestObject>" },
        { "name": "SoftObject", "type": "TSoftObjectPtr<UObject>" },
        { "name": "SoftClass", "type": "TSoftClassPtr<UObject>" },
        { "name": "Weak", "type": "TWeakObjectPtr<UObject>" },
        { "name": "Lazy", "type": "TLazyObjectPtr<UObject>" },
        { "name": "Interface", "type": "TScriptInterface<IStandInTestInterface>" },
        { "name": "Struct", "type": "FTestPoint" },
        { "name": "Vector", "type": "FVector" },
        { "name": "Array", "type": "TArray<int32>" },
        { "name": "StructArray", "type": "TArray<FTestPoint>" },
        { "name": "Set", "type": "TSet<FName>" },
        { "name": "Map", "type": "TMap<FString, int32>" },
        { "name": "Delegate", "type": "FTestSignature" },
        { "name": "Multicast", "type": "FTestEvent" },
        { "name": "Sparse", "type": "FTestSparse" },
        { "name": "FieldPath", "type": "TFieldPath<FProperty>" },
        { "name": "Optional", "type": "TOptional<int32>" },
        { "name": "Fixed", "type": "int32", "dim": 3 }
      ] }
  ]
})json";
}

namespace UE::StandIn::Test
{
	void EnsureFixtureCatalogue()
	{
		static bool bLoaded = false;
		if (bLoaded) { return; }
		bLoaded = true;
		InitializeObjectSystem();
		FString Error;
		ASSERT_TRUE(LoadCatalogueText(FString(FixtureCatalogue), &Error)) << TCHAR_TO_UTF8(*Error);
	}

	FTestProject::FTestProject()
	{
		FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *(Temp.Path() / TEXT("Test.uproject")));
		IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
		SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
	}

	FTestProject::~FTestProject() { SetProjectFile(FString()); }

	void FObjectTest::SetUp() { EnsureFixtureCatalogue(); }
	void FObjectTest::TearDown() { ResetObjectsForTest(); }

	UClass* FObjectTest::FixtureClass(const TCHAR* Name) const
	{
		return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/StandInTests.")) + Name));
	}
}
