// User-defined structs and enums (made, edited, used as pin and variable types, saved and loaded) and the
// Blueprint factory through the asset tools.
#include "BlueprintTestSupport.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "AssetToolsModule.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Factories/BlueprintFactory.h"
#include "HAL/FileManager.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/EnumEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Kismet2/StructureEditorUtils.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "ScopedTransaction.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	using K2 = UEdGraphSchema_K2;

	// Takes the sub-object before the subcategory, the other way round from the FEdGraphPinType
	// constructor, because struct and enum types need the object far more often than a
	// subcategory. The false makes the type a value, not a reference.
	FEdGraphPinType PinType(FName Category, UObject* SubObject = nullptr, FName SubCategory = NAME_None, EPinContainerType Container = EPinContainerType::None)
	{
		return FEdGraphPinType(Category, SubCategory, SubObject, Container, false, FEdGraphTerminalType());
	}

	// Gives each test an empty project in a temporary folder, so that /Game paths lead to files
	// there and the asset registry starts without assets from another test. The static helpers
	// build the structs and enums under /Game/Types and read them back as text.
	class FUserDefinedTypeTest : public FBlueprintTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintTest::SetUp();
			// The project file and its Content folder are written before the project is switched
			// to them, and the registry is rescanned last so that it looks at the new project.
			FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *(Temp.Path() / TEXT("Test.uproject")));
			IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
			SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
			RescanAssetRegistry();
		}
		void TearDown() override
		{
			// The base class cleans up while the project is still set; the project path is cleared
			// after that. Temp is a member, so it lives until the fixture itself is destroyed,
			// after both steps.
			FBlueprintTest::TearDown();
			SetProjectFile(FString());
		}

		static UUserDefinedStruct* MakeStruct(const TCHAR* Name)
		{
			// The name serves for both the package and the asset in it, so "S_Item" gives the
			// object path /Game/Types/S_Item.S_Item that later tests look for.
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Types/")) + Name));
			return FStructureEditorUtils::CreateUserDefinedStruct(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		}

		static UUserDefinedEnum* MakeEnum(const TCHAR* Name)
		{
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Types/")) + Name));
			// The editor call returns the general enum type, hence the cast; a null result stays
			// null and is left to the calling test to check.
			return Cast<UUserDefinedEnum>(FEnumEditorUtils::CreateUserDefinedEnum(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional));
		}

		/** Adds a member of the type, names it and gives it a default (the create-asset tool's sequence). */
		static FGuid AddMember(UUserDefinedStruct* Struct, const TCHAR* Name, const FEdGraphPinType& Type, const TCHAR* Default = nullptr)
		{
			// These checks are EXPECT and not ASSERT because a fatal assertion can't be used in a
			// function that returns a value.
			EXPECT_TRUE(FStructureEditorUtils::AddVariable(Struct, Type)) << Utf8(Name);
			// A new member goes to the end of the list, so the last description is the one just
			// added. Its guid is the handle for all further edits, since the name changes on the
			// next line.
			const FGuid Guid = FStructureEditorUtils::GetVarDesc(Struct).Last().VarGuid;
			EXPECT_TRUE(FStructureEditorUtils::RenameVariable(Struct, Guid, Name));
			// Without a default text the member keeps the plain default of its type, for example
			// 0.0 for a double.
			if (Default) { EXPECT_TRUE(FStructureEditorUtils::ChangeVariableDefaultValue(Struct, Guid, Default)) << Utf8(Name); }
			return Guid;
		}

		static FProperty* Member(UUserDefinedStruct* Struct, const TCHAR* FriendlyName)
		{
			for (const FStructVariableDescription& Description : FStructureEditorUtils::GetVarDesc(Struct))
			{
				// The search goes by friendly name because the property's own name carries a
				// suffix, as in "Health_...". The guid then leads to the property. Editing the
				// struct can replace its properties, so look a member up again after an edit
				// instead of keeping the pointer.
				if (Description.FriendlyName == FriendlyName) { return Struct->FindMemberByGuid(Description.VarGuid); }
			}
			return nullptr;
		}

		/** A fresh value of the struct as text, members by friendly name ("Health=5,Name=..."). */
		static FString FreshValueText(UUserDefinedStruct* Struct)
		{
			TArray<uint8> Value;
			// At least one byte is allocated, so GetData() gives a real address even for a struct
			// of size zero. The bytes are raw memory until InitializeStruct builds the members in
			// them.
			Value.SetNumZeroed(FMath::Max(1, Struct->GetStructureSize()));
			Struct->InitializeStruct(Value.GetData());
			FString Text;
			for (const FProperty* Property : Struct->StandInAllProperties)
			{
				FString One;
				Property->ExportTextItem_Direct(One, Property->ContainerPtrToValuePtr<void>(Value.GetData()), nullptr, nullptr, PPF_None);
				// The authored name is used in place of the suffixed property name, which keeps
				// the expected texts in the tests fixed from run to run.
				Text += (Text.IsEmpty() ? TEXT("") : TEXT(",")) + Struct->GetAuthoredNameForField(Property) + TEXT("=") + One;
			}
			// The array knows nothing but bytes, so members that own memory, such as the Label
			// string, must be destroyed here before the buffer goes away.
			Struct->DestroyStruct(Value.GetData());
			return Text;
		}

		static bool Save(UObject* Asset)
		{
			// The file name is derived from the package name, so the asset lands in the temporary
			// project's Content folder, where a rescan finds it.
			const FString File = FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
			FSavePackageArgs Args;
			// These are flags that MakeStruct and MakeEnum put on their assets, which makes the
			// assets count as top-level objects to be saved.
			Args.TopLevelFlags = RF_Public | RF_Standalone;
			return UPackage::SavePackage(Asset->GetOutermost(), Asset, *File, Args);
		}

		/** An Item struct: the default Boolean member, then Health (int, 5), Speed (float, 1.5) and Label (string). */
		UUserDefinedStruct* MakeItemStruct()
		{
			UUserDefinedStruct* Struct = MakeStruct(TEXT("S_Item"));
			// The order matters: the default Boolean sits at index 0, so Health is 1, Speed is 2
			// and Label is 3, and tests use these indices directly.
			AddMember(Struct, TEXT("Health"), PinType(K2::PC_Int), TEXT("5"));
			AddMember(Struct, TEXT("Speed"), PinType(K2::PC_Real, nullptr, K2::PC_Float), TEXT("1.5"));
			AddMember(Struct, TEXT("Label"), PinType(K2::PC_String), TEXT("Crate"));
			FStructureEditorUtils::CompileStructure(Struct);
			return Struct;
		}

		// GoogleTest makes a new fixture object for each test, so no two tests share this folder.
		FTempDir Temp;
	};
}

// ---------------------------------------------------------------------------------------------
// Structs

TEST_F(FUserDefinedTypeTest, StructMembersTakeTheirTypesNamesAndDefaults)
{
	UUserDefinedStruct* Struct = MakeItemStruct();
	ASSERT_NE(Struct, nullptr);
	EXPECT_TRUE(Struct->GetCustomGuid().IsValid());
	EXPECT_EQ(Struct->Status, UDSS_UpToDate);
	EXPECT_NE(Cast<UScriptStruct>(Struct), nullptr);

	const TArray<FStructVariableDescription>& Descriptions = FStructureEditorUtils::GetVarDesc(Struct);
	// One default member and the three that MakeItemStruct adds.
	ASSERT_EQ(Descriptions.Num(), 4);
	EXPECT_EQ(Utf8(Descriptions[0].FriendlyName), "MemberVar_0"); // the member every new struct starts with
	EXPECT_EQ(Descriptions[0].Category, K2::PC_Boolean);
	EXPECT_EQ(Descriptions[2].Category, K2::PC_Real);
	EXPECT_EQ(Descriptions[2].SubCategory, K2::PC_Float);
	// VarName is the internal property name, made from the given name and a suffix, while
	// FriendlyName holds the name as typed.
	EXPECT_TRUE(Descriptions[1].VarName.ToString().StartsWith(TEXT("Health_")));

	EXPECT_NE(CastField<FIntProperty>(Member(Struct, TEXT("Health"))), nullptr);
	EXPECT_NE(CastField<FFloatProperty>(Member(Struct, TEXT("Speed"))), nullptr);
	EXPECT_NE(CastField<FStrProperty>(Member(Struct, TEXT("Label"))), nullptr);
	EXPECT_EQ(Utf8(Member(Struct, TEXT("Speed"))->GetMetaData(TEXT("DisplayName"))), "Speed");
	// Covers the whole path from default text to typed property to initialized memory and back to
	// text. Speed was given as "1.5" and comes back with six decimals because it is printed from
	// the float.
	EXPECT_EQ(Utf8(FreshValueText(Struct)), "MemberVar_0=False,Health=5,Speed=1.500000,Label=\"Crate\"");
	// The current default is also held in the normalized form, not as the "1.5" that was passed
	// in.
	EXPECT_EQ(Utf8(Descriptions[2].CurrentDefaultValue), "1.500000");
}

TEST_F(FUserDefinedTypeTest, StructEditsRefuseWhatCannotBeAMemberOrAName)
{
	UUserDefinedStruct* Struct = MakeItemStruct();
	UUserDefinedStruct* Holder = MakeStruct(TEXT("S_Holder"));
	// S_Holder now contains S_Item by value. Adding S_Holder to S_Item, even as an array, would
	// close the loop S_Item, S_Holder, S_Item, which is the last refused case below.
	AddMember(Holder, TEXT("Item"), PinType(K2::PC_Struct, Struct));
	const int32 Before = FStructureEditorUtils::GetVarDesc(Struct).Num();

	const FEdGraphPinType Refused[] = {
		PinType(K2::PC_Exec), PinType(K2::PC_Wildcard), PinType(K2::PC_MCDelegate),
		PinType(K2::PC_Struct), PinType(K2::PC_Object), // typed kinds without their struct or class
		PinType(K2::PC_Struct, Struct), PinType(K2::PC_Struct, Holder, NAME_None, EPinContainerType::Array), // would contain itself
	};
	for (const FEdGraphPinType& Type : Refused)
	{
		EXPECT_FALSE(FStructureEditorUtils::AddVariable(Struct, Type)) << Utf8(Type.PinCategory.ToString());
	}
	// A refused add must not leave a half-made description behind.
	EXPECT_EQ(FStructureEditorUtils::GetVarDesc(Struct).Num(), Before);

	const FGuid Health = FStructureEditorUtils::GetVarDesc(Struct)[1].VarGuid;
	EXPECT_FALSE(FStructureEditorUtils::RenameVariable(Struct, Health, TEXT("speed"))); // another member's name, any case
	EXPECT_FALSE(FStructureEditorUtils::RenameVariable(Struct, Health, TEXT("  ")));
	// A new guid belongs to no member, so there is nothing to rename.
	EXPECT_FALSE(FStructureEditorUtils::RenameVariable(Struct, FGuid::NewGuid(), TEXT("Other")));
	EXPECT_FALSE(FStructureEditorUtils::ChangeVariableDefaultValue(Struct, Health, TEXT("abc")));
	// The rejected "abc" must leave the former default in place, not clear it.
	EXPECT_EQ(Utf8(FStructureEditorUtils::GetVarDesc(Struct)[1].DefaultValue), "5");

	EXPECT_TRUE(FStructureEditorUtils::RenameVariable(Struct, Health, TEXT("Hit Points")));
	EXPECT_EQ(Utf8(FStructureEditorUtils::GetVariableFriendlyName(Struct, Health)), "Hit Points");
	// The space is dropped for the internal name, yet the guid still finds the member. This is why
	// edits are keyed by guid and not by name.
	EXPECT_TRUE(Struct->FindMemberByGuid(Health)->GetName().StartsWith(TEXT("HitPoints_")));
	// Unlike "abc", an empty text is accepted: it resets the member to its type's default, so
	// Health goes from 5 to 0 in a fresh value.
	EXPECT_TRUE(FStructureEditorUtils::ChangeVariableDefaultValue(Struct, Health, TEXT("")));
	EXPECT_TRUE(FreshValueText(Struct).Contains(TEXT("Hit Points=0,")));

	// Members go until one is left.
	while (FStructureEditorUtils::GetVarDesc(Struct).Num() > 1)
	{
		// A fatal assertion is needed here, since a removal that failed would leave the count
		// unchanged and the loop would never end. With four members it runs three times.
		ASSERT_TRUE(FStructureEditorUtils::RemoveVariable(Struct, FStructureEditorUtils::GetVarDesc(Struct).Last().VarGuid));
	}
	EXPECT_FALSE(FStructureEditorUtils::RemoveVariable(Struct, FStructureEditorUtils::GetVarDesc(Struct)[0].VarGuid));
	EXPECT_EQ(FStructureEditorUtils::CreateUserDefinedStruct(Struct->GetOutermost(), FName(TEXT("S_Item")), RF_Public), nullptr); // name taken
}

// ---------------------------------------------------------------------------------------------
// Enums

TEST_F(FUserDefinedTypeTest, EnumEntriesAndDisplayNames)
{
	UUserDefinedEnum* Enum = MakeEnum(TEXT("E_Mood"));
	ASSERT_NE(Enum, nullptr);
	// The count leaves out the closing _MAX entry, which ContainsExistingMax confirms is there.
	EXPECT_EQ(Enum->StandInNumEnumerators(), 1);
	EXPECT_EQ(Utf8(Enum->GetNameByIndex(0).ToString()), "E_Mood::NewEnumerator0");
	EXPECT_EQ(Utf8(Enum->GetNameStringByIndex(0)), "NewEnumerator0");
	// With no display name set, the entry shows its short internal name.
	EXPECT_EQ(Utf8(Enum->GetDisplayNameTextByIndex(0).ToString()), "NewEnumerator0");
	EXPECT_TRUE(Enum->ContainsExistingMax());

	EXPECT_TRUE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 0, FText::FromString(TEXT("Happy"))));
	FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
	EXPECT_TRUE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 1, FText::FromString(TEXT("Sad"))));
	FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
	EXPECT_FALSE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 2, FText::FromString(TEXT("happy")))); // shown by entry 0
	EXPECT_FALSE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 2, FText::FromString(TEXT(" "))));
	// With three real entries at 0 to 2, index 3 is the _MAX entry, which can't be given a display
	// name.
	EXPECT_FALSE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 3, FText::FromString(TEXT("Max")))); // the _MAX entry
	// Index 2 is still usable after the two refused names, so a refusal changes nothing about the
	// entry.
	EXPECT_TRUE(FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 2, FText::FromString(TEXT("Angry"))));

	ASSERT_EQ(Enum->StandInNumEnumerators(), 3);
	EXPECT_EQ(Utf8(Enum->GetNameStringByIndex(2)), "NewEnumerator2");
	EXPECT_EQ(Enum->GetValueByIndex(2), 2);
	EXPECT_EQ(Utf8(Enum->GetDisplayNameTextByValue(1).ToString()), "Sad");
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("NewEnumerator1")), 1);
	// The _MAX entry takes the value after the last real one: entries 0, 1 and 2 give 3. Its
	// lookup name repeats the enum's name, unlike the short form used for ordinary entries.
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("E_Mood::E_Mood_MAX")), 3);

	// Removing entry 0 moves the others down: Sad goes to index 0 and Angry to index 1. Values
	// follow the index, so Angry changes from 2 to 1, but its internal name stays NewEnumerator2.
	// A name kept elsewhere still finds its entry; a stored number may not.
	ASSERT_TRUE(FEnumEditorUtils::RemoveEnumeratorFromUserDefinedEnum(Enum, 0));
	EXPECT_EQ(Utf8(Enum->GetDisplayNameTextByIndex(0).ToString()), "Sad");
	EXPECT_EQ(Enum->GetValueByIndex(1), 1); // numbered again
	EXPECT_EQ(Utf8(Enum->GetNameStringByIndex(1)), "NewEnumerator2");

	EXPECT_FALSE(FEnumEditorUtils::IsEnumeratorBitflagsType(Enum));
	FEnumEditorUtils::SetEnumeratorBitflagsTypeState(Enum, true);
	EXPECT_TRUE(FEnumEditorUtils::IsEnumeratorBitflagsType(Enum));
	// The state must show on the enum's own flags too, not just through the editor helper.
	EXPECT_TRUE(Enum->HasAnyEnumFlags(EEnumFlags::Flags));
	EXPECT_EQ(FEnumEditorUtils::CreateUserDefinedEnum(Enum->GetOutermost(), FName(TEXT("E_Mood")), RF_Public), nullptr); // name taken
}

// ---------------------------------------------------------------------------------------------
// As types of pins and variables

TEST_F(FUserDefinedTypeTest, UserTypesWorkAsPinTypes)
{
	UUserDefinedStruct* Item = MakeItemStruct();
	UUserDefinedStruct* Other = MakeStruct(TEXT("S_Other"));
	UUserDefinedEnum* Enum = MakeEnum(TEXT("E_Mood"));
	// Adds NewEnumerator1, which the default value check further down needs.
	FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
	UEdGraph* Graph = EventGraph(MakeActorBlueprint());
	const K2* Schema = GetDefault<K2>();
	// Puts every pin on a knot node of its own, because the schema would refuse to link two pins
	// of one node whatever their types. Finalize has to run before the creator goes out of scope.
	// The "Value" pin is an extra one with exactly the type under test.
	auto PlacePin = [Graph](EEdGraphPinDirection Direction, const FEdGraphPinType& Type)
	{
		FGraphNodeCreator<UK2Node_Knot> Creator(*Graph);
		UK2Node_Knot* Node = Creator.CreateNode();
		Creator.Finalize();
		return Node->CreatePin(Direction, Type, FName(TEXT("Value")));
	};

	UEdGraphPin* ItemOut = PlacePin(EGPD_Output, PinType(K2::PC_Struct, Item));
	// CanCreateConnection answers the question without making a link, so the same output pin can
	// be tried again with the next type.
	EXPECT_EQ(Schema->CanCreateConnection(ItemOut, PlacePin(EGPD_Input, PinType(K2::PC_Struct, Item))).Response, CONNECT_RESPONSE_MAKE);
	EXPECT_EQ(Schema->CanCreateConnection(ItemOut, PlacePin(EGPD_Input, PinType(K2::PC_Struct, Other))).Response, CONNECT_RESPONSE_DISALLOW);
	UEdGraphPin* MoodOut = PlacePin(EGPD_Output, PinType(K2::PC_Byte, Enum));
	EXPECT_EQ(Schema->CanCreateConnection(MoodOut, PlacePin(EGPD_Input, PinType(K2::PC_Byte, Enum))).Response, CONNECT_RESPONSE_MAKE);
	// Both sides are byte pins here; what differs is the enum in the sub-object, and that alone
	// must block the link.
	EXPECT_EQ(Schema->CanCreateConnection(MoodOut, PlacePin(EGPD_Input, PinType(K2::PC_Byte, FindObject<UEnum>(nullptr, TEXT("/Script/Engine.EBlueprintType"))))).Response, CONNECT_RESPONSE_DISALLOW);

	UEdGraphPin* MoodIn = PlacePin(EGPD_Input, PinType(K2::PC_Byte, Enum));
	// The schema returns an error message, so an empty text means the value is valid. An enum
	// default is given by the entry's internal name.
	EXPECT_EQ(Utf8(Schema->IsPinDefaultValid(MoodIn, TEXT("NewEnumerator1"), nullptr, FText())), "");
	EXPECT_NE(Utf8(Schema->IsPinDefaultValid(MoodIn, TEXT("Nope"), nullptr, FText())), "");
	UEdGraphPin* ItemIn = PlacePin(EGPD_Input, PinType(K2::PC_Struct, Item));
	// Struct default texts use the internal member name with its suffix, so it is read from the
	// property and not written out as "Health".
	const FString HealthName = Member(Item, TEXT("Health"))->GetName();
	EXPECT_EQ(Utf8(Schema->IsPinDefaultValid(ItemIn, FString::Printf(TEXT("(%s=7)"), *HealthName), nullptr, FText())), "");

	// Copied nodes name the types by path, and pasting finds them again.
	TSet<UObject*> Nodes = { ItemIn->GetOwningNode(), MoodIn->GetOwningNode() };
	FString Text;
	FEdGraphUtilities::ExportNodesToText(Nodes, Text);
	// The type appears as class and object path inside the pin's text. The path is all that ties
	// the pasted pin to the struct.
	EXPECT_TRUE(Text.Contains(TEXT("PinSubCategoryObject=\"/Script/Engine.UserDefinedStruct'/Game/Types/S_Item.S_Item'\""))) << Utf8(Text);
	TSet<UEdGraphNode*> Pasted;
	FEdGraphUtilities::ImportNodesFromText(Graph, Text, Pasted);
	ASSERT_EQ(Pasted.Num(), 2);
	for (UEdGraphNode* Node : Pasted)
	{
		const UObject* SubObject = Node->FindPin(FName(TEXT("Value")))->PinType.PinSubCategoryObject.Get();
		// A set promises no order, so either type is accepted for each node. A path that failed to
		// resolve would give null and match neither.
		EXPECT_TRUE(SubObject == Item || SubObject == Enum);
	}
}

TEST_F(FUserDefinedTypeTest, ASaveNamesTheTypesOfPinsAsTheyAreNowNotAsAnEarlierSaveFoundThem)
{
	// A save keeps the texts of the types its pins name while it writes; a rename between two saves must show.
	UUserDefinedStruct* Item = MakeItemStruct();
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Crate"));
	FGraphNodeCreator<UK2Node_Knot> Creator(*EventGraph(Blueprint));
	UK2Node_Knot* Node = Creator.CreateNode();
	Creator.Finalize();
	Node->CreatePin(EGPD_Output, PinType(K2::PC_Struct, Item), FName(TEXT("Value")));
	const FString File = FPackageName::LongPackageNameToFilename(Blueprint->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
	// Writes the package again on every call and reads the file back, so each result shows what
	// that very save produced.
	auto SavedText = [&]
	{
		FString Text;
		EXPECT_TRUE(Save(Blueprint));
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *File));
		return Text;
	};
	EXPECT_TRUE(SavedText().Contains(TEXT("UserDefinedStruct'/Game/Types/S_Item.S_Item'")));

	// Passing null for the outer keeps the struct in its package. Just the object name changes,
	// which gives the mixed path /Game/Types/S_Item.S_Box expected below.
	ASSERT_TRUE(Item->Rename(TEXT("S_Box"), nullptr, REN_NonTransactional | REN_DoNotDirty));
	const FString Renamed = SavedText();
	EXPECT_TRUE(Renamed.Contains(TEXT("UserDefinedStruct'/Game/Types/S_Item.S_Box'"))) << Utf8(Renamed);
	// The old path must be gone from the whole file, not merely joined by the new one.
	EXPECT_FALSE(Renamed.Contains(TEXT("S_Item.S_Item")));
}

TEST_F(FUserDefinedTypeTest, BlueprintVariablesOfUserTypesKeepValuesWhenTheStructChanges)
{
	UUserDefinedStruct* Item = MakeItemStruct();
	UUserDefinedEnum* Enum = MakeEnum(TEXT("E_Mood"));
	FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
	UBlueprint* Blueprint = MakeActorBlueprint();
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Loot")), PinType(K2::PC_Struct, Item)));
	// The default is given by entry name and becomes the byte 1 in the class defaults, as checked
	// after the compile.
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Mood")), PinType(K2::PC_Byte, Enum), TEXT("NewEnumerator1")));
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Stash")), PinType(K2::PC_Struct, Item, NAME_None, EPinContainerType::Array)));
	// The variables become properties of the generated class when the Blueprint is compiled, so
	// the class can be read from here on.
	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	ASSERT_EQ(Blueprint->Status, BS_UpToDate);

	UClass* Class = Blueprint->GeneratedClass.Get();
	const FStructProperty* Loot = CastField<FStructProperty>(Class->FindPropertyByName(FName(TEXT("Loot"))));
	const FByteProperty* Mood = CastField<FByteProperty>(Class->FindPropertyByName(FName(TEXT("Mood"))));
	ASSERT_NE(Loot, nullptr);
	ASSERT_NE(Mood, nullptr);
	EXPECT_EQ(Loot->Struct, Item);
	EXPECT_EQ(Mood->Enum, Enum);
	UObject* Defaults = Class->GetDefaultObject();
	EXPECT_EQ(*Mood->ContainerPtrToValuePtr<uint8>(Defaults), 1);
	const FProperty* Health = Member(Item, TEXT("Health"));
	// The address is found in two steps: first the Loot struct inside the default object, then
	// Health inside that struct. The next statement writes 42 the same way, a value that differs
	// from the struct's own default and so can show whether it is carried over.
	EXPECT_EQ(*Health->ContainerPtrToValuePtr<int32>(Loot->ContainerPtrToValuePtr<void>(Defaults)), 5); // the struct's default
	*Health->ContainerPtrToValuePtr<int32>(Loot->ContainerPtrToValuePtr<void>(Defaults)) = 42;

	// A new member moves the layout: the Blueprint is remade with its default values carried over.
	AddMember(Item, TEXT("Weight"), PinType(K2::PC_Real, nullptr, K2::PC_Double));
	// A new class must have taken the old one's place. The class, default object and Loot pointers
	// from before belong to the old layout, so all of them are fetched again before use.
	ASSERT_NE(Blueprint->GeneratedClass.Get(), Class);
	Class = Blueprint->GeneratedClass.Get();
	Defaults = Class->GetDefaultObject();
	Loot = CastField<FStructProperty>(Class->FindPropertyByName(FName(TEXT("Loot"))));
	const void* LootValue = Loot->ContainerPtrToValuePtr<void>(Defaults);
	// 42 shows that the edited value was copied over; a 5 would mean that the struct had just been
	// initialized again.
	EXPECT_EQ(*Member(Item, TEXT("Health"))->ContainerPtrToValuePtr<int32>(LootValue), 42);
	// Weight did not exist in the old value and was added without a default, so it starts at zero.
	EXPECT_EQ(*Member(Item, TEXT("Weight"))->ContainerPtrToValuePtr<double>(LootValue), 0.0);
	EXPECT_EQ(Utf8(*Member(Item, TEXT("Label"))->ContainerPtrToValuePtr<FString>(LootValue)), "Crate");
	EXPECT_EQ(*CastField<FByteProperty>(Class->FindPropertyByName(FName(TEXT("Mood"))))->ContainerPtrToValuePtr<uint8>(Defaults), 1);
}

TEST_F(FUserDefinedTypeTest, UndoAndDuplicateRemakeTheMembers)
{
	// Undo needs GEditor, so this test makes the editor engine itself. Doing it through a scope
	// object means the engine is also destroyed when an ASSERT leaves the test early, and being
	// declared first it goes after the other locals.
	struct FEditorScope
	{
		FEditorScope() { CreateEditorEngine(); }
		~FEditorScope() { DestroyEditorEngine(); }
	} Editor;
	UUserDefinedStruct* Item = MakeItemStruct();
	UUserDefinedEnum* Enum = MakeEnum(TEXT("E_Mood"));
	const FString Before = FreshValueText(Item);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Edit types")));
		// The member descriptions live in the editor data object, so that is what gets recorded,
		// not the struct. After an undo the struct has to rebuild its properties from the restored
		// descriptions.
		Item->EditorData->Modify();
		Enum->Modify();
		AddMember(Item, TEXT("Weight"), PinType(K2::PC_Real, nullptr, K2::PC_Double), TEXT("2.5"));
		FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
		FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 1, FText::FromString(TEXT("Sad")));
	}
	// Makes sure that the edit took effect, so the match after the undo means something.
	EXPECT_NE(FreshValueText(Item), Before);
	GEditor->UndoTransaction();
	EXPECT_EQ(Utf8(FreshValueText(Item)), Utf8(Before));
	// Checks the rebuilt properties as well as the text: the added member must no longer be found
	// at all.
	EXPECT_EQ(Member(Item, TEXT("Weight")), nullptr);
	EXPECT_EQ(Enum->StandInNumEnumerators(), 1);
	GEditor->RedoTransaction();
	// Weight was added last, so it ends the text, and its 2.5 default has to come back along with
	// the member.
	EXPECT_TRUE(FreshValueText(Item).EndsWith(TEXT("Weight=2.500000")));
	EXPECT_EQ(Utf8(Enum->GetDisplayNameTextByIndex(1).ToString()), "Sad");

	IAssetTools& Tools = FAssetToolsModule::GetModule().Get();
	UUserDefinedStruct* Copy = Cast<UUserDefinedStruct>(Tools.DuplicateAsset(TEXT("S_ItemCopy"), TEXT("/Game/Types"), Item));
	ASSERT_NE(Copy, nullptr);
	// The copy is a type of its own and needs its own guid; sharing one would make the two structs
	// look like the same type.
	EXPECT_NE(Copy->GetCustomGuid(), Item->GetCustomGuid());
	ASSERT_NE(Copy->EditorData.Get(), nullptr);
	// The copy must own its editor data. If it pointed to the original's, editing the copy would
	// change the original's members.
	EXPECT_EQ(Copy->EditorData->GetOuter(), Copy);
	EXPECT_EQ(Utf8(FreshValueText(Copy)), Utf8(FreshValueText(Item)));
	// The copied properties must belong to the copy, not lead back to the source struct.
	EXPECT_EQ(Member(Copy, TEXT("Health"))->GetOwnerStruct(), Copy);
}

// ---------------------------------------------------------------------------------------------
// Packages

TEST_F(FUserDefinedTypeTest, UserTypesSaveLoadAndShowInTheAssetRegistry)
{
	UUserDefinedStruct* Item = MakeItemStruct();
	UUserDefinedStruct* Holder = MakeStruct(TEXT("S_Holder"));
	// Items comes after the default Boolean, so it is property 1 of S_Holder, the index used at
	// the end of this test.
	AddMember(Holder, TEXT("Items"), PinType(K2::PC_Struct, Item, NAME_None, EPinContainerType::Array));
	UUserDefinedEnum* Enum = MakeEnum(TEXT("E_Mood"));
	FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 0, FText::FromString(TEXT("Happy")));
	FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum);
	FEnumEditorUtils::SetEnumeratorDisplayName(Enum, 1, FText::FromString(TEXT("Sad")));
	FEnumEditorUtils::SetEnumeratorBitflagsTypeState(Enum, true);
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Chest"));
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Content")), PinType(K2::PC_Struct, Holder)));
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Mood")), PinType(K2::PC_Byte, Enum), TEXT("NewEnumerator1")));
	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	// Text and path are taken now because the objects are thrown away before the comparison.
	const FString ItemText = FreshValueText(Item);
	const FString ItemPath = Item->GetPathName();
	// Announces the struct to the registry before any file exists, so the lookup below is answered
	// from memory.
	IAssetRegistry::GetChecked().AssetCreated(Item);
	EXPECT_EQ(Utf8(IAssetRegistry::GetChecked().GetAssetByObjectPath(FSoftObjectPath(ItemPath)).AssetClassPath.ToString()), "/Script/Engine.UserDefinedStruct");
	for (UObject* Asset : { (UObject*)Item, (UObject*)Holder, (UObject*)Enum, (UObject*)Blueprint }) { ASSERT_TRUE(Save(Asset)) << Utf8(Asset->GetName()); }

	// Clears the objects so that whatever is found later must come from the saved files. The
	// earlier object pointers must not be followed after this; Item is used once more, just as an
	// address to compare with.
	ResetObjectsForTest();
	RescanAssetRegistry();
	TArray<FAssetData> Structs;
	IAssetRegistry::GetChecked().GetAssetsByClass(FTopLevelAssetPath(TEXT("/Script/Engine.UserDefinedStruct")), Structs);
	// S_Item and S_Holder; the Blueprint and the enum must not be counted among the structs.
	EXPECT_EQ(Structs.Num(), 2);
	TArray<FAssetData> Enums;
	IAssetRegistry::GetChecked().GetAssetsByClass(FTopLevelAssetPath(TEXT("/Script/Engine.UserDefinedEnum")), Enums);
	ASSERT_EQ(Enums.Num(), 1);
	EXPECT_EQ(Utf8(Enums[0].AssetName.ToString()), "E_Mood");

	// Loading the Blueprint loads the types it uses.
	UBlueprint* Loaded = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Tests/BP_Chest.BP_Chest"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Status, BS_UpToDate);
	// FindObject doesn't load anything, so finding the types here proves that loading the
	// Blueprint brought them in.
	UUserDefinedStruct* LoadedItem = FindObject<UUserDefinedStruct>(nullptr, *ItemPath);
	UUserDefinedEnum* LoadedEnum = FindObject<UUserDefinedEnum>(nullptr, TEXT("/Game/Types/E_Mood.E_Mood"));
	ASSERT_NE(LoadedItem, nullptr);
	ASSERT_NE(LoadedEnum, nullptr);
	EXPECT_NE(LoadedItem, Item);
	EXPECT_EQ(LoadedItem->Status, UDSS_UpToDate);
	EXPECT_EQ(Utf8(FreshValueText(LoadedItem)), Utf8(ItemText));
	// Rebuilding the struct while loading must not count as an edit, or opening a project would
	// leave unsaved changes.
	EXPECT_FALSE(LoadedItem->GetOutermost()->IsDirty());
	EXPECT_EQ(LoadedEnum->StandInNumEnumerators(), 2);
	EXPECT_EQ(Utf8(LoadedEnum->GetDisplayNameTextByIndex(1).ToString()), "Sad");
	EXPECT_TRUE(FEnumEditorUtils::IsEnumeratorBitflagsType(LoadedEnum));

	UClass* Class = Loaded->GeneratedClass.Get();
	const FStructProperty* Content = CastField<FStructProperty>(Class->FindPropertyByName(FName(TEXT("Content"))));
	ASSERT_NE(Content, nullptr);
	// Follows the type chain from the Content variable to S_Holder, its Items array and the
	// array's element type. The end must be the loaded S_Item itself, not an old or second copy.
	const FArrayProperty* Items = CastField<FArrayProperty>(Content->Struct->StandInAllProperties[1]);
	ASSERT_NE(Items, nullptr);
	EXPECT_EQ(CastField<FStructProperty>(Items->Inner)->Struct, LoadedItem);
	EXPECT_EQ(CastField<FByteProperty>(Class->FindPropertyByName(FName(TEXT("Mood"))))->Enum, LoadedEnum);
}

// ---------------------------------------------------------------------------------------------
// Blueprint factory

TEST_F(FUserDefinedTypeTest, BlueprintFactoryMakesBlueprintsThroughTheAssetTools)
{
	IAssetTools& Tools = FAssetToolsModule::GetModule().Get();
	UBlueprintFactory* Factory = NewObject<UBlueprintFactory>(GetTransientPackage(), UBlueprintFactory::StaticClass());
	// A new factory starts with Actor as its parent class, before anything is set on it.
	EXPECT_EQ(Factory->ParentClass.Get(), FindClass(TEXT("/Script/Engine.Actor")));
	Factory->ParentClass = FindClass(TEXT("/Script/Engine.Pawn"));
	UBlueprint* Pawn = Cast<UBlueprint>(Tools.CreateAsset(TEXT("BP_Pawn"), TEXT("/Game/Made"), UBlueprint::StaticClass(), Factory));
	ASSERT_NE(Pawn, nullptr);
	EXPECT_EQ(Utf8(Pawn->GetPathName()), "/Game/Made/BP_Pawn.BP_Pawn");
	EXPECT_EQ(Pawn->ParentClass.Get(), FindClass(TEXT("/Script/Engine.Pawn")));
	EXPECT_EQ(Pawn->Status, BS_UpToDate);
	EXPECT_TRUE(Pawn->HasAllFlags(RF_Public | RF_Standalone | RF_Transactional));
	// The asset exists in memory and has not been saved, so its package has to be marked as
	// changed.
	EXPECT_TRUE(Pawn->GetOutermost()->IsDirty());

	UBlueprintFactory* InterfaceFactory = NewObject<UBlueprintFactory>(GetTransientPackage(), UBlueprintFactory::StaticClass());
	InterfaceFactory->ParentClass = UInterface::StaticClass();
	// An interface needs both settings: the parent class and the Blueprint type. UInterface as a
	// parent with the type left alone is among the refused cases below.
	InterfaceFactory->BlueprintType = BPTYPE_Interface;
	UBlueprint* Interface = Cast<UBlueprint>(Tools.CreateAsset(TEXT("BPI_Use"), TEXT("/Game/Made"), UBlueprint::StaticClass(), InterfaceFactory));
	ASSERT_NE(Interface, nullptr);
	EXPECT_EQ(Interface->BlueprintType, BPTYPE_Interface);
	EXPECT_EQ(Interface->ParentClass.Get(), UInterface::StaticClass());

	// Parents that cannot have Blueprints: the asset tools get nothing and leave no asset behind.
	UClass* const Refused[] = { nullptr, UClass::StaticClass(), UInterface::StaticClass() };
	// Reuses the first factory, whose BlueprintType was never changed, so UInterface is refused
	// here although the interface factory accepted it.
	for (UClass* Parent : Refused)
	{
		Factory->ParentClass = Parent;
		EXPECT_EQ(Tools.CreateAsset(TEXT("BP_Refused"), TEXT("/Game/Made"), UBlueprint::StaticClass(), Factory), nullptr);
		// Looks for the object as well as the null result, since a Blueprint left over from a
		// failed attempt would still occupy the name.
		EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Game/Made/BP_Refused.BP_Refused")), nullptr);
	}
}
