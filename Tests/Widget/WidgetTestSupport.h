// Fixtures of the widget model tests: the object system, empty Widget Blueprints, widgets by class.
#pragma once

#include "CoreMinimal.h"
#include "Blueprint/WidgetTree.h"
#include "WidgetBlueprint.h"
#include <gtest/gtest.h>

#include <string>

namespace UE::StandIn::Test
{
	std::string Utf8(const FString& Text);

	class FWidgetTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** A new Widget Blueprint (parent UserWidget, empty tree) in its own package under /Game/Tests. */
		UWidgetBlueprint* MakeWidgetBlueprint(const TCHAR* Name = TEXT("WBP_Test"));
		/** A tree outside any Blueprint, for the pure tree tests. */
		UWidgetTree* MakeTree();
		static UClass* WidgetClass(const TCHAR* ShortName);
		template <typename T>
		static T* Make(UWidgetTree* Tree, const TCHAR* Name) { return Tree->ConstructWidget<T>(T::StaticClass(), FName(Name)); }
		/** Names of the widgets ForEachWidget visits, joined by spaces. */
		static std::string VisitOrder(const UWidgetTree* Tree);
	};
}
