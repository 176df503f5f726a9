/*
 * Builds the Blueprints, request bodies and parsed answers that the widget tool tests share. A
 * test's set-up names a project file in a temporary directory and creates a module, and tear-down
 * undoes this in reverse around the base fixture. Requests start as JSON text, pass through a
 * module handler in-process, and return as an envelope that is parsed into an answer whose reports
 * and widget tree can be searched. The Blueprints are made under /Game/Tests, the folder that the
 * default path of Edit also points to.
 */
#include "WidgetToolsTestSupport.h"

// The shared widget fixtures are compiled into this binary as well (they live with the model's own tests).
#include "../Widget/WidgetTestSupport.cpp"

#include "Components/CanvasPanelSlot.h"
#include "EdGraph/EdGraph.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Project.h"

namespace WidgetToolsTest
{
	// A text that does not parse marks the test as failed but does not stop it. The empty object
	// returned then keeps the reference valid, as a TSharedRef cannot be null.
	TSharedRef<FJsonObject> Json(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
		{
			ADD_FAILURE() << "not a JSON object: " << Utf8(Text);
			return MakeShared<FJsonObject>();
		}
		return Object.ToSharedRef();
	}

	// The operations are spliced in as raw text, so a test can write any array, while the widget
	// path is set on the parsed object and needs no escaping.
	TSharedRef<FJsonObject> EditBody(const FString& Widget, const FString& OperationsArrayText)
	{
		const TSharedRef<FJsonObject> Body = Json(FString(TEXT("{\"operations\":")) + OperationsArrayText + TEXT("}"));
		Body->SetStringField(TEXT("widget"), Widget);
		return Body;
	}

	void FWidgetToolsTest::SetUp()
	{
		FWidgetTest::SetUp();
		UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Demo.uproject")));
		Module = std::make_unique<FOrvaneAIModule>();
	}

	// The module goes first, while the state set up by the base fixture is still there for its
	// destructor.
	void FWidgetToolsTest::TearDown()
	{
		Module.reset();
		FWidgetTest::TearDown();
		UE::StandIn::SetProjectFile(FString());
	}

	FToolAnswer FWidgetToolsTest::CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text)
	{
		return OrvaneAITest::CallHandlerWithText(*Module, Handler, Text);
	}

	FToolAnswer FWidgetToolsTest::Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody)
	{
		return ParseEnvelope(Module->ExecuteHandlerDirect(Handler, RequestBody));
	}

	FToolAnswer FWidgetToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		return OrvaneAITest::ParseToolEnvelope(EnvelopeText);
	}

	// Makes the menu by hand instead of through edit_widget, so tests of the tools do not depend
	// on the tools for their starting point. Returns null when the Blueprint could not be created.
	UWidgetBlueprint* FWidgetToolsTest::BuildMenu(const TCHAR* Name)
	{
		UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(Name);
		if (!Blueprint) { return nullptr; }
		UWidgetTree* Tree = Blueprint->WidgetTree;
		UCanvasPanel* Root = Make<UCanvasPanel>(Tree, TEXT("RootCanvas"));
		Tree->RootWidget = Root;
		UTextBlock* Title = Make<UTextBlock>(Tree, TEXT("Title"));
		Title->SetText(FText::FromString(TEXT("Hello")));
		UCanvasPanelSlot* TitleSlot = Cast<UCanvasPanelSlot>(Root->AddChild(Title));
		TitleSlot->SetPosition(FVector2D(100.0, 50.0));
		TitleSlot->SetSize(FVector2D(200.0, 30.0));
		UVerticalBox* Stack = Make<UVerticalBox>(Tree, TEXT("Stack"));
		Stack->bIsVariable = false;
		Root->AddChild(Stack);
		Stack->AddChild(Make<UButton>(Tree, TEXT("OkButton")));
		// Registers the four widgets by name before the compile, Stack included although it is no
		// variable. The rename test later reads the GUID kept under such a name.
		for (UWidget* Widget : Blueprint->GetAllSourceWidgets()) { Blueprint->OnVariableAdded(Widget->GetFName()); }
		// Compiling fills GeneratedClass, which the lookup tests hand out as the expected class.
		FKismetEditorUtilities::CompileBlueprint(Blueprint);
		return Blueprint;
	}

	// Makes an ordinary Blueprint in the same folder as the menus, for tests that need an asset
	// which exists but is no Widget Blueprint.
	UBlueprint* FWidgetToolsTest::MakeActorBlueprint(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(Name),
			BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		EXPECT_NE(Blueprint, nullptr);
		return Blueprint;
	}

	// Puts a node that reads the variable into the event graph, which the Blueprint must have. The
	// variable is set before Finalize because that step creates the pins, and they depend on the
	// variable.
	UK2Node_VariableGet* FWidgetToolsTest::PlaceGetter(UBlueprint* Blueprint, const TCHAR* VariableName)
	{
		FGraphNodeCreator<UK2Node_VariableGet> Creator(*FBlueprintEditorUtils::FindEventGraph(Blueprint));
		UK2Node_VariableGet* Node = Creator.CreateNode();
		Node->VariableReference.SetSelfMember(FName(VariableName));
		Creator.Finalize();
		return Node;
	}

	// An answer without data gives an empty list, so callers should check the count before they
	// index into it.
	TArray<TSharedPtr<FJsonObject>> FWidgetToolsTest::Results(const FToolAnswer& Answer)
	{
		TArray<TSharedPtr<FJsonObject>> Objects;
		if (!Answer.Data) { return Objects; }
		for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("results"))) { Objects.Add(Value->AsObject()); }
		return Objects;
	}

	// Searches depth first and returns the first match, or null: the object itself, then its
	// "root", then "children" and "orphaned". A "class" field is required as well, so an object
	// that merely has the right name is not taken for a widget. FString comparison ignores case.
	TSharedPtr<FJsonObject> FWidgetToolsTest::FindWidgetJson(const TSharedPtr<FJsonObject>& Object, const FString& Name)
	{
		if (!Object) { return nullptr; }
		FString OwnName;
		if (Object->TryGetStringField(TEXT("name"), OwnName) && OwnName == Name && Object->HasField(TEXT("class"))) { return Object; }
		const TSharedPtr<FJsonObject>* Root = nullptr;
		if (Object->TryGetObjectField(TEXT("root"), Root))
		{
			if (TSharedPtr<FJsonObject> Found = FindWidgetJson(*Root, Name)) { return Found; }
		}
		for (const TCHAR* ListField : { TEXT("children"), TEXT("orphaned") })
		{
			const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
			// A missing list is normal, for example on a widget without children, and just ends
			// this branch.
			if (!Object->TryGetArrayField(ListField, List)) { continue; }
			for (const TSharedPtr<FJsonValue>& Value : *List)
			{
				if (TSharedPtr<FJsonObject> Found = FindWidgetJson(Value->AsObject(), Name)) { return Found; }
			}
		}
		return nullptr;
	}

	// Goes by the name of the asset's outermost package, so an object nested inside an asset gives
	// the file of that asset. The path is worked out without a check that the file exists.
	FString FWidgetToolsTest::PackageFile(const UObject* Asset)
	{
		return FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
	}
}
