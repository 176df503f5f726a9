/*
 * Gives the widget tests a fresh object system for each test and the builders they share. SetUp
 * starts the object system and TearDown discards its objects, so a pointer from a builder is good
 * for one test. Blueprints go through the real factory, while bare trees are made directly.
 */
#include "WidgetTestSupport.h"

#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/UMGSeams.h"
#include "UObject/Package.h"
#include "WidgetBlueprintFactory.h"

namespace UE::StandIn::Test
{
	std::string Utf8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	void FWidgetTest::SetUp()
	{
		InitializeObjectSystem();
		// Tests compare this count with exact numbers, so it starts at zero.
		ResetSynchronizePropertiesCount();
	}

	void FWidgetTest::TearDown()
	{
		ClearForcedCompileResults();
		ResetObjectsForTest();
	}

	UWidgetBlueprint* FWidgetTest::MakeWidgetBlueprint(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		UWidgetBlueprintFactory* Factory = NewObject<UWidgetBlueprintFactory>();
		UWidgetBlueprint* Blueprint = Cast<UWidgetBlueprint>(Factory->FactoryCreateNew(UWidgetBlueprint::StaticClass(), Package, FName(Name),
			RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
		EXPECT_NE(Blueprint, nullptr);
		return Blueprint;
	}

	UWidgetTree* FWidgetTest::MakeTree()
	{
		return NewObject<UWidgetTree>(CreatePackage(TEXT("/Game/Tests/Trees")), UWidgetTree::StaticClass(), NAME_None, RF_Transactional);
	}

	UClass* FWidgetTest::WidgetClass(const TCHAR* ShortName)
	{
		// "Button" looks up /Script/UMG.Button; an unknown name gives null.
		return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/UMG.")) + ShortName));
	}

	std::string FWidgetTest::VisitOrder(const UWidgetTree* Tree)
	{
		std::string Order;
		Tree->ForEachWidget([&Order](UWidget* Widget)
		{
			// The space goes before each name but the first.
			if (!Order.empty()) { Order += ' '; }
			Order += Utf8(Widget->GetName());
		});
		return Order;
	}
}
