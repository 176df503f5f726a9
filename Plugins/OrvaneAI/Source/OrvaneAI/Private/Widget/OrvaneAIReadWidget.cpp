// read_widget: the whole widget tree of a Widget Blueprint (bounded in size), or a short overview of it (variables,
// named slots, animations, bindings and graphs).
#include "Widget/OrvaneAIWidgetTools.h"
#include "Widget/OrvaneAIWidgetToolsShared.h"

#include "Animation/WidgetAnimation.h"
#include "Blueprint/WidgetTree.h"
#include "Components/NamedSlot.h"
#include "Components/Widget.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "HttpServerRequest.h"
#include "Module/OrvaneAIModule.h"
#include "WidgetBlueprint.h"

using namespace WidgetRequestHelpers;

namespace
{
	// A null return means the error answer has already gone out through OnComplete, so a caller
	// must stop there and send nothing more. Both handlers below rely on this to complete each
	// request exactly once.
	UWidgetBlueprint* FindWidgetBlueprintForReading(const FString& WidgetText, const FHttpResultCallback& OnComplete)
	{
		UWidgetBlueprint* Blueprint = OrvaneAIUtils::FindWidgetBlueprint(WidgetText);
		if (!Blueprint)
		{
			AnswerNotAWidgetBlueprint(OnComplete, WidgetText, TEXT("read_widget only works on Widget Blueprints; use read_blueprint for ordinary Blueprints"));
		}
		return Blueprint;
	}
}

// Returns true on its error paths as well: true says the request was dealt with, while success or
// failure is told only by the answer sent through OnComplete.
bool FOrvaneAIModule::HandleDescribeWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString WidgetText;
	if (!ReadBodyWithWidget(Request, OnComplete, WidgetText)) { return true; }
	UWidgetBlueprint* Blueprint = FindWidgetBlueprintForReading(WidgetText, OnComplete);
	if (!Blueprint) { return true; }
	SendSuccess(OnComplete, WidgetReadHelpers::BuildWidgetTreeData(Blueprint));
	return true;
}

// ----------------------------------------------------------------------------------------------------------------
// Overview

namespace
{
	// The kind is a two-way choice: whatever is not EBindingKind::Function is reported as
	// "Property".
	TSharedPtr<FJsonValue> BindingJson(const FDelegateEditorBinding& Binding)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("widget"), Binding.ObjectName);
		Object->SetStringField(TEXT("property"), Binding.PropertyName.ToString());
		Object->SetStringField(TEXT("function"), Binding.FunctionName.ToString());
		Object->SetStringField(TEXT("kind"), Binding.Kind == EBindingKind::Function ? TEXT("Function") : TEXT("Property"));
		return MakeShared<FJsonValueObject>(Object);
	}

	// Adds to OutNames without clearing it, so that several graph lists can be gathered into one
	// array. Null entries are skipped.
	void AppendGraphNames(const TArray<TObjectPtr<UEdGraph>>& Graphs, TArray<TSharedPtr<FJsonValue>>& OutNames)
	{
		for (const UEdGraph* Graph : Graphs)
		{
			if (Graph) { OutNames.Add(MakeShared<FJsonValueString>(Graph->GetName())); }
		}
	}

	// Expects a non-null Blueprint, which the handler has checked. Unlike the tree JSON this has
	// no size budget: each widget adds at most one variable entry and one slot name, and nothing
	// nests.
	TSharedPtr<FJsonObject> BuildWidgetOverview(UWidgetBlueprint* Blueprint)
	{
		const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("widget"), Blueprint->GetPathName());
		Data->SetStringField(TEXT("parent_class"), Blueprint->ParentClass ? Blueprint->ParentClass->GetName() : FString());
		const UWidgetTree* Tree = Blueprint->WidgetTree;
		// The condition groups as (Tree && RootWidget) ? name : empty, so a missing tree and a
		// tree without a root both give an empty string.
		Data->SetStringField(TEXT("root_class"), Tree && Tree->RootWidget ? WidgetReadHelpers::ShortClassName(Tree->RootWidget) : FString());

		int32 WidgetCount = 0;
		TArray<TSharedPtr<FJsonValue>> Variables;
		TArray<TSharedPtr<FJsonValue>> NamedSlots;
		if (Tree)
		{
			// The same enumeration as in BuildWidgetTreeData, so widget_count agrees between the
			// two modes. It also covers widgets outside the root's panel hierarchy.
			Tree->ForEachWidget([&](UWidget* Widget)
			{
				if (!Widget) { return; }
				++WidgetCount;
				if (Widget->bIsVariable)
				{
					const TSharedPtr<FJsonObject> Variable = MakeShared<FJsonObject>();
					Variable->SetStringField(TEXT("name"), Widget->GetName());
					Variable->SetStringField(TEXT("class"), WidgetReadHelpers::ShortClassName(Widget));
					Variables.Add(MakeShared<FJsonValueObject>(Variable));
				}
				// Tested independently of bIsVariable: a named slot that is also a variable
				// appears in both lists.
				if (Widget->IsA<UNamedSlot>()) { NamedSlots.Add(MakeShared<FJsonValueString>(Widget->GetName())); }
			});
		}
		Data->SetNumberField(TEXT("widget_count"), WidgetCount);
		Data->SetArrayField(TEXT("variables"), Variables);
		Data->SetArrayField(TEXT("named_slots"), NamedSlots);

		TArray<TSharedPtr<FJsonValue>> Animations;
		for (const UWidgetAnimation* Animation : Blueprint->Animations)
		{
			if (Animation) { Animations.Add(MakeShared<FJsonValueString>(Animation->GetName())); }
		}
		Data->SetArrayField(TEXT("animations"), Animations);

		TArray<TSharedPtr<FJsonValue>> Bindings;
		for (const FDelegateEditorBinding& Binding : Blueprint->Bindings) { Bindings.Add(BindingJson(Binding)); }
		Data->SetArrayField(TEXT("bindings"), Bindings);

		TArray<TSharedPtr<FJsonValue>> Graphs;
		// Event graph pages come first, then function graphs. The names share one flat array, so
		// only this order hints at which sort a graph is.
		AppendGraphNames(Blueprint->UbergraphPages, Graphs);
		AppendGraphNames(Blueprint->FunctionGraphs, Graphs);
		Data->SetArrayField(TEXT("graphs"), Graphs);
		return Data;
	}
}

// Goes through the same two checks as HandleDescribeWidget and differs only in the data it builds,
// so both modes give identical errors for the same bad input.
bool FOrvaneAIModule::HandleWidgetOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString WidgetText;
	if (!ReadBodyWithWidget(Request, OnComplete, WidgetText)) { return true; }
	UWidgetBlueprint* Blueprint = FindWidgetBlueprintForReading(WidgetText, OnComplete);
	if (!Blueprint) { return true; }
	SendSuccess(OnComplete, BuildWidgetOverview(Blueprint));
	return true;
}
