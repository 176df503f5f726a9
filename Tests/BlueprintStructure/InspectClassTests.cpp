// inspect_class, class resolution and the pin-type text of reflected properties, on the engine's catalogue classes
// and real Blueprints.
#include "StructureTestSupport.h"

#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "StandIn/BlueprintFixtures.h"
#include "UObject/UnrealType.h"

using namespace StructureTest;

namespace
{
	// Sends inspect_class requests and reads the answers, and also calls the helpers for class
	// lookup and pin-type text directly, so a failure can be placed in the lookup, the type text
	// or the listing.
	class FInspectClassTest : public FStructureTest
	{
	protected:
		// Takes the body as raw text rather than a JSON object, which lets the error test send
		// something that does not parse.
		FToolAnswer Inspect(const FString& BodyJson) { return CallWithText(&FOrvaneAIModule::HandleInspectClass, BodyJson); }

		// Searches the named list for the entry with this name and returns null when there is
		// none, so callers assert validity before reading it. The list itself must be present in
		// the answer.
		static TSharedPtr<FJsonObject> Entry(const FToolAnswer& Answer, const TCHAR* List, const TCHAR* Name)
		{
			for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(List))
			{
				if (Value->AsObject()->GetStringField(TEXT("name")) == Name) { return Value->AsObject(); }
			}
			return nullptr;
		}

		// Flattens the parameters to "name:direction:type " in answer order, so one comparison
		// covers order, direction and type. The type may hold a colon itself, as in
		// "ReturnValue:output:struct:Vector ", and the trailing space belongs to the expected
		// text.
		static std::string Params(const TSharedPtr<FJsonObject>& Function)
		{
			std::string Text;
			for (const TSharedPtr<FJsonValue>& Value : Function->GetArrayField(TEXT("parameters")))
			{
				const TSharedPtr<FJsonObject> Param = Value->AsObject();
				Text += Str(Param, TEXT("name")) + ":" + Str(Param, TEXT("direction")) + ":" + Str(Param, TEXT("type")) + " ";
			}
			return Text;
		}

		// An unknown class or property ends up as a null property, whose text is "unknown". A
		// misspelt name therefore shows as a failed comparison, not a crash.
		FString PinTypeOf(const TCHAR* ClassPath, const TCHAR* Property) const
		{
			const UClass* Class = FindClass(ClassPath);
			return InspectClassHelpers::PropertyToPinType(Class ? Class->FindPropertyByName(FName(Property)) : nullptr);
		}
	};
}

TEST_F(FInspectClassTest, ResolveClassForms)
{
	UBlueprint* Door = UE::StandIn::BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door"));
	ASSERT_NE(Door, nullptr);
	UClass* Actor = FindClass(TEXT("/Script/Engine.Actor"));
	// Native classes are found by short name without a path, and a full path is matched without
	// regard to case.
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("Actor")), Actor);
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("/script/Engine.Actor")), Actor);
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("Object")), UObject::StaticClass());
	// The C++ prefix is not stripped: "AActor" is no class name to the resolver, and neither is
	// empty text.
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("AActor")), nullptr);
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("")), nullptr);
	// A Blueprint can be named by its asset path, by the full path of its generated class or by
	// that class's short name; the three forms must lead to the same class.
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("/Game/Tests/BP_Door")), Door->GeneratedClass.Get());
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("/Game/Tests/BP_Door.BP_Door_C")), Door->GeneratedClass.Get());
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("BP_Door_C")), Door->GeneratedClass.Get());
	EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("/Game/Tests/BP_Nothing")), nullptr);
	// Checked just when the UMG class is present, so the test does not depend on that module.
	if (UClass* UserWidget = FindClass(TEXT("/Script/UMG.UserWidget")))
	{
		EXPECT_EQ(InspectClassHelpers::ResolveClass(TEXT("UserWidget")), UserWidget);
	}
}

TEST_F(FInspectClassTest, PinTypeTextOfPropertyKinds)
{
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Actor"), TEXT("bHidden"))), "bool");
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Character"), TEXT("JumpMaxCount"))), "int");
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Character"), TEXT("bIsCrouched"))), "byte");
	// A container wraps the text of its element type; object, class and struct types put the
	// type's name after a colon, without the C++ prefix.
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Actor"), TEXT("Tags"))), "array<name>");
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Actor"), TEXT("Instigator"))), "object:Pawn");
	// For a class property the name is the base class that the value must derive from, not the
	// type of the property itself.
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.Pawn"), TEXT("AIControllerClass"))), "class:Controller");
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.SceneComponent"), TEXT("RelativeLocation"))), "struct:Vector");
	EXPECT_EQ(Utf8(PinTypeOf(TEXT("/Script/Engine.SkeletalMeshComponent"), TEXT("AnimationMode"))), "byte");
	EXPECT_EQ(Utf8(InspectClassHelpers::PropertyToPinType(nullptr)), "unknown");
}

TEST_F(FInspectClassTest, ListsBlueprintVisibleMembersWithTypes)
{
	const FToolAnswer Answer = Inspect(TEXT("{\"class_name\":\"Actor\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Utf8(Answer.Data->GetStringField(TEXT("class_name"))), "Actor");
	EXPECT_EQ(Utf8(Answer.Data->GetStringField(TEXT("full_path"))), "/Script/Engine.Actor");
	EXPECT_EQ(Utf8(Answer.Data->GetStringField(TEXT("parent_class"))), "Object");
	// An empty interface list is left out of the answer altogether, so readers must test for the
	// field.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("interfaces")));

	const TSharedPtr<FJsonObject> Damage = Entry(Answer, TEXT("properties"), TEXT("bCanBeDamaged"));
	ASSERT_TRUE(Damage.IsValid());
	EXPECT_EQ(Str(Damage, TEXT("type")), "bool");
	EXPECT_EQ(Str(Damage, TEXT("category")), "Actor");
	EXPECT_EQ(Damage->GetArrayField(TEXT("flags")).Num(), 2);
	const TSharedPtr<FJsonObject> Replicates = Entry(Answer, TEXT("properties"), TEXT("bReplicates"));
	ASSERT_TRUE(Replicates.IsValid());
	std::string Flags;
	for (const TSharedPtr<FJsonValue>& Flag : Replicates->GetArrayField(TEXT("flags"))) { Flags += Utf8(Flag->AsString()) + " "; }
	// The flags are joined in answer order, so this checks their order and that there are no extra
	// ones.
	EXPECT_EQ(Flags, "BlueprintReadOnly EditAnywhere EditDefaultsOnly ");
	EXPECT_FALSE(Entry(Answer, TEXT("properties"), TEXT("RootComponent")).IsValid()) << "not Blueprint-visible";

	const TSharedPtr<FJsonObject> GetLocation = Entry(Answer, TEXT("functions"), TEXT("K2_GetActorLocation"));
	ASSERT_TRUE(GetLocation.IsValid());
	EXPECT_TRUE(GetLocation->GetBoolField(TEXT("is_pure")));
	// Flags that are false are omitted rather than written as false, hence the check for the field
	// and not its value.
	EXPECT_FALSE(GetLocation->HasField(TEXT("is_event")));
	EXPECT_FALSE(GetLocation->HasField(TEXT("is_static")));
	// A pure function has no execution pins, so its return value is the sole entry. The event
	// below does list "execute" and "then" ahead of its own parameter.
	EXPECT_EQ(Params(GetLocation), "ReturnValue:output:struct:Vector ");
	const TSharedPtr<FJsonObject> Tick = Entry(Answer, TEXT("functions"), TEXT("ReceiveTick"));
	ASSERT_TRUE(Tick.IsValid());
	EXPECT_TRUE(Tick->GetBoolField(TEXT("is_event")));
	EXPECT_EQ(Params(Tick), "execute:input:exec then:output:exec DeltaSeconds:input:float ");
	EXPECT_EQ(Str(Tick, TEXT("tooltip")), "Event called every frame, if ticking is enabled");
	const TSharedPtr<FJsonObject> SetLocation = Entry(Answer, TEXT("functions"), TEXT("K2_SetActorLocation"));
	ASSERT_TRUE(SetLocation.IsValid());
	// An out parameter and the return value are both reported as outputs. Substring checks are
	// used so that the function's other parameters need not be spelled out here.
	EXPECT_NE(Params(SetLocation).find("SweepHitResult:output:struct:HitResult"), std::string::npos) << Params(SetLocation);
	EXPECT_NE(Params(SetLocation).find("ReturnValue:output:bool"), std::string::npos) << Params(SetLocation);
}

TEST_F(FInspectClassTest, FiltersLimitsAndInheritance)
{
	// The filter ignores case. With a limit of 2 the answer lists two properties, and the total
	// and the truncated flag tell the caller that more exist.
	FToolAnswer Answer = Inspect(TEXT("{\"class_name\":\"Actor\",\"filter\":\"PROPERTIES\",\"limit\":2}"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("functions")));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("properties_count")), 2);
	EXPECT_GT(Answer.Data->GetIntegerField(TEXT("properties_total")), 2);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("properties_truncated")));

	// The events filter leaves out both member lists, while the class's own details stay.
	Answer = Inspect(TEXT("{\"class_name\":\"Actor\",\"filter\":\"events\"}"));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("functions")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("properties")));
	EXPECT_TRUE(Answer.Data->HasField(TEXT("full_path")));

	// A negative limit is raised to 1, whereas 0 means the default, which lists several functions
	// but no more than 30.
	Answer = Inspect(TEXT("{\"class_name\":\"Actor\",\"filter\":\"functions\",\"limit\":-3}"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("functions_count")), 1);
	Answer = Inspect(TEXT("{\"class_name\":\"Actor\",\"filter\":\"functions\",\"limit\":0}"));
	EXPECT_GT(Answer.Data->GetIntegerField(TEXT("functions_count")), 1);
	EXPECT_LE(Answer.Data->GetIntegerField(TEXT("functions_count")), 30);

	// Query and category filters count what they drop, so the total appears.
	Answer = Inspect(TEXT("{\"class_name\":\"Actor\",\"query\":\"ROTATION\",\"category\":\"transformation\"}"));
	// This reference points into the current answer, so it must not be used after Answer is
	// assigned again below.
	const TArray<TSharedPtr<FJsonValue>>& Functions = Answer.Data->GetArrayField(TEXT("functions"));
	ASSERT_EQ(Functions.Num(), 2);
	EXPECT_EQ(Str(Functions[0]->AsObject(), TEXT("name")), "K2_GetActorRotation");
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("functions_truncated")));
	// The query and category apply to properties as well; none matches, and the count is given as
	// 0 rather than left out.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("properties_count")), 0);

	// A class with no visible properties of its own lists none without inheritance, and its parents' with it.
	Answer = Inspect(TEXT("{\"class_name\":\"/Script/Engine.Info\",\"filter\":\"properties\"}"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("properties_count")), 0);
	// The total appears when something was dropped. Here nothing was, so the field is absent.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("properties_total")));
	Answer = Inspect(TEXT("{\"class_name\":\"Info\",\"filter\":\"properties\",\"include_inherited\":true,\"query\":\"damaged\"}"));
	EXPECT_TRUE(Entry(Answer, TEXT("properties"), TEXT("bCanBeDamaged")).IsValid());
}

TEST_F(FInspectClassTest, Errors)
{
	FToolAnswer Answer = Inspect(TEXT("{\"class_name\":\"AActor\"}"));
	EXPECT_EQ(Utf8(Answer.ErrorCode), "CLASS_NOT_FOUND");
	EXPECT_EQ(Utf8(Answer.Message), "Could not resolve class: 'AActor'");
	ASSERT_EQ(Answer.Suggestions.Num(), 3);
	EXPECT_EQ(Utf8(Answer.Suggestions[0]), "Try the full path format: /Script/Engine.ClassName");
	EXPECT_EQ(Utf8(Answer.Suggestions[1]), "For Blueprint classes, use the asset path: /Game/BP_MyClass");
	EXPECT_EQ(Utf8(Answer.Suggestions[2]), "Use search_assets to find the asset first");
	// A body without a class name is treated like an empty name and reaches the lookup, so it gets
	// the same kind of error as an unknown class.
	EXPECT_EQ(Utf8(Inspect(TEXT("{}")).Message), "Could not resolve class: ''");
	// Text that is not JSON is refused before any lookup, with its own code and no suggestions.
	Answer = Inspect(TEXT("nope"));
	EXPECT_EQ(Utf8(Answer.ErrorCode), "INVALID_JSON");
	EXPECT_EQ(Utf8(Answer.Message), "Could not parse request body");
	EXPECT_EQ(Answer.Suggestions.Num(), 0);
}

TEST_F(FInspectClassTest, ListsTheInterfacesTheClassImplementsAndTheCategoryOfItsFunctions)
{
	UBlueprint* Door = UE::StandIn::BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door"));
	ASSERT_NE(Door, nullptr);
	// The batch compiles the Blueprint, which puts the new function on the generated class that
	// inspect_class reads.
	const FToolAnswer Added = ManageBlueprint(TEXT("/Game/Tests/BP_Door"), TEXT(R"([{"action":"add_function","name":"Dim","category":"Lights"}])"));
	ASSERT_TRUE(Added.bSuccess) << Utf8(Added.Raw);
	// The list is the class's own: what the compiler gave it (an interface without a class is skipped).
	UClass* Generated = Door->GeneratedClass.Get();
	// The interfaces are put on the class by hand after that compile, since the list is compiler
	// output. One entry has a class and the next has none, so the answer must name just one.
	Generated->Interfaces.Add(FImplementedInterface(FindClass(TEXT("/Script/CoreUObject.Interface")), 0, true));
	Generated->Interfaces.Add(FImplementedInterface(nullptr, 0, true));
	const FToolAnswer Answer = Inspect(TEXT("{\"class_name\":\"/Game/Tests/BP_Door.BP_Door_C\",\"filter\":\"functions\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	TArray<FString> Interfaces;
	for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("interfaces"))) { Interfaces.Add(Value->AsString()); }
	EXPECT_EQ(Interfaces, TArray<FString>{ TEXT("Interface") });
	const TSharedPtr<FJsonObject> Dim = Entry(Answer, TEXT("functions"), TEXT("Dim"));
	ASSERT_TRUE(Dim.IsValid()) << Utf8(Answer.Raw);
	// The category given to add_function has to survive the compile and come back from the class's
	// function.
	EXPECT_EQ(Str(Dim, TEXT("category")), "Lights");
}
