// What read_widget and edit_widget share: the widget tree as JSON (every answer of both tools ends with it) and the
// request checks of their handlers. Game thread only; no state.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HttpResultCallback.h"

struct FHttpServerRequest;
class UObject;
class UWidgetBlueprint;

namespace WidgetReadHelpers
{
	/** The object's class name ("TextBlock", "CanvasPanelSlot"); empty for null. */
	FString ShortClassName(const UObject* Object);

	/** The Blueprint's widget tree as JSON (root, named slots, widgets outside the root), cut to a bounded size. */
	TSharedPtr<FJsonObject> BuildWidgetTreeData(UWidgetBlueprint* Blueprint);
}

namespace WidgetRequestHelpers
{
	/** The body and its "widget" text; answers INVALID_JSON or MISSING_FIELD itself and returns null then. */
	TSharedPtr<FJsonObject> ReadBodyWithWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete, FString& OutWidgetText);

	/** Answers WIDGET_BLUEPRINT_NOT_FOUND, telling an ordinary Blueprint apart from a missing asset. */
	void AnswerNotAWidgetBlueprint(const FHttpResultCallback& OnComplete, const FString& WidgetText, const TCHAR* OrdinaryBlueprintSuggestion);
}
