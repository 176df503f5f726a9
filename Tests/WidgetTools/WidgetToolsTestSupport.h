// Fixtures of the widget tool tests: real Widget Blueprints of the stand-in, a saving project, and the module's
// handlers called the way the agent calls them (in-process, on the game thread).
#pragma once

#include "../Widget/WidgetTestSupport.h"

#include "CoreMinimal.h"
#include "Components/Button.h"
#include "Components/CanvasPanel.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Module/OrvaneAIModule.h"
#include "ToolCallSupport.h"
#include "TestSupport.h"

#include <memory>
#include <string>

class UK2Node_VariableGet;

namespace WidgetToolsTest
{
	using UE::StandIn::Test::Utf8;

	using FToolAnswer = OrvaneAITest::FToolAnswer;


	/** A JSON object from text (the test's own literals; a parse failure fails the test). */
	TSharedRef<FJsonObject> Json(const FString& Text);
	/** {"widget": Widget, "operations": [the operations text]}. */
	TSharedRef<FJsonObject> EditBody(const FString& Widget, const FString& OperationsArrayText);

	class FWidgetToolsTest : public UE::StandIn::Test::FWidgetTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& RequestBody);
		/** The handler called with a request whose body is exactly Text (as the HTTP route hands it over). */
		FToolAnswer CallWithText(FOrvaneAIModule::FToolHandler Handler, const FString& Text);
		static FToolAnswer ParseEnvelope(const FString& Text);

		/**
		 * "/Game/Tests/WBP_Menu": root canvas "RootCanvas" holding text block "Title" (a variable, "Hello", at
		 * 100,50 size 200,30) and vertical box "Stack" (no variable) holding button "OkButton"; compiled.
		 */
		UWidgetBlueprint* BuildMenu(const TCHAR* Name = TEXT("WBP_Menu"));
		UBlueprint* MakeActorBlueprint(const TCHAR* Name = TEXT("BP_Actor"));
		UK2Node_VariableGet* PlaceGetter(UBlueprint* Blueprint, const TCHAR* VariableName);

		/** edit_widget on the Widget Blueprint with the operations array written as JSON text. */
		FToolAnswer Edit(const FString& OperationsArrayText, const FString& Widget = TEXT("/Game/Tests/WBP_Menu"))
		{
			return Call(&FOrvaneAIModule::HandleEditWidget, EditBody(Widget, OperationsArrayText));
		}
		/** The operation results of an edit_widget answer, in order. */
		static TArray<TSharedPtr<FJsonObject>> Results(const FToolAnswer& Answer);
		/** The widget JSON of the named widget anywhere below the object (its "root", "children", "orphaned"). */
		static TSharedPtr<FJsonObject> FindWidgetJson(const TSharedPtr<FJsonObject>& Object, const FString& Name);
		static FString PackageFile(const UObject* Asset);

		std::unique_ptr<FOrvaneAIModule> Module;
		UE::StandIn::Test::FTempDir Project;
	};
}
