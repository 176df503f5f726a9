// Blueprint and graph lookups, and the pin-type text vocabulary.
#include "BlueprintToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Modules/ModuleManager.h"
#include "Common/OrvaneAIUtils.h"
#include "StandIn/AssetRegistrySeams.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	using FLookupTest = FBlueprintToolsTest;

	// Checks how OrvaneAIUtils turns text into editor objects: Blueprints from paths or short
	// names, graphs from names or slash-separated paths, and pin types from short type text. The
	// lookup tests build their objects in memory and compare the returned pointer with the one
	// they made, so finding a namesake fails. AddFunctionGraph makes a top-level graph and
	// AddSubGraph one below it, since the two are searched by different rules. A failed lookup
	// gives null; a failed parse gives a pin type with no category and, if asked for, an error
	// text.
	UEdGraph* AddFunctionGraph(UBlueprint* Blueprint, const TCHAR* Name)
	{
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Graph, true, nullptr);
		return Graph;
	}

	/** A graph nested below Parent (a sub-graph, the way collapsed graphs nest). */
	UEdGraph* AddSubGraph(UEdGraph* Parent, const TCHAR* Name)
	{
		UEdGraph* Graph = NewObject<UEdGraph>(Parent, FName(Name));
		Graph->Schema = UEdGraphSchema_K2::StaticClass();
		// Naming Parent as the outer does not enter the graph in its list, so a search that walks
		// SubGraphs would miss it without this line.
		Parent->SubGraphs.Add(Graph);
		return Graph;
	}
}

TEST_F(FLookupTest, FindBlueprintByPathClassPathAndMissingPaths)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Lookup"));
	// Three spellings lead to the same asset: the full object path, the package path alone, where
	// the last part serves as asset name, and the path of the generated class with its _C ending.
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/Tests/BP_Lookup.BP_Lookup")), Blueprint);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/Tests/BP_Lookup")), Blueprint);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/Tests/BP_Lookup.BP_Lookup_C")), Blueprint) << "a generated class path names its Blueprint";
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/NonExistent/BP_DoesNotExist")), nullptr);
	// The _C ending is also tried on a path where nothing exists, to show that the class form
	// fails with null like the plain one.
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/NonExistent/BP_Test_C")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/NonExistent/BP_Test")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(FString()), nullptr);
}

TEST_F(FLookupTest, ShortNameResolvesOnlyWhenExactlyOneBlueprintBearsIt)
{
	// GetModulePtr returns null for a module that is not loaded, so the load has to come first.
	FModuleManager::Get().LoadModule(TEXT("AssetRegistry"));
	ASSERT_NE(FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry")), nullptr);
	UBlueprint* Unique = MakeActorBlueprint(TEXT("BP_OnlyOne"));
	// The Blueprint exists only in memory. It is announced to the asset registry because a short
	// name, unlike a path, does not say which package to look in.
	FAssetRegistryModule::AssetCreated(Unique);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("BP_OnlyOne")), Unique);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("bp_onlyone")), Unique) << "names compare without case";

	UBlueprint* First = MakeActorBlueprint(TEXT("BP_Twice"));
	FAssetRegistryModule::AssetCreated(First);
	// The second Blueprint has the same asset name in another package, so the full paths differ
	// and only the short name is ambiguous. The lookup must then return neither, as picking one
	// could lead to edits in the wrong asset.
	UPackage* OtherPackage = CreatePackage(TEXT("/Game/Other/BP_Twice"));
	UBlueprint* Second = FKismetEditorUtilities::CreateBlueprint(FindClass(TEXT("/Script/Engine.Actor")), OtherPackage, TEXT("BP_Twice"), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	FAssetRegistryModule::AssetCreated(Second);
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("BP_Twice")), nullptr) << "an ambiguous short name finds nothing";
}

TEST_F(FLookupTest, FindGraphByNameDefaultAndNestedPaths)
{
	EXPECT_EQ(OrvaneAIUtils::FindGraph(nullptr, TEXT("EventGraph")), nullptr);
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* EventGraph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
	ASSERT_NE(EventGraph, nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("EventGraph")), EventGraph);
	// An empty name stands for the event graph, which lets a caller leave the graph out.
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, FString()), EventGraph);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("NoSuchGraph")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT(" EventGraph")), nullptr) << "a leading blank becomes an underscore";

	UEdGraph* Function = AddFunctionGraph(Blueprint, TEXT("TestFunction"));
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("TestFunction")), Function);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("TESTFUNCTION")), Function);

	UEdGraph* Spaced = AddFunctionGraph(Blueprint, TEXT("Open_The_Door"));
	// Case is ignored and blanks count as underscores, so "open the door" is compared as
	// "open_the_door" and meets "Open_The_Door".
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("open the door")), Spaced) << "blanks match underscores";

	UEdGraph* Inner = AddSubGraph(Function, TEXT("Inner"));
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("TestFunction/Inner")), Inner);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("/TestFunction//Inner/")), Inner) << "empty segments are ignored";
	// This works because only one nested graph is called Inner. With two, the plain name finds
	// nothing, as the next test shows.
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("Inner")), Inner) << "a plain name also searches nested graphs";
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("Inner/Nothing")), nullptr) << "a path starts at a top-level graph";
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("///")), nullptr);
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("Idle->Walk")), nullptr) << "no state machines outside animation Blueprints";
}

TEST_F(FLookupTest, AmbiguousNestedNameListsSortedPathsAndCollectsDepthFirst)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	// Beta is created before Alpha on purpose: the expected list starts with Alpha, so it can come
	// only from sorting and not from the order of creation.
	UEdGraph* Beta = AddFunctionGraph(Blueprint, TEXT("Beta"));
	UEdGraph* Alpha = AddFunctionGraph(Blueprint, TEXT("Alpha"));
	AddSubGraph(Beta, TEXT("Idle"));
	UEdGraph* AlphaIdle = AddSubGraph(Alpha, TEXT("Idle"));
	AddSubGraph(AlphaIdle, TEXT("Deep"));

	TArray<FString> Candidates;
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("Idle"), &Candidates), nullptr);
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("Alpha/Idle"), TEXT("Beta/Idle") }));

	// Unknown and ambiguous names both return null. The candidate list tells them apart: it stays
	// empty for a name that is nowhere and holds the full paths when there are several.
	TArray<FString> Untouched;
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("Nothing"), &Untouched), nullptr);
	EXPECT_EQ(Untouched.Num(), 0);

	TMap<UEdGraph*, FString> Table;
	// Starting at Alpha with an empty prefix, each graph is entered before its children, and Beta
	// is not reached. The comparison relies on the map being walked in the order of insertion,
	// which holds as long as nothing is removed from it.
	OrvaneAIUtils::CollectGraphsRecursive(Alpha, FString(), Table);
	TArray<FString> Paths;
	for (const TPair<UEdGraph*, FString>& Entry : Table) { Paths.Add(Entry.Value); }
	EXPECT_EQ(Paths, (TArray<FString>{ TEXT("Alpha"), TEXT("Alpha/Idle"), TEXT("Alpha/Idle/Deep") }));
}

// ---------------------------------------------------------------------------------------------------------
// Pin-type text

namespace
{
	struct FTypeCase
	{
		const TCHAR* Text;
		FName Category;
		// Float and double share the category PC_Real, so only this field tells them apart.
		const TCHAR* SubCategory;
		EPinContainerType Container;
	};
}

TEST_F(FLookupTest, PlainKindsAndContainersParse)
{
	// The table is local to the test, so the schema's static PC_ names are initialised before they
	// are copied into it. The entries also cover blanks, letter case and the T prefix: "  Array<
	// Float > " gives an array of PC_Real with subcategory float.
	const FTypeCase Cases[] = {
		{ TEXT("bool"), UEdGraphSchema_K2::PC_Boolean, TEXT(""), EPinContainerType::None },
		{ TEXT("int"), UEdGraphSchema_K2::PC_Int, TEXT(""), EPinContainerType::None },
		{ TEXT("int64"), UEdGraphSchema_K2::PC_Int64, TEXT(""), EPinContainerType::None },
		{ TEXT("byte"), UEdGraphSchema_K2::PC_Byte, TEXT(""), EPinContainerType::None },
		{ TEXT("float"), UEdGraphSchema_K2::PC_Real, TEXT("float"), EPinContainerType::None },
		{ TEXT("double"), UEdGraphSchema_K2::PC_Real, TEXT("double"), EPinContainerType::None },
		{ TEXT("string"), UEdGraphSchema_K2::PC_String, TEXT(""), EPinContainerType::None },
		{ TEXT("name"), UEdGraphSchema_K2::PC_Name, TEXT(""), EPinContainerType::None },
		{ TEXT("text"), UEdGraphSchema_K2::PC_Text, TEXT(""), EPinContainerType::None },
		{ TEXT("  Array< Float > "), UEdGraphSchema_K2::PC_Real, TEXT("float"), EPinContainerType::Array },
		{ TEXT("int[]"), UEdGraphSchema_K2::PC_Int, TEXT(""), EPinContainerType::Array },
		{ TEXT("TArray<int>"), UEdGraphSchema_K2::PC_Int, TEXT(""), EPinContainerType::Array },
		{ TEXT("set<string>"), UEdGraphSchema_K2::PC_String, TEXT(""), EPinContainerType::Set },
		{ TEXT("TSet<name>"), UEdGraphSchema_K2::PC_Name, TEXT(""), EPinContainerType::Set },
	};
	for (const FTypeCase& Case : Cases)
	{
		// Filled beforehand so that any write to it on success shows up, even one that only clears
		// the text.
		FString Error = TEXT("untouched");
		const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(Case.Text, &Error);
		EXPECT_EQ(Type.PinCategory, Case.Category) << Utf8(Case.Text);
		EXPECT_EQ(Type.PinSubCategory, FName(Case.SubCategory)) << Utf8(Case.Text);
		EXPECT_EQ(Type.ContainerType, Case.Container) << Utf8(Case.Text);
		EXPECT_EQ(Error, TEXT("untouched")) << "success leaves the error text alone: " << Utf8(Case.Text);
	}

	// A map is checked outside the table because it has two types: the key goes in the pin type
	// itself and the value in PinValueType.
	const FEdGraphPinType Map = OrvaneAIUtils::ParsePinTypeString(TEXT("map<name,int>"));
	EXPECT_EQ(Map.ContainerType, EPinContainerType::Map);
	EXPECT_EQ(Map.PinCategory, UEdGraphSchema_K2::PC_Name);
	EXPECT_EQ(Map.PinValueType.TerminalCategory, UEdGraphSchema_K2::PC_Int);

}

TEST_F(FLookupTest, TypedKindsFindObjectsByPathOrShortName)
{
	// The short name is the reflected one, without the C++ prefix. "object:AActor" is among the
	// failures below.
	const FEdGraphPinType Actor = OrvaneAIUtils::ParsePinTypeString(TEXT("object:Actor"));
	EXPECT_EQ(Actor.PinCategory, UEdGraphSchema_K2::PC_Object);
	EXPECT_EQ(Actor.PinSubCategoryObject.Get(), FindClass(TEXT("/Script/Engine.Actor")));

	const FEdGraphPinType Object = OrvaneAIUtils::ParsePinTypeString(TEXT(" Class : Object "));
	EXPECT_EQ(Object.PinCategory, UEdGraphSchema_K2::PC_Class);
	EXPECT_EQ(Object.PinSubCategoryObject.Get(), FindClass(TEXT("/Script/CoreUObject.Object"))) << "found in CoreUObject after Engine was tried";

	const FEdGraphPinType Vector = OrvaneAIUtils::ParsePinTypeString(TEXT("struct:/Script/CoreUObject.Vector"));
	EXPECT_EQ(Vector.PinCategory, UEdGraphSchema_K2::PC_Struct);
	// Checked first because the next line compares two lookups, and two failed ones would also be
	// equal.
	EXPECT_NE(Vector.PinSubCategoryObject.Get(), nullptr);
	EXPECT_EQ(OrvaneAIUtils::ParsePinTypeString(TEXT("struct:Vector")).PinSubCategoryObject.Get(), Vector.PinSubCategoryObject.Get());

	const FEdGraphPinType Soft = OrvaneAIUtils::ParsePinTypeString(TEXT("softobject:Actor"));
	EXPECT_EQ(Soft.PinCategory, UEdGraphSchema_K2::PC_SoftObject);
}

TEST_F(FLookupTest, FailuresNameTheInnermostProblem)
{
	struct FFailure
	{
		const TCHAR* Text;
		const TCHAR* Message;
	};
	// A bad element is reported by itself, so "array<foo>" complains about "foo" and "array<>"
	// about an empty type. Nesting is a fault of the whole and quotes the full text. "array<int"
	// has no closing bracket, so it does not count as a container and is rejected as one unknown
	// word.
	const FFailure Failures[] = {
		{ TEXT(""), TEXT("Type string is empty") },
		{ TEXT("   "), TEXT("Type string is empty") },
		{ TEXT("foobar"), TEXT("Unrecognized type string: foobar") },
		{ TEXT("array<>"), TEXT("Type string is empty") },
		{ TEXT("array<int"), TEXT("Unrecognized type string: array<int") },
		{ TEXT("array<foo>"), TEXT("Unrecognized type string: foo") },
		{ TEXT("map<int>"), TEXT("map needs 'key,value' (e.g. map<int,string>): map<int>") },
		{ TEXT("object:"), TEXT("Missing path after 'object:'") },
		{ TEXT("Object :  "), TEXT("Missing path after 'object:'") },
		{ TEXT("object:AActor"), TEXT("Class not found by short name: AActor") },
		{ TEXT("struct:/Game/Missing.Missing"), TEXT("Struct not found: /Game/Missing.Missing") },
		{ TEXT("interface:Foo"), TEXT("Unrecognized type string: interface:Foo") },
		{ TEXT("delegate"), TEXT("Unrecognized type string: delegate") },
		{ TEXT("object"), TEXT("Unrecognized type string: object") },
		{ TEXT("array<array<int>>"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): array<array<int>>") },
		{ TEXT("int[][]"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): int[][]") },
		{ TEXT("set<int[]>"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): set<int[]>") },
		{ TEXT("TMap<string, array<int>>"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): TMap<string, array<int>>") },
		{ TEXT("map<set<name>,int>"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): map<set<name>,int>") },
		{ TEXT("array<map<int,int>>"), TEXT("Containers cannot be nested (a pin type has one array, set or map level): array<map<int,int>>") },
	};
	for (const FFailure& Failure : Failures)
	{
		FString Error;
		const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(Failure.Text, &Error);
		// An empty category is the sign of failure that callers can test even when they pass no
		// error string.
		EXPECT_TRUE(Type.PinCategory.IsNone()) << Utf8(Failure.Text);
		EXPECT_EQ(Error, Failure.Message) << Utf8(Failure.Text);
	}
	// The error pointer is optional, so a failing parse must not write through it when it is null.
	EXPECT_TRUE(OrvaneAIUtils::ParsePinTypeString(TEXT("foobar"), nullptr).PinCategory.IsNone()) << "no error text is fine";
}
