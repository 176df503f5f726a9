// create_asset: the shared checks (scope, existing packages), Blueprints of each type, Widget Blueprints with their
// root panel, structs with typed fields, enums and materials.
#include "AssetLogToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Blueprint/WidgetTree.h"
#include "Components/Widget.h"
#include "CoreUObject.h"
#include "Engine/Blueprint.h"
#include "Engine/UserDefinedEnum.h"
#include "Engine/UserDefinedStruct.h"
#include "HAL/FileManager.h"
#include "Kismet2/StructureEditorUtils.h"
#include "Animation/Skeleton.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "WidgetBlueprint.h"

using namespace AssetLogToolsTest;

namespace
{
	// Adds an object system and a scanned, empty Content folder to the base fixture. Each test
	// starts without assets, so the same names can be used again from one test to the next.
	class FCreateAssetTest : public FToolTest
	{
	protected:
		void SetUp() override
		{
			// The object system has to be up before the base SetUp constructs the module.
			UE::StandIn::InitializeObjectSystem();
			FToolTest::SetUp();
			IFileManager::Get().MakeDirectory(*(ProjectDir + TEXT("Content")), true);
			// The scan comes after the project paths are set and Content exists, so the registry
			// looks at this test's folder.
			UE::StandIn::RescanAssetRegistry();
		}
		void TearDown() override
		{
			// The module is destroyed before the objects are reset, so it does not outlive objects
			// it may still refer to.
			FToolTest::TearDown();
			UE::StandIn::ResetObjectsForTest();
		}
		FToolAnswer Create(const FString& Body) { return Call(&FOrvaneAIModule::HandleCreateAsset, Body); }
		static int32 LivePackageCount()
		{
			TArray<UObject*> Packages;
			// Counts packages of derived classes too, but leaves out class default objects and
			// garbage, so the number changes when a handler makes a package and not when a dead
			// one lingers.
			GetObjectsOfClass(UPackage::StaticClass(), Packages, true, RF_ClassDefaultObject, EInternalObjectFlags::Garbage);
			return Packages.Num();
		}
	};
}

TEST_F(FCreateAssetTest, SharedChecks)
{
	// A well-formed folder under another mount point is refused for its scope, and the message
	// quotes the path as it was sent.
	FToolAnswer Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_X\",\"path\":\"/Engine/Foo\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("OUT_OF_SCOPE"));
	EXPECT_EQ(Answer.Message, TEXT("path must be inside /Game/ (got '/Engine/Foo')"));
	// "/GameData" begins with "/Game" but is not below "/Game/", so a plain prefix test without
	// the slash would wrongly let it in.
	EXPECT_EQ(Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_X\",\"path\":\"/GameData\"}")).ErrorCode, TEXT("OUT_OF_SCOPE"));
	// ".." segments would put the package (and its file, once saved) outside the project's content.
	EXPECT_EQ(Create(TEXT("{\"asset_type\":\"AnimBlueprint\",\"name\":\"ABP\",\"path\":\"/Game/../../Out\",\"template\":true}")).ErrorCode, TEXT("OUT_OF_SCOPE"));
	// Here the folder is fine and the separators sit in the name, so the name is what gets
	// reported.
	EXPECT_EQ(Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"../../BP_X\",\"path\":\"/Game\"}")).ErrorCode, TEXT("INVALID_ASSET_NAME"));
	// Raw text is needed here: Create would run "nope" through Json, which records a test failure
	// before the handler is reached.
	EXPECT_EQ(CallWithText(&FOrvaneAIModule::HandleCreateAsset, TEXT("nope")).ErrorCode, TEXT("INVALID_JSON"));

	// The folder ends in a slash, yet the resulting path has a single one between folder and name.
	// The later calls leave the slash out and still hit the same asset.
	Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Door\",\"path\":\"/Game/Blueprints/\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("asset_path")), TEXT("/Game/Blueprints/BP_Door.BP_Door"));
	UObject* Door = FindObject<UBlueprint>(nullptr, TEXT("/Game/Blueprints/BP_Door.BP_Door"));
	ASSERT_NE(Door, nullptr);
	// An unsaved asset exists as much as a saved one.
	EXPECT_EQ(Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Door\",\"path\":\"/Game/Blueprints\"}")).ErrorCode, TEXT("ASSET_ALREADY_EXISTS"));
	// Up to here the Blueprint exists in memory alone. Saving it puts a .uasset on disk, and the
	// same request is then repeated to show that the answer does not change.
	ASSERT_TRUE(UPackage::SavePackage(Door->GetOutermost(), Door, *FPackageName::LongPackageNameToFilename(TEXT("/Game/Blueprints/BP_Door"), TEXT(".uasset")), FSavePackageArgs()));
	Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Door\",\"path\":\"/Game/Blueprints\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("ASSET_ALREADY_EXISTS"));
	EXPECT_EQ(Answer.Message, TEXT("Asset already exists at '/Game/Blueprints/BP_Door'"));
	EXPECT_EQ(Answer.Suggestions.Num(), 2);

	// The full message is compared, so adding or renaming a supported type means updating this
	// list as well.
	Answer = CallWithText(&FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"Texture\",\"name\":\"T\",\"path\":\"/Game\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_ASSET_TYPE"));
	EXPECT_EQ(Answer.Message, TEXT("Unknown asset_type 'Texture'. asset_type must be one of: Blueprint, WidgetBlueprint, UserDefinedStruct, UserDefinedEnum, "
		"Material, MaterialFunction, AnimBlueprint, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, AnimSequence"));
	// The refused request left no object at the path it would have used.
	EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Game/T.T")), nullptr);
}

TEST_F(FCreateAssetTest, NamesAndFoldersAreCheckedBeforeAnythingIsMade)
{
	// Where accepted, the asset lands at Expected (object path) and the tools can manage it by that path.
	const struct { const TCHAR* Kind; const TCHAR* Name; const TCHAR* Folder; const TCHAR* Code; const TCHAR* Expected; } Cases[] = {
		{ TEXT("UserDefinedStruct"), TEXT("A.B"), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("UserDefinedEnum"), TEXT("x:y"), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("Sub/Deep"), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("Blueprint"), TEXT("Has Space"), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("Material"), TEXT(""), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("UserDefinedEnum"), TEXT("E_Tab\t"), TEXT("/Game/Data"), TEXT("INVALID_ASSET_NAME"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("S_Bad"), TEXT("/Game/My Data"), TEXT("INVALID_ASSET_PATH"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("S_Bad"), TEXT("/Game/A.B"), TEXT("INVALID_ASSET_PATH"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("S_Bad"), TEXT("/Game/Data/../../Out"), TEXT("OUT_OF_SCOPE"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("S_Bad"), TEXT("Game/Data"), TEXT("OUT_OF_SCOPE"), nullptr },
		{ TEXT("UserDefinedStruct"), TEXT("S_Double"), TEXT("/Game//Data"), nullptr, TEXT("/Game/Data/S_Double.S_Double") },
		{ TEXT("UserDefinedEnum"), TEXT("E_Dot"), TEXT("/Game/./Data/"), nullptr, TEXT("/Game/Data/E_Dot.E_Dot") },
		{ TEXT("Blueprint"), TEXT("BP_Up"), TEXT("/game/Other/../Data"), nullptr, TEXT("/Game/Data/BP_Up.BP_Up") },
	};
	// A row with a Code must be refused without side effects; a row with a null Code must succeed
	// and land at Expected. For example, "/game/Other/../Data" with BP_Up resolves to
	// /Game/Data/BP_Up.BP_Up.
	for (const auto& Case : Cases)
	{
		// The body is built field by field, so characters such as the tab in "E_Tab\t" reach the
		// handler as they are, without JSON escaping.
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("asset_type"), Case.Kind);
		Body->SetStringField(TEXT("name"), Case.Name);
		Body->SetStringField(TEXT("path"), Case.Folder);
		// Taken anew for each row, because the accepted rows add packages that stay alive for the
		// rest of the loop.
		const int32 PackagesBefore = LivePackageCount();
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleCreateAsset, Body);
		const std::string Label = Utf8(FString(Case.Name) + TEXT(" in ") + Case.Folder);
		if (Case.Code)
		{
			EXPECT_EQ(Answer.ErrorCode, Case.Code) << Label;
			// The message names the field at fault.
			const TCHAR* Field = FString(Case.Code) == TEXT("INVALID_ASSET_NAME") ? TEXT("'name'") : FString(Case.Code) == TEXT("OUT_OF_SCOPE") ? TEXT("path ") : TEXT("'path'");
			// Scope errors open with the bare word, as in "path must be inside /Game/", while the
			// other two codes open with the field name in single quotes.
			EXPECT_TRUE(Answer.Message.StartsWith(Field)) << Utf8(Answer.Message);
			// An equal count shows that the checks ran before a package was created, which a
			// lookup of the asset alone would miss.
			EXPECT_EQ(LivePackageCount(), PackagesBefore) << Label << ": nothing is made";
			continue;
		}
		// The assertion ends the whole test, not just this row, because the lines below read Data.
		ASSERT_TRUE(Answer.bSuccess) << Label << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("asset_path")), Case.Expected);
		// Saving through the other tool proves that the normalized path names a real asset and
		// that its package can be written to disk.
		const FToolAnswer Saved = Call(&FOrvaneAIModule::HandleManageAsset, FString::Printf(TEXT("{\"action\":\"save\",\"asset_path\":\"%s\"}"), Case.Expected));
		EXPECT_TRUE(Saved.bSuccess) << Label << Utf8(Saved.Raw);
	}
}

TEST_F(FCreateAssetTest, AnUnsavedAssetAlreadyExists)
{
	for (const TCHAR* Kind : { TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"), TEXT("Material"), TEXT("MaterialFunction") })
	{
		// The kind is part of the name, giving A_Blueprint, A_Material and so on, so the kinds do
		// not collide in their shared folder and a clash can come only from the second call.
		const FString Body = FString::Printf(TEXT("{\"asset_type\":\"%s\",\"name\":\"A_%s\",\"path\":\"/Game/Twice\"}"), Kind, Kind);
		ASSERT_TRUE(Create(Body).bSuccess) << Utf8(Kind);
		// The body is identical and nothing was saved in between, so the clash has to be found
		// among the objects in memory rather than on disk.
		const FToolAnswer Again = Create(Body);
		EXPECT_EQ(Again.ErrorCode, TEXT("ASSET_ALREADY_EXISTS")) << Utf8(Kind);
		// The message gives the package path, without the ".A_Blueprint" object part that
		// asset_path carries on success.
		EXPECT_EQ(Again.Message, FString::Printf(TEXT("Asset already exists at '/Game/Twice/A_%s'"), Kind));
	}
}

TEST_F(FCreateAssetTest, BlueprintTypesAndParents)
{
	// The type is accepted in lower case. An interface has no parent to choose, so the Pawn sent
	// along is dropped without an error and the answer has no parent_class.
	FToolAnswer Answer = Create(TEXT("{\"asset_type\":\"blueprint\",\"name\":\"BPI_Use\",\"path\":\"/Game\",\"blueprint_type\":\"interface\",\"parent_class\":\"Pawn\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("parent_class")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("blueprint_type")), TEXT("interface"));
	UBlueprint* Interface = FindObject<UBlueprint>(nullptr, TEXT("/Game/BPI_Use.BPI_Use"));
	ASSERT_NE(Interface, nullptr);
	EXPECT_EQ(Interface->BlueprintType, BPTYPE_Interface);

	// A function library also overrides the parent sent, but unlike an interface it reports the
	// one it used.
	Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BFL_Math\",\"path\":\"/Game\",\"blueprint_type\":\"function_library\",\"parent_class\":\"Pawn\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("parent_class")), TEXT("BlueprintFunctionLibrary"));

	// With neither a blueprint_type nor a parent_class, the result is an Actor Blueprint.
	Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Plain\",\"path\":\"/Game\"}"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("parent_class")), TEXT("Actor"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("message")), TEXT("Created Blueprint 'BP_Plain'. Use read_blueprint to inspect it, then write_blueprint to add nodes."));

	// A parent that was named but cannot be resolved is an error; it does not fall back to the
	// Actor default.
	Answer = Create(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Bad\",\"path\":\"/Game\",\"parent_class\":\"NoSuchClassXyz\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("PARENT_CLASS_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Could not resolve parent class: 'NoSuchClassXyz'"));
}

TEST_F(FCreateAssetTest, WidgetBlueprintsGetTheirRootPanel)
{
	// Without parent_class and root_widget the defaults are UserWidget and a CanvasPanel, and the
	// tree really holds a root, not just the answer's word for it.
	FToolAnswer Answer = Create(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_Menu\",\"path\":\"/Game/UI\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("parent_class")), TEXT("UserWidget"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("root_widget")), TEXT("CanvasPanel"));
	UWidgetBlueprint* Menu = FindObject<UWidgetBlueprint>(nullptr, TEXT("/Game/UI/WBP_Menu.WBP_Menu"));
	ASSERT_NE(Menu, nullptr);
	ASSERT_NE(Menu->WidgetTree->RootWidget, nullptr);

	// "none" is matched in upper case too and leaves the tree without a root, which differs from
	// omitting the field, where a CanvasPanel is made.
	Answer = Create(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_Empty\",\"path\":\"/Game/UI\",\"root_widget\":\"NONE\"}"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("root_widget")), TEXT("none"));
	EXPECT_EQ(FindObject<UWidgetBlueprint>(nullptr, TEXT("/Game/UI/WBP_Empty.WBP_Empty"))->WidgetTree->RootWidget, nullptr);
	Answer = Create(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_List\",\"path\":\"/Game/UI\",\"root_widget\":\"VerticalBox\"}"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("root_widget")), TEXT("VerticalBox"));

	// Actor is a real class but not a UserWidget, and it gets the same code as an unknown name;
	// the message tells what kind of class was wanted.
	Answer = Create(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_A\",\"path\":\"/Game/UI\",\"parent_class\":\"Actor\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("PARENT_CLASS_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Could not resolve 'Actor' as a UserWidget subclass"));
	// TextBlock is a widget but cannot hold children, so it does not qualify as a root panel.
	Answer = Create(TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_T\",\"path\":\"/Game/UI\",\"root_widget\":\"TextBlock\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_ROOT_WIDGET"));
	EXPECT_EQ(Answer.Message, TEXT("Could not resolve 'TextBlock' as a panel widget class"));
	// The bad root is refused without leaving a half-made Widget Blueprint at the path.
	EXPECT_EQ(FindObject<UWidgetBlueprint>(nullptr, TEXT("/Game/UI/WBP_T.WBP_T")), nullptr);
}

TEST_F(FCreateAssetTest, StructsEnumsAndMaterials)
{
	// Three kinds of field in one request: a valid one, one with an unknown type, and the number
	// 7, which is not an object at all.
	FToolAnswer Answer = Create(TEXT(R"({"asset_type":"UserDefinedStruct","name":"S_Stats","path":"/Game/Data",
		"fields":[{"name":"a","type":"int","default_value":"3"},{"name":"b","type":"nosuchtype"},7]})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The count covers the fields reported on, not those added: "a" and the failed "b" make 2,
	// while 7 is skipped without an entry.
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("message")), TEXT("Created struct 'S_Stats' with 2 fields. Compiled successfully."));
	const TArray<TSharedPtr<FJsonValue>> Fields = Answer.Data->GetArrayField(TEXT("fields"));
	ASSERT_EQ(Fields.Num(), 2);
	EXPECT_EQ(Fields[0]->AsObject()->GetStringField(TEXT("type")), TEXT("int"));
	// A bad type is reported in its own entry and does not fail the call, so a caller has to look
	// at each entry for an error.
	EXPECT_TRUE(Fields[1]->AsObject()->GetStringField(TEXT("error")).StartsWith(TEXT("Invalid type 'nosuchtype': ")));
	UUserDefinedStruct* Struct = FindObject<UUserDefinedStruct>(nullptr, TEXT("/Game/Data/S_Stats.S_Stats"));
	ASSERT_NE(Struct, nullptr);
	// A new struct starts with the engine's one default member; the good field is added after it.
	ASSERT_EQ(FStructureEditorUtils::GetVarDesc(Struct).Num(), 2);
	// The field's name is looked up by the Guid of the last member, since the default member comes
	// before it.
	EXPECT_EQ(FStructureEditorUtils::GetVariableFriendlyName(Struct, FStructureEditorUtils::GetVarDesc(Struct).Last().VarGuid), TEXT("a"));
	// The package is dirty, so the new struct still has to be saved.
	EXPECT_TRUE(Struct->GetOutermost()->IsDirty());

	// The empty entry is dropped and the rest close up, so "C" gets index 1, not the 2 it has in
	// the request.
	Answer = Create(TEXT(R"({"asset_type":"UserDefinedEnum","name":"E_State","path":"/Game/Data","entries":["A","","C"],"is_bitflags":true})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("message")), TEXT("Created enum 'E_State' with 2 entries."));
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("is_bitflags")));
	const TArray<TSharedPtr<FJsonValue>> Entries = Answer.Data->GetArrayField(TEXT("entries"));
	ASSERT_EQ(Entries.Num(), 2);
	EXPECT_EQ(Entries[1]->AsObject()->GetStringField(TEXT("name")), TEXT("C"));
	EXPECT_EQ(Entries[1]->AsObject()->GetNumberField(TEXT("index")), 1);
	UUserDefinedEnum* Enum = FindObject<UUserDefinedEnum>(nullptr, TEXT("/Game/Data/E_State.E_State"));
	ASSERT_NE(Enum, nullptr);
	// Reads the same index from the enum itself, so the reported index and the stored order must
	// agree.
	EXPECT_EQ(Enum->GetDisplayNameTextByIndex(1).ToString(), TEXT("C"));

	Answer = Create(TEXT("{\"asset_type\":\"Material\",\"name\":\"M_Rock\",\"path\":\"/Game/Materials\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("asset_type")), TEXT("Material"));
	// The answer is checked against the object in memory; as with the struct, its package is left
	// dirty for a later save.
	UMaterial* Material = FindObject<UMaterial>(nullptr, TEXT("/Game/Materials/M_Rock.M_Rock"));
	ASSERT_NE(Material, nullptr);
	EXPECT_TRUE(Material->GetOutermost()->IsDirty());
	EXPECT_TRUE(Create(TEXT("{\"asset_type\":\"MaterialFunction\",\"name\":\"MF_Blend\",\"path\":\"/Game/Materials\"}")).bSuccess);
}

namespace
{
	// Extends the asset fixture with a skeleton that the animation kinds can bind to.
	class FCreateAnimationAssetTest : public FCreateAssetTest
	{
	protected:
		USkeleton* MakeSkeleton(const TCHAR* PackageName)
		{
			UPackage* Package = CreatePackage(PackageName);
			// The object takes the last part of the package name, so "/Game/Anim/SK_Hero" gives
			// "/Game/Anim/SK_Hero.SK_Hero". Public lets other packages refer to it and Standalone
			// keeps it through garbage collection. It is not saved, so it can be found in memory
			// alone.
			return NewObject<USkeleton>(Package, USkeleton::StaticClass(), FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
		}
	};
}

TEST_F(FCreateAnimationAssetTest, SkeletonRulesAndTemplates)
{
	// A template needs no skeleton, and the answer leaves the field out instead of sending it
	// empty.
	FToolAnswer Answer = Create(TEXT("{\"asset_type\":\"AnimBlueprint\",\"name\":\"ABP_T\",\"path\":\"/Game/Anim\",\"template\":true}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("template")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("skeleton")));

	Answer = Create(TEXT("{\"asset_type\":\"AnimBlueprint\",\"name\":\"ABP_X\",\"path\":\"/Game/Anim\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SKELETON_REQUIRED"));
	EXPECT_EQ(Answer.Message, TEXT("'skeleton' is required for AnimBlueprint"));
	EXPECT_EQ(Answer.Suggestions.Last(), TEXT("Or set template:true for a skeleton-agnostic Anim Blueprint"));
	// The template flag excuses Anim Blueprints alone: a montage that sets it still needs a
	// skeleton, and its last suggestion does not offer that way out.
	Answer = Create(TEXT("{\"asset_type\":\"AnimMontage\",\"name\":\"AM_X\",\"path\":\"/Game/Anim\",\"template\":true}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SKELETON_REQUIRED"));
	EXPECT_EQ(Answer.Suggestions.Last(), TEXT("All animation assets bind to a skeleton"));
	// A skeleton that was given but cannot be loaded has its own code, apart from the one for a
	// missing field.
	Answer = Create(TEXT("{\"asset_type\":\"BlendSpace\",\"name\":\"BS_X\",\"path\":\"/Game/Anim\",\"skeleton\":\"/Game/Anim/SK_None\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SKELETON_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Could not load skeleton: '/Game/Anim/SK_None'"));
}

TEST_F(FCreateAnimationAssetTest, KindsAreCreatedForTheSkeletonAndSaved)
{
	USkeleton* Skeleton = MakeSkeleton(TEXT("/Game/Anim/SK_Hero"));
	const FString SkeletonPath = Skeleton->GetPathName();
	// The first kind is in lower case to show that case does not matter. Its asset,
	// A_animsequence, is the source animation of the mismatch check at the end, so a change here
	// has to be followed there.
	const TCHAR* const Kinds[] = { TEXT("animsequence"), TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"), TEXT("BlendSpace1D"),
		TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimBlueprint") };
	for (const TCHAR* Kind : Kinds)
	{
		const FString Name = FString(TEXT("A_")) + Kind;
		const FToolAnswer Answer = Create(FString::Printf(TEXT("{\"asset_type\":\"%s\",\"name\":\"%s\",\"path\":\"/Game/Anim\",\"skeleton\":\"%s\"}"), Kind, *Name, *SkeletonPath));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Kind) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("asset_type")), Kind);
		// The skeleton comes back as its full object path, the same form in which it was sent.
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("skeleton")), SkeletonPath);
		EXPECT_TRUE(Answer.Data->GetStringField(TEXT("message")).StartsWith(FString::Printf(TEXT("Created %s '%s'. "), Kind, *Name)));
		// The file is on disk right after the call, without a save request, unlike the struct and
		// material above, whose packages stay dirty.
		EXPECT_TRUE(IFileManager::Get().FileExists(*FPackageName::LongPackageNameToFilename(TEXT("/Game/Anim/") + Name, TEXT(".uasset")))) << Utf8(Kind);
	}

	// Actor resolves as a class but cannot be the parent of an Anim Blueprint, which gives a code
	// of its own here, not the PARENT_CLASS_NOT_FOUND that Widget Blueprints return.
	FToolAnswer Answer = Create(FString::Printf(TEXT("{\"asset_type\":\"AnimBlueprint\",\"name\":\"ABP_Actor\",\"path\":\"/Game/Anim\",\"skeleton\":\"%s\",\"parent_class\":\"Actor\"}"), *SkeletonPath));
	EXPECT_EQ(Answer.ErrorCode, TEXT("PARENT_CLASS_INVALID"));
	// The skeleton is valid, so the missing source animation is what stops the montage.
	Answer = Create(FString::Printf(TEXT("{\"asset_type\":\"AnimMontage\",\"name\":\"AM_Src\",\"path\":\"/Game/Anim\",\"skeleton\":\"%s\",\"source_animation\":\"/Game/Anim/Nope\"}"), *SkeletonPath));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SOURCE_ANIM_NOT_FOUND"));
	EXPECT_TRUE(Answer.Suggestions.IsEmpty());

	MakeSkeleton(TEXT("/Game/Anim/SK_Other"));
	// The source was made for SK_Hero in the loop above, while the montage asks for SK_Other. Both
	// exist, so the request can fail only because they do not belong together.
	Answer = Create(FString::Printf(TEXT("{\"asset_type\":\"AnimMontage\",\"name\":\"AM_Mix\",\"path\":\"/Game/Anim\",\"skeleton\":\"/Game/Anim/SK_Other.SK_Other\",\"source_animation\":\"/Game/Anim/A_animsequence.A_animsequence\"}")));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SKELETON_MISMATCH"));
}
